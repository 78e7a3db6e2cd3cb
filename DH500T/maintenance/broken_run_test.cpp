// A daily maintenance run that a hang-up or a kill breaks off: the records
// afterwards are those of one whole run, never of a step made twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "DH2SUB/utility.h"
#include "DH500T/maintenance/maintenance.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "store/undo_journal.h"
#include "testing/test_dir.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

using Files = std::map<std::string, std::string>;

Files Snapshot() {
  Files files;
  for (const auto& e : fs::directory_iterator(".")) files[e.path().filename().string()] = FileBytes(e.path());
  return files;
}

void Restore(const Files& files) {
  for (const auto& e : fs::directory_iterator(".")) {
    if (!files.contains(e.path().filename().string())) fs::remove(e.path());
  }
  for (const auto& [name, bytes] : files) PutFile(name, bytes);
}

// A kit that counts what the game sends and dies, as a killed door does, at
// the kill_at-th output.
class KillingKit : public ScriptKit {
 public:
  using ScriptKit::ScriptKit;
  int outputs = 0;
  int kill_at = 0;
  void KitSendLine() override {
    Count();
    ScriptKit::KitSendLine();
  }
  void KitSendText() override {
    Count();
    ScriptKit::KitSendText();
  }
  void KitNewLine() override {
    Count();
    ScriptKit::KitNewLine();
  }

 private:
  void Count() {
    if (++outputs == kill_at) ::raise(SIGKILL);
  }
};

// One call's maintenance, on its own open files and with its own dice.
struct Call {
  explicit Call(FixedClock& c) : clock(c), kit(retry, clock), term(kit), game(term, clock, random) {
    OpenDataFile(game);
  }
  void Maintain() { DailyMaintenance(game); }
  FixedClock& clock;
  RetryState retry;
  KillingKit kit;
  Terminal term;
  SeededRandom random{7};
  Game game;
};

// A ring of 90 sectors with a full Cabal: its base and reservoir of 1000
// each, so that every group is born and marches; players in its way, a
// garrison to fight, one to delete, messages to compress.
class BrokenMaintenanceTest : public ::testing::Test {
 protected:
  static constexpr int kAlice = 2, kBob = 3, kCarol = 4, kDan = 5;
  BrokenMaintenanceTest() {
    DataFile& data = u.game.Data();
    const int today = u.game.Today;
    data.UpdateSettings([&](GameSettings& s) { s.set_last_maintenance_day(today - 1); });
    data.UpdateSector(1, [](SectorRecord& s) { s.set_cabal_location(85); });
    data.UpdateSector(2, [](SectorRecord& s) { s.set_cabal_location(83); });
    for (int s : {83, 85}) {
      data.UpdateSector(s, [](SectorRecord& r) {
        r.set_fighters(1000);
        r.set_fighter_owner(kCabal);
      });
    }
    u.AddPlayer(kAlice, "Alice", 40);
    data.UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_last_day_on(today - 30); });
    data.UpdateSector(41, [](SectorRecord& r) {
      r.set_fighters(5);
      r.set_fighter_owner(kAlice);
    });
    for (const auto& [p, name, sector, fighters] :
         {std::tuple{kBob, "Bob", 84, 30}, {kCarol, "Carol", 86, 100}, {kDan, "Dan", 81, 3}}) {
      u.AddPlayer(p, name, sector);
      data.UpdatePlayer(p, [&](PlayerRecord& r) {
        r.set_fighters(fighters);
        r.set_cloaking(25);
      });
    }
    data.UpdatePlayer(kCarol, [](PlayerRecord& r) { r.set_credits(300000); });
    data.UpdateSector(82, [](SectorRecord& r) {
      r.set_fighters(40);
      r.set_fighter_owner(kDan);
    });
    EventFile events(u.retry, u.clock);
    events.Write(1, EventMessage{6, 0, 0, 0, 0});
    events.Write(2, EventMessage{kBob, 0, kCarol, 3, 9});
    events.Write(3, EventMessage{kAlice, 1, kCarol, 4, 41});
    events.Write(4, EventMessage{kBob, 0, kDan, 5, 9});
    events.Write(5, EventMessage{kCarol, 1, kAlice, 6, 40});
    events.Write(6, EventMessage{kDan, 2, kBob, 7, 12});
    RadioFile radio(u.retry, u.clock);
    radio.Write(1, RadioMessage{4, 0, 0, RadioText("")});
    radio.Write(2, RadioMessage{0, kBob, kDan, RadioText("read")});
    radio.Write(3, RadioMessage{1, kAlice, kDan, RadioText("to Alice")});
    radio.Write(4, RadioMessage{1, kBob, kCarol, RadioText("to Bob")});
    start = Snapshot();

    // The reference: the same run, whole.
    Call whole(u.clock);
    whole.Maintain();
    outputs = whole.kit.outputs;
    single = Snapshot();
    Restore(start);
  }

  void ExpectRecordsOfOneRun(const std::string& what) {
    const Files now = Snapshot();
    EXPECT_FALSE(now.contains(kUndoJournalName)) << what;
    for (const char* name : {kDataFileName, kEventFileName, kRadioFileName, kSysopLogName}) {
      EXPECT_TRUE(now.at(name) == single.at(name)) << what << ": " << name;
    }
  }

  Universe u;
  Files start, single;
  int outputs = 0;
};

TEST_F(BrokenMaintenanceTest, TheReferenceRunDoesEveryStep) {
  Restore(single);
  const auto log = ReadTextLines(kSysopLogName);
  EXPECT_THAT(log, Contains("  - Alice deleted from game"));
  EXPECT_THAT(log, Contains(HasSubstr("--> Dan: lost")));
  EXPECT_THAT(log, Contains(HasSubstr("--> Bob: lost")));
  EXPECT_GT(outputs, 30);
}

TEST_F(BrokenMaintenanceTest, AHangUpAtMovingTheCabalEndsTheCallOnlyOnceTheDayIsStored) {
  Call call(u.clock);
  call.kit.hang_up_before = "Moving the Cabal.";
  EXPECT_NO_THROW(call.Maintain());
  ExpectRecordsOfOneRun("hang-up");
  EXPECT_EQ(call.kit.Find("Moving the Cabal."), nullptr);  // nothing more reached him
  EXPECT_THROW(call.kit.KitClearScreen(), CallEnded);
  // The next call finds the day done.
  Call next(u.clock);
  EXPECT_FALSE(MaintenanceDue(next.game));
}

TEST_F(BrokenMaintenanceTest, AKillAtAnyLineIsUndoneAndTheNextCallRunsItOnce) {
  for (int kill_at = 1; kill_at <= outputs; ++kill_at) {
    Restore(start);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Call killed(u.clock);
      killed.kit.kill_at = kill_at;
      try {
        killed.Maintain();
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << kill_at;
    Call next(u.clock);
    ASSERT_TRUE(MaintenanceDue(next.game)) << kill_at;
    next.Maintain();
    ExpectRecordsOfOneRun("killed at output " + std::to_string(kill_at));
  }
}

}  // namespace
}  // namespace dh::testing
