/*
 * Checks the string routines against tables of input and expected text, and the output wrappers
 * against what the fixture's kit recorded. Each test that needs a game builds its own
 * testing::Universe, so no state passes between them.
 */
#include "DH2SUB/utility.h"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/universe.h"

namespace dh {
namespace {

// In "3rd fleet" the digit ends the word before it, so the r is raised: "3Rd".
TEST(Capitalise, WordsStartAtEveryNonLetter) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"jOHN o'MALLEY-smith", "John O'Malley-Smith"},
      {"3rd fleet", "3Rd Fleet"},
      {"ANN LEE", "Ann Lee"},
      {"a`B{C|d[e_f", "A`b{c|D[E_F"},
      {"x9y", "X9Y"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string t = c.in;
    Capitalise(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

// A text longer than the width is left whole, not cut.
TEST(RightJustify, BlanksInFrontUpToTheWidth) {
  const struct {
    const char* in;
    int width;
    const char* out;
  } cases[] = {{" 12", 4, "  12"}, {"123456", 4, "123456"}, {"", 2, "  "}, {"ab", 0, "ab"}, {"ab", -3, "ab"}};
  for (const auto& c : cases) {
    std::string t = c.in;
    RightJustify(t, c.width);
    EXPECT_EQ(t, c.out) << c.in << " " << c.width;
  }
}

TEST(OutputWrappers, PrintLineShowDotAndShowFile) {
  testing::Universe u;
  u.kit.block.TextColor = 3;
  u.term.NewLineFirst = 1;
  PrintLine(u.game, "line");
  EXPECT_EQ(u.term.NewLineFirst, 1);  // the terminal's flag is not PrintLine's
  ShowDot(u.game);
  ShowDot(u.game);
  {
    // The enclosing block closes the stream, so the text is on disk before ShowFile reads it.
    std::ofstream f("TITLE.DAT", std::ios::binary);
    f << "\x1b[1mtitle\r\n";
  }
  u.kit.Type("x");
  ShowFile(u.game, "TITLE.DAT");
  EXPECT_EQ(u.kit.Text(), "line\n..\x1b[1mtitle\r\n");
  // PrintLine sets no colour, so the 3 chosen above still holds; ShowDot sets its own.
  EXPECT_EQ(u.kit.Find("line")->color, 3);
  EXPECT_EQ(u.kit.Find(".")->color, 7);
  EXPECT_EQ(u.kit.pauses, 1);
}

TEST(OpenDataFile, ReadsTheRecordMapOfTheFixture) {
  testing::Universe u;
  EXPECT_EQ(u.game.Map().last_player_record, 11);
  EXPECT_EQ(u.game.Map().sectors(), 90);
}

}  // namespace
}  // namespace dh
