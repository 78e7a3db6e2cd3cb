/*
 * Drives the fatal report through both handlers and checks where its lines land: with the caller
 * while the link works, on the local screen otherwise. Most tests use a ScriptKit, which records
 * what was sent and what was shown locally; the last one runs a StreamKit over real pipes whose
 * far end is closed.
 */
#include "door/run_time_error.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "door/script_kit.h"
#include "door/stream_kit.h"

namespace dh {
namespace {

// The kit is built from retry and clock, and the terminal from the kit, so the members must stay
// in this order.
struct RunTimeErrorTest : ::testing::Test {
  FixedClock clock{DateTime{2026, 1, 2, 3, 4, 5}};
  RetryState retry;
  ScriptKit kit{retry, clock};
  Terminal term{kit};
  void SetUp() override {
    // Sets OnLine, without which the report would go to the local screen.
    kit.KitStart();
    kit.block.ProgramTitle = "Drifthaul v.ii";
  }
};

TEST_F(RunTimeErrorTest, FatalReportGoesToTheCallerAndLeaves) {
  const struct {
    int number;
    const char* description;
  } cases[] = {
      {53, "File not found"},          {57, "Comm Port I/O Error"}, {63, "Bad record number"},
      {64, "Bad file name specified"}, {70, "Permission denied"},
  };
  for (const auto& c : cases) {
    // The rows share one kit, so what the previous report left has to be cleared.
    kit.pieces.clear();
    kit.left = false;
    const RunTimeError error(c.number, "detail");
    EXPECT_EQ(OnRunTimeError(term, error), 1);
    // Num puts a blank before the number and none after it, hence "Error #  53in line". The line
    // number is taken from the error itself, so moving this code does not break the test.
    EXPECT_EQ(kit.Lines(), (std::vector<std::string>{
                               c.description,
                               "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii",
                               "Error #  " + std::to_string(c.number) + "in line  " + std::to_string(error.line()),
                           }));
    EXPECT_TRUE(kit.left);
    EXPECT_EQ(retry.expected_error, c.number);
    EXPECT_EQ(retry.retry_count, -1);
  }
}

TEST_F(RunTimeErrorTest, OtherNumbersKeepKitOutputAndAKitDownReportsLocally) {
  // Error 75 has no description of its own, so the text already in KitOutput becomes the first
  // line. The four local lines are the three of the report and the detail.
  kit.block.OnLine = 0;
  kit.block.KitOutput = "last text";
  OnRunTimeError(term, RunTimeError(75, "DHNEWS.DAT: Input/output error"));
  ASSERT_EQ(kit.local.size(), 4u);
  EXPECT_EQ(kit.local[0], "last text");
  EXPECT_EQ(kit.local[1], "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii");
  EXPECT_TRUE(kit.local[2].starts_with("Error #  75in line  ")) << kit.local[2];
  EXPECT_EQ(kit.local[3], "DHNEWS.DAT: Input/output error");
  EXPECT_TRUE(kit.pieces.empty());
}

TEST_F(RunTimeErrorTest, AnyOtherExceptionIsAnInternalErrorWithItsDetailLocal) {
  // Must not show up in the report: OnUnexpectedError puts "Internal error" over it first.
  kit.block.KitOutput = "last text";
  EXPECT_EQ(OnUnexpectedError(term, "vector::_M_default_append"), 1);
  const auto lines = kit.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Internal error");
  EXPECT_EQ(lines[1], "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii");
  EXPECT_TRUE(lines[2].starts_with("Error #  51in line  ")) << lines[2];
  EXPECT_EQ(kit.local, (std::vector<std::string>{"vector::_M_default_append"}));
  EXPECT_TRUE(kit.left);
}

// The report is sent line by line, so a link that broke under it sends the
// rest to the local screen rather than into the gathered output it loses.
TEST(RunTimeErrorOnALink, AReportTheLinkCannotTakeGoesToTheLocalScreen) {
  int in[2], out[2], err[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  FixedClock clock{DateTime{2026, 1, 2, 3, 4, 5}};
  RetryState retry;
  CallerInfo caller;
  caller.first_name = "Ann";
  StreamKit kit(retry, clock, StreamKit::Link::kStdio, in[0], out[1], caller);
  kit.KitStart();
  kit.block.ProgramTitle = "Drifthaul v.ii";
  Terminal term(kit);
  ::close(out[0]);  // the caller is gone
  // A stream kit's local screen is standard error, so it is pointed at a pipe for the call and put
  // back afterwards.
  const int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(err[1], STDERR_FILENO);
  EXPECT_EQ(OnRunTimeError(term, RunTimeError(kPermissionDenied, "record locked by another node")), 1);
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  ::close(err[1]);
  std::string local;
  char buf[512];
  // The read ends only once every write end of the pipe is closed, which is why standard error is
  // restored and err[1] closed first. Nothing reads during the report, so it has to fit in the
  // pipe's buffer.
  for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) local.append(buf, static_cast<std::size_t>(n));
  EXPECT_TRUE(local.starts_with("Permission denied\n"
                                "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii\n"
                                "Error #  70in line  "))
      << local;
  EXPECT_TRUE(local.ends_with("\nrecord locked by another node\n")) << local;
  // The ends missing here, out[0] and err[1], were closed above.
  for (int fd : {in[0], in[1], out[1], err[0]}) ::close(fd);
}

}  // namespace
}  // namespace dh
