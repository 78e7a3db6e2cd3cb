/*
 * Checks what the event writer, the compression and the two text logs leave on disk, by reading
 * records and raw bytes back after each call. Record 1 of the event file is a header whose
 * recipient field holds the last record in use and whose type field holds the newest event that
 * may be merged into; events start at record 2. Many tests write records directly to set up a
 * state, then run the code under test against it.
 */
#include "DH2SUB/events.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

// Opened as binary so that the "\r\n" line ends can be compared exactly as they are stored.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EventsTest : public ::testing::Test {
 protected:
  Universe u;
  Game& game = u.game;
  EventFile Events() { return EventFile(u.retry, u.clock); }
  EventMessage Event(int n) { return Events().Read(n); }
};

// The fields of an event record are recipient, type, actor, amount and sector, which is not the
// order of WriteEvent's arguments: amount 3 for player 4 ends up fourth in the record.
TEST_F(EventsTest, FirstEventOnAFreshFileGoesToRecordTwo) {
  WriteEvent(game, 3, 4, 5, 6, 1);
  EXPECT_EQ(Event(1), (EventMessage{2, 2, 0, 0, 0}));
  EXPECT_EQ(Event(2), (EventMessage{4, 1, 5, 3, 6}));
}

TEST_F(EventsTest, RepeatedEventsMergeAndInterleavedOnesDoNot) {
  WriteEvent(game, 5, 4, 9, 6, 1);
  WriteEvent(game, 7, 4, 9, 6, 1);
  EXPECT_EQ(Event(1), (EventMessage{2, 2, 0, 0, 0}));
  EXPECT_EQ(Event(2), (EventMessage{4, 1, 9, 12, 6}));

  // Only the newest record is looked at. The new sector opens record 3, so the event after it
  // opens record 4 although record 2 has the same recipient, actor, sector and type.
  WriteEvent(game, 1, 4, 9, 7, 1);  // another sector
  WriteEvent(game, 2, 4, 9, 6, 1);
  EXPECT_EQ(Event(1), (EventMessage{4, 4, 0, 0, 0}));
  EXPECT_EQ(Event(3), (EventMessage{4, 1, 9, 1, 7}));
  EXPECT_EQ(Event(4), (EventMessage{4, 1, 9, 2, 6}));

  // Recipient, type and actor each break a run too.
  WriteEvent(game, 1, 5, 9, 6, 1);
  // The three events differ in turn from the one before, in recipient, type and actor, and so fill
  // records 5, 6 and 7.
  WriteEvent(game, 1, 5, 9, 6, 2);
  WriteEvent(game, 1, 5, -1, 6, 2);
  EXPECT_EQ(Events().Read(1).recipient, 7);
}

TEST_F(EventsTest, AHeaderWithoutANewestRecordNeverMerges) {
  WriteEvent(game, 5, 4, 9, 6, 1);
  // Type 0 is also what compression leaves in the header, so the first event after one starts a
  // new record even when it repeats the last.
  Events().Update(1, [](EventMessage& h) { h.type = 0; });
  WriteEvent(game, 5, 4, 9, 6, 1);
  EXPECT_EQ(Event(1), (EventMessage{3, 3, 0, 0, 0}));
  EXPECT_EQ(Event(2).var_b, 5);
  EXPECT_EQ(Event(3).var_b, 5);
}

TEST_F(EventsTest, ATotalBeyondASixteenBitCountStartsANewRecord) {
  WriteEvent(game, 32000, 4, 9, 6, 1);
  // 32000 + 767 is 32767, the largest 16-bit count, and still merges. One more would be 32768, so
  // that event opens record 3 with an amount of 1.
  WriteEvent(game, 767, 4, 9, 6, 1);
  EXPECT_EQ(Event(2).var_b, 32767);
  WriteEvent(game, 1, 4, 9, 6, 1);
  EXPECT_EQ(Event(2).var_b, 32767);
  EXPECT_EQ(Event(3), (EventMessage{4, 1, 9, 1, 6}));
  EXPECT_EQ(Event(1), (EventMessage{3, 3, 0, 0, 0}));
}

TEST_F(EventsTest, AFullFileDropsANewEventWithALineInTheSysopLogAndStillMerges) {
  EventFile events = Events();
  events.Write(32767, EventMessage{4, 1, 9, 5, 6});
  // The header names record 32767 as both last and newest, so merging still works (5 + 2 = 7),
  // while a new record would need number 32768, which the header cannot hold.
  events.Write(1, EventMessage{32767, 32767, 0, 0, 0});

  WriteEvent(game, 2, 4, 9, 6, 1);  // a repeat needs no new record
  WriteEvent(game, 3, 5, 9, 6, 1);

  EXPECT_EQ(Event(32767), (EventMessage{4, 1, 9, 7, 6}));
  EXPECT_EQ(Event(1), (EventMessage{32767, 32767, 0, 0, 0}));
  EXPECT_EQ(events.file().Count(), 32767);
  const auto log = ReadTextLines(kSysopLogName);
  ASSERT_EQ(log.size(), 1u);
  // Only the end is compared, because the line starts with the time.
  EXPECT_TRUE(log[0].ends_with(" DHPMSG.DAT is full: an event for player 5 was dropped")) << log[0];
}

TEST_F(EventsTest, CompressionKeepsUnreadEventsInOrder) {
  EventFile events = Events();
  events.Write(1, EventMessage{5, 4, 0, 0, 0});
  // Types 1 and 2 are kept and type 0 is dropped, so troops moves from record 4 to 3 and the new
  // last record is 3.
  const EventMessage fighters{3, 1, 4, 10, 7}, deleted{3, 0, 4, 1, 7}, troops{6, 2, 5, 2, 8},
      read{6, 0, 5, 9, 9};
  events.Write(2, fighters);
  events.Write(3, deleted);
  events.Write(4, troops);
  events.Write(5, read);

  CompressMessages(game);

  EXPECT_EQ(Event(1), (EventMessage{3, 0, 0, 0, 0}));
  EXPECT_EQ(Event(2), fighters);
  EXPECT_EQ(Event(3), troops);
  EXPECT_EQ(Event(4), EventMessage{});  // the moved record's old place is cleared
  // Only a moved record's old place is cleared. A dropped record that nothing overwrites keeps its
  // contents, but lies beyond the last record the header names.
  EXPECT_EQ(Event(5), read);
  // The file keeps its length of five records; compression lowers the count in the header and does
  // not shorten the file.
  EXPECT_EQ(FileBytes(kEventFileName).size(), 1000u);
  const auto* notice = u.kit.Find("Compressing Message Base's");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->color, 5);
  EXPECT_EQ(u.kit.Text(), "\nCompressing Message Base's\n");
}

TEST_F(EventsTest, ACompressionBrokenOffMidMoveIsFinishedByTheNext) {
  EventFile events = Events();
  const EventMessage a{3, 1, 4, 10, 7}, b{6, 2, 5, 2, 8}, c{7, 1, -1, 4, 9};
  // Record 4 was being moved to 3: the header says so, the copy is made, the
  // old place not yet cleared.
  events.Write(1, EventMessage{5, 0, 4, 3, 0});
  // Records 3 and 4 are equal and the header says 4 to 3, so the copy in 4 is cleared first. Then
  // c moves from 5 to 4 and the last record is 4. Without the header's note b would be kept twice.
  events.Write(2, a);
  events.Write(3, b);
  events.Write(4, b);
  events.Write(5, c);

  CompressMessages(game);

  EXPECT_EQ(Event(1), (EventMessage{4, 0, 0, 0, 0}));
  EXPECT_EQ(Event(2), a);
  EXPECT_EQ(Event(3), b);
  EXPECT_EQ(Event(4), c);
  EXPECT_EQ(Event(5), EventMessage{});
}

TEST_F(EventsTest, CompressionSqueezesDeliveredRadioMessages) {
  RadioFile radio(u.retry, u.clock);
  radio.Write(1, RadioMessage{5, 0, 0, RadioText("")});
  radio.Write(2, RadioMessage{0, 3, 4, RadioText("read")});
  radio.Write(3, RadioMessage{1, 3, 4, RadioText("first")});
  radio.Write(4, RadioMessage{0, 3, 4, RadioText("read too")});
  radio.Write(5, RadioMessage{1, 5, 6, RadioText("second")});

  CompressMessages(game);

  // The message in record 3 moves to 2 and the one in 5 to 3, each over a place already given up.
  // Record 4 was delivered and never moved, so its text is still there.
  EXPECT_EQ(radio.Read(1).active, 3);
  EXPECT_EQ(radio.Read(2), (RadioMessage{1, 3, 4, RadioText("first")}));
  EXPECT_EQ(radio.Read(3), (RadioMessage{1, 5, 6, RadioText("second")}));
  EXPECT_EQ(radio.Read(4).text, RadioText("read too"));
}

TEST_F(EventsTest, ARadioFileWhoseOnlyMessageWasReadCompressesToTheHeader) {
  RadioFile radio(u.retry, u.clock);
  radio.Write(2, RadioMessage{0, 3, 4, RadioText("read")});
  CompressMessages(game);
  // With nothing kept the result is 1, the header's own number, and not 0.
  EXPECT_EQ(radio.Read(1).active, 1);
}

TEST_F(EventsTest, SysopLogLinesStopWhenTheSysopSwitchesThemOff) {
  LogSysop(game, "  -  one");
  LogSysop(game, "  -  two");
  EXPECT_EQ(FileBytes(kSysopLogName), "  -  one\r\n  -  two\r\n");

  // The setting is read again on each call, so it takes effect with the very next line; what was
  // logged before stays.
  game.Data().UpdateSettings([](GameSettings& s) { s.set_sysop_messages_off(1); });
  LogSysop(game, "  -  three");
  EXPECT_EQ(FileBytes(kSysopLogName), "  -  one\r\n  -  two\r\n");
}

TEST_F(EventsTest, NewsItemsArePrecededByAnEmptyLine) {
  EXPECT_FALSE(FileExists(kNewsFileName));
  LogNews(game, "First");
  LogNews(game, "Second");
  // The empty line comes before the first item too, so a new file begins with a line end.
  EXPECT_EQ(FileBytes(kNewsFileName), "\r\nFirst\r\n\r\nSecond\r\n");
}

}  // namespace
}  // namespace dh::testing
