/*
 * Carries the working line between the game and the kit's block. The showing routines meet in
 * Send, while the asking ones put the kit's input into LineText, replacing what was there. The
 * overloads that take text overwrite LineText too.
 */
#include "door/terminal.h"

namespace dh {

void Terminal::Send(bool line_end) {
  kit.block.KitOutput = LineText;
  if (NewLineFirst == 1) {
    kit.KitNewLine();
    if (echo) echo("\r\n");
  }
  // The request holds for one send, so the next line starts where this one ended.
  NewLineFirst = 0;
  if (echo) echo(line_end ? LineText + "\r\n" : LineText);
  if (line_end) {
    kit.KitSendLine();
  } else {
    kit.KitSendText();
  }
}

void Terminal::ShowLine() { Send(true); }

void Terminal::ShowText() { Send(false); }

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

// Works from KitOutput as already filled, leaving LineText and echo out of it.
void Terminal::ReportFault() {
  if (kit.block.OnLine == 1) {
    kit.KitSendLine();
  } else {
    kit.ShowLocal(kit.block.KitOutput);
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
