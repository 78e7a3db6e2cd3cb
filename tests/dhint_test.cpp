// The initialisation programs, run as a sysop runs them: answers piped in,
// in a game directory of their own, with the clock fixed by DRIFTHAUL_NOW.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DHINT/tables.h"
#include "store/records.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh {
namespace {

namespace fs = std::filesystem;
using e2e::Outcome;

constexpr int kToday = 64;  // day number of e2e::kFirstDay, 5 March 2026, in a universe of 2026

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DhintTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directory(game); }

  Outcome Initialise(const char* program, const std::string& answers) {
    const Outcome run = e2e::RunProgram(game, work.path(), e2e::GameDir::Program(program), {}, answers, e2e::Call{});
    data_ = fs::is_regular_file(game / "DHDATA.DAT") ? FileBytes(game / "DHDATA.DAT") : "";
    return run;
  }
  Outcome Initialise500(const std::string& answers) { return Initialise("DHINT500", answers); }

  std::string Bytes(const char* name) { return FileBytes(game / name); }

  // Record n of the data file as the last run left it.
  RawRecord Record(int n) {
    RawRecord r;
    if (data_.size() < static_cast<std::size_t>(n) * kRecordSize) {
      ADD_FAILURE() << "no record " << n;
      return r;
    }
    std::copy_n(data_.begin() + (n - 1) * kRecordSize, kRecordSize, r.bytes.begin());
    return r;
  }

  TestDir work;
  fs::path game = work.path() / "game";

 private:
  std::string data_;
};

const std::string kStandardAnswers = "Y\nsecret\n\n70\nC:\\BBS\\DHTOP10.TXT\n15\nY\n60\n";

// The data file a universe of these answers must be, record by record, built
// from the embedded tables and the layout of the records.
std::vector<RawRecord> ExpectedUniverse(const char* tables_text, int sectors, int ports, int players,
                                        const std::string& password, int turns) {
  const UniverseTables tables = ParseTables(tables_text, sectors, ports);
  const int P = players + 1, S = P + sectors, T = S + ports, L = T + 50;
  std::vector<RawRecord> records(L + 1);  // records[n] is record n
  GameSettings settings;
  settings.set_editor_password(password);
  settings.set_start_year(26);
  settings.set_turns_per_day(turns);
  settings.set_last_player_record(P);
  settings.set_last_sector_record(S);
  settings.set_last_port_record(T);
  settings.set_initial_fighters(20);
  settings.set_initial_credits(200);
  settings.set_initial_holds(20);
  settings.set_days_until_deletion(21);
  settings.set_last_maintenance_day(kToday - 1);
  settings.set_last_planet_record(L);
  settings.set_sector_count(sectors);
  settings.set_cabal_regeneration(200);
  records[1] = settings.raw;
  for (int s = 1; s <= sectors; ++s) {
    SectorRecord sector;
    for (int i = 1; i <= 6; ++i) sector.set_warp(i, tables.warps[s - 1][i - 1]);
    records[P + s] = sector.raw;
  }
  for (int k = 1; k <= ports; ++k) {
    const PortRow& row = tables.ports[k - 1];
    PortRecord port;
    port.set_name(row.name);
    port.set_port_class(row.port_class);
    port.set_last_update_day(kToday - 15);
    for (const Commodity c : kTradeGoods) {
      port.set_productivity(c, row.productivity[c - 1]);
      port.set_max_change(c, row.max_change[c - 1]);
    }
    records[S + k] = port.raw;
    SectorRecord sector(records[P + row.sector]);
    sector.set_port(k);
    records[P + row.sector] = sector.raw;
  }
  SectorRecord base(records[P + 85]);
  base.set_fighters(3000);
  base.set_fighter_owner(-1);
  records[P + 85] = base.raw;
  SectorRecord sol(records[P + 1]);
  sol.set_cabal_location(85);
  records[P + 1] = sol.raw;
  return records;
}

void ExpectDataFile(const std::string& bytes, const std::vector<RawRecord>& expected) {
  ASSERT_EQ(bytes.size(), (expected.size() - 1) * kRecordSize);
  for (std::size_t n = 1; n < expected.size(); ++n) {
    const std::string want(expected[n].bytes.begin(), expected[n].bytes.end());
    const std::string got = bytes.substr((n - 1) * kRecordSize, kRecordSize);
    if (got != want) {
      std::size_t i = 0;
      while (got[i] == want[i]) ++i;
      ADD_FAILURE() << "record " << n << " differs first at byte " << i;
      return;
    }
  }
}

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

  ExpectDataFile(Bytes("DHDATA.DAT"), ExpectedUniverse(Tables500Text(), 500, 160, 70, "secret", 30));
  ASSERT_EQ(Bytes("DHDATA.DAT").size(), 781u * 90);
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.raw.Text(), "secret" + std::string(34, ' '));
  EXPECT_EQ(settings.password_length(), 6);
  EXPECT_EQ(settings.start_year(), 26);
  EXPECT_EQ(settings.turns_per_day(), 30);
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
  for (int p = 2; p <= 71; ++p) ASSERT_EQ(Record(p), RawRecord()) << "player record " << p;
  const SectorRecord sol(Record(72));
  EXPECT_EQ(sol.port(), 1);
  EXPECT_EQ(sol.cabal_location(), 85);
  const SectorRecord seven(Record(71 + 7));
  EXPECT_EQ((std::vector<int>{seven.warp(1), seven.warp(2), seven.warp(3), seven.warp(4), seven.warp(5),
                              seven.warp(6)}),
            (std::vector<int>{8, 2, 1, 6, 75, 17}));
  EXPECT_EQ(seven.port(), 4);
  const SectorRecord base(Record(71 + 85));
  EXPECT_EQ((std::vector<int>{base.warp(1), base.warp(2), base.warp(3), base.warp(4), base.warp(5), base.warp(6)}),
            (std::vector<int>{0, 0, 0, 83, 0, 0}));
  EXPECT_EQ(base.port(), 0);
  EXPECT_EQ(base.fighters(), 3000);
  EXPECT_EQ(base.fighter_owner(), -1);
  const PortRecord sirius(Record(571 + 4));
  EXPECT_EQ(sirius.name(), "Sirius");
  EXPECT_EQ(sirius.port_class(), 1);
  EXPECT_EQ(sirius.productivity(kEquipment), 400);
  EXPECT_EQ(sirius.max_change(kOre), -10);
  for (int k = 1; k <= 160; ++k) {
    const PortRecord port(Record(571 + k));
    ASSERT_EQ(port.last_update_day(), kToday - 15) << "port " << k;
    ASSERT_EQ(port.last_update_minute(), 0) << "port " << k;
  }
  for (int n = 732; n <= 781; ++n) ASSERT_EQ(Record(n), RawRecord()) << "planet record " << n;

  std::string events(1000, '\0');
  events[0] = 1;
  EXPECT_EQ(Bytes("DHPMSG.DAT"), events);
  const std::string blanks(74, ' ');
  EXPECT_EQ(Bytes("DHRMSG.DAT"), std::string("\x02\0\0\0\0\0", 6) + blanks + std::string(6, '\0') + blanks);
  EXPECT_EQ(Bytes("DH5.DAT"), "C:\\BBS\\DHTOP10.TXT\r\n15\r\n 1\r\n 60\r\n");
  EXPECT_EQ(Bytes("DHNAME.DAT"), "Dummy,Dummy,Dummy,Dummy\r\n");
  EXPECT_EQ(Bytes("DHMESG.DAT"), "10:20:30 03-05-2026 DH 500 initialized\r\n");
}

TEST_F(DhintTest, CreatesThe200SectorUniverse) {
  const Outcome run = Initialise("DHINT200", "y\nPass Word\n45\n10\n\n\nn\n90\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Drifthaul (v.ii) initialization program (200 sector version)");
  EXPECT_EQ(Files(game), (std::vector<std::string>{"DH5.DAT", "DHDATA.DAT", "DHMESG.DAT", "DHPMSG.DAT",
                                                    "DHRMSG.DAT"}));
  ExpectDataFile(Bytes("DHDATA.DAT"), ExpectedUniverse(Tables200Text(), 200, 73, 10, "Pass Word", 45));
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.last_player_record(), 11);
  EXPECT_EQ(settings.last_sector_record(), 211);
  EXPECT_EQ(settings.last_port_record(), 284);
  EXPECT_EQ(settings.last_planet_record(), 334);
  EXPECT_EQ(settings.sector_count(), 200);
  EXPECT_EQ(Bytes("DH5.DAT"), "\r\n\r\n 0\r\n 90\r\n");
  EXPECT_EQ(Bytes("DHMESG.DAT"), "10:20:30 03-05-2026 DH 200 initialized\r\n");
}

TEST_F(DhintTest, OnlyYOrLowerYContinues) {
  for (const char* answer : {"yes", "N", "", " Y", "YY"}) {
    const Outcome run = Initialise500(std::string(answer) + "\nsecret\n\n70\nx\n5\nN\n60\n");
    EXPECT_EQ(run.status, 0) << answer;
    const auto lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Ending DHINIT...") << answer;
    EXPECT_EQ(lines.size(), 12u) << answer;
    EXPECT_TRUE(Files(game).empty()) << answer;
  }
}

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
  ASSERT_GE(lines.size(), 10 + asked.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 10 + asked.size()), asked);
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.password_length(), 40);
  EXPECT_EQ(settings.editor_password(), forty);
}

TEST_F(DhintTest, PlayersMustFitTheDataFile) {
  // 32056 players is the most a 500-sector file can number in 16 bits.
  const Outcome run = Initialise500("Y\nsecret\n\n0\n-4\nmany\n32057\n32056\nx\n5\nN\n60\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string out = run.out;
  const auto refusals = [&](const std::string& line) {
    int n = 0;
    for (const auto& l : Lines(out)) n += l == line;
    return n;
  };
  EXPECT_EQ(refusals("You at least have to have one player!"), 3);
  EXPECT_EQ(refusals("The data file can hold at most 32056 players."), 1);
  EXPECT_EQ(refusals("? "), 5);
  const GameSettings settings(Record(1));
  EXPECT_EQ(settings.last_player_record(), 32057);
  EXPECT_EQ(settings.last_planet_record(), 32767);
  EXPECT_EQ(Bytes("DHDATA.DAT").size(), 32767u * 90);
}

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
    EXPECT_NE(run.out.find("  # of turns per day:" + std::string(c.turns < 0 ? "" : " ") + std::to_string(c.turns) +
                           "\n"),
              std::string::npos)
        << c.answers;
  }
  const Outcome refused = Initialise500("Y\nsecret\n99999\n8\n1\nx\n5\nN\n60\n");
  EXPECT_NE(refused.out.find("That number is outside what the game can keep (-32768 to 32767).\n"
                             "How many turns per day do you wish to allow? [30]\n"),
            std::string::npos);
}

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
  fs::create_directories(game / "DHDATA.DAT" / "in the way");
  const Outcome run = Initialise500(kStandardAnswers);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("DHDATA.DAT: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("directory"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(game / "DHMESG.DAT"));
  for (const auto& name : Files(game)) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
}

}  // namespace
}  // namespace dh
