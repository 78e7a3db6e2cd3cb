/*
 * Checks the byte layout of both message files against literal bytes, then reads the records back
 * as messages. Each test creates its file, writes record 1 before record 2, and also tries a
 * record past the end.
 */
#include "store/message_files.h"

#include <gtest/gtest.h>

#include "store/clock.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

class MessageFileTest : public testing::Test {
 protected:
  TestDir dir;
  RetryState retry;
  FixedClock clock{DateTime{2026, 3, 5, 10, 0, 0}};
};

TEST_F(MessageFileTest, EventRecordsAreFiveLittleEndianIntegers) {
  EventFile events(retry, clock, true);
  events.Write(1, EventMessage{2, 2, 0, 0, 0});
  events.Write(2, EventMessage{3, 1, -1, 250, 85});
  // -1 is stored as FF FF, 250 as FA 00 and 85 as 55 00. The explicit length 20 is needed because
  // the literal contains NULs.
  EXPECT_EQ(FileBytes(kEventFileName),
            std::string("\x02\0\x02\0\0\0\0\0\0\0"
                        "\x03\0\x01\0\xFF\xFF\xFA\0\x55\0",
                        20));
  EXPECT_EQ(events.Read(2), (EventMessage{3, 1, -1, 250, 85}));
  events.Update(2, [](EventMessage& m) { m.var_b += 10; });
  // 260 is 0x0104, so the update has to carry into the high byte.
  EXPECT_EQ(events.Read(2).var_b, 260);
  EXPECT_EQ(ErrorOf([&] { events.Read(3); }), kBadRecordNumber);
  // 40000 exceeds a 16-bit integer, so encoding throws before the record number matters.
  EXPECT_THROW(events.Write(3, EventMessage{40000, 0, 0, 0, 0}), RunTimeError);
}

TEST_F(MessageFileTest, RadioRecordsAreThreeIntegersAndSeventyFourCharacters) {
  RadioFile radio(retry, clock, true);
  RadioMessage header;
  header.active = 2;
  radio.Write(1, header);
  RadioMessage m;
  m.active = 1;
  m.to = 5;
  m.from = -1;
  // Eighty characters go in and 74 are kept, which fills record 2 to its last byte.
  m.text = RadioText(std::string(80, 'x'));
  radio.Write(2, m);
  const std::string bytes = FileBytes(kRadioFileName);
  ASSERT_EQ(bytes.size(), 160u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x02\0\0\0\0\0", 6));
  EXPECT_EQ(bytes.substr(6, 74), std::string(74, ' '));
  EXPECT_EQ(bytes.substr(80, 6), std::string("\x01\0\x05\0\xFF\xFF", 6));
  EXPECT_EQ(bytes.substr(86), std::string(74, 'x'));
  EXPECT_EQ(radio.Read(2), m);
  EXPECT_EQ(RadioText("hi"), "hi" + std::string(72, ' '));
  EXPECT_EQ(ErrorOf([&] { radio.Read(3); }), kBadRecordNumber);
}

}  // namespace
}  // namespace dh
