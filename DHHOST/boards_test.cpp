/*
 * Writes small board files and reads them back, checking which boards come out, which problems are
 * reported and on which line. The fixture makes three fresh ed25519 keys for each test: two that a
 * file may list and one that no file here does. Its Read puts the text under the host's own file
 * name and gives ReadBoards the set of universe codes served. The boards that result are then
 * looked up by address and secret, by key and by tag. A wrong section must drop out whole and
 * alone, while a fault in the file itself leaves no boards.
 */
#include "DHHOST/boards.h"

#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include <memory>

#include "DHHOST/accounts.h"
#include "testing/test_dir.h"

namespace dh::host {
namespace {

namespace ip = boost::asio::ip;

// What b2sum prints for "correct horse battery staple" and for "second
// board's secret".
constexpr const char* kHash1 =
    "84793833af5cf79ef9548fd505dbb6633e54c1b4ec2c4f577c3a0ae41764e50ce8278ab8f6e0edd3e90ab6ef0914ff0e49329e0703ecc2fb7fd"
    "ac12a4823fea7";
constexpr const char* kHash2 =
    "66574fd46c8f933955462ac99f751cbc376bd72529f6a397c7b25d0f966e3e5ce7c3527b039a2e5ea17225b6b94f1beaba634a36980169e57"
    "41785b808396cee";

using Key = std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)>;

// Generates a new pair on every call, so key1_, key2_ and stranger_ differ. The deleter is a
// function pointer, so ssh_key_free has to be given beside the key.
Key NewKey() {
  ssh_key key = nullptr;
  EXPECT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
  return {key, &ssh_key_free};
}

// The key as a line of authorized_keys.
std::string KeyLine(ssh_key_struct* key, const std::string& comment = " sysop@board") {
  // libssh allocates the base64 text, so it is freed with libssh's own function once it has been
  // copied into the line.
  char* base64 = nullptr;
  EXPECT_EQ(ssh_pki_export_pubkey_base64(key, &base64), SSH_OK);
  // The prefix is 12 characters long, which a later case relies on when it cuts it off with
  // substr(12) to put another key type in front. The comment brings its own leading space, so an
  // empty one ends the line right after the key.
  std::string line = std::string("ssh-ed25519 ") + base64 + comment;
  ssh_string_free_char(base64);
  return line;
}

ip::address Address(const char* text) { return ip::make_address(text); }

class BoardsTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so no secret is checked unless
  // sodium has started.
  void SetUp() override { ASSERT_TRUE(StartSodium()); }
  // By default the universe without a code is served beside MAIN and TEST, so a board that names
  // no universe is accepted. Tests of that refusal pass a narrower set.
  BoardsRead Read(const std::string& text, const std::set<std::string>& universes = {"", "MAIN", "TEST"}) {
    PutFile(kBoardsFileName, text);
    return ReadBoards(kBoardsFileName, universes);
  }
  TestDir dir_;
  Key key1_ = NewKey(), key2_ = NewKey(), stranger_ = NewKey();
};

TEST_F(BoardsTest, EveryBoardIsReadAndFoundByAddressAndSecretOrByKey) {
  const BoardsRead read = Read(
      "# boards that link here\n"
      "[BlueWave]\n"
      "name = \"The Blue Wave\"\n"
      "addresses = [\"192.0.2.10\", \"198.51.100.0/24\",\n"
      "             \"2001:db8:7::/48\"]\n"
      "secret_hash = \"" + std::string(kHash1) + "\"\n"
      "keys = [\"" + KeyLine(key1_.get()) + "\"]\n"
      "nodes = 8\n"
      "universe = \"main\"\n"
      "other_universes = [\"TEST\"]\n"
      "\n"
      "[RED2]\n"
      "name = \"Red Rock\"\n"
      "addresses = [\"192.0.2.10\"]\n"
      "secret_hash = \"" + kHash2 + "\"\n"
      "nodes = 2\n"
      "\n"
      "[KEYONLY]\n"
      "name = \"Keys Only\"\n"
      "keys = [\"" + KeyLine(key2_.get(), "") + "\"]\n"
      "nodes = 1\n");
  EXPECT_TRUE(read.readable);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(read.problems.empty()) << read.problems.front().Message(kBoardsFileName);
  ASSERT_EQ(read.boards.size(), 3u);
  const Board& blue = read.boards[0];
  EXPECT_EQ(blue.tag, "BLUEWAVE");
  EXPECT_EQ(blue.name, "The Blue Wave");
  EXPECT_EQ(blue.line, 2);
  EXPECT_EQ(blue.nodes, 8);
  EXPECT_EQ(blue.universe, "MAIN");
  EXPECT_TRUE(blue.MayPlayIn("MAIN"));
  EXPECT_TRUE(blue.MayPlayIn("TEST"));
  // Naming a universe takes the place of the default one, so this board may not play in the
  // universe without a code.
  EXPECT_FALSE(blue.MayPlayIn(""));
  EXPECT_EQ(read.boards[1].universe, "");  // the default universe
  EXPECT_FALSE(read.boards[2].LinksByRLogin());

  const std::string secret1 = "correct horse battery staple", secret2 = "second board's secret";
  // Each case pairs a peer's address with the secret it sends; only the two together may lead to a
  // board.
  struct Case {
    const char* address;
    std::string secret;
    const char* board;  // nullptr: none
  } cases[] = {
      {"192.0.2.10", secret1, "BLUEWAVE"},
      {"192.0.2.10", secret2, "RED2"},  // one address, two boards, told apart by the secret
      {"198.51.100.255", secret1, "BLUEWAVE"},
      {"::ffff:198.51.100.7", secret1, "BLUEWAVE"},  // a dual-stack listener's form of an IPv4 peer
      {"2001:db8:7:ffff::1", secret1, "BLUEWAVE"},
      {"198.51.100.7", secret2, nullptr},  // RED2's secret, but not RED2's address
      {"192.0.2.11", secret1, nullptr},
      {"2001:db8:8::1", secret1, nullptr},
      {"192.0.2.10", "correct horse battery stapl", nullptr},
      {"192.0.2.10", "", nullptr},
      {"192.0.2.10", std::string(kHash1), nullptr},  // the hash is not the secret
  };
  for (const Case& c : cases) {
    const Board* found = BoardForLink(read.boards, Address(c.address), c.secret);
    // No board is compared as the text "none", so a null pointer is not read and a mismatch prints
    // both sides.
    EXPECT_EQ(found ? found->tag : "none", c.board ? c.board : "none") << c.address << " " << c.secret;
  }

  ASSERT_NE(BoardForKey(read.boards, key1_.get()), nullptr);
  EXPECT_EQ(BoardForKey(read.boards, key1_.get())->tag, "BLUEWAVE");
  ASSERT_NE(BoardForKey(read.boards, key2_.get()), nullptr);
  EXPECT_EQ(BoardForKey(read.boards, key2_.get())->tag, "KEYONLY");
  EXPECT_EQ(BoardForKey(read.boards, stranger_.get()), nullptr);
  // The lookup ignores case and returns a pointer into the list itself, so the list must outlive
  // it. Part of a tag, or an empty one, finds nothing.
  EXPECT_EQ(BoardForTag(read.boards, "red2"), &read.boards[1]);
  EXPECT_EQ(BoardForTag(read.boards, "RED"), nullptr);
  EXPECT_EQ(BoardForTag(read.boards, ""), nullptr);
}

TEST_F(BoardsTest, AWrongBoardIsLeftOutWholeWithItsLineAndTheRestServes) {
  const std::string good =
      "[GOOD]\n"
      "name = \"Good\"\n"
      "keys = [\"" + KeyLine(key1_.get()) + "\"]\n"
      "nodes = 4\n";
  // Each wrong section follows the good one, whose four lines come first.
  const std::string secret = std::string("secret_hash = \"") + kHash2 + "\"\n";
  struct Case {
    std::string section;
    int line;
    const char* says;
  } cases[] = {
      {"[BAD]\nname = \"Bad\"\nadresses = [\"192.0.2.1\"]\nnodes = 1\n", 7, "\"adresses\" is not a setting"},
      {"[TOOLONGTAG]\nname = \"Bad\"\nkeys = []\nnodes = 1\n", 5, "not 1 to 8 letters and digits"},
      {"[BAD_1]\nname = \"Bad\"\nnodes = 1\n", 5, "not 1 to 8 letters and digits"},
      {"[BAD]\nnodes = 1\n" + secret + "addresses = [\"192.0.2.1\"]\n", 5, "has no name"},
      {"[BAD]\nname = \"Bad\"\n" + secret + "addresses = [\"192.0.2.1\"]\n", 5, "has no nodes"},
      {"[BAD]\nname = \"\"\nnodes = 1\n", 6, "name must be 1 to 40"},
      {"[BAD]\nname = \"" + std::string(41, 'x') + "\"\nnodes = 1\n", 6, "name must be 1 to 40"},
      {"[BAD]\nname = \"Tab\there\"\nnodes = 1\n", 6, "printable ASCII"},
      {"[BAD]\nname = 7\nnodes = 1\n", 6, "name must be a text in quotes"},
      {"[BAD]\nname = \"Bad\"\nnodes = 0\n" + secret + "addresses = [\"192.0.2.1\"]\n", 7, "from 1 to 250"},
      {"[BAD]\nname = \"Bad\"\nnodes = 251\n" + secret + "addresses = [\"192.0.2.1\"]\n", 7, "from 1 to 250"},
      {"[BAD]\nname = \"Bad\"\nnodes = \"4\"\n" + secret + "addresses = [\"192.0.2.1\"]\n", 7, "from 1 to 250"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"192.0.2.1\",\n \"192.0.2.300\"]\n", 10,
       "\"192.0.2.300\" is not an IPv4 or IPv6"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"bbs.example.org\"]\n", 9, "is not an IPv4"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"192.0.2.0/33\"]\n", 9, "is not an IPv4"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"192.0.2.0/\"]\n", 9, "is not an IPv4"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"192.0.2.1/24\"]\n", 9,
       "host bits set; write 192.0.2.0/24"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"2001:db8::1/32\"]\n", 9,
       "write 2001:db8::/32"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = \"192.0.2.1\"\n", 9, "must be a list"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\naddresses = [\"192.0.2.1\"]\n", 5, "both addresses and secret_hash"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret, 5, "both addresses and secret_hash"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n", 5, "has no way to link"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\naddresses = [\"192.0.2.1\"]\nsecret_hash = \"swordfish\"\n", 9,
       "128 hexadecimal digits"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\naddresses = [\"192.0.2.1\"]\nsecret_hash = \"" + std::string(128, 'g') +
           "\"\n",
       9, "128 hexadecimal digits"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"192.0.2.1\"]\nuniverse = \"OTHER\"\n", 10,
       "\"OTHER\" is not a universe this host serves"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\n" + secret + "addresses = [\"192.0.2.1\"]\nother_universes = [\"X-1\"]\n",
       10, "\"X-1\" is not 1 to 8"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\nkeys = [\"ssh-ed25519\"]\n", 8, "is not a public key"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\nkeys = [\"ssh-ed25519 AAAAnotbase64!\"]\n", 8, "is not a public key"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\nkeys = [\"restrict " + KeyLine(key2_.get()) + "\"]\n", 8,
       "is not a public key"},
      {"[BAD]\nname = \"Bad\"\nnodes = 1\nkeys = [\"ssh-rsa " + KeyLine(key2_.get()).substr(12) + "\"]\n", 8,
       "is not a public key"},
      // A key, a secret or a tag that another board has already.
      {"[BAD]\nname = \"Bad\"\nnodes = 1\nkeys = [\"" + KeyLine(key1_.get(), " copy") + "\"]\n", 5,
       "lists a key of board GOOD"},
      {"[good]\nname = \"Bad\"\nnodes = 1\nkeys = [\"" + KeyLine(key2_.get()) + "\"]\n", 5,
       "the tag GOOD is the board's at line 1 already"},
      {"[BAD]\nname = \"Bad\"\nbad = { nodes = 1 }\n", 7, "\"bad\" is not a setting"},
  };
  for (const Case& c : cases) {
    const BoardsRead read = Read(good + c.section);
    ASSERT_EQ(read.boards.size(), 1u) << c.section;
    EXPECT_EQ(read.boards[0].tag, "GOOD");
    // One problem for each section, however many faults it has: [TOOLONGTAG] has a bad tag and
    // also no way to link, yet only the tag is reported.
    ASSERT_EQ(read.problems.size(), 1u) << c.section;
    EXPECT_EQ(read.problems[0].line, c.line) << c.section;
    EXPECT_NE(read.problems[0].what.find(c.says), std::string::npos) << read.problems[0].what;
    EXPECT_NE(read.problems[0].what.find("left out"), std::string::npos);
    // A wrong board leaves the file readable, so Host::ReadBoardsFile puts the shortened list into
    // use instead of keeping the former one.
    EXPECT_TRUE(read.readable);
  }
  // A secret put where its hash belongs is not repeated in the report.
  const BoardsRead read = Read(
      good + "[BAD]\nname = \"Bad\"\nnodes = 1\naddresses = [\"192.0.2.1\"]\nsecret_hash = \"swordfish\"\n");
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].Message(kBoardsFileName).find("swordfish"), std::string::npos);
}

TEST_F(BoardsTest, TheBoardsUniverseMustBeServed) {
  const std::string section = "[ONE]\nname = \"One\"\nkeys = [\"" + KeyLine(key1_.get()) + "\"]\nnodes = 1\n";
  // No universe named: the default one, which a host of codes alone has not.
  BoardsRead read = Read(section, {"MAIN"});
  // The section is sound in itself; it is refused because the set passed here lacks the empty
  // code.
  EXPECT_TRUE(read.boards.empty());
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_NE(read.problems[0].what.find("names no universe"), std::string::npos);
  read = Read(section + "universe = \"\"\n", {"MAIN"});
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 5);
  EXPECT_NE(read.problems[0].what.find("serves no universe without a code"), std::string::npos);
  read = Read(section + "universe = \"Main\"\n", {"MAIN"});
  ASSERT_EQ(read.boards.size(), 1u);
  EXPECT_EQ(read.boards[0].universe, "MAIN");
}

TEST_F(BoardsTest, AFileThatCannotBeReadIsOneProblem) {
  // None at all: a host that serves no boards.
  BoardsRead read = ReadBoards("DHBOARDS.INI", {""});
  // A missing file counts as readable, so on a reread the host changes to an empty list rather
  // than keeping the boards it had.
  EXPECT_TRUE(read.readable);
  EXPECT_TRUE(read.boards.empty());
  EXPECT_TRUE(read.problems.empty());

  // The repeated setting spoils the whole file, not just one board, so nothing is taken from it.
  read = Read("[ONE]\nname = \"One\"\nnodes = 1\nnodes = 2\n");
  EXPECT_FALSE(read.readable);
  EXPECT_TRUE(read.boards.empty());
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 4);
  // rfind with position 0 tests whether the message begins with this text.
  EXPECT_EQ(read.problems[0].Message("DHBOARDS.INI").rfind("DHBOARDS.INI line 4: ", 0), 0u);

  read = Read("[ONE]\nname = \"One\n");
  EXPECT_FALSE(read.readable);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 2);

  // One byte past the limit. The message gives the limit, not the file's size, and no line.
  read = Read(std::string(kBoardsFileLimit + 1, '#'));
  EXPECT_FALSE(read.readable);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].Message("DHBOARDS.INI"), "DHBOARDS.INI: is larger than 1048576 bytes");

  std::filesystem::create_directory("folder");
  read = ReadBoards("folder", {""});
  EXPECT_FALSE(read.readable);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 0);
}

TEST_F(BoardsTest, TheSampleFileReadsWhole) {
  // The macro is a string literal joined to the path at compile time, so the sample is read from
  // the source tree. The universe without a code is not served here, so each board in the sample
  // has to name one.
  const BoardsRead read = ReadBoards(DRIFTHAUL_SOURCE_DIR "/docs/DHBOARDS.INI", {"MAIN", "TEST"});
  EXPECT_TRUE(read.problems.empty()) << read.problems.front().Message(kBoardsFileName);
  ASSERT_EQ(read.boards.size(), 2u);
  EXPECT_TRUE(read.boards[0].LinksByRLogin());
  EXPECT_EQ(read.boards[1].keys.size(), 1u);
}

// An empty result is the refusal. Eight characters pass and nine do not; the accented letters fail
// because their UTF-8 bytes are not ASCII letters or digits, and the last case shows that a
// trailing newline is not ignored.
TEST(CodeOfTest, LettersAndDigitsUpToEightInCapitals) {
  EXPECT_EQ(CodeOf("bluE7"), "BLUE7");
  EXPECT_EQ(CodeOf("ABCDEFGH"), "ABCDEFGH");
  for (const char* wrong : {"", "ABCDEFGHI", "A B", "A-B", "A/B", "\xc3\xa9t\xc3\xa9", "A\n"}) {
    EXPECT_EQ(CodeOf(wrong), "") << wrong;
  }
}

}  // namespace
}  // namespace dh::host
