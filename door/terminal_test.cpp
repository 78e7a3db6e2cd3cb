/*
 * Checks Terminal against a ScriptKit, which takes typed answers from a list and records what was
 * sent, so each test compares the collected text, lines or colour with what is expected.
 */
#include "door/terminal.h"

#include <gtest/gtest.h>

#include "door/script_kit.h"

namespace dh {
namespace {

// Members are built in the order declared: the kit needs retry and clock, and the terminal holds a
// reference to the kit.
struct TerminalTest : ::testing::Test {
  FixedClock clock{DateTime{2026, 1, 2, 3, 4, 5}};
  RetryState retry;
  ScriptKit kit{retry, clock};
  Terminal term{kit};
};

TEST_F(TerminalTest, NewLineFirstActsOnceAndShowTextStaysOpen) {
  term.ShowLine("above");
  term.NewLineFirst = 1;
  term.ShowText("Sector:");
  EXPECT_EQ(term.NewLineFirst, 0);
  term.ShowText(" 5");
  term.ShowLine("");
  // The empty line comes from NewLineFirst; the two ShowText pieces share a line until the empty
  // ShowLine ends it.
  EXPECT_EQ(kit.Text(), "above\n\nSector: 5\n");
}

TEST_F(TerminalTest, EmptyShowLineMakesAnEmptyLine) {
  term.ShowLine("");
  term.ShowLine("x");
  EXPECT_EQ(kit.Lines(), (std::vector<std::string>{"", "x"}));
}

TEST_F(TerminalTest, ShowNoticeIsGreenAfterALineEnd) {
  term.ShowText("open");
  term.ShowNotice("Notice");
  EXPECT_EQ(kit.Text(), "open\nNotice\n");
  EXPECT_EQ(kit.Find("Notice")->color, 2);
  EXPECT_EQ(kit.block.TextColor, 2);
}

TEST_F(TerminalTest, EnterAndLowerCaseAnswers) {
  kit.Type({"", "", "q", "Keep Case"});
  term.AskKey();
  // Enter alone reads as a carriage return from AskKey but as empty text from AskLine below.
  EXPECT_EQ(term.LineText, "\r");
  EXPECT_EQ(kit.block.InputMode, 1);
  term.AskLine();
  EXPECT_EQ(term.LineText, "");
  EXPECT_EQ(kit.block.InputMode, 0);
  term.AskKey();
  // A key answer comes back in upper case, while a line answer keeps its case.
  EXPECT_EQ(term.LineText, "Q");
  term.AskLine();
  EXPECT_EQ(term.LineText, "Keep Case");
}

TEST_F(TerminalTest, ReportFaultGoesLocalWhenTheKitIsDown) {
  kit.block.OnLine = 0;
  kit.block.KitOutput = "File not found";
  term.ReportFault();
  EXPECT_EQ(kit.local, std::vector<std::string>{"File not found"});
  EXPECT_EQ(kit.block.KitOutput, "");
  EXPECT_TRUE(kit.pieces.empty());

  kit.block.OnLine = 1;
  kit.block.KitOutput = "to the caller";
  term.ReportFault();
  EXPECT_EQ(kit.Text(), "to the caller\n");
  // Still one entry: with the kit on line, the second message went to the caller alone.
  EXPECT_EQ(kit.local.size(), 1u);
}

}  // namespace
}  // namespace dh
