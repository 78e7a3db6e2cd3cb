// The initialisation programs, run as a sysop runs them: answers piped in,
// in a game directory of their own, with the clock fixed by DRIFTHAUL_NOW.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "store/records.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh {
namespace {

namespace fs = std::filesystem;
using e2e::Outcome;

// Counted from 1 January as day 1: 31 + 28 + 5 = 64. The checks below derive from it, so ports are
// stamped day 64 - 15 = 49 and the last maintenance day is 63.
constexpr int kToday = 64;  // day number of e2e::kFirstDay, 5 March 2026, in a universe of 2026

// A newline at the very end of the text adds no empty entry, while blank lines in the middle are
// kept, so expected output can be listed line by line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Directory iteration has no defined order, so the names are sorted to let callers compare them
// with a fixed, alphabetical list. Only the top level is read.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Rows of the built-in tables, written out from DHINT/tables/: a sector's
// warps A-F and its port, and a port's sector, class, productivity and
// percent of change of each good.
struct SectorRow {
  int sector;
  // Warps A-F at indexes 0-5; a 0 marks a warp that leads nowhere.
  std::array<int, 6> warps;
  // 0 when the sector has no port.
  int port;
};
struct PortRow {
  int port;
  std::string name;
  int sector, port_class;
  // Both arrays are indexed by the good's number less one, because the trade goods count from 1.
  std::array<int, 3> productivity, max_change;
};

class DhintTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directory(game); }

  // Runs one program to its end in the game directory and then takes a copy of the data file,
  // which Record reads from. Settings and records therefore always describe the latest run, and a
  // test must call this before it asks for a record.
  Outcome Initialise(const char* program, const std::string& answers) {
    const Outcome run = e2e::RunProgram(game, work.path(), e2e::GameDir::Program(program), {}, answers, e2e::Call{});
    // The data file may be absent after a refused run, or be a directory when a test puts one in
    // its place. Both give an empty copy, so a later Record call reports a missing record instead
    // of reading old bytes.
    data_ = fs::is_regular_file(game / "DHDATA.DAT") ? FileBytes(game / "DHDATA.DAT") : "";
    return run;
  }
  Outcome Initialise500(const std::string& answers) { return Initialise("DHINT500", answers); }

  std::string Bytes(const char* name) { return FileBytes(game / name); }

  // Record n of the data file as the last run left it.
  RawRecord Record(int n) {
    RawRecord r;
    // Records count from 1, so n must be at least 1 and the file must reach n * kRecordSize bytes
    // for record n to be complete.
    if (data_.size() < static_cast<std::size_t>(n) * kRecordSize) {
      // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
      // recorded and a default record handed back.
      ADD_FAILURE() << "no record " << n;
      return r;
    }
    // Record 1 starts at byte 0 and, with records of 90 bytes, record 2 at byte 90.
    std::copy_n(data_.begin() + (n - 1) * kRecordSize, kRecordSize, r.bytes.begin());
    return r;
  }

  // The players, sectors, ports and planets of the universe of `players`
  // players the last run made, as the tables and the initialisation make
  // them: every player slot free; the rows given, with the last sector and
  // port; every port in exactly one sector, stamped 15 days ago with nothing
  // in stock; the Cabal base of 3000 fighters held by group 1; every planet
  // slot free; and nothing else.
  void ExpectTheUniverse(int players, int sectors, int ports, const SectorRow& last_sector, const PortRow& last_port);

  // Must stay declared before game, whose initialiser calls work.path(); members are initialised
  // in order of declaration.
  TestDir work;
  fs::path game = work.path() / "game";

 private:
  std::string data_;
};

// In the order asked: continue, password, turns (blank takes the default of 30), players, Top Ten
// filespec, idle minutes, aliases, and the maximum minutes in DH5.
const std::string kStandardAnswers = "Y\nsecret\n\n70\nC:\\BBS\\DHTOP10.TXT\n15\nY\n60\n";

// The first eight sectors and the Cabal base, the same in both editions.
const std::vector<SectorRow> kFirstSectors = {
    {1, {2, 3, 4, 5, 6, 7}, 1},   {2, {9, 10, 3, 1, 7, 8}, 0},     {3, {0, 20, 0, 4, 1, 2}, 2},
    {4, {3, 11, 12, 13, 5, 1}, 0}, {5, {1, 4, 0, 0, 0, 6}, 3},     {6, {7, 1, 5, 14, 15, 16}, 0},
    {7, {8, 2, 1, 6, 75, 17}, 4},  {8, {19, 0, 2, 7, 0, 0}, 0},    {85, {0, 0, 0, 83, 0, 0}, 0},
};
// Apart from Sol, whose figures are all zero, each row has one good with a positive change and two
// with negative ones: the third good in class 1, the second in class 2 and the first in class 3.
const std::vector<PortRow> kFirstPorts = {
    {1, "Sol", 1, 1, {0, 0, 0}, {0, 0, 0}},
    {2, "Alpha Centauri", 3, 2, {200, 400, 200}, {-10, 15, -20}},
    {3, "Wolf 359", 5, 3, {400, 200, 200}, {10, -15, -20}},
    {4, "Sirius", 7, 1, {200, 200, 400}, {-10, -15, 20}},
};

// The bytes of a record: the text field padded with blanks, then the hex
// bytes of its integer and single slots.
std::string RecordBytes(const std::string& text, const std::string& hex) {
  // The text may have at most 40 characters; a longer one would make the unsigned subtraction wrap
  // round to a huge count.
  std::string bytes = text + std::string(40 - text.size(), ' ');
  // Takes two hex digits at a time and skips blanks between pairs, so the digits can be grouped by
  // slot. The string must not end in a blank, as no digits would be left to convert. Integers are
  // written low byte first: c800 is 200 and f6ff is -10.
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    while (hex[i] == ' ') ++i;
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The fatal checks in here leave only this function, not the test that called it, so the caller's
// own checks still run after a failure.
void DhintTest::ExpectTheUniverse(int players, int sectors, int ports, const SectorRow& last_sector,
                                  const PortRow& last_port) {
  // Each of these is the record just before its group, so that adding a number from 1 gives the
  // record. With 70 players, 500 sectors and 160 ports they are 71, 571 and 731: sector 1 is
  // record 72, and port 4 is record 575.
  const int first_sector = players + 1, first_port = first_sector + sectors, first_planet = first_port + ports;
  // 731 + 50 planets makes 781 records in the large universe. The size is settled first because
  // the Record calls below depend on it.
  ASSERT_EQ(data_.size(), static_cast<std::size_t>(first_planet + 50) * kRecordSize);
  // Record 1 holds the settings, so the player slots start at 2.
  for (int p = 2; p <= players + 1; ++p) ASSERT_EQ(Record(p), RawRecord()) << "player record " << p;
  std::vector<SectorRow> rows = kFirstSectors;
  rows.push_back(last_sector);
  for (const SectorRow& row : rows) {
    SCOPED_TRACE("sector " + std::to_string(row.sector));
    const SectorRecord sector(Record(first_sector + row.sector));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(sector.warp(i), row.warps[i - 1]) << "warp " << i;
    EXPECT_EQ(sector.port(), row.port);
  }
  // Indexed by port number, with element 0 unused. A 0 means no sector has named the port yet,
  // which is unambiguous because sectors count from 1.
  std::vector<int> port_sectors(ports + 1, 0);
  for (int s = 1; s <= sectors; ++s) {
    SectorRecord sector(Record(first_sector + s));
    EXPECT_EQ(sector.fighters(), s == 85 ? 3000 : 0) << "sector " << s;
    // A negative owner stands for a group: -1 is group 1, and 0 goes with a sector that has no
    // fighters.
    EXPECT_EQ(sector.fighter_owner(), s == 85 ? -1 : 0) << "sector " << s;
    // Sector 1 alone carries the number of the base's sector; the others hold 0 there.
    EXPECT_EQ(sector.cabal_location(), s == 1 ? 85 : 0) << "sector " << s;
    const int port = sector.port();
    // Fatal, because the port number is used as an index straight afterwards.
    ASSERT_TRUE(port >= 0 && port <= ports) << "sector " << s << " names port " << port;
    if (port != 0) {
      EXPECT_EQ(port_sectors[port], 0) << "port " << port << " in two sectors";
      port_sectors[port] = s;
    }
    // Nothing but the warps, the port and the base's slots.
    for (int i = 1; i <= 6; ++i) sector.set_warp(i, 0);
    // Fields already checked are cleared and the remainder compared with a default record, so a
    // stray value in a slot no accessor here reads still fails the test. Slot 7 is the port, 19
    // the Cabal location, and 11 and 12 hold the fighters and their owner.
    for (int slot : {7, 11, 12, 19}) sector.raw.SetInt(slot, 0);
    ASSERT_EQ(sector.raw, RawRecord()) << "sector " << s;
  }
  // Together with the check for duplicates above, this proves that ports and the sectors naming
  // them pair off one to one.
  for (int k = 1; k <= ports; ++k) EXPECT_NE(port_sectors[k], 0) << "port " << k << " in no sector";
  std::vector<PortRow> port_rows = kFirstPorts;
  port_rows.push_back(last_port);
  for (const PortRow& row : port_rows) {
    SCOPED_TRACE(row.name);
    const PortRecord port(Record(first_port + row.port));
    EXPECT_EQ(port.name(), row.name);
    // The port record is not asked for its sector; the link comes from the sector records gathered
    // above.
    EXPECT_EQ(port_sectors[row.port], row.sector);
    EXPECT_EQ(port.port_class(), row.port_class);
    for (const Commodity c : kTradeGoods) {
      EXPECT_EQ(port.productivity(c), row.productivity[c - 1]) << c;
      EXPECT_EQ(port.max_change(c), row.max_change[c - 1]) << c;
    }
  }
  for (int k = 1; k <= ports; ++k) {
    SCOPED_TRACE("port " + std::to_string(k));
    PortRecord port(Record(first_port + k));
    EXPECT_EQ(port.last_update_day(), kToday - 15);
    EXPECT_EQ(port.last_update_minute(), 0);
    for (const Commodity c : kTradeGoods) EXPECT_EQ(port.stock(c), 0) << c;
    EXPECT_GE(port.port_class(), 1);
    EXPECT_LE(port.port_class(), 3);
    // Nothing but the name, class, stamp, productivity and percents.
    ASSERT_GT(port.name_length(), 0);
    // The same clearing as for sectors: 1 is the class, 2 the day stamp, 6-8 the productivity,
    // 9-11 the percents and 12 the name length. Stock and the stamped minute are left in place,
    // since they must be zero anyway.
    for (int slot : {1, 2, 6, 7, 8, 9, 10, 11, 12}) port.raw.SetInt(slot, 0);
    port.raw.SetText("");
    ASSERT_EQ(port.raw, RawRecord());
  }
  for (int n = first_planet + 1; n <= first_planet + 50; ++n) {
    ASSERT_EQ(Record(n), RawRecord()) << "planet record " << n;
  }
}

// Answers come through a pipe and are not echoed, so each prompt stands alone on its line. The
// entry at index 10 is the first question, a position the password test relies on.
const std::vector<std::string> kDialogue500{
    "",
    "Drifthaul (v.ii) initialization program (500 sector version)",
    "Drifthaul (v.ii) by the Drifthaul developers",
    "Copyright (C) 2026 the Drifthaul developers",
    "Free to run on any bulletin board system",
    "",
    "This program will initialize Drifthaul (v.ii) and create the files",
    "necessary for it to run.  In the process it will destroy any existing",
    "Drifthaul (v.ii) files, thus very effectively reinitializing the entire game.",
    "",
    "Continue (Y/N)? ",
    "",
    "Enter the editor password.  You are limited to 40 characters, and UPPER case",
    "is different than lower case.",
    "Password? ",
    "",
    "Creating: DHDATA.DAT",
    "",
    "Starting year: 26",
    "Starting player info:",
    "  # of fighters at start: 20",
    "  # of credits at start: 200",
    "  # of cargo holds at start: 20",
    "  # of days until an inactive player is deleted: 21",
    "  Last day maintence run: Yesterday",
    "How many turns per day do you wish to allow? [30]",
    "  # of turns per day: 30",
    "  Regeneration of Cabal fighters: 200 ftrs/day",
    "  Messages to DH sysop: On",
    "",
    "What will be the maximum ammount of players allowed to the game at a single",
    "time?  I recommend 70.  Note that each player takes up 90 bytes of disk space.",
    "? ",
    "  Allocating player space",
    "",
    "Initializing sectors...",
    "",
    "Initializing ports...",
    "   They started producing 15 days ago...",
    "",
    "Initializing planets...",
    "   Maximum number of planets: 50",
    "",
    "Initializing the Cabal...",
    "",
    "Setting up messages to DH Sysop",
    "",
    "Creating a player message file",
    "",
    "Creating DH5.DAT",
    "Please input filespec for Drifthaul Top Ten Rankings: ",
    "Please input maximum amount of idle user time (in minutes): ",
    "Are you going to use Aliases (Y/N)? ",
    "Creating DHNAME.DAT",
    "What is the max. time in MINUTES a user can be in DH5?",
    "Creating DHRMSG.DAT  (Radio message file)",
    "Initialization completed",
    "Ending DHINIT...",
};

TEST_F(DhintTest, CreatesTheWhole500SectorUniverse) {
  const Outcome run = Initialise500(kStandardAnswers);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), kDialogue500);
  EXPECT_EQ(Files(game), (std::vector<std::string>{"DH5.DAT", "DHDATA.DAT", "DHMESG.DAT", "DHNAME.DAT",
                                                    "DHPMSG.DAT", "DHRMSG.DAT"}));

  ExpectTheUniverse(70, 500, 160, {500, {0, 0, 39, 0, 0, 0}, 160},
                    {160, "H9", 500, 3, {260, 65, 125}, {82, -61, -51}});
  // Sol's sector and Sirius, byte for byte.
  EXPECT_EQ(Bytes("DHDATA.DAT").substr(71 * 90, 90),
            RecordBytes("", "0200 0300 0400 0500 0600 0700 0100 0000 0000 0000 0000 0000 0000 0000 0000 0000"
                            "0000 0000 5500 0000 00000000 00000000 0000"));
  // Port 4 is record 575, so it begins at byte 574 * 90. Its day stamp 3100 is 49, and 9001 is a
  // productivity of 400.
  EXPECT_EQ(Bytes("DHDATA.DAT").substr(574 * 90, 90),
            RecordBytes("Sirius", "0100 3100 0000 0000 0000 c800 c800 9001 f6ff f1ff 1400 0600 0000 0000 0000 0000"
                                  "0000 0000 0000 0000 00000000 00000000 0000"));
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.raw.Text(), "secret" + std::string(34, ' '));
  EXPECT_EQ(settings.password_length(), 6);
  EXPECT_EQ(settings.start_year(), 26);
  EXPECT_EQ(settings.turns_per_day(), 30);
  // The last records add up group by group: 1 + 70 = 71, + 500 = 571, + 160 = 731, + 50 = 781.
  EXPECT_EQ(settings.last_player_record(), 71);
  EXPECT_EQ(settings.last_sector_record(), 571);
  EXPECT_EQ(settings.last_port_record(), 731);
  EXPECT_EQ(settings.last_planet_record(), 781);
  EXPECT_EQ(settings.team_record_count(), 0);
  EXPECT_EQ(settings.last_maintenance_day(), 63);
  EXPECT_EQ(settings.sector_count(), 500);
  EXPECT_EQ(settings.cabal_regeneration(), 200);
  EXPECT_EQ(settings.sysop_messages_off(), 0);
  EXPECT_EQ(settings.initial_fighters(), 20);
  EXPECT_EQ(settings.initial_credits(), 200);
  EXPECT_EQ(settings.initial_holds(), 20);
  EXPECT_EQ(settings.days_until_deletion(), 21);
  // Every slot of the settings, in slot order, unused ones zero.
  EXPECT_EQ(Bytes("DHDATA.DAT").substr(0, 90),
            RecordBytes("secret", "0600 1a00 1e00 4700 3b02 db02 1400 c800 1400 1500 3f00 0000 0000 0d03 0000 f401"
                                  "c800 0000 0000 0000 00000000 00000000 0000"));

  std::string events(1000, '\0');
  events[0] = 1;
  EXPECT_EQ(Bytes("DHPMSG.DAT"), events);
  const std::string blanks(74, ' ');
  // Two records of 80 bytes, each with 6 bytes of numbers and 74 blanks. The explicit length 6 is
  // needed because the literal contains zero bytes, at the first of which a plain conversion would
  // stop.
  EXPECT_EQ(Bytes("DHRMSG.DAT"), std::string("\x02\0\0\0\0\0", 6) + blanks + std::string(6, '\0') + blanks);
  // Numbers are written with a leading blank where a minus sign would go, and the alias answer Y
  // is kept as 1.
  EXPECT_EQ(Bytes("DH5.DAT"), "C:\\BBS\\DHTOP10.TXT\r\n15\r\n 1\r\n 60\r\n");
  EXPECT_EQ(Bytes("DHNAME.DAT"), "Dummy,Dummy,Dummy,Dummy\r\n");
  EXPECT_EQ(Bytes("DHMESG.DAT"), "10:20:30 03-05-2026 DH 500 initialized\r\n");
}

// Also covers what the standard answers leave out: a lower-case y, a password with a blank inside,
// turns typed in, and empty answers for the filespec and idle time. Answering n to aliases means
// no DHNAME.DAT is made.
TEST_F(DhintTest, CreatesThe200SectorUniverse) {
  const Outcome run = Initialise("DHINT200", "y\nPass Word\n45\n10\n\n\nn\n90\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Drifthaul (v.ii) initialization program (200 sector version)");
  EXPECT_EQ(Files(game), (std::vector<std::string>{"DH5.DAT", "DHDATA.DAT", "DHMESG.DAT", "DHPMSG.DAT",
                                                    "DHRMSG.DAT"}));
  // The last sector has no port here; port 73 lies in sector 196. The records run 11, 211, 284 and
  // 334.
  ExpectTheUniverse(10, 200, 73, {200, {199, 198, 0, 0, 0, 0}, 0},
                    {73, "Sqeel", 196, 3, {315, 210, 265}, {84, -81, -28}});
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.editor_password(), "Pass Word");
  EXPECT_EQ(settings.turns_per_day(), 45);
  EXPECT_EQ(settings.last_player_record(), 11);
  EXPECT_EQ(settings.last_sector_record(), 211);
  EXPECT_EQ(settings.last_port_record(), 284);
  EXPECT_EQ(settings.last_planet_record(), 334);
  EXPECT_EQ(settings.sector_count(), 200);
  EXPECT_EQ(Bytes("DHDATA.DAT").substr(0, 90),
            RecordBytes("Pass Word", "0900 1a00 2d00 0b00 d300 1c01 1400 c800 1400 1500 3f00 0000 0000 4e01 0000"
                                     "c800 c800 0000 0000 0000 00000000 00000000 0000"));
  // The two empty answers are kept as empty lines, so the alias flag and the time limit stay on
  // lines three and four.
  EXPECT_EQ(Bytes("DH5.DAT"), "\r\n\r\n 0\r\n 90\r\n");
  EXPECT_EQ(Bytes("DHMESG.DAT"), "10:20:30 03-05-2026 DH 200 initialized\r\n");
}

// The answer must be exactly one character. Valid answers follow it in the input, so a program
// that wrongly went on would complete and leave files behind. Declining is a normal ending with
// status 0.
TEST_F(DhintTest, OnlyYOrLowerYContinues) {
  for (const char* answer : {"yes", "N", "", " Y", "YY"}) {
    const Outcome run = Initialise500(std::string(answer) + "\nsecret\n\n70\nx\n5\nN\n60\n");
    EXPECT_EQ(run.status, 0) << answer;
    const auto lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Ending DHINIT...") << answer;
    // Eleven lines up to and including the question, then the closing line.
    EXPECT_EQ(lines.size(), 12u) << answer;
    EXPECT_TRUE(Files(game).empty()) << answer;
  }
}

// Tries 0, 41 and then 40 characters. Each refusal gives its reason and repeats the whole
// question, and the accepted password fills the text field with no padding.
TEST_F(DhintTest, PasswordMustHaveOneToFortyCharacters) {
  const std::string forty(40, 'Q');
  const Outcome run = Initialise500("Y\n\n" + forty + "R\n" + forty + "\n\n70\nx\n5\nN\n60\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  const std::vector<std::string> asked{
      "Continue (Y/N)? ",
      "",
      "Enter the editor password.  You are limited to 40 characters, and UPPER case",
      "is different than lower case.",
      "Password? ",
      "You have to have a password to the editor.",
      "Enter the editor password.  You are limited to 40 characters, and UPPER case",
      "is different than lower case.",
      "Password? ",
      "You are limited to 40 characters.",
      "Enter the editor password.  You are limited to 40 characters, and UPPER case",
      "is different than lower case.",
      "Password? ",
      "",
      "Creating: DHDATA.DAT",
  };
  // Guards the iterator range below, which would otherwise run past the end of a short output.
  ASSERT_GE(lines.size(), 10 + asked.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 10 + asked.size()), asked);
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.password_length(), 40);
  EXPECT_EQ(settings.editor_password(), forty);
}

// The highest record number is 1 + players + 500 + 160 + 50, which reaches 32767 with 32056
// players. One more would not fit a signed 16-bit slot.
TEST_F(DhintTest, PlayersMustFitTheDataFile) {
  // 32056 players is the most a 500-sector file can number in 16 bits.
  const Outcome run = Initialise500("Y\nsecret\n\n0\n-4\nmany\n32057\n32056\nx\n5\nN\n60\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string out = run.out;
  // Counts whole output lines equal to the given one, adding 1 for each match.
  const auto refusals = [&](const std::string& line) {
    int n = 0;
    for (const auto& l : Lines(out)) n += l == line;
    return n;
  };
  // For 0, -4 and the word, which has no numeric value; 32057 gets the other message. Five answers
  // in all mean the prompt appears five times.
  EXPECT_EQ(refusals("You at least have to have one player!"), 3);
  EXPECT_EQ(refusals("The data file can hold at most 32056 players."), 1);
  EXPECT_EQ(refusals("? "), 5);
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.last_player_record(), 32057);
  EXPECT_EQ(settings.last_planet_record(), 32767);
  EXPECT_EQ(Bytes("DHDATA.DAT").size(), 32767u * 90);
}

// Leading digits count and the rest is ignored, so 12abc gives 12 and abc gives 0, which is
// accepted. Only a value outside 16 bits is asked for again, which is why the last case supplies
// two lines.
TEST_F(DhintTest, TurnsAreTheAnswersNumericValue) {
  struct Case {
    std::string answers;  // to the turns question
    int turns;
  } cases[] = {{"\n", 30}, {"45\n", 45}, {"abc\n", 0}, {"12abc\n", 12}, {" 7\n", 7}, {"-3\n", -3},
               {"99999\n8\n", 8}};
  for (const auto& c : cases) {
    const Outcome run = Initialise500("Y\nsecret\n" + c.answers + "1\nx\n5\nN\n60\n");
    ASSERT_EQ(run.status, 0) << c.answers << run.err;
    EXPECT_EQ(GameSettings(Record(1)).turns_per_day(), c.turns) << c.answers;
    // A minus sign takes the place of the blank before the number, so -3 follows the colon
    // directly.
    EXPECT_NE(run.out.find("  # of turns per day:" + std::string(c.turns < 0 ? "" : " ") + std::to_string(c.turns) +
                           "\n"),
              std::string::npos)
        << c.answers;
  }
  // The refusal must be followed at once by the question, asked again in full.
  const Outcome refused = Initialise500("Y\nsecret\n99999\n8\n1\nx\n5\nN\n60\n");
  EXPECT_NE(refused.out.find("That number is outside what the game can keep (-32768 to 32767).\n"
                             "How many turns per day do you wish to allow? [30]\n"),
            std::string::npos);
}

// Names and contents are compared as pairs, so a changed, missing or left-over file fails alike.
// The longest prefix lacks only the final answer, which shows that nothing in the directory may
// change until the whole dialogue has been answered.
TEST_F(DhintTest, InputEndingEarlyLeavesTheOldUniverseAsItWas) {
  ASSERT_EQ(Initialise500(kStandardAnswers).status, 0);
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& name : Files(game)) before.emplace_back(name, Bytes(name.c_str()));
  // Each prefix of the answers stops the dialogue at a later question.
  for (const char* answers : {"", "Y\n", "Y\nsecret\n", "Y\nsecret\n\n", "Y\nsecret\n\n70\n",
                              "Y\nsecret\n\n70\nC:\\TOP.TXT\n15\nY\n"}) {
    const Outcome run = Initialise500(answers);
    EXPECT_EQ(run.status, 1) << answers;
    EXPECT_EQ(run.err, "Input ended before the initialization was complete; the universe was not created.\n")
        << answers;
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& name : Files(game)) after.emplace_back(name, Bytes(name.c_str()));
    EXPECT_EQ(after, before) << answers;
  }
  // A last answer without its line end is still an answer.
  EXPECT_EQ(Initialise500("Y\nsecret\n\n70\nC:\\TOP.TXT\n15\nN\n60").status, 0);
}

// Three files with known contents are put in place first: the alias file must survive a no, the
// message log must be added to rather than replaced, and the news file must be left alone.
TEST_F(DhintTest, AliasesNoKeepsAnExistingAliasFile) {
  PutFile(game / "DHNAME.DAT", "\"A\",\"B\",\"C\",\"D\"\r\n");
  PutFile(game / "DHMESG.DAT", "earlier line\r\n");
  PutFile(game / "DHNEWS.DAT", "news\r\n");
  ASSERT_EQ(Initialise500("Y\nsecret\n\n70\nTOP.TXT\n15\nN\n60\n").status, 0);
  EXPECT_EQ(Bytes("DHNAME.DAT"), "\"A\",\"B\",\"C\",\"D\"\r\n");
  EXPECT_EQ(Bytes("DH5.DAT"), "TOP.TXT\r\n15\r\n 0\r\n 60\r\n");
  EXPECT_EQ(Bytes("DHMESG.DAT"), "earlier line\r\n10:20:30 03-05-2026 DH 500 initialized\r\n");
  EXPECT_EQ(Bytes("DHNEWS.DAT"), "news\r\n");
}

TEST_F(DhintTest, AFileThatCannotBeMadeIsNamed) {
  // A directory with something inside it takes the data file's name, so that a file can neither be
  // opened there nor be renamed over it.
  fs::create_directories(game / "DHDATA.DAT" / "in the way");
  const Outcome run = Initialise500(kStandardAnswers);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("DHDATA.DAT: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("directory"), std::string::npos) << run.err;
  // The log line belongs to a completed run, so a failed one must not write it, nor leave files
  // with .new in their names behind.
  EXPECT_FALSE(fs::exists(game / "DHMESG.DAT"));
  for (const auto& name : Files(game)) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
}

}  // namespace
}  // namespace dh
