// Sending a sub-space radio message, and finding its recipient.
#include "DH500T/computer/computer.h"

#include "DH500T/computer/computer_fixture.h"
#include "store/message_files.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

class SendMessageTest : public ComputerTest {
 protected:
  // These are record numbers in the player file. Records 1 and 2 are already in use, by the
  // settings and by Alice.
  static constexpr int kBob = 3, kCarl = 4, kDora = 6;
  void SetUp() override {
    EnterAs(5);
    u.AddPlayer(kBob, "Bob Smith", 5);
    u.AddPlayer(kCarl, "Carl Smirnov", 6);
    u.AddPlayer(5, "Eve Stone", 6);
    u.AddPlayer(kDora, "Dora Black", 6);
    // Dora's record is added and then blanked, which leaves a number within the player range whose
    // record is empty.
    data.Write(data.map().Player(kDora), RawRecord());  // deleted since: an empty slot
  }
  RadioMessage Message(int n) { return RadioFile(u.retry, u.clock).Read(n); }
  // The messages stored, in record order.
  std::vector<RadioMessage> Stored() {
    RadioFile radio(u.retry, u.clock);
    std::vector<RadioMessage> out;
    // In record 1 the active field holds the number of the last record in use; in the others, 1
    // marks a message still to be delivered. With 3 in record 1, records 2 and 3 are looked at.
    for (int r = 2; r <= radio.Read(1).active; ++r) {
      if (radio.Read(r).active == 1) out.push_back(radio.Read(r));
    }
    return out;
  }
  void Send(std::initializer_list<std::string> answers) { Run(SendRadioMessage, answers); }
};

// The 72 dashes and two brackets make 74 columns, and the two blanks set them off by the width of
// the "? " prompt.
const std::string kRuler = "  [" + std::string(72, '-') + "]";

TEST_F(SendMessageTest, ALowerCaseSearchIsCapitalisedAndEachMatchOffered) {
  // "Smi" occurs in Alice Smith, Bob Smith and Carl Smirnov, who are offered in record order. Two
  // refusals and a yes choose Carl.
  Send({"smi", "n", "n", "y", "Meet me at Sol."});
  EXPECT_THAT(Lines(),
              ElementsAre("", "Warming up sub-space radio.", "",
                          "", "Who do you wish to send this message to (search string)? smi", "",
                          "Alice Smith  (y/n) [Y]? ", "", "Bob Smith  (y/n) [Y]? ", "",
                          "Carl Smirnov  (y/n) [Y]? ",
                          "Tuning in to Carl Smirnov's frequency.", "",
                          "Due to the distances involved, messages are limited to 74 chars.", "",
                          "Pressing [ENTER] with no input quits", kRuler, "? Meet me at Sol.", "Message sent."));
  ExpectLooks({
      {"Warming up", kWhite}, {"Who do you wish", kGreen}, {"Bob Smith  (y/n)", kBrown}, {"Tuning in", {}, kBlink},
      {"Due to the distances", kGreen}, {"Pressing [ENTER]", kGreen}, {kRuler, {}, kUnderline},
  });
  // The whole piece is compared, because the questions about names end in "? " too.
  const auto entry = std::find_if(u.kit.pieces.begin(), u.kit.pieces.end(), [](const auto& p) { return p.text == "? "; });
  ASSERT_NE(entry, u.kit.pieces.end());
  EXPECT_EQ(entry->color, kWhite);
  EXPECT_EQ(entry->effect, kBold);
  ExpectLooks({{"Message sent.", {}, {}, 1}});
  // The one second slept is the warm-up pause.
  EXPECT_EQ(u.clock.slept(), 1);
  EXPECT_THAT(Stored(), ElementsAre(RadioMessage{1, kCarl, kAlice, RadioText("Meet me at Sol.")}));
  // Sending a message costs no turn.
  EXPECT_EQ(Alice().turns_left(), 30);
}

TEST_F(SendMessageTest, EnterTakesTheMatchAndAPilotMayWriteToHimself) {
  // The empty second answer is Enter at the question, whose default is yes.
  Send({"alice", "", "Note to self"});
  EXPECT_TRUE(Shows("Tuning in to Alice Smith's frequency."));
  EXPECT_THAT(Stored(), ElementsAre(RadioMessage{1, kAlice, kAlice, RadioText("Note to self")}));
}

TEST_F(SendMessageTest, NothingChosenSendsNothing) {
  // Every match declined; no match; a search that is empty.
  Send({"smi", "n", "n", "n"});
  // Three refusals use up the matches, and the outcome reads the same as a search without a match.
  EXPECT_EQ(Lines().back(), "Not found.");
  Send({"Zed"});
  EXPECT_EQ(Lines().back(), "Not found.");
  Send({""});
  // An empty search ends silently: the prompt remains the last line, with no "Not found." after
  // it.
  EXPECT_EQ(Lines().back(), "Who do you wish to send this message to (search string)? ");
  EXPECT_TRUE(Stored().empty());
}

TEST_F(SendMessageTest, ANumberNamesAPlayerRecordDirectly) {
  Send({"5", "Hello Eve"});
  // No question: the record is taken as it is named.
  EXPECT_THAT(Lines(), ElementsAre("", "Warming up sub-space radio.", "", "",
                                   "Who do you wish to send this message to (search string)? 5",
                                   "Tuning in to Eve Stone's frequency.", "",
                                   "Due to the distances involved, messages are limited to 74 chars.", "",
                                   "Pressing [ENTER] with no input quits", kRuler, "? Hello Eve", "Message sent."));
  EXPECT_THAT(Stored(), ElementsAre(RadioMessage{1, 5, kAlice, RadioText("Hello Eve")}));

  // The settings record, an empty slot, past the players, a negative number.
  for (const char* number : {"1", "6", "12", "9999", "-3"}) {
    SCOPED_TRACE(number);
    Send({number});
    // Number 6 is within the player range and fails only because its record is empty; 1 and 9999
    // fail because they are no player records.
    EXPECT_EQ(Lines().back(), "Not found.");
  }
  // The one message is the greeting to Eve.
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(SendMessageTest, SeventyFourCharactersTypedAtMost) {
  const std::string longest(74, 'x');
  // The first text is one character too long, so the ruler is drawn a second time; the next one
  // fits exactly.
  Send({"3", std::string(75, 'y'), longest});
  EXPECT_EQ(Count("Too Long"), 1);
  EXPECT_EQ(Count(kRuler), 2);
  EXPECT_THAT(Stored(), ElementsAre(RadioMessage{1, kBob, kAlice, longest}));

  // Escape sequences count as typed, and are not stored.
  Send({"3", "\x1b[5m" + std::string(71, 'z'), ""});
  // The sequence takes 4 characters, and with 71 letters that makes 75: too long, though only 71
  // would be visible. The empty answer then quits.
  EXPECT_EQ(Count("Too Long"), 1);
  Send({"3", "\x1b[1;31mRed\x1b[0m alert\a"});
  // Both colour sequences and the bell are gone from the stored text.
  EXPECT_EQ(Stored().back(), (RadioMessage{1, kBob, kAlice, RadioText("Red alert")}));

  // Enter at the message quits without sending.
  Send({"3", ""});
  // The two are the 74 letters and "Red alert"; neither the refused text nor the two exits added
  // one.
  EXPECT_EQ(Stored().size(), 2u);
}

}  // namespace
}  // namespace dh::testing
