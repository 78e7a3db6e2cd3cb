#pragma once
// A kit for tests: the caller's keys and lines come from a script, and what
// the game sends is kept as a transcript with its colours and effects.
#include <deque>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "door/kit.h"
#include "store/clock.h"

namespace dh {

class ScriptKit : public Kit {
 public:
  // One piece of output: a text sent with KitSendLine (ends_line) or
  // KitSendText, or a line end (KitNewLine: empty text, ends_line).
  struct Piece {
    std::string text;
    int color = 7;
    int effect = 0;
    int bright = 0;
    int banner = 0;
    bool ends_line = false;
  };

  ScriptKit(RetryState& r, Clock& clock) : Kit(r), clock_(clock) {}

  // Input: each entry answers one KitReadLine (the whole entry) or one
  // KitReadKey / KitPause / KitPagePause (its first character; "" is Enter).
  void Type(const std::string& answer) { input_.push_back(answer); }
  void Type(std::initializer_list<std::string> answers) {
    for (const auto& a : answers) input_.push_back(a);
  }
  // Something another node does while the caller reads the prompt: run when
  // the game next waits for an answer, before that answer is taken.
  void Meanwhile(std::function<void()> action) { meanwhile_.push_back({taken_ + input_.size(), std::move(action)}); }
  std::size_t unread() const { return input_.size(); }

  // The link breaks just before the first output whose text contains this:
  // from then on every kit operation ends the call (CallEnded), except that
  // while the call is held output goes nowhere.
  std::string hang_up_before;
  bool hung_up = false;
  bool held = false;

  std::vector<Piece> pieces;
  // The link breaks (CallEnded) once this many line ends have been sent
  // since it was set; 0: never.
  int hang_up_after_lines = 0;
  std::vector<std::string> local;  // lines for the local screen (the last one may be open)
  int clear_screens = 0;
  int pauses = 0;
  bool left = false;

  // The transcript as plain text, "\n" at each line end.
  std::string Text() const;
  // The transcript's lines (a text still open at the end is the last line).
  std::vector<std::string> Lines() const;
  // The piece whose text contains needle (first match), or nullptr.
  const Piece* Find(const std::string& needle) const;
  // The first piece containing text, for its colour and effects; when none
  // does, a piece whose colour, effect and bright are -1.
  const Piece& PieceOf(const std::string& text) const;
  // Whether a line of the transcript is exactly line, and how many are.
  bool Shows(const std::string& line) const { return Count(line) > 0; }
  int Count(const std::string& line) const;

  void KitStart() override;
  void KitClearScreen() override;
  void KitNewLine() override;
  void KitSendLine() override;
  void KitSendText() override;
  void KitReadLine() override;
  void KitReadKey() override;
  void KitPause() override;
  void KitPagePause() override;
  void KitShowFile(const std::string& file_name) override;
  void KitWait() override { clock_.Sleep(block.WaitSeconds); }
  [[noreturn]] void KitLeave() override;
  void ShowLocal(const std::string& text) override;
  void ShowLocalText(const std::string& text) override;
  void SetTimeLimits(int idle_minutes, int max_minutes) override {
    idle_limit = idle_minutes;
    max_limit = max_minutes;
  }
  void HoldCall(bool hold) override { held = hold; }
  void Flush() override {}  // nothing is gathered: each piece is in the transcript as it is sent
  int idle_limit = 0;  // as last set by SetTimeLimits
  int max_limit = 0;

 private:
  void Send(bool ends_line);
  void CountLineEnd();
  int lines_sent_ = 0;
  bool local_open_ = false;  // the last local line has no line end yet
  // True when output must go nowhere; throws CallEnded once the link broke
  // and the call is not held.
  bool LinkBroken(const std::string& text = "");
  std::string Next();
  Clock& clock_;
  std::deque<std::string> input_;
  std::size_t taken_ = 0;  // answers taken so far
  // Actions and the number of answers typed before each was queued.
  std::deque<std::pair<std::size_t, std::function<void()>>> meanwhile_;
};

}  // namespace dh
