// The daily message editor and the radio message editor: the lists, deleting,
// rewriting and appending events, and editing a radio message.
#include "DH2SUB/events.h"
#include "DH2SUB/radio.h"
#include "DHEDIT/editor_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class MessageEditorTest : public EditorTest {
 protected:
  // A screen with these answers, then Enter to leave it.
  void Run(ScreenEnd (*screen)(Editor&), std::initializer_list<std::string> answers) {
    ClearScreen();
    Type(answers);
    Type({""});
    EXPECT_EQ(screen(ed), std::nullopt);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  EventFile Events() { return EventFile(game.retry, game.clock); }
  RadioFile Radio() { return RadioFile(game.retry, game.clock); }
  // Events 2 ... as given, counted in the header.
  void Events(std::initializer_list<EventMessage> entries) {
    EventFile events = Events();
    int n = 1;
    for (const EventMessage& m : entries) events.Write(++n, m);
    events.Write(1, EventMessage{n, n, 0, 0, 0});
  }
};

TEST_F(MessageEditorTest, AFreshEventLogHasNoEntryUntilOneIsAdded) {
  Run(EventEditor, {"A", "2", "5", "", "b", "2", "", "D"});
  EXPECT_THAT(Lines(), ElementsAre("", "<A> List messages with numbers", "<B> List messages with text",
                                   "<C> Edit a message", "<D> Enter a message", "[ENTER] Exit message editor", "",
                                   "Message editor command (?=help)? A", "Starting number? 2", "The range is 2 to 1",
                                   "Starting number? 5", "The range is 2 to 1", "Starting number? ", "",
                                   "Message editor command (?=help)? b", "Starting number? 2", "The range is 2 to 1",
                                   "Starting number? ", "", "Message editor command (?=help)? D",
                                   "New null message has been added at the end of the file.", "",
                                   "Message editor command (?=help)? "));
  EXPECT_EQ(Events().Read(1), (EventMessage{2, 0, 0, 0, 0}));
  EXPECT_EQ(Events().Read(2), EventMessage{});
  // The game's next event is a new entry; the empty one goes at the next compression.
  WriteEvent(game, 5, kAlice, kBob, 40, kFightersDestroyed);
  EXPECT_EQ(Events().Read(3), (EventMessage{kAlice, 1, kBob, 5, 40}));
  CompressMessages(game);
  EXPECT_EQ(Events().Read(1).recipient, 2);
  EXPECT_EQ(Events().Read(2), (EventMessage{kAlice, 1, kBob, 5, 40}));
}

TEST_F(MessageEditorTest, TheListsWithNumbersAndWithText) {
  Events({{kAlice, 1, kBob, 12, 40},
          {kBob, 1, -1, 3, 41},
          {kAlice, 1, -98, 250, 42},
          {0, 0, 0, 0, 0},
          {kBob, 2, kAlice, 4, 43},
          {70, 1, 500, 1, 44}});
  Run(EventEditor, {"a", "2", "B", "3", "?", "!"});
  EXPECT_THAT(LinesAfter("Starting number? 2", 9),
              ElementsAre("", "", "Mesg #  Who to  Type  Var A  Var B", "======  ======  ====  =====  =====",
                          "   2       2      1     3     12 ", "   3       3      1    -1      3 ",
                          "   4       2      1   -98    250 ", "   5       0      0     0      0 ",
                          "   6       3      2     2      4 "));
  EXPECT_THAT(LinesAfter("Starting number? 3", 9),
              ElementsAre("", "", "Mesg # Message", "====== =======", "   3   To Bob: The Cabal destroyed 3 fighters.",
                          "   4   To Alice: A deleted player destroyed 250 fighters.", "   5   <Deleted>",
                          "   6   <Unknown message>", "   7   To <unknown #70>: <unknown #500> destroyed 1 fighters."));
  EXPECT_EQ(Count("<A> List messages with numbers"), 2);
  EXPECT_EQ(After("Message editor command (?=help)? !"), "");
  EXPECT_THAT(Lines(), Contains("Invalid command.  Enter ? for help"));
}

TEST_F(MessageEditorTest, DeletingAndRewritingAnEntry) {
  Events({{kAlice, 1, kBob, 12, 40}, {kBob, 2, kAlice, 4, 43}});
  // Out of range, then deleted: the entry stays, marked.
  Run(EventEditor, {"C", "1", "4", "2", "d", "B", "2"});
  EXPECT_EQ(Count("The range is 2 .. 3."), 2);
  EXPECT_EQ(Events().Read(2), (EventMessage{kAlice, 0, kBob, 12, 40}));
  EXPECT_THAT(Lines(), Contains("   2   <Deleted>"));
  // Any other answer makes it a fighters message; Enter at the recipient keeps the old one.
  Run(EventEditor, {"C", "3", "x", ""});
  EXPECT_EQ(Events().Read(3), (EventMessage{kBob, 1, kAlice, 4, 43}));
  // The whole rewrite: a search, a number, -1 for the Cabal.
  Run(EventEditor, {"C", "2", "", "Zed", "99999", "li", "y", "30", "Bob", "n", "-1"});
  EXPECT_EQ(After("Who is the message to? Zed"), "Not found.");
  EXPECT_EQ(After("Not found."), "Player not found.");
  EXPECT_EQ(After("Who is the message to? 99999"), "Must be from -32768 to 32767.");
  EXPECT_THAT(Lines(), Contains("Alice (Y/N)[Y]? y"));
  EXPECT_EQ(Count("Player not found."), 2);  // Bob declined
  EXPECT_EQ(Events().Read(2), (EventMessage{kAlice, 1, -1, 30, 40}));
}

TEST_F(MessageEditorTest, AnEntryCompressedAwayMeanwhileIsLeftAlone) {
  Events({{kAlice, 1, kBob, 12, 40}, {0, 0, 0, 0, 0}, {kBob, 1, kAlice, 4, 43}});
  ClearScreen();
  Type({"C", "4"});
  // The daily run on another node squeezes the deleted entry out while the sysop reads the question.
  u.kit.Meanwhile([&] { CompressMessages(game); });
  Type({"D", ""});
  EventEditor(ed);
  EXPECT_EQ(u.kit.unread(), 0u);
  EXPECT_THAT(Lines(), Contains("The range is 2 .. 3."));
  EXPECT_EQ(Events().Read(3), (EventMessage{kBob, 1, kAlice, 4, 43}));
}

TEST_F(MessageEditorTest, TheRadioList) {
  SendRadio(game, kBob, kAlice, "Meet me at Sol");
  SendRadio(game, kAlice, 50, "from nobody");
  Run(RadioEditor, {"L", "l", "1", "4", "x"});
  const std::string second = " 3 1 2 50 " + RadioText("from nobody");
  EXPECT_THAT(Lines(), Contains(" 2 1 3 2 " + RadioText("Meet me at Sol")));
  EXPECT_EQ(Lines().front(), "N A T F Message:");
  EXPECT_EQ(Lines()[1], std::string(79, '-'));
  EXPECT_EQ(Count(second), 2);  // at entry and after "L"
  // "l", 1, 4 and text are no message numbers: asked again without a word.
  const std::string prompt = "Which message do you wish to edit - [L]ist, [ENTER]=end? ";
  EXPECT_THAT(LinesAfter(prompt + "l", 4), ElementsAre(prompt + "1", prompt + "4", prompt + "x", prompt));
}

TEST_F(MessageEditorTest, EditingARadioMessage) {
  SendRadio(game, kBob, kAlice, "Meet me at Sol");
  SendRadio(game, kAlice, 50, "from nobody");
  // Only "Y" goes on.
  Run(RadioEditor, {"3", "y", "3", ""});
  EXPECT_THAT(LinesAfter("Which message do you wish to edit - [L]ist, [ENTER]=end? 3", 5),
              ElementsAre("Message #:  3    Message Active: Yes", "Message From <unknown #50>:", "Message To   Alice:",
                          RadioText("from nobody"), ""));
  EXPECT_EQ(Radio().Read(3), (RadioMessage{1, kAlice, 50, RadioText("from nobody")}));
  // 75 characters are too long, 74 are taken; the answers are written together.
  const std::string longest(74, 'z');
  Run(RadioEditor, {"3", "Y", "0", "", "3", std::string(75, 'z'), longest});
  EXPECT_EQ(Count("Messages are limited to 74 chars."), 2);
  EXPECT_EQ(After(std::string("? ") + std::string(75, 'z')), "Too Long");
  EXPECT_THAT(Lines(), Contains("  [" + std::string(72, '-') + "]"));
  EXPECT_EQ(Radio().Read(3), (RadioMessage{0, kAlice, kBob, longest}));
  EXPECT_THAT(Lines(), Contains("Please enter number of player the message is to:"));
  // Enter everywhere keeps the message; a text loses its escape sequences.
  Run(RadioEditor, {"2", "Y", "", "", "", "\x1b[2JHello"});
  EXPECT_EQ(Radio().Read(2), (RadioMessage{1, kBob, kAlice, RadioText("Hello")}));
}

TEST_F(MessageEditorTest, ARadioEditChangesOnlyWhatTheSysopTyped) {
  SendRadio(game, kBob, kAlice, "Meet me at Sol");
  ClearScreen();
  Type({"2", "Y", "", "", ""});
  // Bob reads the message on another node while the sysop types its new text.
  u.kit.Meanwhile([&] { Radio().Update(2, [](RadioMessage& m) { m.active = 0; }); });
  Type({"Meet me at 85", ""});
  RadioEditor(ed);
  EXPECT_EQ(u.kit.unread(), 0u);
  EXPECT_EQ(Radio().Read(2), (RadioMessage{0, kBob, kAlice, RadioText("Meet me at 85")}));
}

}  // namespace
}  // namespace dh::testing
