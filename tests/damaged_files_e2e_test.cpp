// Whole calls of the game on damaged files: what cannot be right ends the
// call with the fault report before anything is written; a bad reference is
// skipped, logged, and the call goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "store/data_file.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "store/undo_journal.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr int kToday = 64;  // 5 March 2026 in a universe begun in 2026
constexpr const char* kNextDay = "2026-03-06 09:00:00";

class DamagedFilesE2e : public ::testing::Test {
 protected:
  GameDir dir;

  Outcome Play(const std::string& keys, const std::string& caller = "Alice Smith", const std::string& now = kFirstDay) {
    Call call;
    call.keys = keys;
    call.caller = caller;
    call.now = now;
    return dir.Play(call);
  }
  std::string SysopLog() const { return dir.File(kSysopLogName); }
};

TEST_F(DamagedFilesE2e, ADataFileThatCannotHoldItsUniverseIsAFaultAndIsNotWritten) {
  dir.LeaveDamaged();
  ASSERT_EQ(Play(std::string(kNewPlayer) + "QY").status, 0);
  const std::string intact = dir.File(kDataFileName);
  const struct {
    const char* damage;
    std::function<std::string()> bytes;
    const char* says;
  } cases[] = {
      {"cut to 78 records", [&] { return intact.substr(0, 78 * 90); },
       "DHDATA.DAT: the file holds 78 records, but its settings need 781"},
      {"no player records",
       [&] {
         std::string b = intact;
         b[46] = b[47] = 0;  // last_player_record, integer 4
         return b;
       },
       "DHDATA.DAT: the settings record's boundaries are out of order: players end at record 0"},
      {"sectors cut short",
       [&] {
         std::string b = intact;
         b[48] = 100;  // last_sector_record, integer 5: 571 becomes 100
         b[49] = 0;
         return b;
       },
       "DHDATA.DAT: the settings record's boundaries make 29 sectors (records 72 to 100), but its sector count is "
       "500"},
      {"teams counted that are not there",
       [&] {
         std::string b = intact;
         b[76] = 2;  // team_record_count, integer 19
         return b;
       },
       "DHDATA.DAT: the file holds 781 records, but its settings need 783"},
      {"empty", [] { return std::string(); }, "DHDATA.DAT holds no settings record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    const std::string damaged = c.bytes();
    PutFile(dir.path() / kDataFileName, damaged);
    const std::string log = SysopLog();

    const Outcome run = Play(kKnownPlayer);

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(InOrder(run.Lines(), {"Bad record number",
                                      "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii"}))
        << run.out;
    EXPECT_THAT(run.err, HasSubstr(c.says));
    EXPECT_EQ(dir.File(kDataFileName), damaged);
    EXPECT_EQ(SysopLog(), log);
  }
}

TEST_F(DamagedFilesE2e, ARadioMessageFromNobodyIsShownAsFromUnknownAndTheCallGoesOn) {
  ASSERT_EQ(Play(std::string(kNewPlayer) + "QY").status, 0);
  {
    RetryState retry;
    SystemClock clock;
    RadioFile radio(retry, clock, false, (dir.path() / kRadioFileName).string());
    radio.Write(2, RadioMessage{1, kAlice, 999, RadioText("who am I?")});
    radio.Write(1, RadioMessage{2, 0, 0, RadioText("")});
  }

  const Outcome run = Play(std::string(kKnownPlayer) + "QY");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Checking for Radio Messages sent to you.", "Message From Unknown:", "who am I?",
                                    "Command? (? = HELP)"}))
      << run.out;
  EXPECT_THAT(SysopLog(), HasSubstr(" Radio message 2 names sender 999, who is no player: shown as from Unknown and "
                                    "marked read\r\n"));
  const Outcome next = Play(std::string(kKnownPlayer) + "QY");
  EXPECT_EQ(next.status, 0);
  EXPECT_TRUE(InOrder(next.Lines(), {"Checking for Radio Messages sent to you.", "None Received."})) << next.out;
}

TEST_F(DamagedFilesE2e, TheMaintenanceDeletesAPlayerOnATeamThatDoesNotExist) {
  ASSERT_EQ(Play(std::string(kNewPlayer) + "QY").status, 0);
  ASSERT_EQ(Play(std::string(kNewPlayer) + "QY", "Bob Jones").status, 0);
  dir.ChangePlayer(kBob, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(9);
    r.set_last_day_on(kToday - 30);
  });

  const Outcome run = Play(std::string(kKnownPlayer) + "QY", "Alice Smith", kNextDay);

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Running maintence program...", "Deleting Bob Jones...", "Command? (? = HELP)"}))
      << run.out;
  EXPECT_THAT(SysopLog(), HasSubstr(" Bob Jones is on team 9, which does not exist: no team changed\r\n"));
  EXPECT_THAT(SysopLog(), HasSubstr("  - Bob Jones deleted from game\r\n"));
  EXPECT_EQ(dir.Player(kBob).name_length(), 0);
  EXPECT_EQ(dir.Settings().last_maintenance_day(), kToday + 1);
  EXPECT_EQ(dir.Run(GameDir::Program("DHCHECK"), {}, "", Call{}).status, 0);
}

// A player whose name length is negative is no free record: a newcomer is
// given the next free one, and the damage is logged each time it is passed.
TEST_F(DamagedFilesE2e, ANegativeNameLengthIsDamageAndNoFreeRecord) {
  dir.LeaveDamaged();
  ASSERT_EQ(Play(std::string(kNewPlayer) + "QY").status, 0);
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_name_length(-1); });

  const Outcome run = Play(std::string(kNewPlayer) + "QY", "Bob Jones");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.name_length(), -1);
  EXPECT_EQ(alice.raw.Text().substr(0, 11), "Alice Smith");
  EXPECT_EQ(alice.sector(), 1);
  EXPECT_EQ(alice.occupant_player(), kAlice);
  EXPECT_EQ(dir.Player(kBob).name(), "Bob Jones");
  EXPECT_THAT(SysopLog(), HasSubstr(" Player record 2 has name length-1: damaged, so not given to a new player\r\n"));
  EXPECT_THAT(SysopLog(), HasSubstr("Bob Jones( 3): New Player logged on"));
}

// An undo journal that cannot be read undoes nothing: the next day's
// maintenance removes it with a line in the sysop log, and runs.
TEST_F(DamagedFilesE2e, AnUnreadableUndoJournalIsRemovedWithALineInTheSysopLog) {
  ASSERT_EQ(Play(std::string(kNewPlayer) + "QY").status, 0);
  PutFile(dir.path() / kUndoJournalName, "garbage, not a journal");

  const Outcome run = Play(std::string(kKnownPlayer) + "QY", "Alice Smith", kNextDay);

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.Lines(), Contains("Running maintence program...")) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kUndoJournalName));
  EXPECT_THAT(SysopLog(), HasSubstr(" DHUNDO.DAT could not be read: removed, and nothing of the run it was kept for "
                                    "undone\r\n"));
  EXPECT_EQ(dir.Settings().last_maintenance_day(), kToday + 1);
}

// Fighters owned by a number that is no player, and a Cabal group placed
// outside the universe: the caller meets the fighters and plays on, and the
// next day's maintenance disbands the group with a line in the sysop log.
TEST_F(DamagedFilesE2e, AGarrisonOfNobodyAndACabalGroupOutsideTheUniverseStopNoCall) {
  dir.LeaveDamaged();
  ASSERT_EQ(Play(std::string(kNewPlayer) + "QY").status, 0);
  const int nobody = dir.Settings().last_player_record() + 5;
  dir.ChangeSector(2, [&](SectorRecord& r) {
    r.set_fighters(5);
    r.set_fighter_owner(nobody);
  });
  dir.ChangeSector(3, [](SectorRecord& r) { r.set_cabal_location(9999); });  // group 3
  const Outcome run = Play(std::string(kKnownPlayer) + "M2\nQY");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Sector: 2", " 5 (belong to <unknown #" + std::to_string(nobody) + ">)",
                                    "You have to destroy the fighters before you can enter this sector."}))
      << run.out;

  const Outcome next = Play(std::string(kKnownPlayer) + "QY", "Alice Smith", kNextDay);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_THAT(SysopLog(), HasSubstr("    Cabal group 3 stood in sector 9999, outside the universe: the group is disbanded"));
  EXPECT_LE(dir.Sector(3).cabal_location(), dir.Settings().sector_count());  // gone, or formed anew inside
}

}  // namespace
}  // namespace dh::e2e
