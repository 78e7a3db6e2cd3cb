// DHCHECK on a universe made by DHINT500 and played by two callers: clean
// as it stands, and then with each kind of damage a power cut, a bad backup
// or a slip in a hand edit leaves, which it must name, and mend when the
// damage has one sound mend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/message_files.h"
#include "store/undo_journal.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The universe of kStandardAnswers: port k is record 571 + k, planet k
// record 731 + k, and the planets end at record 781.
constexpr int kFirstPort = 571;
// The base that planet numbers count from, not itself a planet's record: planet 1 is record 732
// and planet 50 is 731 + 50 = 781, which is kLastPlanet. kFirstPort is a base in the same way, so
// port 2 is record 573.
constexpr int kFirstPlanet = 731;
// The last record while the universe has no teams. A team record goes after it, so team 1 is
// record 782, and the settings must then count one team for the file's length to fit.
constexpr int kLastPlanet = 781;

using Files = std::map<std::string, std::string>;

// A call played after a repair: what it shows, in this order, and what it
// must not show; then what the files must hold after it.
struct After {
  // The defaults make After{} a whole call by itself: Alice, who has a record, logs on and quits.
  // A case names just the fields in which its call differs.
  std::string caller = "Alice Smith";
  std::string keys = std::string(kKnownPlayer) + "QY";
  // The default asks for the command prompt, so a case that gives no lines of its own still shows
  // that the caller got through the logon.
  std::vector<std::string> lines = {"Command? (? = HELP)"};
  std::string absent = "";  // a line it must not show; empty: none
  // The exit status the call must end with. It is 1 in the cases where the damage stays and the
  // call runs into it, such as the move to sector 900 that ends in "Bad record number".
  int status = 0;
  // Runs after the call has ended, so it sees the files as the call left them. The empty default
  // lets the loop call it without a test.
  std::function<void()> then = [] {};
};

// Fixture for the checks on a played universe. GoogleTest builds a new one for each test, so no
// damage carries over from one test to the next. The GameDir runs DHCHECK once more when it goes
// away: a test that ends with damage in the files must either mend it or call LeaveDamaged()
// first.
class DhcheckE2e : public ::testing::Test {
 protected:
  GameDir dir;
  RetryState retry;
  SystemClock clock;

  // Alice and Bob log on once each and stay at Sol: sector 1's list is
  // Bob's cell 3, then Alice's cell 2.
  void SetUp() override {
    // The order of the calls fixes the record numbers that the expected lines quote. Alice comes
    // first and gets record 2, Bob gets record 3, and the next newcomer gets record 4. A newcomer
    // goes to the head of the sector's list, which is why Bob stands before Alice.
    for (const char* caller : {"Alice Smith", "Bob Jones"}) {
      Call call;
      call.keys = std::string(kNewPlayer) + "QY";
      call.caller = caller;
      ASSERT_EQ(dir.Play(call).status, 0);
    }
    // Many cases damage one link of this list and expect a line with its cell numbers, so a
    // different starting list stops the test here instead of failing later in a way that is harder
    // to read.
    ASSERT_EQ(dir.Sector(1).occupants(), kBob);
    ASSERT_EQ(dir.Player(kBob).occupant_next(), kAlice);
  }

  // Runs DHCHECK in the game directory. The exit status is 0 when it finds no problem, 1 when it
  // finds some, mended or not, and 2 when it cannot check at all or does not accept its arguments.
  Outcome Check(const std::vector<std::string>& args = {}) { return dir.Run(GameDir::Program("DHCHECK"), args, "", Call{}); }
  Outcome Repair() { return Check({"--repair"}); }

  // The bytes of each file in the game directory under its name. Comparing two snapshots therefore
  // shows a changed byte, and also a file that was added or removed, such as a backup.
  Files Snapshot() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      files[entry.path().filename().string()] = FileBytes(entry.path());
    }
    return files;
  }
  // Empties the directory before it writes the files back. Overwriting alone would leave behind
  // what an earlier case added, such as DHUNDO.DAT, DH5.DAT or the .BAK copies, and the next check
  // would then see them.
  void Restore(const Files& files) {
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    for (const auto& [name, bytes] : files) PutFile(dir.path() / name, bytes);
  }

  std::string Path(const char* name) const { return (dir.path() / name).string(); }
  // Makes a new file object at each call. Used as in Events().Write(...), it lasts for that one
  // statement, so it is gone before DHCHECK or the game is started on the same file.
  EventFile Events() { return EventFile(retry, clock, false, Path(kEventFileName)); }
  RadioFile Radio() { return RadioFile(retry, clock, false, Path(kRadioFileName)); }
  // Changes port k, counted from 1, through its typed record. The assignment of r.raw at the end
  // is what hands the change back to ChangeRecord; without it the port would stay as it was.
  void ChangePort(int k, const std::function<void(PortRecord&)>& change) {
    dir.ChangeRecord(kFirstPort + k, [&](RawRecord& raw) {
      PortRecord r(raw);
      change(r);
      raw = r.raw;
    });
  }
  // The same for planet k. A planet record without a name counts as free, so a case that needs a
  // planet in use must set a name too: ChangePlanet(1, ...) with "Terra" turns record 732 into
  // planet 1.
  void ChangePlanet(int k, const std::function<void(PlanetRecord&)>& change) {
    dir.ChangeRecord(kFirstPlanet + k, [&](RawRecord& raw) {
      PlanetRecord r(raw);
      change(r);
      raw = r.raw;
    });
  }
  // The radio file holding this one message, in record 2.
  void RadioMessageOf(const RadioMessage& m) {
    // Record 1 is the file's header, and its first field is the number of the last record in use.
    // The message goes to record 2, so the header says 2.
    Radio().Write(2, m);
    Radio().Write(1, RadioMessage{2, 0, 0, RadioText("")});
  }
  // Appends team record 1 as the team menu would, with these fields.
  void AddTeam(int members, int active) {
    // Both writes are needed. Record 782 makes the file one record longer, and the team count of 1
    // makes the settings ask for 782 records. With just one of them done, the file's length and
    // the settings would disagree, which is a finding of its own.
    DataFile data(retry, clock, Path(kDataFileName));
    TeamRecord team;
    team.set_members(members);
    team.set_active(active);
    data.Write(kLastPlanet + 1, team.raw);
    data.UpdateSettings([](GameSettings& s) { s.set_team_record_count(1); });
  }
  // The journal that the daily maintenance of `day` leaves when it is broken
  // off after changing record n (none when 0) of DHDATA.DAT from `before` to
  // what the record holds now: written by the game's own journal.
  void LeaveJournal(int day, int n = 0, const RawRecord& before = {}) {
    // UndoJournal is given no path and works in the current directory, so the test process steps
    // into the game directory for as long as the journal object lives and goes back afterwards.
    // The inner braces end the journal before the way back.
    const fs::path back = fs::current_path();
    fs::current_path(dir.path());
    {
      UndoJournal journal(retry, day);
      // The "after" bytes are read from the file at this moment, so the caller must change record
      // n before calling this and pass the bytes it had earlier as `before`. With n = 0 the
      // journal holds no change, just the day it was begun for.
      if (n != 0) journal.RecordChanges(kDataFileName, kRecordSize, n, before.bytes, dir.Record(n).bytes);
    }
    fs::current_path(back);
  }
  void Options(const std::string& aliases) {
    PutFile(dir.path() / "DH5.DAT", "DHTOP10.TXT\r\n15\r\n" + aliases + "\r\n 60\r\n");
  }
};

TEST_F(DhcheckE2e, APlayedUniverseIsCleanAndCheckingChangesNothing) {
  // Comparing snapshots of the whole directory shows more than an unchanged DHDATA.DAT: a plain
  // check must not leave a backup or any other new file either.
  const Files before = Snapshot();
  const Outcome run = Check();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.Lines(), Contains("No problems found."));
  EXPECT_EQ(Snapshot(), before);

  // --dir names the game directory; a folder without a universe, or none at
  // all, cannot be checked.
  const std::string program = GameDir::Program("DHCHECK");
  // Started from dir.work(), which has no universe of its own: the run after this one leaves out
  // --dir and ends with 2. The 0 here can therefore come only from the folder that --dir names.
  EXPECT_EQ(dir.Run(program, {"--dir", dir.path().string()}, "", Call{}, dir.work()).status, 0);
  const Outcome empty = dir.Run(program, {}, "", Call{}, dir.work());
  EXPECT_EQ(empty.status, 2);
  EXPECT_THAT(empty.err, HasSubstr("holds no DHDATA.DAT"));
  EXPECT_EQ(dir.Run(program, {"--dir", "no-such-folder"}, "", Call{}, dir.work()).status, 2);
}

// A single whose exponent byte is 0 is 0, whatever its sign bit says: no
// negative count.
TEST_F(DhcheckE2e, ASingleOfZeroWithItsSignBitSetIsNoNegativeCount) {
  // Storing 0 first makes the exponent byte 0. The byte at offset 2 of the number holds the sign
  // in its top bit, so 0x80 there gives a zero with a minus sign. A check that looked at the sign
  // alone would report negative credits.
  dir.ChangePlayer(kBob, [](PlayerRecord& r) {
    r.set_credits(0.0f);
    r.raw.bytes[SingleOffset(2) + 2] = 0x80;
  });
  const Outcome run = Check();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.Lines(), Contains("No problems found."));
}

// Credits are beyond play only above 2^44, and never below 0.
TEST_F(DhcheckE2e, CreditsAreBeyondPlayOnlyAboveTwoToThe44) {
  // The limit itself, 2^44 = 17592186044416, is allowed. Singles at that size lie 2^21 = 2097152
  // apart, so the next one up is 17592188141568, the smallest amount that can be reported as too
  // much. The last two amounts are far below 0 and must give the negative finding alone, not the
  // one about the limit as well.
  const struct {
    float credits;
    std::vector<std::string> lines;  // the findings, in order
  } cases[] = {
      {17592186044416.0f, {}},
      {std::nextafter(17592186044416.0f, 1e30f),
       {"Bob Jones (player 3): holds 17592188141568 credits, more than play can make (17592186044416)"}},
      {-1e20f, {"Bob Jones (player 3): negative credits -100000002004087734272"}},
      {-17592188141568.0f, {"Bob Jones (player 3): negative credits -17592188141568"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.credits);
    dir.ChangePlayer(kBob, [&](PlayerRecord& r) { r.set_credits(c.credits); });
    const Outcome run = Check();
    std::vector<std::string> lines = run.Lines();
    // The comparison below leaves out the first and the last line. With fewer than two lines its
    // iterators would cross, so the test has to stop here.
    ASSERT_GE(lines.size(), 2u) << run.out;
    // What lies between the first line and the closing one must equal the expected findings
    // exactly. A second finding for the same credits would fail, which a search for one line would
    // not notice.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), c.lines) << run.out;
    EXPECT_EQ(run.status, c.lines.empty() ? 0 : 1);
  }
  // The last case leaves negative credits in Bob's record. They go back to 0 because the GameDir
  // runs DHCHECK on the universe when the test ends.
  dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_credits(0.0f); });
}

TEST_F(DhcheckE2e, TheCommandLineHasHelpAndRefusesWhatItDoesNotKnowInOneLine) {
  const std::string program = GameDir::Program("DHCHECK");
  const Outcome help = dir.Run(program, {"--help"}, "", Call{});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--repair"));
  EXPECT_THAT(help.out, HasSubstr("--dir"));
  EXPECT_EQ(help.err, "");
  EXPECT_THAT(help.out, Not(HasSubstr("Checking the universe")));

  // The folder may also be joined to the option by an equals sign; the test above covers the form
  // with two separate arguments.
  EXPECT_EQ(dir.Run(program, {"--dir=" + dir.path().string()}, "", Call{}, dir.work()).status, 0);
  // In turn an unknown option, an option without its value, a value given to a switch that takes
  // none, and a stray word. The first element spells out its type because the list's type is
  // deduced from it; the bare braces after it give the compiler nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--mend"}, {"--dir"}, {"--repair=maybe"}, {"extra"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome bad = dir.Run(program, args, "", Call{});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    // One newline means that the refusal is a single line. rfind with position 0 can match only at
    // the very start, so the line must begin with the program's name.
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_EQ(bad.err.rfind("DHCHECK: ", 0), 0u) << bad.err;
  }
}

// Takes one universe through a table of damages. For each it restores the files, does the damage,
// checks, repairs, checks again, and in most cases plays a call on the result. The table's `line`
// is matched as part of an output line, so it may stop before the end of the finding.
TEST_F(DhcheckE2e, EachDamageIsNamedAndRepairMendsWhatHasOneSoundMend) {
  dir.LeaveDamaged();  // the last case stays unmended
  const struct {
    const char* damage;
    // Called after the files have been restored, so it always starts from the universe SetUp left
    // and may count on its list 3, 2 in sector 1.
    std::function<void()> make;
    const char* line;  // part of the line that names it
    // True: one repair must leave nothing for the next check to find. False: the repair must leave
    // the whole directory as it is, without even a backup. A case with two damages, one of them
    // mendable, therefore fits neither value unless the repair treats both alike.
    bool mended;
    // The call played after the repair; a mended universe without one gets
    // Alice's call that logs on and quits.
    std::optional<After> after = std::nullopt;
  } cases[] = {
      {"a loop", [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_occupant_next(kAlice); }); },
       "Sector 1: its occupant list goes from cell 2 to cell 2 again (a loop)", true},
      {"a shared cell", [&] { dir.ChangeSector(5, [](SectorRecord& r) { r.set_occupants(kAlice); }); },
       "Sector 5: its occupant list starts at cell 2, which is in the list of sector 1 too", true},
      // (The lists are walked eight sectors at a time: sector 12 is in the
      // second eight, and meets a cell the first eight took.)
      {"a shared cell eight sectors on", [&] { dir.ChangeSector(12, [](SectorRecord& r) { r.set_occupants(kAlice); }); },
       "Sector 12: its occupant list starts at cell 2, which is in the list of sector 1 too", true},
      {"a free cell", [&] { dir.ChangeSector(6, [](SectorRecord& r) { r.set_occupants(10); }); },
       "Sector 6: cell 10 of its occupant list is a free cell", true},
      {"a cell beyond the players", [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_occupant_next(500); }); },
       "Sector 1: its occupant list goes from cell 2 to cell 500, which is no player record", true},
      {"a dead ship still listed",
       [&] {
         // Sector 0 means that the ship is not in space. Her cell stays in sector 1's list on
         // purpose, since that is the damage. The mend must keep the killer, because her next call
         // has to tell her that Bob destroyed her ship.
         dir.ChangePlayer(kAlice, [](PlayerRecord& r) {
           r.set_sector(0);
           r.set_killed_by(kBob);
         });
       },
       "Sector 1: cell 2 of its occupant list stands for Alice Smith (player 2), whose ship is not in space", true,
       After{.lines = {"<Bob Jones> destroyed your ship!", "Sector: 1", "Command? (? = HELP)"}}},
      {"a cell of a deleted player",
       [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_name_length(0); }); },
       "Sector 1: cell 2 of its occupant list stands for the deleted player 2, which is no ship", true,
       After{.keys = std::string(kNewPlayer) + "QY",
             .lines = {"I can't find your record, so I am assuming you are a new player.", "Sector: 1"}}},
      {"a ship in no list", [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_sector(4); }); },
       "Alice Smith (player 2): the ship in sector 4 is in no occupant list", true,
       After{.lines = {"Sector: 4", "Command? (? = HELP)"}}},
      {"a leaked cell", [&] { dir.ChangePlayer(9, [](PlayerRecord& r) { r.set_occupant_player(kBob); }); },
       "Cell 9: taken for Bob Jones (player 3), but in no sector's occupant list", true},
      {"a name length below 0", [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_name_length(-1); }); },
       "Player 2: its name length is -1, so the game takes the record for no player and for no free record", false},
      {"a name length above 40", [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_name_length(41); }); },
       "Player 2: its name length is 41, more than the 40 characters a name has, so the game never finds the player "
       "by his name: his next call enters him as a new player",
       false,
       After{.keys = std::string(kNewPlayer) + "QY",
             .lines = {"I can't find your record, so I am assuming you are a new player."}}},
      {"a negative sector", [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_sector(-3); }); },
       "Alice Smith (player 2): in sector -3, which does not exist", true},
      {"a sector beyond the last",
       [&] {
         // Takes Alice's cell out of the list by hand: sector 1 is left with cell 3 alone and cell
         // 2 is free. Otherwise the walk of sector 1 would also find a cell whose ship is not
         // there, and the case would not be about the sector number alone.
         dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_occupant_next(0); });
         dir.ChangePlayer(kAlice, [](PlayerRecord& r) {
           r.set_sector(900);
           r.set_occupant_player(0);
         });
       },
       "Alice Smith (player 2): in sector 900, beyond the last sector (500): every call of his ends in the error "
       "\"Bad record number\"",
       true, After{.lines = {"Sector: 1", "Command? (? = HELP)"}}},
      {"a last sector beyond the universe",
       [&] { dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_last_sector(9999); }); },
       "Alice Smith (player 2): came from sector 9999, which does not exist", true},
      {"cargo above the holds",
       [&] {
         // 15 + 10 = 25 holds of cargo against the 20 holds Bob's ship has. Dropping cargo or
         // adding holds would both make the numbers fit, so this is left for the sysop.
         dir.ChangePlayer(kBob, [](PlayerRecord& r) {
           r.set_ore(15);
           r.set_organics(10);
         });
       },
       "Bob Jones (player 3): carries 25 holds of cargo in 20 cargo holds", false},
      {"negative credits", [&] { dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_credits(-50.5f); }); },
       "Bob Jones (player 3): negative credits -50.5", true},
      {"credits beyond play", [&] { dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_credits(1e20f); }); },
       "Bob Jones (player 3): holds 100000002004087734272 credits, more than play can make (17592186044416)", false},
      {"a sector naming a free planet record", [&] { dir.ChangeSector(20, [](SectorRecord& r) { r.set_planet(3); }); },
       "Sector 20: its planet 3 is a free planet record", true},
      {"two sectors naming one planet",
       [&] {
         // The name puts the planet in use. Without it both sectors would be reported for naming a
         // free planet record, which is a different finding and one that gets mended.
         ChangePlanet(1, [](PlanetRecord& r) { r.set_name("Terra"); });
         dir.ChangeSector(20, [](SectorRecord& r) { r.set_planet(1); });
         dir.ChangeSector(30, [](SectorRecord& r) { r.set_planet(1); });
       },
       "Sector 30: its planet 1 (Terra) stands in sector 20 too", false},
      {"a negative planet productivity",
       [&] {
         // The planet gets a name and a place in sector 20, so that the negative productivity is
         // what is wrong with it and the check after the repair can come out with no finding.
         ChangePlanet(1, [](PlanetRecord& r) {
           r.set_name("Terra");
           r.set_productivity(kQuarks, -2);
         });
         dir.ChangeSector(20, [](SectorRecord& r) { r.set_planet(1); });
       },
       "Planet 1 (Terra): negative quarks productivity -2", true},
      {"a negative productivity of a good the port does not trade",
       [&] { ChangePort(1, [](PortRecord& r) { r.set_productivity(kOre, -4); }); },
       "Port 1 (Sol): negative ore productivity -4", true},
      {"no productivity for a good the port trades",
       [&] { ChangePort(2, [](PortRecord& r) { r.set_productivity(kOre, 0); }); },
       "Port 2 (Alpha Centauri): trades ore with productivity 0, but its price divides by the productivity", false},
      {"a port class the game does not know", [&] { ChangePort(2, [](PortRecord& r) { r.set_port_class(7); }); },
       "Port 2 (Alpha Centauri): class 7, not one of the classes 1 to 3 the game knows", false,
       After{.keys = std::string(kKnownPlayer) + "M3\nQY", .lines = {"Sector: 3", "Ports: Alpha Centauri, class 7"}}},
      {"turns per day below 0", [&] { dir.ChangeRecord(1, [](RawRecord& r) { r.SetInt(3, -5); }); },
       "DHDATA.DAT: the settings record gives -5 turns per day: no player is given his turns for the day, and a new "
       "ship starts with -5 turns",
       false,
       After{.caller = "Carl Reed",
             .keys = std::string(kNewPlayer) + "MQY",
             .lines = {"You have [-5 ] turns left.", "I'm sorry but you don't have any turns left."}}},
      {"a garrison of nobody",
       [&] {
         // Record 50 lies among the player records, which run from 2 to 71 because sector 1 is
         // record 72. It is a slot no one has been entered in, not a number out of range.
         dir.ChangeSector(10, [](SectorRecord& r) {
           r.set_fighters(40);
           r.set_fighter_owner(50);
         });
       },
       "Sector 10: its 40 fighters belong to player 50, who does not exist", true},
      {"a garrison of a freed record",
       [&] {
         // Freeing Alice's record also leaves her cell 2 in sector 1's list, so this repair has
         // the list to rebuild besides the fighters. Record 2 is then the first free one and goes
         // to Carl, who must not find 40 fighters of his own in sector 2.
         dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_name_length(0); });
         dir.ChangeSector(2, [](SectorRecord& r) {
           r.set_fighters(40);
           r.set_fighter_owner(kAlice);
         });
       },
       "Sector 2: its 40 fighters belong to player 2, who does not exist, and the next new player given record 2 "
       "takes them",
       true,
       After{.caller = "Carl Reed",
             .keys = std::string(kNewPlayer) + "M2\nQY",
             .lines = {"Entering a new player...", "Sector: 2", "Command? (? = HELP)"},
             .absent = "Fighters in sector: 40 (yours)",
             .then = [&] { EXPECT_EQ(dir.Player(kAlice).name(), "Carl Reed"); }}},
      {"a garrison of no one",
       [&] {
         // Owner 0 is a value the game does read, as the Cabal's, so it is reported but not
         // changed. The call afterwards shows the fighters under that owner.
         dir.ChangeSector(2, [](SectorRecord& r) {
           r.set_fighters(40);
           r.set_fighter_owner(0);
         });
       },
       "Sector 2: its 40 fighters belong to no one (owner 0), so the game takes them for the Cabal's", false,
       After{.keys = std::string(kKnownPlayer) + "M2\nQY", .lines = {"Sector: 2", "Fighters in sector: 40 (Cabal)"}}},
      {"a planet of a freed record",
       [&] {
         // Record 4 is the next one a newcomer gets, as Alice and Bob hold 2 and 3. Without the
         // mend Carl would start out as the owner of this planet.
         ChangePlanet(1, [](PlanetRecord& r) {
           r.set_name("Terra");
           r.set_owner(4);
           r.set_troops(30);
         });
         dir.ChangeSector(20, [](SectorRecord& r) { r.set_planet(1); });
       },
       "Planet 1 (Terra): owned by player 4, whose record is free: the next new player given it takes the planet "
       "and its 30 troops",
       true,
       After{.caller = "Carl Reed",
             .keys = std::string(kNewPlayer) + "QY",
             .lines = {"Entering a new player..."},
             .then =
                 [&] {
                   // The name shows that Carl did get record 4; without it, an owner of 0 would
                   // prove nothing about the newcomer.
                   EXPECT_EQ(dir.Player(4).name(), "Carl Reed");
                   EXPECT_EQ(PlanetRecord(dir.Record(kFirstPlanet + 1)).owner(), 0);
                 }}},
      {"a free record on a team",
       [&] {
         // Team 1 must exist, here with no members and not in use. Otherwise the record would be
         // on a team that does not exist, and the finding would be another one.
         AddTeam(0, 0);
         dir.ChangePlayer(4, [](PlayerRecord& r) {
           r.set_on_team(1);
           r.set_team(1);
         });
       },
       "Player 4: a free record, but on team 1: the next new player given it starts on that team", true,
       After{.caller = "Carl Reed",
             .keys = std::string(kNewPlayer) + "QY",
             .lines = {"Entering a new player..."},
             .then =
                 [&] {
                   EXPECT_EQ(dir.Player(4).name(), "Carl Reed");
                   EXPECT_EQ(dir.Player(4).on_team(), 0);
                 }}},
      {"a Cabal group beyond the universe",
       [&] { dir.ChangeSector(3, [](SectorRecord& r) { r.set_cabal_location(900); }); },
       "Cabal group 3: stands in sector 900, which does not exist", true},
      {"a team miscounted",
       [&] {
         // The team record claims three members while Alice alone is put on it, so the count has
         // to come down to 1. The players' own records are what the count is checked against.
         AddTeam(3, 1);
         dir.ChangePlayer(kAlice, [](PlayerRecord& r) {
           r.set_on_team(1);
           r.set_team(1);
         });
       },
       "Team 1: counts 3 members and is marked in use, but 1 player is on it", true},
      {"a team that does not exist",
       [&] {
         // No team record is added here, so the settings count 0 teams and team 7 is beyond them.
         dir.ChangePlayer(kBob, [](PlayerRecord& r) {
           r.set_on_team(1);
           r.set_team(7);
         });
       },
       "Bob Jones (player 3): on team 7, which does not exist", true},
      {"a killer who does not exist", [&] { dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_killed_by(40); }); },
       "Bob Jones (player 3): killed by player 40, who does not exist", true},
      {"a killer below -1 of a ship in space",
       [&] {
         // Credits of 964 and 63 fighters mark this ship: a newcomer's ship shows 20 fighters.
         // Seeing both numbers in the call after the repair proves that Bob kept his ship and was
         // not given a new one.
         dir.ChangePlayer(kBob, [](PlayerRecord& r) {
           r.set_killed_by(-5);
           r.set_credits(964);
           r.set_fighters(63);
         });
       },
       "Bob Jones (player 3): killed by -5, which stands for no one, while his ship is in sector 1: his next call "
       "takes the ship for destroyed and gives him a new one",
       true,
       After{.caller = "Bob Jones",
             .keys = std::string(kKnownPlayer) + "IQY",
             .lines = {"You have been on today.", "Fighters: 63", "Credits: 964"},
             .absent = "Your ship is being initialized."}},
      {"a killer below -1 of a ship out of space",
       [&] {
         // With sector 0 the ship really is gone, so here the new ship at the next call is right,
         // unlike in the case above. Bob's cell 3 still stands in sector 1's list, so the repair
         // has that to put right too.
         dir.ChangePlayer(kBob, [](PlayerRecord& r) {
           r.set_killed_by(-5);
           r.set_sector(0);
         });
       },
       "Bob Jones (player 3): killed by -5, which stands for no one: his next call gives him a new ship without saying "
       "who destroyed the last",
       true,
       After{.caller = "Bob Jones",
             .lines = {"Your ship is being initialized.", "Sector: 1", "Command? (? = HELP)"},
             .absent = "You have been on today."}},
      {"negative counts",
       [&] {
         // Two negative counts in one record are reported together, in one line.
         dir.ChangePlayer(kBob, [](PlayerRecord& r) {
           r.set_fighters(-7);
           r.set_holds(-1);
         });
       },
       "Bob Jones (player 3): negative fighters -7, holds -1", true},
      // (Integer 21, the last two bytes of the record.)
      {"negative ground troops", [&] { dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_ground_troops(-3); }); },
       "Bob Jones (player 3): negative ground troops -3", true},
      {"a port's stock below 0", [&] { ChangePort(2, [](PortRecord& r) { r.set_amount(kOre, -5); }); },
       "): negative ore amount -5", true},
      {"a port's fraction above 10000", [&] { ChangePort(3, [](PortRecord& r) { r.set_amount_fraction(kOrganics, 12000); }); },
       "): organics fraction 12000, above 10000", false},
      {"a warp to nowhere", [&] { dir.ChangeSector(1, [](SectorRecord& r) { r.set_warp(6, 900); }); },
       "Sector 1: warp F leads to sector 900, which does not exist: a move along it ends the call", false,
       After{.keys = std::string(kKnownPlayer) + "M900\n", .lines = {"To which sector? 900", "Bad record number"},
             .status = 1}},
      {"a port that does not exist", [&] { dir.ChangeSector(2, [](SectorRecord& r) { r.set_port(300); }); },
       "Sector 2: its port 300 does not exist: entering the sector ends the call", false,
       After{.keys = std::string(kKnownPlayer) + "M2\n", .lines = {"Sector: 2", "Bad record number"}, .status = 1}},
      {"an event header beyond the file", [&] { Events().Write(1, EventMessage{500, 0, 0, 0, 0}); },
       "DHPMSG.DAT: its header counts records up to 500, but the file holds 100", true},
      {"an event for nobody",
       [&] {
         // Player 99 is beyond the player records, which end at 71. The header in record 1 is then
         // set to 2, so that the event in record 2 is among the records in use.
         Events().Write(2, EventMessage{99, kFightersDestroyed, kBob, 5, 10});
         Events().Write(1, EventMessage{2, 2, 0, 0, 0});
       },
       "DHPMSG.DAT record 2: an event for player 99, who does not exist", true},
      {"an event by nobody",
       [&] {
         // The event is for Alice, who exists; what is wrong is the player who did it. Number 60
         // is within 2 to 71, but that record is free.
         Events().Write(2, EventMessage{kAlice, kFightersDestroyed, 60, 5, 10});
         Events().Write(1, EventMessage{2, 0, 0, 0, 0});
       },
       "DHPMSG.DAT record 2: fighters destroyed by player 60, who does not exist", true},
      {"a radio message to nobody", [&] { RadioMessageOf(RadioMessage{1, 99, kBob, RadioText("hi")}); },
       "DHRMSG.DAT record 2: a message to player 99, who does not exist", true},
      {"a radio message from nobody", [&] { RadioMessageOf(RadioMessage{1, kAlice, 999, RadioText("hi")}); },
       "DHRMSG.DAT record 2: a message from record 999, which is no player", false},
      {"a radio header below 1", [&] { Radio().Write(1, RadioMessage{-4, 0, 0, RadioText("")}); },
       "DHRMSG.DAT: its header counts -4 records", true},
      {"a truncated data file",
       [&] { PutFile(dir.path() / kDataFileName, dir.File(kDataFileName).substr(0, 78 * 90)); },
       "DHDATA.DAT: the file holds 78 records, but its settings need 781", false},
      {"no player slots",
       [&] { dir.ChangeRecord(1, [](RawRecord& r) { r.SetInt(4, 0); }); },
       "DHDATA.DAT: the settings record's boundaries are out of order: players end at record 0", false},
      // What the game would read as 29 sectors: nothing is mended while it
      // stands, not even the event file's header.
      {"sectors cut short",
       [&] {
         // Integer 5 is the last sector record. The players end at record 71, so 100 leaves 100 -
         // 71 = 29 sectors where the settings count 500.
         dir.ChangeRecord(1, [](RawRecord& r) { r.SetInt(5, 100); });
         Events().Write(1, EventMessage{500, 0, 0, 0, 0});
       },
       "DHDATA.DAT: the settings record's boundaries make 29 sectors (records 72 to 100), but its sector count is 500",
       false},
      {"a journal of a run that finished", [&] { LeaveJournal(dir.Settings().last_maintenance_day()); },
       "DHUNDO.DAT: left by the daily maintenance of day 64, which finished; nothing in it is undone", true},
      {"an empty journal", [&] { PutFile(dir.path() / kUndoJournalName, ""); },
       "DHUNDO.DAT: left by a daily maintenance broken off before it changed anything", true},
      {"an unreadable journal", [&] { PutFile(dir.path() / kUndoJournalName, "garbage, not a journal"); },
       "DHUNDO.DAT cannot be read: the next daily maintenance removes it and undoes nothing", true},
      {"a garbled DH5.DAT", [&] { Options("x"); }, "DH5.DAT line 3 is not a number: x", false},
      {"aliases without DHNAME.DAT", [&] { Options(" 1"); }, "DHNAME.DAT is missing, but DH5.DAT turns aliases on",
       false},
      {"a garbled DHNAME.DAT",
       [&] {
         // Aliases have to be on for DHNAME.DAT to be needed; the case before this one shows the
         // finding when they are on and the file is missing.
         Options(" 1");
         PutFile(dir.path() / "DHNAME.DAT", "Dummy,Dummy,Dummy\r\n");
       },
       "DHNAME.DAT line 1 has 3 fields, not 4", false},
  };
  // Taken once, before the first damage, and so the common starting point of the cases.
  const Files pristine = Snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    // Restoring at the start of each turn rather than at its end also undoes what the previous
    // case's repair and call wrote, and needs no care when that case failed.
    Restore(pristine);
    c.make();
    // Taken after the damage and before DHCHECK first runs. It is the measure for three things
    // below: the check writes nothing, the backups hold the damaged bytes, and a repair that mends
    // nothing leaves the files alone.
    const Files damaged = Snapshot();

    const Outcome check = Check();
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_THAT(check.Lines(), Contains(HasSubstr(c.line))) << check.out;
    // Compared inside EXPECT_TRUE, so a failure does not print the bytes of whole data files.
    EXPECT_TRUE(Snapshot() == damaged);

    const Outcome repair = Repair();
    // The status is 1 even when the repair mended what it found, because it tells that there were
    // problems. Whether they are gone is seen from the second check.
    EXPECT_EQ(repair.status, 1) << repair.out << repair.err;
    const Outcome again = Check();
    if (c.mended) {
      EXPECT_THAT(repair.Lines(), Contains("Copied DHDATA.DAT to DHDATA.BAK.")) << repair.out;
      // The backups must hold the files as they were before the mend, so the copies have to be
      // made first. The event and radio files are copied along with DHDATA.DAT even when the
      // damage lies in just one of the three.
      EXPECT_EQ(dir.File("DHDATA.BAK"), damaged.at(kDataFileName));
      EXPECT_EQ(dir.File("DHPMSG.BAK"), damaged.at(kEventFileName));
      EXPECT_EQ(dir.File("DHRMSG.BAK"), damaged.at(kRadioFileName));
      EXPECT_THAT(repair.Lines(), Contains(HasSubstr("0 left for the sysop."))) << repair.out;
      EXPECT_EQ(again.status, 0) << again.out;
    } else {
      // Nothing to mend means nothing to back up. The directory must equal the damaged one, and
      // the second check must name the same damage again.
      EXPECT_THAT(repair.Lines(), Contains(HasSubstr("Left for the sysop: "))) << repair.out;
      EXPECT_THAT(repair.out, Not(HasSubstr("Copied"))) << repair.out;
      EXPECT_TRUE(Snapshot() == damaged);
      EXPECT_EQ(again.status, 1) << again.out;
      EXPECT_THAT(again.Lines(), Contains(HasSubstr(c.line))) << again.out;
    }

    // A universe left damaged is played on only if its case says what the game does with it. A
    // mended one is played on in each case, with Alice's plain call when none is given.
    if (!c.after && !c.mended) continue;
    const After after = c.after.value_or(After{});
    Call call;
    call.caller = after.caller;
    call.keys = after.keys;
    const Outcome played = dir.Play(call);
    EXPECT_EQ(played.status, after.status) << played.out << played.err;
    EXPECT_TRUE(InOrder(played.Lines(), after.lines)) << played.out;
    if (!after.absent.empty()) {
      // Contains is given a plain string here, so it compares whole lines: `absent` must be
      // written as the full line, or this would pass without testing anything.
      EXPECT_THAT(played.Lines(), Not(Contains(after.absent))) << played.out;
    }
    after.then();
    // Play keeps a mended universe whole.
    if (c.mended) {
      // The call and `then` come before this check, so a mend that looked right but led the game
      // to write new damage is found here.
      const Outcome last = Check();
      EXPECT_EQ(last.status, 0) << last.out;
    }
  }
}

// A maintenance run broken off after changing Alice: the records stand as
// it left them, so --repair undoes it, as the next call would, and mends
// nothing else until a check of the records as they are then.
TEST_F(DhcheckE2e, RepairUndoesABrokenMaintenanceRunAndMendsNothingElseThatTime) {
  // Kept from before the change for two uses: as the old bytes in the journal, and as what the
  // record must equal after the repair.
  const RawRecord before = dir.Record(kAlice);
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) {
    r.set_turns_left(0);
    r.set_cloaking(0);
  });
  // The last finished maintenance is that of day 64, so a journal for day 65 belongs to a run that
  // did not finish. One for day 64 would be reported as left over, and nothing in it undone. The
  // call has to follow the change to Alice, whose present bytes it records.
  LeaveJournal(65, kAlice, before);
  // Done after the journal was written and to another player, so undoing the run cannot touch it.
  // A negative count is normally mended, which makes it a fair test that the repair stops after
  // the undo.
  dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_fighters(-7); });
  const std::string broken =
      "DHUNDO.DAT: the daily maintenance of day 65 was broken off; the next call undoes what it changed and runs it "
      "again";
  const std::string negative = "Bob Jones (player 3): negative fighters -7";

  const Outcome check = Check();
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(InOrder(check.Lines(), {broken, negative, "2 problems found."})) << check.out;

  const Outcome repair = Repair();
  EXPECT_TRUE(InOrder(repair.Lines(),
                      {"Copied DHUNDO.DAT to DHUNDO.BAK.",
                       "Mended: undid what the broken maintenance run of day 65 changed; the next call runs it again.",
                       "Nothing else was mended: the other problems were found in the records as the broken run left "
                       "them. Run DHCHECK again to check them as they are now.",
                       "Left for the sysop: " + negative, "2 problems found: 1 mended, 1 left for the sysop."}))
      << repair.out;
  // The whole record is compared, so bytes other than the turns and the cloaking must be back too.
  EXPECT_EQ(dir.Record(kAlice), before);
  EXPECT_EQ(dir.Player(kBob).fighters(), -7);
  EXPECT_EQ(dir.File(kUndoJournalName), "");

  // An empty DHUNDO.DAT would itself be a finding, so one problem and no mention of the journal
  // show that the file is really gone.
  const Outcome again = Check();
  EXPECT_TRUE(InOrder(again.Lines(), {negative, "1 problem found."})) << again.out;
  EXPECT_THAT(again.out, Not(HasSubstr(kUndoJournalName)));
  // With the journal out of the way, the second repair may mend Bob's fighters. It still returns
  // 1, for the problem it found, and the check after it returns 0.
  EXPECT_EQ(Repair().status, 1);
  EXPECT_EQ(Check().status, 0);
}

TEST_F(DhcheckE2e, RepairedListsHoldEveryShipOnceAndTheGamePlaysOn) {
  // Alice's cell loops, Bob also sits in sector 5's list, and a dead Carl
  // still holds cell 4 in sector 1.
  Call carl;
  // Carl becomes player 4 and goes to the head of sector 1's list, which is then 4, 3, 2. The
  // damage below gives three findings: the loop at cell 2, cell 3 in two lists, and cell 4
  // standing for a ship not in space.
  carl.keys = std::string(kNewPlayer) + "QY";
  carl.caller = "Carl Reed";
  ASSERT_EQ(dir.Play(carl).status, 0);
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_occupant_next(kAlice); });
  dir.ChangeSector(5, [](SectorRecord& r) { r.set_occupants(kBob); });
  dir.ChangePlayer(4, [](PlayerRecord& r) {
    r.set_sector(0);
    r.set_killed_by(-1);
  });

  const Outcome repair = Repair();
  EXPECT_THAT(repair.Lines(), Contains("Mended: rebuilt the occupant lists from the players' sectors.")) << repair.out;
  EXPECT_THAT(repair.Lines(), Contains("3 problems found: 3 mended, 0 left for the sysop.")) << repair.out;
  // The rebuilt list runs by ascending record number, 2 and then 3, and not in the order 3, 2 that
  // the logons had made. The links are checked one by one down to the 0 that ends the list.
  EXPECT_EQ(dir.Sector(1).occupants(), kAlice);
  EXPECT_EQ(dir.Player(kAlice).occupant_player(), kAlice);
  EXPECT_EQ(dir.Player(kAlice).occupant_next(), kBob);
  EXPECT_EQ(dir.Player(kBob).occupant_player(), kBob);
  EXPECT_EQ(dir.Player(kBob).occupant_next(), 0);
  // Bob's cell leaves sector 5 and not sector 1, because the sector in his player record decides
  // where he is listed. Carl is in no sector, so his cell is given back.
  EXPECT_EQ(dir.Sector(5).occupants(), 0);
  EXPECT_EQ(dir.Player(4).occupant_player(), 0);

  Call alice;
  // The move to sector 2 makes the game take Alice out of the rebuilt list and enter her in
  // another, so the lists are tested by writing as well as by reading. The check at the end shows
  // that they still hold.
  alice.keys = std::string(kKnownPlayer) + "M2\nQY";
  const Outcome run = dir.Play(alice);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Sector: 1", "Other Ships:", "   Bob Jones with [ 20 ] fighters", "Warps lead to: 2, 3, 4, 5, 6, 7", "Sector: 2"})) << run.out;
  EXPECT_EQ(Check().status, 0);
}

}  // namespace
}  // namespace dh::e2e
