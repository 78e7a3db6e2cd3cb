// Two board nodes playing at once on one game directory: two processes of
// the game, each driven as its caller, meeting at the same moment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "store/data_file.h"
#include "store/guards.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(TwoNodes, TwoCallersRegisteringOneAliasAtOnceGetOneEach) {
  GameDir dir;
  PutFile(dir.path() / "DH5.DAT", "DHTOP10.TXT\r\n15\r\n 1\r\n 60\r\n");
  Call ann, ben;
  ann.caller = "Ann Able";
  ben.caller = "Ben Best";
  LiveCall first(dir, ann), second(dir, ben);
  // Both have the same alias accepted as free and are asked to confirm it.
  for (LiveCall* node : {&first, &second}) {
    ASSERT_TRUE(node->WaitFor("Press any key to continue...")) << node->out();
    node->Type(" ");
    ASSERT_TRUE(node->WaitFor("Do you wish to use an Alias? ")) << node->out();
    node->Type("y\nRed\nBaron\n");
    ASSERT_TRUE(node->WaitFor("Is this correct (y/n) [N]?")) << node->out();
  }
  first.Type("y\n");
  ASSERT_TRUE(first.WaitFor("Your Alias has been recorded. Have fun!")) << first.out();
  second.Type("y\n");
  ASSERT_TRUE(second.WaitFor("I'm sorry <Ben>, but that Alias is already in use")) << second.out();
  second.Type("Blue\nMax\ny\n");
  ASSERT_TRUE(second.WaitFor("Your Alias has been recorded. Have fun!")) << second.out();
  for (LiveCall* node : {&first, &second}) {
    ASSERT_TRUE(node->WaitFor("Do you want instructions (y/n) [N] ? ")) << node->out();
    node->Type("n\nQY");
    EXPECT_EQ(node->Finish().status, 0);
  }
  EXPECT_EQ(dir.File("DHNAME.DAT"),
            "\"Ann\",\"Able\",\"Red\",\"Baron\"\r\n"
            "\"Ben\",\"Best\",\"Blue\",\"Max\"\r\n");
  // One ship each; which of the two records each claimed depends on the timing.
  EXPECT_THAT((std::vector<std::string>{dir.Player(kAlice).name(), dir.Player(kBob).name()}),
              ::testing::UnorderedElementsAre("Red Baron", "Blue Max"));
}

// Another node's maintenance run holds the maintenance guard (the test holds
// it as that run would): the day's next caller waits, then gives up with the
// fatal report; once the guard is free, the next caller runs the maintenance
// once and plays.
TEST(TwoNodes, ANodeFindingTheMaintenanceRunningElsewhereWaitsThenGivesUp) {
  GameDir dir;
  Call alice;
  alice.keys = std::string(kNewPlayer) + "QY";
  ASSERT_EQ(dir.Play(alice).status, 0);

  Call next_day;
  next_day.now = "2026-03-06 09:00:00";
  {
    RetryState retry;
    SystemClock clock;
    DataFile data(retry, clock, (dir.path() / kDataFileName).string());
    const RecordFile::Guard running(data.file(), kMaintenanceGuard);
    Call second = next_day;
    second.caller = "Bob Jones";
    const Outcome waited = dir.Play(second);
    EXPECT_EQ(waited.status, 1);
    EXPECT_TRUE(InOrder(waited.Lines(), {"Running maintence program...",
                                         "Waiting for the daily maintenance on another node...", "Permission denied",
                                         "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii"}))
        << waited.out;
    EXPECT_THAT(waited.Lines(), Not(Contains("Drifthaul maintence program")));
    EXPECT_EQ(dir.Settings().last_maintenance_day(), 64);
  }

  next_day.keys = std::string(kKnownPlayer) + "QY";
  const Outcome ran = dir.Play(next_day);
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_THAT(ran.Lines(), Contains("Drifthaul maintence program"));
  EXPECT_EQ(dir.Settings().last_maintenance_day(), 65);
  const std::string log = dir.File("DHMESG.DAT");
  EXPECT_THAT(log, HasSubstr("03-06-2026 Maintence program ran"));
  EXPECT_EQ(log.find("03-06-2026 Maintence program ran"), log.rfind("03-06-2026 Maintence program ran"));
}

}  // namespace
}  // namespace dh::e2e
