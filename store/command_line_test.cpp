/*
 * Runs ParseCommandLine on a one-option CLI11 table through Parse, which captures both output
 * streams and returns them with the status and the parsed value, so the test can check where help
 * and faults are printed and when a program may go on.
 */
#include "store/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dh {
namespace {

struct Outcome {
  std::optional<int> status;
  std::string out, err;
  int nodes = 0;
};

Outcome Parse(std::vector<const char*> args) {
  CLI::App app("Drifthaul test program", "DHTEST");
  int nodes = 4;
  app.add_option("--nodes", nodes, "nodes to run")->check(CLI::Range(1, 250));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  args.insert(args.begin(), "DHTEST");
  Outcome o;
  o.status = ParseCommandLine(app, static_cast<int>(args.size()), args.data());
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  o.nodes = nodes;
  return o;
}

TEST(CommandLine, HelpGoesToStandardOutputAndAFaultIsOneLineWithStatusTwo) {
  const Outcome help = Parse({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--nodes"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  // The faults are an unknown option, a value below the range 1 to 250 and an option without its
  // value. One newline in all means the hint of --help shares the fault's line.
  for (const auto& args : std::vector<std::vector<const char*>>{{"--bogus"}, {"--nodes", "0"}, {"--nodes"}}) {
    const Outcome bad = Parse(args);
    EXPECT_EQ(bad.status, 2) << args[0];
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_EQ(bad.err.rfind("DHTEST: ", 0), 0u) << bad.err;
  }

  const Outcome joined = Parse({"--nodes=7"});
  EXPECT_EQ(joined.status, std::nullopt);
  EXPECT_EQ(joined.nodes, 7);
}

}  // namespace
}  // namespace dh
