/*
 * Drives the RLogin decoders with whole and split input, since a network read can end at any byte.
 * FeedInPieces cuts an opening into pieces and stops once the decoder is done or has refused it.
 * The tables pair raw bytes with the expected result, and the same case is run at several piece
 * sizes to show that the cuts do not change the outcome.
 */
#include "DHHOST/rlogin.h"

#include <gtest/gtest.h>

#include <vector>

namespace dh::host {
namespace {

using namespace std::string_literals;
using Step = RLoginOpeningDecoder::Step;

// Feeds the bytes in pieces of the given size (0: all at once).
Step FeedInPieces(RLoginOpeningDecoder& decoder, const std::string& bytes, std::size_t piece) {
  if (piece == 0) return decoder.Feed(bytes);
  Step step = Step::kNeedMore;
  // Stops at the first step that is not kNeedMore, so pieces after the end of the opening are not
  // fed. The last piece may be shorter, as substr cuts it to what is left.
  for (std::size_t at = 0; at < bytes.size() && step == Step::kNeedMore; at += piece) {
    step = decoder.Feed(std::string_view(bytes).substr(at, piece));
  }
  return step;
}

// The longest opening is 1 NUL, 252 letters and 3 more NULs, 256 bytes in all, which just meets
// the limit.
TEST(RLoginOpeningTest, TheFourTextsAndWhatFollowsInAnyPieces) {
  struct Case {
    std::string bytes;
    RLoginOpening opening;
    std::string after;
  } cases[] = {
      // As PuTTY's plink -rlogin sends it, with a saved session's local user
      // name and terminal type, and the caller's first keys at once.
      {"\0s3cret\0Alice Smith\0xtrn=MAIN/38400\0hi\n"s, {"s3cret", "Alice Smith", "xtrn=MAIN/38400"}, "hi\n"},
      // As Debian's rlogin sends it: the local login name, $TERM/speed.
      {"\0root\0[BLUE]alice\0ansi-bbs/38400\0"s, {"root", "[BLUE]alice", "ansi-bbs/38400"}, ""},
      {"\0\0\0\0"s, {"", "", ""}, ""},
      {"\0a\0b\0c\0\xff\xffss\0\x18\0P\0\0\0\0"s, {"a", "b", "c"}, "\xff\xffss\0\x18\0P\0\0\0\0"s},
      // The longest opening.
      {"\0"s + std::string(kRLoginOpeningLimit - 4, 'x') + "\0\0\0"s, {std::string(kRLoginOpeningLimit - 4, 'x'), "", ""},
       ""},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {0, 1, 2, 5}) {
      RLoginOpeningDecoder decoder;
      ASSERT_EQ(FeedInPieces(decoder, c.bytes, piece), Step::kDone) << piece << ": " << decoder.why();
      EXPECT_EQ(decoder.opening().client_user, c.opening.client_user);
      EXPECT_EQ(decoder.opening().server_user, c.opening.server_user);
      EXPECT_EQ(decoder.opening().terminal, c.opening.terminal);
      // What follows the opening is what came with its last piece.
      if (piece == 0) {
        // Compared only when fed at once: in pieces of 1, the last NUL ends the opening with
        // nothing behind it, so after() is empty although the case has more bytes.
        EXPECT_EQ(decoder.after(), c.after);
      }
    }
  }
  // Not ended yet.
  RLoginOpeningDecoder decoder;
  EXPECT_EQ(decoder.Feed(""), Step::kNeedMore);
  // Stops in the middle of the server user name; the next call goes on with the same text, giving
  // "Alice Smith".
  EXPECT_EQ(decoder.Feed("\0secret\0Alice"s), Step::kNeedMore);
  EXPECT_EQ(decoder.Feed(" Smith\0ansi"s), Step::kNeedMore);
  EXPECT_EQ(decoder.Feed("\0"s), Step::kDone);
  EXPECT_EQ(decoder.opening().server_user, "Alice Smith");
}

// The case that is one over has 1 + 253 + 3 = 257 bytes: the third NUL brings the count to 256, so
// there is no room for the fourth.
TEST(RLoginOpeningTest, AWrongOrEndlessOpeningIsBad) {
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"GET / HTTP/1.1\r\n", "does not start with an empty text"},
      {"\xff\xfd\x18"s, "does not start with an empty text"},
      {"\0"s + std::string(kRLoginOpeningLimit, 'x'), "longer than 256 bytes"},  // no NUL
      {"\0"s + std::string(64 * 1024, 'x') + "\0\0\0"s, "longer than 256 bytes"},
      {"\0a\0b\0"s + std::string(kRLoginOpeningLimit, 'y') + "\0"s, "longer than 256 bytes"},
      {"\0"s + std::string(kRLoginOpeningLimit - 3, 'x') + "\0\0\0"s, "longer than 256 bytes"},  // one over
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {0, 1, 7}) {
      RLoginOpeningDecoder decoder;
      ASSERT_EQ(FeedInPieces(decoder, c.bytes, piece), Step::kBad) << c.bytes.substr(0, 20);
      EXPECT_NE(decoder.why().find(c.why), std::string::npos) << decoder.why();
    }
  }
}

// A code that is refused, empty or malformed gives no universe instead of falling back to the
// board's own. "xtrn" without the equals sign is an ordinary terminal type and does fall back.
TEST(RLoginOpeningTest, TheTerminalTypePicksAUniverseTheBoardMay) {
  Board board;
  board.universe = "MAIN";
  board.other_universes = {"TEST"};
  struct Case {
    const char* terminal;
    std::optional<std::string> universe;
  } cases[] = {
      {"ansi-bbs/38400", "MAIN"}, {"", "MAIN"},          {"xtrn=TEST", "TEST"},    {"XTRN=test/38400", "TEST"},
      {"xtrn=main/9600", "MAIN"}, {"xtrn=OTHER", {}},    {"xtrn=", {}},            {"xtrn=/38400", {}},
      {"xtrn=TOOLONGCODE", {}},   {"xtrn=TE ST", {}},    {"xtrn", "MAIN"},
  };
  for (const Case& c : cases) EXPECT_EQ(UniverseOfLink(board, c.terminal), c.universe) << c.terminal;
  // An empty universe is still a value, distinct from the nullopt of a refused code.
  board.universe = "";  // the default universe, which no code names
  EXPECT_EQ(UniverseOfLink(board, "vt100/38400"), "");
  EXPECT_EQ(UniverseOfLink(board, "xtrn=TEST"), "TEST");
}

TEST(RLoginInputTest, WindowSizesAreTakenOutAndEveryOtherBytePasses) {
  // The numbers are sent high byte first: 0x0018 is 24 rows and 0x0050 is 80 columns.
  const std::string size = "\xff\xffss\x00\x18\x00\x50\x01\x02\x03\x04"s;
  const WindowSize expected{24, 80, 0x0102, 0x0304};
  struct Case {
    std::string bytes;
    std::string keys;
    std::optional<WindowSize> last;
  } cases[] = {
      {"plain keys", "plain keys", {}},
      {size, "", expected},
      {"ab" + size + "cd", "abcd", expected},
      {size + "\xff\xffss\x00\x19\x00\x51\0\0\0\0"s, "", WindowSize{25, 81, 0, 0}},
      // What only starts like one is the caller's.
      {"\xff" "a", "\xff" "a", {}},
      {"\xff\xff" "a", "\xff\xff" "a", {}},
      {"\xff\xffs" "a", "\xff\xffs" "a", {}},
      {"\xff\xff\xff\xffss"s + size.substr(4), "\xff\xff", expected},
      {"\xff\xffs\xff\xffss"s + size.substr(4), "\xff\xffs", expected},
      {"\xff\xff\xff\xff\xff"s, "\xff\xff\xff", {}},  // the last two may yet begin one
  };
  for (const Case& c : cases) {
    // Pieces of 1 and 3 split the four-byte mark and the numbers across calls, so the held bytes
    // must carry over.
    for (const std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{3}}) {
      RLoginInput input;
      std::string keys;
      std::optional<WindowSize> last;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        // A call that completes no message returns nullopt, which must not wipe out a size seen
        // earlier.
        if (auto got = input.Take(std::string_view(c.bytes).substr(at, piece), keys)) last = got;
      }
      EXPECT_EQ(keys, c.keys) << piece;
      EXPECT_EQ(last, c.last) << piece;
    }
  }
  // Held bytes wait for the next read.
  RLoginInput input;
  std::string keys;
  // The x passes at once, while the three bytes after it match the start of the mark and are held
  // back.
  EXPECT_FALSE(input.Take("x\xff\xffs", keys));
  EXPECT_EQ(keys, "x");
  EXPECT_FALSE(input.Take("y", keys));
  // The y rules out a message, so the held bytes come out ahead of it in their old order.
  EXPECT_EQ(keys, "x\xff\xffsy");
}

}  // namespace
}  // namespace dh::host
