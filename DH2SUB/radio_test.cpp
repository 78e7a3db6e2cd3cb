/*
 * Checks radio messages by what they leave in the message file and what they show on the screen.
 * Record 1 of that file is a header whose active field names the last message record, and messages
 * follow from record 2, with active 1 while unread and 0 once free. The tests fill the file
 * through SendRadio, or write records directly where they need particular contents, then run
 * DeliverRadio and compare records, captured lines, colours and effects.
 */
#include "DH2SUB/radio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "DH2SUB/events.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

class RadioTest : public ::testing::Test {
 protected:
  Universe u;
  Game& game = u.game;
  RadioFile Radio() { return RadioFile(u.retry, u.clock); }
  RadioMessage Message(int n) { return Radio().Read(n); }
  void SetUp() override {
    u.AddPlayer(3, "Carl", 1);
    u.AddPlayer(4, "Dora", 1);
    u.AddPlayer(5, "Emil", 1);
  }
};

TEST_F(RadioTest, MessagesFillTheFileAndReuseDeliveredRecords) {
  SendRadio(game, 4, 3, "hello");
  EXPECT_EQ(Message(1).active, 2);
  EXPECT_EQ(Message(2), (RadioMessage{1, 4, 3, RadioText("hello")}));

  SendRadio(game, 5, 3, "again");
  EXPECT_EQ(Message(1).active, 3);
  EXPECT_EQ(Message(3), (RadioMessage{1, 5, 3, RadioText("again")}));

  DeliverRadio(game, 4);
  EXPECT_EQ(Message(2).active, 0);
  // Record 2 is free again, so the search in SendRadio stops at index 0 and gives record 2. That
  // is not above the header's 3, so the header stays and the file does not grow.
  SendRadio(game, 3, 5, "reuse");
  EXPECT_EQ(Message(2), (RadioMessage{1, 3, 5, RadioText("reuse")}));
  EXPECT_EQ(Message(1).active, 3);
  EXPECT_EQ(Radio().file().Count(), 3);
}

TEST_F(RadioTest, TextsKeepTheirFirst74PrintableCharacters) {
  const std::string eighty(80, 'x');
  SendRadio(game, 4, 3, eighty);
  EXPECT_EQ(Message(2).text, std::string(74, 'x'));

  // The sequence ESC [2J goes whole, while CR, LF, tab, BEL and the byte 0x9b go singly, which
  // leaves the 1m as plain text. The literal is split there because a hex escape takes in every
  // hex digit that follows it, and the 1 is one.
  SendRadio(game, 4, 3, "\x1b[2Jhi\r\n\tthere\x07\x9b" "1m");
  EXPECT_EQ(Message(3).text, RadioText("hithere1m"));
  EXPECT_EQ(PrintableText(" ~\x7f\x1f"), " ~");
}

TEST_F(RadioTest, WaitingMessagesAreShownInRecordOrderAndMarkedRead) {
  SendRadio(game, 4, 3, "first");
  SendRadio(game, 5, 3, "not for Dora");
  SendRadio(game, 4, 5, "second");

  DeliverRadio(game, 4);

  EXPECT_THAT(u.kit.Lines(), ElementsAre("", "Checking for Radio Messages sent to you.", "", "Message From Carl:",
                                         RadioText("first"), "", "Message From Emil:", RadioText("second")));
  EXPECT_EQ(u.kit.Find("Checking for Radio")->color, 2);
  const auto* from = u.kit.Find("Message From Emil:");
  EXPECT_EQ(from->color, 7);
  EXPECT_EQ(from->effect, 5);
  const auto* text = u.kit.Find("second");
  EXPECT_EQ(text->color, 7);
  EXPECT_EQ(text->effect, 0);
  EXPECT_EQ(Message(2).active, 0);
  EXPECT_EQ(Message(3).active, 1);
  EXPECT_EQ(Message(4).active, 0);
}

// A kit that runs an act (another node's) just before it sends the first
// line containing `text`.
class ActingKit : public ScriptKit {
 public:
  ActingKit(RetryState& r, Clock& clock, std::string text, std::function<void()> act)
      : ScriptKit(r, clock), text_(std::move(text)), act_(std::move(act)) {}
  void KitSendLine() override {
    // The act is taken out of act_ before it is called, so it runs only once even if later lines
    // contain the text again.
    if (act_ && block.KitOutput.find(text_) != std::string::npos) std::exchange(act_, nullptr)();
    ScriptKit::KitSendLine();
  }

 private:
  std::string text_;
  std::function<void()> act_;
};

// While Dora's message is on her screen, the night's compression on another
// node moves it down a record and Emil's into its place: marking hers read
// leaves Emil's unread, and hers stays unread, to come again.
TEST_F(RadioTest, AMessageMovedMeanwhileIsNotMarkedInItsOldPlace) {
  SendRadio(game, 5, 3, "read by Emil");
  SendRadio(game, 4, 3, "for Dora");
  SendRadio(game, 5, 3, "for Emil");
  // With record 2 free, the compression moves Dora's message from record 3 to 2 and Emil's from 4
  // to 3. DeliverRadio still holds 3 as the place of hers, and only its comparison of the whole
  // record there keeps it from clearing Emil's.
  Radio().Update(2, [](RadioMessage& m) { m.active = 0; });
  ActingKit kit(u.retry, u.clock, "for Dora", [] {
    Node other;
    CompressMessages(other.game);
  });
  Terminal term(kit);
  Game dora(term, u.clock, u.random);
  OpenDataFile(dora);

  DeliverRadio(dora, 4);

  EXPECT_EQ(kit.Count(RadioText("for Dora")), 1);
  EXPECT_EQ(Message(2), (RadioMessage{1, 4, 3, RadioText("for Dora")}));
  EXPECT_EQ(Message(3), (RadioMessage{1, 5, 3, RadioText("for Emil")}));
}

TEST_F(RadioTest, NoWaitingMessageShowsNoneReceived) {
  SendRadio(game, 5, 3, "for Emil");
  DeliverRadio(game, 4);
  EXPECT_THAT(u.kit.Lines(), ElementsAre("", "Checking for Radio Messages sent to you.", "None Received."));
  const auto* none = u.kit.Find("None Received.");
  EXPECT_EQ(none->color, 7);
  EXPECT_EQ(none->effect, 5);
  EXPECT_EQ(Message(2).active, 1);
}

TEST_F(RadioTest, AStoredEscapeSequenceNeverReachesTheScreen) {
  // Written straight to the file, past the filtering in SendRadio, so only the filtering at
  // display is left to drop the ESC. It is one of the 74 stored characters, which leaves 7 visible
  // ones and 66 spaces.
  Radio().Write(2, RadioMessage{1, 4, 3, RadioText("\x1b[31mred")});
  DeliverRadio(game, 4);
  EXPECT_EQ(u.kit.Lines()[4], "[31mred" + std::string(66, ' '));
}

TEST_F(RadioTest, AMessageFromADeletedPlayerShowsTheNameNowInHisRecord) {
  SendRadio(game, 4, 3, "from beyond");
  DeletePlayer(game, 3, "Carl");
  DeliverRadio(game, 4);
  // Carl's record number still counts as a player's after the deletion, so the now empty name is
  // shown and not Unknown.
  EXPECT_TRUE(u.kit.Find("Message From :") != nullptr);
}

TEST_F(RadioTest, AMessageFromNobodyIsShownAsFromUnknownMarkedReadAndLogged) {
  // Senders outside the player records 2 ... 11.
  Radio().Write(1, RadioMessage{4, 0, 0, RadioText("")});
  Radio().Write(2, RadioMessage{1, 4, 0, RadioText("zero")});
  Radio().Write(3, RadioMessage{1, 4, 99, RadioText("far")});
  Radio().Write(4, RadioMessage{1, 4, -5, RadioText("negative")});

  DeliverRadio(game, 4);

  EXPECT_THAT(u.kit.Lines(), ElementsAre("", "Checking for Radio Messages sent to you.", "", "Message From Unknown:",
                                         RadioText("zero"), "", "Message From Unknown:", RadioText("far"), "",
                                         "Message From Unknown:", RadioText("negative")));
  for (int r : {2, 3, 4}) EXPECT_EQ(Message(r).active, 0) << r;
  const auto log = ReadTextLines(kSysopLogName);
  // One line is logged for each message in the order shown, so log[1] belongs to record 3. Each
  // starts with a time stamp, hence the comparison of the end only.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_THAT(log[1], ::testing::EndsWith(" Radio message 3 names sender 99, who is no player: shown as from "
                                          "Unknown and marked read"));
  // The next call has nothing left to show.
  u.kit.pieces.clear();
  DeliverRadio(game, 4);
  EXPECT_TRUE(u.kit.Find("None Received.") != nullptr);
}

}  // namespace
}  // namespace dh::testing
