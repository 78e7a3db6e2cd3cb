/*
 * Passes the game's text to the kit through the shared block: show routines copy LineText to
 * KitOutput, and ask routines bring KitInput back into LineText, replacing what was there.
 */
#include "door/terminal.h"

namespace dh {

void Terminal::ShowLine() {
  kit.block.KitOutput = LineText;
  // A one-shot request: the flag is cleared below, so the next text follows on directly.
  if (NewLineFirst == 1) kit.KitNewLine();
  NewLineFirst = 0;
  kit.KitSendLine();
}

void Terminal::ShowText() {
  kit.block.KitOutput = LineText;
  if (NewLineFirst == 1) kit.KitNewLine();
  NewLineFirst = 0;
  kit.KitSendText();
}

void Terminal::ShowNotice() {
  kit.block.TextColor = kGreen;
  NewLineFirst = 1;
  ShowLine();
}

void Terminal::AskLine() {
  kit.block.InputMode = 0;
  kit.KitReadLine();
  LineText = kit.block.KitInput;
}

void Terminal::AskKey() {
  kit.block.InputMode = 1;
  kit.KitReadKey();
  LineText = kit.block.KitInput;
}

// The message must already be in KitOutput; LineText plays no part.
void Terminal::ReportFault() {
  if (kit.block.OnLine == 1) {
    kit.KitSendLine();
  } else {
    kit.ShowLocal(kit.block.KitOutput);
    // Emptied here so that the message does not linger in the block after it was shown locally.
    kit.block.KitOutput.clear();
  }
}

void Terminal::ShowLine(std::string_view text) {
  LineText = text;
  ShowLine();
}

void Terminal::ShowText(std::string_view text) {
  LineText = text;
  ShowText();
}

void Terminal::ShowNotice(std::string_view text) {
  LineText = text;
  ShowNotice();
}

}  // namespace dh
