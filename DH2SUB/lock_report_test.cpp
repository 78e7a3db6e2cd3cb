// A lock taken out of the one order ends the call with the fault report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "door/run_time_error.h"
#include "store/data_file.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Breaks the lock order on purpose and follows the error from the throw to the caller's screen,
// the local report and the data file.
TEST(LockReport, AGuardTakenWhileARecordIsLockedEndsTheCallWithTheFaultReport) {
  Universe u;
  u.kit.KitStart();
  u.kit.block.ProgramTitle = "Drifthaul v.ii";
  const int p = u.AddPlayer(2, "Alice", 1);
  DataFile& data = u.game.Data();
  u.term.ShowLine("Sending fighters...");
  try {
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      r.set_fighters(0);
      // UpdatePlayer keeps the record locked while this function runs, so asking for a guard here
      // must throw.
      RecordFile::Guard occupants(data.file(), kOccupantListGuard);
    });
    FAIL() << "the guard was taken";
  } catch (const RunTimeError& e) {
    // The line shown before the fault is expected below although the pieces are cleared here: the
    // report has to send output still waiting.
    u.kit.pieces.clear();
    EXPECT_EQ(OnRunTimeError(u.term, e), 1);
  }
  EXPECT_THAT(u.kit.Lines(), ElementsAre("Sending fighters...",
                                         "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii",
                                         StartsWith("Error #  51in line  ")));
  EXPECT_THAT(u.kit.local, ElementsAre(HasSubstr("guard 2 of DHDATA.DAT taken while record 2 of DHDATA.DAT is "
                                                 "held (no guard is taken while a record is locked)")));
  EXPECT_TRUE(u.kit.left);
  // The error leaves UpdatePlayer before it writes, so the 0 set above is lost with the copy.
  EXPECT_EQ(data.ReadPlayer(p).fighters(), 20);  // the change was never written
  // Unwinding must also have released the record's lock.
  EXPECT_TRUE(u.retry.held_locks.empty());
}

}  // namespace
}  // namespace dh::testing
