// The shared questions and menus on a scripted caller.
#include "DH2SUB/dialogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DH2SUB/menu.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

// Runs the questions against a scripted caller: answers are queued before the question is asked,
// and what it showed is then read back from the kit's pieces. Player 2 is the caller, which the
// team row of the menu test depends on.
class DialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    u.AddPlayer(2, "Alice Smith", 1);
    game.PlayerRec = 2;
  }
  // Drops the output of the round before, so that counts and line lists cover only what follows,
  // then queues the answers in the order they will be read.
  void Typed(const std::vector<std::string>& answers) {
    u.kit.pieces.clear();
    for (const auto& a : answers) u.kit.Type(a);
  }
  // Counts the pieces that are exactly the prompt, which is how often the question was put.
  int Asked(const std::string& prompt) const {
    int n = 0;
    for (const auto& p : u.kit.pieces) n += p.text == prompt ? 1 : 0;
    return n;
  }
  Universe u;
  Game& game = u.game;
};

// Each case gives the answers typed, the value expected, and how often the prompt and the range
// message must appear.
TEST_F(DialogueTest, NumbersKeepTheirRules) {
  // Asks again on every refusal. Only a value out of range brings the message; "1234" is over
  // three characters and is refused without one.
  const NumberRules again{.longest = 3, .too_long = Refusal::kAskAgain, .empty = 7, .whole = true, .lowest = 0,
                          .highest = 50, .out_of_range = Refusal::kAskAgain, .range_message = "From 0 to 50."};
  // Has no value for an empty line and leaves both refusals at their default, so the first bad
  // answer ends the question with nothing.
  const NumberRules give_up{.longest = 4, .lowest = 1, .highest = 9999};
  const struct {
    const char* what;
    NumberRules rules;
    std::vector<std::string> typed;
    std::optional<double> value;
    int asked, range_messages;
  } cases[] = {
      {"too long, then fine", again, {"1234", "12"}, 12, 2, 0},
      {"empty is the default", again, {""}, 7, 1, 0},
      {"rounded down", again, {"9.9"}, 9, 1, 0},
      {"letters are 0", again, {"ab"}, 0, 1, 0},
      {"out of range asks again with the message", again, {"-1", "51", "50"}, 50, 3, 2},
      {"too long gives up", give_up, {"12345"}, std::nullopt, 1, 0},
      {"empty gives up", give_up, {""}, std::nullopt, 1, 0},
      {"below gives up", give_up, {"0"}, std::nullopt, 1, 0},
      {"fractions are kept", give_up, {"2.5"}, 2.5, 1, 0},
      {"the number at the start counts", give_up, {"12ab"}, 12, 1, 0},
  };
  for (const auto& c : cases) {
    Typed(c.typed);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AskNumber(game, {.text = "How many? ", .colour = kBrown}, c.rules), c.value);
    EXPECT_EQ(Asked("How many? "), c.asked) << c.what;
    // An answer is typed behind its prompt, so each asking leaves one line and the rest are range
    // messages. For "-1", "51", "50" that is five lines less three askings: two messages.
    EXPECT_EQ(static_cast<int>(u.kit.Lines().size()) - c.asked, c.range_messages) << c.what;
    EXPECT_EQ(u.kit.Find("How many? ")->color, kBrown);
    // An answer left in the queue would mean the question stopped too early.
    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
  }
}

TEST_F(DialogueTest, AQuestionMarkAloneShowsTheHelpWhereThereIsOne) {
  int helped = 0;
  // Everything but the help stays at its default: four characters at most and no limits on the
  // value, so a text without a number is accepted as 0.
  const NumberRules with_help{.help = [&] { ++helped; }};
  Typed({"?", "?5"});
  EXPECT_EQ(AskNumber(game, {.text = "How many? "}, with_help), 0);  // "?5" has no number at its start
  EXPECT_EQ(helped, 1);
  EXPECT_EQ(Asked("How many? "), 2);
  // Without a help function the question mark is not special and goes through as a number's text.
  Typed({"?"});
  EXPECT_EQ(AskNumber(game, {.text = "How many? "}, NumberRules{}), 0);
}

TEST_F(DialogueTest, YesAndNo) {
  const Prompt prompt{.text = "Sure? ", .colour = kGreen, .effect = kBlink, .new_line_first = true};
  const struct {
    std::string key;
    Reply reply;
  } keys[] = {{"", Reply::kEnter}, {"y", Reply::kYes}, {"Y", Reply::kYes}, {"n", Reply::kNo}, {"x", Reply::kNo}};
  for (const auto& k : keys) {
    Typed({k.key});
    EXPECT_EQ(AskYesNoKey(game, prompt), k.reply) << k.key;
    EXPECT_THAT(u.kit.Lines(), ElementsAre("", "Sure? "));  // a line of its own, after a new line
    EXPECT_EQ(u.kit.Find("Sure? ")->effect, kBlink);
  }
  // The empty key takes enter_means_yes whatever the letter is. With 'N' only that letter means
  // no, so "X" and "Y" are both a yes.
  const struct {
    std::string key;
    bool enter_means_yes;
    char letter;
    bool yes;
  } keyed[] = {{"", true, 'Y', true}, {"", false, 'N', false}, {"N", false, 'N', false},
               {"X", false, 'N', true}, {"Y", false, 'N', true}};
  for (const auto& k : keyed) {
    Typed({k.key});
    EXPECT_EQ(AskYesNoKey(game, prompt, k.enter_means_yes, k.letter), k.yes)
        << "'" << k.key << "' " << k.enter_means_yes << k.letter;
  }

  const struct {
    std::string line;
    bool empty_means_yes;
    char letter;
    bool yes;
  } lines[] = {
      {"", true, 'Y', true},     {"", false, 'Y', false}, {"yes", false, 'Y', true}, {"Y", false, 'Y', true},
      {"x", true, 'Y', false},   {"", false, 'N', false}, {"no", true, 'N', false},  {"N", true, 'N', false},
      {"x", false, 'N', true},   {"?", false, 'N', true},
  };
  for (const auto& l : lines) {
    Typed({l.line});
    EXPECT_EQ(AskYesNoLine(game, prompt, l.empty_means_yes, l.letter), l.yes)
        << "'" << l.line << "' " << l.empty_means_yes << l.letter;
    // This prompt does not end its own line, so the typed text stands right behind it. Only the
    // last line is compared, as new_line_first puts an empty one before it.
    EXPECT_EQ(u.kit.Lines().back(), "Sure? " + l.line);
  }
}

TEST_F(DialogueTest, SearchesTakeANumberOrOfferEachMatchInOrder) {
  // The index is the number searched. Slots 2 and 4 are empty and must be passed over without an
  // offer; "Cy Zed" at 5 lies beyond the last number, 4.
  const std::vector<std::string> names = {"", "Ann Lee", "", "Bo Leeds", "", "Cy Zed"};
  std::vector<std::string> offered;
  std::vector<bool> answers;
  int not_found = 0;
  // The functions hold references to the locals above, so resetting those for each case is enough
  // and the search need not be built again.
  const NameSearch search{.first = 1,
                          .last = 4,
                          .name_of = [&](int n) { return names[n]; },
                          .confirm =
                              [&](const std::string& name) {
                                offered.push_back(name);
                                // Takes the next scripted answer. A case must list one for every
                                // offer it expects, since front() on an empty vector is undefined.
                                const bool yes = answers.front();
                                answers.erase(answers.begin());
                                return yes;
                              },
                          .not_found = [&] { ++not_found; }};
  const struct {
    std::string text;
    std::vector<bool> answers;
    int result;
    std::vector<std::string> offered;
    int not_found;
  } cases[] = {
      {"", {}, 0, {}, 0},
      {"12", {}, 12, {}, 0},  // unchecked: the caller checks the range
      {"-1", {}, -1, {}, 0},
      {"2.6", {}, 3, {}, 0},
      {"Lee", {false, true}, 3, {"Ann Lee", "Bo Leeds"}, 0},
      {"Lee", {false, false}, 0, {"Ann Lee", "Bo Leeds"}, 1},
      {"lee", {}, 0, {}, 1},  // case counts
      {"Zed", {}, 0, {}, 1},  // beyond the last number searched
  };
  for (const auto& c : cases) {
    offered.clear();
    answers = c.answers;
    not_found = 0;
    EXPECT_EQ(SearchByNumberOrName(c.text, search), c.result) << c.text;
    EXPECT_EQ(offered, c.offered) << c.text;
    EXPECT_EQ(not_found, c.not_found) << c.text;
  }
}

TEST_F(DialogueTest, AMenuListsAndRunsOnlyTheRowsItOffers) {
  std::vector<std::string> ran;
  // Makes an action that records its name and returns next. The inner lambda outlives this call,
  // so it copies what and next; ran belongs to the test and is held by reference. Nothing returned
  // keeps the menu going, a value ends it.
  auto note = [&](const char* what, std::optional<int> next) {
    return [&ran, what, next](Game&) -> std::optional<int> {
      ran.push_back(what);
      return next;
    };
  };
  // The 'H' row has an empty help text: it is missing from the help list, yet its key still works.
  const Menu<int> menu{
      .rows = {{'A', "A - always", kAlways, note("A", std::nullopt)},
               {'S', "S - sysop", kSysopOnly, note("S", 1)},
               {'T', "T - team\n    mates", kTeamOnly, note("T", 2)},
               {'H', "", kAlways, note("H", 3)}},
      .prompt = [](Game& g) { g.term.ShowLine("Key?"); },
      .help_heading = [](Game& g) { g.term.ShowLine("Help:"); },
      .help_line = [](Game& g, const std::string& line) { g.term.ShowLine("  " + line); },
      .on_enter = [](Game& g) { g.term.ShowLine("Enter!"); },
      .on_other = [](Game& g) { g.term.ShowLine("Unknown!"); },
  };
  Typed({"?", "s", "t", "", "x", "a", "h"});
  EXPECT_EQ(RunMenu(game, menu), 3);
  // Seven answers, seven prompts. "s" and "t" belong to rows not offered to this caller: they
  // bring the prompt back without running and without the "Unknown!" that "x" gets.
  EXPECT_THAT(u.kit.Lines(), ElementsAre("Key?", "Help:", "  A - always", "Key?", "Key?", "Key?", "Enter!", "Key?",
                                         "Unknown!", "Key?", "Key?"));
  EXPECT_THAT(ran, ElementsAre("A", "H"));

  game.kit.block.CallerIsSysop = 1;
  // Now a sysop and on a team, the caller is offered all the rows. The line break in the team
  // row's help makes two help lines, each indented by help_line.
  game.Data().UpdatePlayer(2, [](PlayerRecord& r) { r.set_on_team(1); });
  Typed({"?", "T"});
  ran.clear();
  EXPECT_EQ(RunMenu(game, menu), 2);
  EXPECT_THAT(u.kit.Lines(), ElementsAre("Key?", "Help:", "  A - always", "  S - sysop", "  T - team",
                                         "      mates", "Key?"));
  Typed({"S"});
  // A single round is enough here, as the row's action returns a value.
  EXPECT_EQ(MenuRound(game, menu), 1);
}

TEST_F(DialogueTest, ATwoColumnHelpListPairsTheRowsOffered) {
  // Builds a row offered to everyone unless flags say otherwise. Its action is never run in this
  // test, which only shows the help.
  auto row = [](char key, const char* help, int flags = kAlways) {
    return MenuRow<int>{key, help, flags, Goto(1)};
  };
  const Menu<int> menu{
      .rows = {row('A', "A - alone ", kOwnLine), row('B', "B - bee"), row('S', "S - sysop", kSysopOnly),
               row('C', "C - a longer one"), row('D', "D - dee"), row('E', "E - odd"), row('Z', "Z - last", kOwnLine),
               row('Y', "Y - after")},
      .help_line = [](Game& g, const std::string& line) { g.term.ShowLine(line); },
      .help_footer = [](Game& g) { g.term.ShowLine("end"); },
      .help_layout = [](const std::vector<HelpEntry>& e) { return TwoColumnList(e, 10, 3); },
  };
  // The row not offered leaves no gap; a row longer than the column is
  // followed at once; one without a partner stands unpadded.
  ShowHelp(game, menu);
  // "B - bee" has 7 characters and is padded to the column's 10. Rows with kOwnLine are indented
  // by 3 and break the pairing, so "E - odd" stays alone and "Y - after" starts a new line.
  EXPECT_THAT(u.kit.Lines(), ElementsAre("   A - alone ", "B - bee   C - a longer one", "D - dee   E - odd",
                                         "   Z - last", "Y - after", "end"));
  u.kit.pieces.clear();
  game.kit.block.CallerIsSysop = 1;
  ShowHelp(game, menu);
  // The sysop row now takes the place beside "B - bee" and shifts the later pairs by one.
  EXPECT_THAT(u.kit.Lines(), ElementsAre("   A - alone ", "B - bee   S - sysop", "C - a longer oneD - dee",
                                         "E - odd", "   Z - last", "Y - after", "end"));
}

}  // namespace
}  // namespace dh::testing
