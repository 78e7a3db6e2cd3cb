// tools/check_modules.sh on small trees, each with one include planted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

namespace fs = std::filesystem;

// Each case writes its files into a new directory and runs the script on it. A case without a
// fault must give status 0 and no output; the others must give status 1 and a report containing
// the fault.
TEST(CheckModules, AnIncludeAgainstTheTableFailsAndOneWithinItPasses) {
  const struct {
    // Files, each with the one include it holds ("" for none).
    std::vector<std::pair<const char*, const char*>> files;
    // Matched as a substring, so a case may leave out the start of the report. Where a position is
    // given it is ":1:", because the planted include is the file's first line.
    const char* fault;  // a part of the report; "" when the tree is clean
  } cases[] = {
      {{{"store/a.cpp", "store/b.h"}, {"door/a.cpp", "store/b.h"}, {"DHINT/a.cpp", "store/b.h"}}, ""},
      {{{"DH500T/driver.cpp", "DHEDIT/editor.h"}, {"DHEDIT/editor.h", "DH2SUB/entry_point.h"}}, ""},
      {{{"DHHOST/a.cpp", "door/kit.h"}, {"DHCHECK/a.cpp", "DH2SUB/game.h"}}, ""},
      {{{"tests/a.cpp", "DHHOST/limits.h"}, {"bench/a.cpp", "tests/door_run.h"}, {"testing/a.cpp", "DHINT/tables.h"}},
       ""},
      {{{"DH2SUB/a_test.cpp", "testing/universe.h"}, {"DH500T/ports/ports_fixture.h", "testing/universe.h"}}, ""},
      {{{"store/a.cpp", "DH2SUB/game.h"}}, "store/a.cpp:1: store/ may not include DH2SUB/game.h"},
      {{{"door/a.h", "DHHOST/limits.h"}}, "door/a.h:1: door/ may not include DHHOST/limits.h"},
      {{{"DHEDIT/editor.h", "DH500T/driver.h"}}, "DHEDIT/ may not include DH500T/driver.h"},
      {{{"DHINT/a.cpp", "door/kit.h"}}, "DHINT/ may not include door/kit.h"},
      {{{"DHHOST/a.cpp", "DHCHECK/check.h"}}, "DHHOST/ may not include DHCHECK/check.h"},
      {{{"DH2SUB/a.cpp", "testing/universe.h"}}, "DH2SUB/ may not include testing/universe.h"},
      {{{"store/a_test.cpp", "DH2SUB/game.h"}}, "store/ may not include DH2SUB/game.h"},
      {{{"testing/a.cpp", "tests/door_run.h"}}, "testing/ may not include tests/door_run.h"},
      {{{"store/a.cpp", "b.h"}}, "store/a.cpp:1: \"b.h\" does not name its folder"},
      {{{"DH500T/ports/a.cpp", "DH500T/combat/combat.h"}, {"DH500T/combat/combat.h", ""}},
       "DH500T/ports includes another activity module"},
      {{{"DH500T/ports/a.cpp", "DHEDIT/editor.h"}}, "DH500T/ports includes another activity module"},
      {{{"DH2SUB/entry_point.h", "DH2SUB/game.h"}}, "DH2SUB/entry_point.h must stay a leaf"},
  };
  const std::string script = std::string(DRIFTHAUL_SOURCE_DIR) + "/tools/check_modules.sh";
  for (const auto& c : cases) {
    // Made anew for each case, so no file of an earlier tree is checked again. The files are
    // written by relative path but the script is given dir.path(), so this relies on TestDir being
    // the current directory.
    TestDir dir;
    fs::create_directory("scratch");
    for (const auto& [file, include] : c.files) {
      fs::create_directories(fs::path(file).parent_path());
      // The stream closes at the end of each pass, which puts the text on disk before the script
      // reads it.
      std::ofstream out(file);
      // An empty include still leaves an empty file behind, as for DH500T/combat/combat.h.
      if (*include != '\0') out << "#include \"" << include << "\"\n";
    }
    const Outcome run = RunProgram(dir.path(), dir.path() / "scratch", script, {dir.path().string()}, "", Call{});
    // Names the case in failure messages, since the EXPECT checks let the loop go on to the
    // remaining cases.
    const std::string planted = c.files[0].first;
    if (*c.fault == '\0') {
      EXPECT_EQ(run.status, 0) << planted << ": " << run.out;
      EXPECT_EQ(run.out, "") << planted;
    } else {
      EXPECT_EQ(run.status, 1) << planted;
      EXPECT_THAT(run.out, ::testing::HasSubstr(c.fault)) << planted;
    }
  }
}

}  // namespace
}  // namespace dh::e2e
