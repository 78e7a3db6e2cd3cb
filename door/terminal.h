#pragma once
// The game's side of the terminal layer: the working line and the output and
// input routines every line of the game goes through.
#include <functional>
#include <string>
#include <string_view>

#include "door/kit.h"

namespace dh {

class Terminal {
 public:
  explicit Terminal(Kit& k) : kit(k) {}

  Kit& kit;
  std::string LineText;
  int NewLineFirst = 0;
  // Given everything ShowLine, ShowText and ShowNotice send, as sent (each
  // line end as CR LF): the editor's printer echo. Empty: nothing is echoed.
  std::function<void(std::string_view)> echo;

  void ShowLine();
  void ShowText();
  void ShowNotice();
  void AskLine();
  void AskKey();
  void ReportFault();

  // Conveniences: set LineText, then show it.
  void ShowLine(std::string_view text);
  void ShowText(std::string_view text);
  void ShowNotice(std::string_view text);

  // Colour and effects for what follows.
  void Color(int c) { kit.block.TextColor = c; }
  void Effect(int e) { kit.block.TextEffect = e; }
  void Bright() { kit.block.Bright = 1; }

 private:
  // LineText after a new line when NewLineFirst asks for one, ended or not.
  void Send(bool line_end);
};

}  // namespace dh
