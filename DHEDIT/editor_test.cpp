// The editor's entry, password and main menu, and the routines its screens
// share.
#include "DHEDIT/editor.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "DH2SUB/dialogue.h"
#include "DHEDIT/editor_fixture.h"
#include "store/fault.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Runs the whole editor through RunEditor, so each test passes the entry check and the main menu
// as a caller would. The caller's name matters here because the editor quotes it in a menu prompt,
// in the password greeting and in the log line of a refusal.
class EditorEntryTest : public EditorTest {
 protected:
  // The base SetUp has to run as well: it adds Alice and Bob and marks the caller as the sysop,
  // which the password test then takes back.
  void SetUp() override {
    EditorTest::SetUp();
    game.kit.block.CallerFirstName = "Sam";
    game.kit.block.CallerLastName = "Sysop";
  }
  // The editor run with these answers; each main-menu prompt draws roll 1 ("Well? ").
  void Run(std::initializer_list<std::string> answers, int menu_prompts) {
    // Rolls and answers are queued before the editor starts, since RunEditor returns only when the
    // session is over. Both queues must be empty afterwards, so a question too few or a menu
    // prompt too few fails the test. A refused caller never reaches the menu and is run with
    // menu_prompts 0.
    ClearScreen();
    for (int i = 0; i < menu_prompts; ++i) u.random.AddRoll(1);
    Type(answers);
    RunEditor(game);
    EXPECT_EQ(u.kit.unread(), 0u);
    EXPECT_EQ(u.random.left(), 0u);
    // The editor closes the data file on its way out. Tests that look at records afterwards go
    // through Data(), which opens it again.
    EXPECT_EQ(game.data, nullptr);
  }
  // Binary mode keeps each "\r\n" as given on platforms that would otherwise translate the line
  // end.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
  }
};

// Each case passes the main menu twice, once for its command and once for "T", hence two rolls.
// The answer after a command leaves the screen it opened; "x", "1S" and " S" open none and need no
// such answer. " S" is refused because a leading blank counts as the first character.
TEST_F(EditorEntryTest, OnlyTheFirstCharacterOfAnAnswerCountsInEitherCase) {
  const struct {
    std::vector<std::string> answers;  // then "T"
    std::string first_line;            // the line after the command
  } cases[] = {
      {{"s", ""}, "<Sector Editor>"},
      {{"Sector", ""}, "<Sector Editor>"},
      {{"user", ""}, "<User Editor>"},
      {{"zz", "n"}, "<Instructions>"},
      {{"x"}, "Invalid command.  Enter ? for Help"},
      {{"1S"}, "Invalid command.  Enter ? for Help"},
      {{" S"}, "Invalid command.  Enter ? for Help"},
      {{"a", ""}, "<Team Editor>"},
      {{"Cabal", ""}, "<Cabal editor>"},
      {{"d", ""}, "<Daily message editor>"},
      {{"general", ""}, "<General info>"},
      {{"M", ""}, "<Radio Message Editor>"},
      {{"r", "n"}, "<Report>"},
      {{"l", ""}, "<Planet editor>"},
  };
  for (const auto& c : cases) {
    ClearScreen();
    u.random.AddRoll(1);
    u.random.AddRoll(1);
    for (const auto& a : c.answers) u.kit.Type(a);
    u.kit.Type("T");
    RunEditor(game);
    EXPECT_EQ(After("Well? " + c.answers[0]), c.first_line) << c.answers[0];
    EXPECT_EQ(u.kit.unread(), 0u) << c.answers[0];
  }
}

TEST_F(EditorEntryTest, TheSysopIsLetInWithoutAPassword) {
  Run({"T"}, 1);
  EXPECT_THAT(Lines(), ElementsAre("Drifthaul DATA Editor", "Copyright (C) 2026 the Drifthaul developers", "",
                                   "Since you're in LOCAL mode, you don't need to enter a password.", "", "",
                                   "DHEDIT Main functions (?=help)", "Well? T", "<Drifthaul>", "",
                                   "Returning to Drifthaul..."));
}

// Three answers at the main menu need three prompts. The twelve lines compared run from the blank
// line after "?" to the next prompt, where the second answer is an empty one.
TEST_F(EditorEntryTest, TheHelpListAndTheHint) {
  Run({"?", "", "T"}, 3);
  const auto lines = Lines();
  auto help = std::find(lines.begin(), lines.end(), "Well? ?");
  ASSERT_NE(help, lines.end());
  EXPECT_THAT(std::vector<std::string>(help + 1, help + 13),
              ElementsAre("", "               A - Team Editor    ", "C - Cabal editor         D - Daily message editor",
                          "G - edit General info    L - Planet editor", "M - radio Message editor P - Port editor",
                          "R - Report on players    S - Sector editor", "T - Return to Drifthaul  U - User editor",
                          "               Z - Instructions", "", "", "DHEDIT Main functions (?=help)", "Well? "));
  // Enter gives the hint and not the list.
  EXPECT_EQ(After("Well? "), "(? = Help)");
  // Still one list after the whole run, so neither Enter nor "T" printed it again.
  EXPECT_EQ(Count("               Z - Instructions"), 1);
}

// Rolls 1 to 4 pick the prompts in array order, so roll 3 must give prompts[2], the one that
// quotes the caller's first name.
TEST_F(EditorEntryTest, EachMainMenuPromptIsDrawnFromFour) {
  const char* prompts[] = {"Well? T", "What now! T", "Sam say? T", "Speak: T"};
  for (int roll = 1; roll <= 4; ++roll) {
    ClearScreen();
    u.random.AddRoll(roll);
    Type({"T"});
    RunEditor(game);
    EXPECT_TRUE(Shows(prompts[roll - 1])) << roll;
  }
}

// The password is compared as typed: another case, a trailing blank, a missing last letter and an
// empty answer are each refused. A refusal ends the editor after one try, without a menu prompt.
TEST_F(EditorEntryTest, ACallerWhoIsNotTheSysopNeedsThePasswordExactly) {
  game.kit.block.CallerIsSysop = 0;
  Run({"SECRET", "T"}, 1);
  EXPECT_EQ(After("Password please: SECRET"), "Good guess Sam!");
  EXPECT_TRUE(Shows("<Drifthaul>"));
  EXPECT_TRUE(SysopLog().empty());

  // The same text is shown to the caller and written to the sysop log, so one string serves both
  // checks.
  const std::string refusal = "10:00:00 12-22-2026: Sam Sysop ---> Illegal attempt at editor  <---";
  for (const std::string typed : {"secret", "SECRET ", "SECRE", ""}) {
    Run({typed}, 0);
    EXPECT_THAT(Lines(), ElementsAre("Drifthaul DATA Editor", "Copyright (C) 2026 the Drifthaul developers", "",
                                     "Password please: " + typed, refusal, "", "Returning to Drifthaul..."))
        << typed;
    EXPECT_EQ(SysopLog().back(), refusal);
  }
  // The editor logs whatever the sysop-log switch says.
  Data().UpdateSettings([](GameSettings& s) { s.set_sysop_messages_off(1); });
  // The log still holds the refusals from the loop above, so the test looks for one entry more
  // rather than for a fixed count.
  const std::size_t logged = SysopLog().size();
  Run({"nope"}, 0);
  EXPECT_EQ(SysopLog().size(), logged + 1);
}

// The option starts at 1 so that the 0 afterwards proves EditorActivity cleared it. The entry
// point is the function's result, and the data file is left closed for whatever runs next.
TEST_F(EditorEntryTest, TheEditorsActivityStartsTheGameAgainWithoutTheAliasDialogue) {
  game.options.aliases = 1;
  u.random.AddRoll(1);
  Type({"T"});
  EXPECT_EQ(EditorActivity(game), EntryPoint::StartGame);
  EXPECT_EQ(game.options.aliases, 0);
  EXPECT_EQ(game.data, nullptr);
}

// The default is no, so Enter counts as "n". An answer such as "x", which is neither yes nor no,
// still shows the text.
TEST_F(EditorEntryTest, InstructionsOnAnythingButNo) {
  WriteFile(kEditorDocName, "How to edit.\r\n\r\n  Mind the warps.\r\n");
  const struct {
    const char* answer;
    bool shown;
  } cases[] = {{"", false}, {"n", false}, {"N", false}, {"no", false}, {"y", true}, {"x", true}};
  for (const auto& c : cases) {
    Run({"Z", c.answer, "T"}, 2);
    const std::string question = std::string("Do you want DHEDIT instructions (Y/N) [N]? ") + c.answer;
    const auto lines = Lines();
    auto at = std::find(lines.begin(), lines.end(), question);
    ASSERT_NE(at, lines.end()) << c.answer;
    // When shown, the document's lines follow one empty line with their indentation kept; when
    // declined, the main menu follows that empty line at once.
    if (c.shown) {
      EXPECT_THAT(std::vector<std::string>(at + 1, at + 5), ElementsAre("", "How to edit.", "", "  Mind the warps."));
    } else {
      EXPECT_THAT(std::vector<std::string>(at + 1, at + 3), ElementsAre("", "DHEDIT Main functions (?=help)"));
    }
  }
  // With the document gone, ShowInstructions must throw. It is called directly here, so the data
  // file that the last RunEditor closed is opened again first.
  std::remove(kEditorDocName);
  ClearScreen();
  OpenDataFile(game);
  EXPECT_THROW(ShowInstructions(ed), RunTimeError);
}

// The print file is added to, not replaced: "earlier" survives. EditorShowText adds no line end,
// so "Sure? " and "yes" share one printed line, and what is shown while EchoToPrinter is 0 reaches
// the screen only.
TEST_F(EditorEntryTest, PrintingEchoesLinesAndPromptsWithCrLf) {
  WriteFile(kPrintFileName, "earlier\r\n");
  EditorShowLine(ed, "not printed");
  ed.EchoToPrinter = 1;
  EditorShowLine(ed, "Report");
  EditorShowText(ed, "Sure? ");
  EditorShowLine(ed, "yes");
  ed.EchoToPrinter = 0;
  EditorShowLine(ed, "not printed either");
  EXPECT_EQ(FileBytes(kPrintFileName), "earlier\r\nReport\r\nSure? yes\r\n");
  EXPECT_THAT(Lines(), ElementsAre("not printed", "Report", "Sure? yes", "not printed either"));
}

TEST_F(EditorEntryTest, TheQuestionsSharedWithTheGamePrintTheirPromptsToo) {
  // What the sysop types is not printed.
  ed.EchoToPrinter = 1;
  // One answer for each of the four questions below; none of them may turn up in the print file.
  Type({"12", "y", "n", "n"});
  // new_line_first accounts for the "\r\n" at the start of the printed text. AskYesNoLine is given
  // the game and not the editor, yet its prompt must follow the editor's EchoToPrinter too.
  AskWhole(ed, "How many? ", {.new_line_first = true});
  FindPlayer(ed, "Bo");
  AskYesNoLine(game, {.text = "Again? "}, false);
  ed.EchoToPrinter = 0;
  AskYesNoLine(game, {.text = "Not printed? "}, false);
  EXPECT_EQ(FileBytes(kPrintFileName), "\r\nHow many? Bob (Y/N)[Y]? Again? ");
  EXPECT_EQ(u.kit.unread(), 0u);
}

// The last digit lands on the given column and one blank follows: 12 at column 6 after "ab" gives
// two blanks, then "12 ". When the line is already too long nothing is cut; the number follows
// after a single blank, as with "abcd", where it ends in column 7.
TEST(PadColumn, NumbersEndAtTheirColumn) {
  const struct {
    std::string line;
    double number;
    int column;
    std::string result;
  } cases[] = {
      {"", 5, 3, "  5 "},         {"", -5, 3, " -5 "},       {"ab", 12, 6, "ab  12 "},
      {"abcd", 12, 6, "abcd 12 "}, {"abcde", 12, 6, "abcde 12 "}, {"abcdefg", 123, 6, "abcdefg 123 "},
      {"", 1.5, 6, "   1.5 "},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    PadColumn(c.number, c.column, line);
    EXPECT_EQ(line, c.result) << c.line << "|" << c.number;
  }
}

// A name matches on any part of it, so "Lee" offers records 4 and 5 in turn. Enter accepts the one
// offered, and declining all of them gives 0 with "Not found.".
TEST_F(EditorTest, FindPlayerOffersEachMatchInRecordOrder) {
  u.AddPlayer(4, "Ann Lee", 7);
  u.AddPlayer(5, "Dan Lee", 8);
  Type({"n", "y"});
  EXPECT_EQ(FindPlayer(ed, "Lee"), 5);
  EXPECT_THAT(Lines(), ElementsAre("Ann Lee (Y/N)[Y]? n", "Dan Lee (Y/N)[Y]? y"));
  ClearScreen();
  Type({""});
  EXPECT_EQ(FindPlayer(ed, "Lee"), 4);
  ClearScreen();
  Type({"n", "no"});
  EXPECT_EQ(FindPlayer(ed, "Lee"), 0);
  EXPECT_EQ(Lines().back(), "Not found.");
  ClearScreen();
  // Case counts; a number comes back unchecked.
  EXPECT_EQ(FindPlayer(ed, "lee"), 0);
  EXPECT_EQ(FindPlayer(ed, "-98"), -98);
  EXPECT_EQ(FindPlayer(ed, " 77"), 77);
  EXPECT_EQ(FindPlayer(ed, ""), 0);
  // Of the four calls since the screen was cleared only "lee" prints something; numbers and the
  // empty string are answered silently.
  EXPECT_THAT(Lines(), ElementsAre("Not found."));
  Type({"Y"});
  EXPECT_EQ(FindPort(ed, "o"), 1);
  EXPECT_EQ(Lines().back(), "Sol (Y/N)[Y]? Y");
}

TEST_F(EditorTest, AWholeNumberOutsideSixteenBitsIsAskedAgain) {
  const struct {
    std::vector<std::string> typed;
    std::optional<int> value;
  } cases[] = {
      {{"40000", "-32768"}, -32768}, {{"32767.5", "32767.4"}, 32767}, {{"-32768.6", "2.5"}, 3},
      {{"abc"}, 0},                   {{""}, std::nullopt},
  };
  for (const auto& c : cases) {
    ClearScreen();
    for (const auto& t : c.typed) u.kit.Type(t);
    EXPECT_EQ(AskWhole(ed, "Turns left? "), c.value) << c.typed[0];
    std::vector<std::string> expected;
    // Every answer but the last was refused, so the range message stands between one prompt and
    // the next.
    for (std::size_t i = 0; i < c.typed.size(); ++i) {
      expected.push_back("Turns left? " + c.typed[i]);
      if (i + 1 < c.typed.size()) expected.push_back("Must be from -32768 to 32767.");
    }
    EXPECT_EQ(Lines(), expected);
  }
}

// path.level holds the route as a chain: the entry of each sector names the next one and 0 ends
// it, so 1 to 3 reads 2, 3, 0.
TEST_F(EditorTest, TheRouteSearchDotsTheLocalScreenAndLogsAFailure) {
  EditorFindPath(ed, 1, 3);
  EXPECT_EQ(game.path.level[1], 2);
  EXPECT_EQ(game.path.level[2], 3);
  EXPECT_EQ(game.path.level[3], 0);
  // Sector 1 was expanded without reaching 3; sector 2 reached it.
  EXPECT_THAT(u.kit.local, ElementsAre("."));
  EXPECT_TRUE(Lines().empty());

  u.kit.local.clear();
  // A route from a sector to itself is found before any sector is expanded: no dot and an empty
  // chain.
  EditorFindPath(ed, 7, 7);
  EXPECT_EQ(game.path.level[7], 0);
  EXPECT_TRUE(u.kit.local.empty());

  // Sector 40 cut off: every other sector is expanded once, in some level
  // of the 9998 passes; the failure is logged though the log is off.
  Data().UpdateSector(39, [](SectorRecord& r) { r.set_warp(1, 0); });
  Data().UpdateSector(41, [](SectorRecord& r) { r.set_warp(2, 0); });
  Data().UpdateSettings([](GameSettings& s) { s.set_sysop_messages_off(1); });
  EditorFindPath(ed, 1, 40);
  EXPECT_EQ(game.path.level[1], 0);
  // 90 sectors less the unreachable 40 make 89 dots. They go to the local screen only, so Lines()
  // below holds nothing but the error.
  EXPECT_THAT(u.kit.local, ElementsAre(std::string(89, '.')));
  const std::string error = "*** Error - Sector path not found - from sector 1 to sector 40";
  EXPECT_THAT(Lines(), ElementsAre(error));
  EXPECT_THAT(SysopLog(), ElementsAre(error));
}

}  // namespace
}  // namespace dh::testing
