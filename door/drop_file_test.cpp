/*
 * Checks drop-file reading and command-line parsing against small tables of cases. Lines builds a
 * drop file's text from the few lines a case cares about, the DropFileTest fixture puts it in a
 * temporary folder, and ReadDropFile or MakeKit reads it from there. The DoorOptions cases write
 * no files: ParseArgs runs the parser with standard error captured, so that a case can check the
 * exit status, the message and the options filled in.
 */
#include "door/drop_file.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/connect.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

// Lines 1..n, with the given lines filled in and the others "0".
std::string Lines(int n, std::initializer_list<std::pair<int, std::string>> filled) {
  // Lines are numbered from 1 as in the drop-file formats, so {10, "1"} fills index 9; a number
  // must lie in 1..n. The "0" filler still reads as a number where one is wanted.
  std::vector<std::string> lines(static_cast<std::size_t>(n), "0");
  for (const auto& [i, text] : filled) lines[static_cast<std::size_t>(i - 1)] = text;
  std::string out;
  // With CR LF at each line's end, the names expected below match only if the reader drops the CR
  // too.
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Each test gets a folder of its own, removed with everything in it afterwards.
class DropFileTest : public ::testing::Test {
 protected:
  DropFileTest() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/dh-drop-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~DropFileTest() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is used. A file already there is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(DropFileTest, ReadsTheThreeFormatsInAnyCase) {
  const struct {
    const char* file;
    std::string text;
    const char* first;
    const char* last;
    const char* sysop_first;
    const char* sysop_last;
    const char* board;
    bool ansi;
    int minutes;
  } cases[] = {
      {"DOOR32.SYS", Lines(11, {{1, "0"}, {4, "Nova BBS"}, {6, "Mary Ann Lee"}, {9, "45"}, {10, "1"}}), "Mary",
       "Ann Lee", "", "", "Nova BBS", true, 45},
      {"door32.sys", Lines(10, {{4, "Nova"}, {6, "Bob"}, {9, "5"}, {10, "0"}}), "Bob", "", "", "", "Nova", false, 5},
      {"DOOR.SYS", Lines(52, {{10, "JOHN SMITH"}, {19, "30"}, {20, "GR"}, {35, "Sys Op"}}), "JOHN", "SMITH", "Sys",
       "Op", "", true, 30},
      {"door.sys", Lines(35, {{10, "Al Bo"}, {19, "7"}, {20, "NG"}, {35, "Sy"}}), "Al", "Bo", "Sy", "", "", false, 7},
      // The original 31-line form names no sysop.
      {"DOOR.SYS", Lines(31, {{10, "Cy Dee"}, {19, "12"}, {20, "GR"}}), "Cy", "Dee", "", "", "", true, 12},
      {"DORINFO1.DEF",
       Lines(13, {{1, "Far Port"}, {2, "SAM"}, {3, "OPER"}, {7, "JANE"}, {8, "DOE"}, {10, "1"}, {12, "60"}}), "JANE",
       "DOE", "SAM", "OPER", "Far Port", true, 60},
      {"dorinfo3.def", Lines(12, {{1, "B"}, {2, "S"}, {3, "O"}, {7, "Jo"}, {8, ""}, {10, "0"}, {12, "9"}}), "Jo", "",
       "S", "O", "B", false, 9},
  };
  for (const auto& c : cases) {
    const DropFile d = ReadDropFile(Write(c.file, c.text));
    EXPECT_EQ(d.caller.first_name, c.first) << c.file;
    EXPECT_EQ(d.caller.last_name, c.last) << c.file;
    EXPECT_EQ(d.caller.sysop_first_name, c.sysop_first) << c.file;
    EXPECT_EQ(d.caller.sysop_last_name, c.sysop_last) << c.file;
    EXPECT_EQ(d.caller.board_name, c.board) << c.file;
    EXPECT_EQ(d.caller.ansi, c.ansi) << c.file;
    EXPECT_EQ(d.caller.minutes_left, c.minutes) << c.file;
    EXPECT_FALSE(d.names_socket) << c.file;
    // Clears the folder for the next row, so a file found under another case cannot be one left by
    // an earlier row.
    fs::remove(dir_ + "/" + c.file);
  }
}

TEST_F(DropFileTest, ABoardThatWritesLowerCaseNamesIsFound) {
  // The file exists only in lower case and is asked for in upper case, so on a case-sensitive file
  // system the exact name fails and the search of the folder has to find it.
  Write("door32.sys", Lines(10, {{6, "Bob"}, {9, "5"}}));
  EXPECT_EQ(ReadDropFile(dir_ + "/DOOR32.SYS").caller.first_name, "Bob");
}

TEST_F(DropFileTest, Door32CommTypeTwoNamesTheSocketHandle) {
  for (const char* handle : {"7", "0", "-1"}) {
    const DropFile d = ReadDropFile(Write("DOOR32.SYS", Lines(10, {{1, "2"}, {2, handle}, {6, "Bo"}})));
    EXPECT_TRUE(d.names_socket);
    EXPECT_EQ(d.socket, std::stoi(handle));
  }
  // The same kind of handle under comm type 0 names no socket.
  EXPECT_FALSE(ReadDropFile(Write("DOOR32.SYS", Lines(10, {{1, "0"}, {2, "7"}, {6, "Bo"}}))).names_socket);
}

TEST_F(DropFileTest, BrokenDropFilesNameTheFileAndTheFault) {
  // The short files sit just under their limits, 9 lines of 10 and 30 of 31, and an empty file
  // counts as 0 lines rather than one empty line. The fault leaves out the path, which differs on
  // each run.
  const struct {
    const char* file;
    std::string text;
    const char* fault;
  } cases[] = {
      {"DOOR32.SYS", Lines(9, {{6, "Bob"}}), "too short: 9 lines, at least 10 needed"},
      {"DOOR32.SYS", Lines(10, {{6, "Bob"}, {9, "lots"}}), "line 9: the time left is not a number: \"lots\""},
      {"DOOR32.SYS", Lines(10, {{1, "2"}, {2, "x"}, {6, "Bob"}}), "line 2: the comm handle is not a number: \"x\""},
      {"DOOR.SYS", Lines(30, {{10, "A B"}, {20, "GR"}}), "too short: 30 lines, at least 31 needed"},
      {"DOOR32.SYS", Lines(10, {{6, ""}}), "line 6: no user name"},
      {"DOOR.SYS", Lines(35, {{10, "A B"}, {20, "XX"}}), "line 20: graphics mode is not GR, NG or 7E: \"XX\""},
      {"DORINFO1.DEF", "", "too short: 0 lines, at least 12 needed"},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.file, c.text);
    // A plain try block instead of EXPECT_THROW lets the whole message be compared; ADD_FAILURE is
    // reached only when nothing was thrown.
    try {
      ReadDropFile(path);
      ADD_FAILURE() << c.fault;
    } catch (const DropFileError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": " + c.fault);
    }
    // The check for a missing DOOR.SYS after the loop depends on this removal, since rows of the
    // table write that very name.
    fs::remove(path);
  }
  EXPECT_THROW(ReadDropFile(dir_ + "/DOOR.SYS"), DropFileError);  // missing
  // The format is chosen by file name, so a name that is none of the three is refused.
  EXPECT_THROW(ReadDropFile(Write("CALLINFO.BBS", "x")), DropFileError);
}

// The options as parsed, or the status to exit with and what was said on
// standard error.
struct Parsed {
  // Empty when the program should go on with the options.
  std::optional<int> status;
  std::string err;
  DoorOptions options;
};

// The arguments come by value, so putting the program name in front as argv[0] leaves the case's
// own list unchanged.
Parsed ParseArgs(std::vector<const char*> args) {
  args.insert(args.begin(), "DH500T");
  Parsed p;
  testing::internal::CaptureStderr();
  p.status = ParseDoorOptions(static_cast<int>(args.size()), args.data(), p.options);
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

// Rows that must be refused give only the arguments and false; their other fields keep defaults
// that are not compared.
TEST(DoorOptions, CommandLines) {
  const struct {
    std::vector<const char*> args;
    bool ok, local = false, stdio = false;
    const char* name = "";
    const char* dir = "";
    const char* sysop = "";
    bool negotiate = false;
  } cases[] = {
      {{"--local"}, true, true, false, "", ""},
      {{"--local", "--name", "Ann Lee", "--dir", "/g"}, true, true, false, "Ann Lee", "/g"},
      {{"--local", "--name=Ann Lee", "--dir=/g"}, true, true, false, "Ann Lee", "/g"},
      {{"--stdio", "/b/DOOR.SYS"}, true, false, true, "", ""},
      {{"--dir", "/g", "/b/door32.sys"}, true, false, false, "", "/g"},
      {{"--sysop", "Sam Oper", "--telnet-negotiate", "/b/door32.sys"}, true, false, false, "", "", "Sam Oper", true},
      {{"--stdio", "--sysop", "Sam", "/b/door32.sys"}, true, false, true, "", "", "Sam"},
      {{"--stdio", "--telnet-negotiate", "/b/door32.sys"}, false},
      {{"--local", "--telnet-negotiate"}, false},
      {{"--local", "--sysop", "Sam Oper"}, false},
      {{"--sysop"}, false},
      {{}, false},
      {{"--local", "/b/DOOR.SYS"}, false},
      {{"--local", "--stdio"}, false},
      {{"--name", "Ann", "/b/DOOR.SYS"}, false},
      {{"--local", "--name"}, false},
      {{"--local", "--dir", ""}, false},
      {{"--fast", "/b/DOOR.SYS"}, false},
      {{"/b/DOOR.SYS", "/b/DOOR32.SYS"}, false},
  };
  for (const auto& c : cases) {
    const Parsed p = ParseArgs(c.args);
    if (!c.ok) {
      EXPECT_EQ(p.status, 2) << c.args.size();
      // Counts line ends rather than checking the wording: a refusal has to be exactly one line.
      EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
      continue;
    }
    // ASSERT stops the test here, because the options mean nothing once the parser has asked to
    // exit.
    ASSERT_EQ(p.status, std::nullopt) << p.err;
    const DoorOptions& o = p.options;
    EXPECT_EQ(o.local, c.local);
    EXPECT_EQ(o.stdio, c.stdio);
    EXPECT_EQ(o.name, c.name);
    EXPECT_EQ(o.dir, c.dir);
    EXPECT_EQ(o.sysop, c.sysop);
    EXPECT_EQ(o.telnet_negotiate, c.negotiate);
  }
}

// The path is made absolute while parsing because main changes to options.dir before MakeKit reads
// the file; a relative name would then point into another folder.
TEST(DoorOptions, ARelativeDropFileIsNamedFromTheStartingFolder) {
  EXPECT_EQ(ParseArgs({"nodes/DOOR.SYS"}).options.drop_file, (fs::current_path() / "nodes/DOOR.SYS").string());
}

TEST_F(DropFileTest, MakeKitRefusesABrokenDropFileBeforeSendingAnything) {
  RetryState retry;
  FixedClock clock{DateTime{}};
  DoorOptions o;
  // One line, where a DOOR.SYS needs at least 31. MakeKit throws instead of returning a kit, so
  // there is nothing to call KitStart on.
  o.drop_file = Write("DOOR.SYS", "short\r\n");
  EXPECT_THROW(MakeKit(o, retry, clock), DropFileError);
}

}  // namespace
}  // namespace dh
