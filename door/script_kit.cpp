/*
 * Plays a caller from a script: reads and pauses take their input from Next, and output is
 * recorded as a list of pieces that Text, Lines, Find and Count look through afterwards.
 * Operations that send ask LinkBroken first, which imitates a hang-up by throwing CallEnded or,
 * while the call is held, by having the output dropped. The block's line-end rule is applied as
 * the pieces go out, so effects run out during a test too.
 */
#include "door/script_kit.h"

#include <algorithm>

#include <fstream>
#include <sstream>

namespace dh {

void ScriptKit::KitStart() {
  block.OnLine = 1;
  if (block.CallerFirstName.empty()) {
    block.CallerFirstName = "Test";
    block.CallerLastName = "Caller";
  }
}

void ScriptKit::CountLineEnd() {
  // Zero turns the count off. With 2, the first line end counts 1 and the second throws, after its
  // piece was recorded; the setting is cleared first, so it fires once.
  if (hang_up_after_lines == 0) {
    lines_sent_ = 0;
    return;
  }
  if (++lines_sent_ >= hang_up_after_lines) {
    hang_up_after_lines = 0;
    lines_sent_ = 0;
    throw CallEnded{"hang-up"};
  }
}

bool ScriptKit::LinkBroken(const std::string& text) {
  // Checked before the text is recorded, so the text that sets off the hang-up never appears among
  // the pieces.
  if (!hung_up && !hang_up_before.empty() && text.find(hang_up_before) != std::string::npos) hung_up = true;
  if (!hung_up) return false;
  if (!held) throw CallEnded{"hang-up"};
  return true;
}

void ScriptKit::KitClearScreen() {
  if (LinkBroken()) return;
  ++clear_screens;
  block.LineEnded();
}

void ScriptKit::Send(bool ends_line) {
  if (LinkBroken(block.KitOutput)) return;
  // The piece must copy the effects before TextSent, which may clear them.
  pieces.push_back(Piece{block.KitOutput, block.TextColor, block.TextEffect, block.Bright, block.BannerLine, ends_line});
  block.TextSent(ends_line);
  if (ends_line) CountLineEnd();
}

void ScriptKit::KitNewLine() {
  if (LinkBroken()) return;
  pieces.push_back(Piece{"", block.TextColor, 0, 0, 0, true});
  block.LineEnded();
  CountLineEnd();
}
void ScriptKit::KitSendLine() { Send(true); }
void ScriptKit::KitSendText() { Send(false); }

std::string ScriptKit::Next() {
  // No look at held here: waiting for a caller who is gone ends the call even during a hold.
  if (hung_up) throw CallEnded{"hang-up"};
  // Runs what is due before the next input: an action numbered 2 runs when the third input is
  // asked for. Only the front is examined, so the numbers must be in ascending order. Each action
  // is taken off the queue before it runs, so it cannot run twice.
  while (!meanwhile_.empty() && meanwhile_.front().first <= taken_) {
    auto action = std::move(meanwhile_.front().second);
    meanwhile_.pop_front();
    action();
  }
  // A script that runs out ends the call, so a game that keeps asking cannot loop forever.
  if (input_.empty()) throw CallEnded{"end of script"};
  ++taken_;
  std::string a = input_.front();
  input_.pop_front();
  return a;
}

void ScriptKit::KitReadLine() {
  block.KitInput = Next();
  // The caller's typing is echoed, then Enter ends the line.
  pieces.push_back(Piece{block.KitInput, block.TextColor, 0, 0, 0, true});
  block.LineEnded();
}

void ScriptKit::KitReadKey() {
  const std::string a = Next();
  // An empty input stands for Enter, and of a longer one only the first character counts. Lower
  // case is raised by 32, so 'q' (113) becomes 'Q' (81).
  char c = a.empty() ? '\r' : a[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  block.KitInput = std::string(1, c);
}

void ScriptKit::KitPause() {
  ++pauses;
  block.PromptShown();
  // The input is discarded, yet a pause still uses up one entry of the script.
  Next();
}

void ScriptKit::KitPagePause() {
  ++pauses;
  block.PromptShown();
  const std::string a = Next();
  char c = a.empty() ? '\r' : a[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  block.KitInput = std::string(1, c);
}

void ScriptKit::KitShowFile(const std::string& file_name) {
  if (LinkBroken()) return;
  std::ifstream in(file_name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // A file that cannot be opened is recorded as an empty piece, which leaves LineOpen as it was.
  pieces.push_back(Piece{s.str(), block.TextColor, 0, 0, 0, false});
  block.FileSent(pieces.back().text);
}

void ScriptKit::ShowLocal(const std::string& text) {
  ShowLocalText(text);
  // Closes the entry, so the next local text starts a new one instead of being joined to it.
  local_open_ = false;
}

void ScriptKit::ShowLocalText(const std::string& text) {
  if (local_open_) {
    local.back() += text;
  } else {
    local.push_back(text);
  }
  local_open_ = true;
}

void ScriptKit::KitLeave() {
  if (hung_up) throw CallEnded{"hang-up"};
  left = true;
  throw CallEnded{"left"};
}

std::string ScriptKit::Text() const {
  std::string out;
  for (const auto& p : pieces) {
    out += p.text;
    if (p.ends_line) out += '\n';
  }
  return out;
}

// Joins pieces up to each line end; text still open at the end counts as a last line. Line ends
// inside a shown file do not split it.
std::vector<std::string> ScriptKit::Lines() const {
  std::vector<std::string> lines;
  std::string current;
  bool open = false;
  for (const auto& p : pieces) {
    current += p.text;
    open = true;
    if (p.ends_line) {
      lines.push_back(current);
      current.clear();
      open = false;
    }
  }
  if (open) lines.push_back(current);
  return lines;
}

const ScriptKit::Piece& ScriptKit::PieceOf(const std::string& text) const {
  // Static because a reference to it is returned. The -1 values match no real colour or effect, so
  // a test looking for missing text fails its comparison instead of following a null pointer.
  static const Piece kNone{.text = "", .color = -1, .effect = -1, .bright = -1};
  const Piece* piece = Find(text);
  return piece == nullptr ? kNone : *piece;
}

// Counts whole lines that are equal, while Find accepts part of a single piece and so misses text
// split over two.
int ScriptKit::Count(const std::string& line) const {
  const std::vector<std::string> lines = Lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

const ScriptKit::Piece* ScriptKit::Find(const std::string& needle) const {
  for (const auto& p : pieces) {
    if (p.text.find(needle) != std::string::npos) return &p;
  }
  return nullptr;
}

}  // namespace dh
