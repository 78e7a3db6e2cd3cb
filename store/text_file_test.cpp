/*
 * Checks the field splitting case by case, then the bytes that appending and replacing leave on
 * disk and how they read back, and last the error for a missing file.
 */
#include "store/text_file.h"

#include <gtest/gtest.h>

#include "store/fault.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

using Fields = std::vector<std::string>;

TEST(TextFile, SplitFields) {
  struct Case {
    std::string line;
    Fields fields;
  } cases[] = {
      {"a,b", {"a", "b"}},
      {"  a  ,\tb  ", {"a", "b"}},
      {"Dummy,Dummy,Dummy,Dummy", {"Dummy", "Dummy", "Dummy", "Dummy"}},
      {"\"John\",\"Smith\",\"Red\",\"Baron\"", {"John", "Smith", "Red", "Baron"}},
      {" \"a, b\" , c", {"a, b", "c"}},
      {"\" padded \",x", {" padded ", "x"}},
      {"\"\",z", {"", "z"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"", {""}},
      {"two words,x", {"two words", "x"}},
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitFields(c.line), c.fields) << c.line;
}

TEST(TextFile, LinesEndInCrLfAndReadBackWithoutThem) {
  TestDir dir;
  AppendTextLines("LOG.DAT", {"one"});
  // The empty string is a line of its own: it adds a bare CR LF and reads back as an empty line.
  AppendTextLines("LOG.DAT", {"two", ""});
  EXPECT_EQ(FileBytes("LOG.DAT"), "one\r\ntwo\r\n\r\n");
  EXPECT_EQ(ReadTextLines("LOG.DAT"), (Fields{"one", "two", ""}));
  WriteTextFile("LOG.DAT", {"new"});
  EXPECT_EQ(FileBytes("LOG.DAT"), "new\r\n");
  // Bare LF, and no line end after the last line: both lines must still be read.
  PutFile("UNIX.TXT", "a\nb");
  EXPECT_EQ(ReadTextLines("UNIX.TXT"), (Fields{"a", "b"}));
  // LOG.DAT and UNIX.TXT; a temporary file left by WriteTextFile would make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(TextFile, MissingFileIsFileNotFound) {
  TestDir dir;
  try {
    ReadTextLines("NONE.DAT");
    ADD_FAILURE() << "read a missing file";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kFileNotFound);
  }
}

}  // namespace
}  // namespace dh
