/*
 * Tests ReplaceFile on real files in a test directory: the contents, permission bits and time of
 * the new file, the order of the callbacks, failures, and readers running beside several writers.
 * Most tests end by listing the folder, since a temporary file left behind would stand there next
 * to the target.
 */
#include "store/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/fault.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The order of a directory listing is not fixed, so the tests compare names only where one is
// expected, and otherwise the count.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(ReplaceFile, ReplacesWholeWithTheGivenBitsAndLeavesNoTemporaryFile) {
  TestDir dir;
  const std::string path = (dir.path() / "ACCOUNTS").string();
  // The first text is the longer one, so that writing over it in place would leave its tail behind
  // "new".
  ReplaceFile(path, "old and longer\n", 0600);
  ReplaceFile(path, "new\n", 0600);
  EXPECT_EQ(Contents(path), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits. 0600 gives nothing to group or others, so a umask that
  // takes bits only from those leaves it whole.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"ACCOUNTS"});
}

// The new file carries the time it was given; its last word, asked with the
// new bytes on disk and the old file still in place, can keep the old file,
// and what follows the rename comes after it.
TEST(ReplaceFile, StampedAndAskedBeforeItTakesTheOldFilesPlace) {
  TestDir dir;
  const std::string path = (dir.path() / "SCORE.TXT").string();
  ReplaceFile(path, "old\n");
  std::vector<std::string> seen;
  const Replacing kept{.modified = timespec{1000, 5},
                       .before_rename = [&] {
                         seen.push_back("asked with " + Contents(path));
                         return false;
                       },
                       .after_rename = [&] { seen.push_back("renamed"); }};
  EXPECT_FALSE(ReplaceFile(path, "kept out\n", 0664, kept));
  EXPECT_EQ(Contents(path), "old\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"SCORE.TXT"});

  const Replacing taken{.modified = timespec{1000, 5},
                        .before_rename = [] { return true; },
                        .after_rename = [&] { seen.push_back("renamed to " + Contents(path)); }};
  EXPECT_TRUE(ReplaceFile(path, "new\n", 0664, taken));
  // There is no plain "renamed" from the first call: a refused replacement must not run
  // after_rename.
  EXPECT_EQ(seen, (std::vector<std::string>{"asked with old\n", "renamed to new\n"}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The time is set on the temporary file after its last write, and the rename carries it along.
  EXPECT_EQ(st.st_mtim.tv_sec, 1000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 5);
}

TEST(ReplaceFile, AFailureKeepsTheOldFileAndSaysWhichFile) {
  TestDir dir;
  const fs::path folder = dir.path() / "sub";
  fs::create_directory(folder);
  const std::string path = (folder / "SCORE.TXT").string();
  ReplaceFile(path, "kept");
  // A folder over the name: the rename fails, after the new bytes were made.
  const std::string blocked = (dir.path() / "blocked").string();
  fs::create_directory(blocked);
  fs::create_directory(blocked + "/inside");
  try {
    // The temporary file is made beside the folder, in dir itself, and only the rename fails; that
    // is why dir is listed below.
    ReplaceFile(blocked, "never");
    FAIL() << "replacing a folder that is not empty succeeded";
  } catch (const RunTimeError& e) {
    EXPECT_NE(std::string(e.what()).find(blocked), std::string::npos) << e.what();
  }
  EXPECT_EQ(Names(dir.path()).size(), 2u);  // sub and blocked, no temporary file
  // Here the failure comes earlier: the temporary file cannot be created in a folder that does not
  // exist.
  EXPECT_THROW(ReplaceFile((dir.path() / "missing" / "FILE").string(), "x"), RunTimeError);
  EXPECT_EQ(Contents(path), "kept");
}

TEST(ReplaceFile, ReadersSeeOnlyWholeVersionsWhileThreadsReplaceAtOnce) {
  TestDir dir;
  const std::string path = (dir.path() / "SCORE.TXT").string();
  // The two versions differ in letter and length, so a mixed or cut-off read equals neither.
  const std::string a(100000, 'a'), b(50000, 'b');
  ReplaceFile(path, a);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      // Writers with odd and even t start on different versions, so both kinds are being written
      // at the same time.
      for (int i = 0; i < 20; ++i) ReplaceFile(path, (i + t) % 2 ? a : b);
    });
  }
  for (int i = 0; i < 200; ++i) {
    const std::string seen = Contents(path);
    ASSERT_TRUE(seen == a || seen == b) << "a reader saw " << seen.size() << " bytes";
  }
  // The writers must be done before the listing, or a temporary file still in use would be
  // counted.
  for (auto& w : writers) w.join();
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"SCORE.TXT"});
}

}  // namespace
}  // namespace dh
