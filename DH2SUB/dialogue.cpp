/*
 * Asks the caller for numbers, yes/no answers and names through the terminal. Each question sets
 * colour and effects, shows its prompt, has the terminal read a line or a key into LineText, and
 * judges that text by the rules handed in. LineText still holds the answer afterwards, and the
 * two-way key question reads it again once the three-way one has returned.
 */
#include "DH2SUB/dialogue.h"

#include <algorithm>
#include <cmath>

#include "DH2SUB/typed_number.h"

namespace dh {
namespace {

void Prepare(Game& game, const Prompt& prompt) {
  Terminal& term = game.term;
  if (prompt.colour != Prompt::kKeepColour) term.Color(prompt.colour);
  if (prompt.effect != kNoEffect) term.Effect(prompt.effect);
  if (prompt.bright) term.Bright();
  if (prompt.new_line_first) term.NewLineFirst = 1;
}

// The letter must be a capital: adding 'a' - 'A' (32) then gives its small form, 'Y' (89) to 'y'
// (121).
bool StartsWith(const std::string& text, char letter) {
  return !text.empty() && (text[0] == letter || text[0] == letter + ('a' - 'A'));
}

}  // namespace

void ShowPrompt(Game& game, const Prompt& prompt) {
  Prepare(game, prompt);
  if (prompt.own_line) {
    game.term.ShowLine(prompt.text);
  } else {
    game.term.ShowText(prompt.text);
  }
}

void ShowPromptLine(Game& game, const Prompt& prompt) {
  Prepare(game, prompt);
  game.term.ShowLine(prompt.text);
}

std::optional<double> AskNumber(Game& game, const Prompt& prompt, const NumberRules& rules) {
  Terminal& term = game.term;
  for (;;) {
    ShowPrompt(game, prompt);
    term.AskLine();
    const std::string answer = term.LineText;
    if (answer == "?" && rules.help) {
      rules.help();
      continue;
    }
    // Commands are tried before the length check, so one may be longer than a number is allowed to
    // be.
    if (rules.command && rules.command(answer)) continue;
    if (answer.size() > rules.longest) {
      if (rules.too_long == Refusal::kAskAgain) continue;
      return std::nullopt;
    }
    double value = 0;
    if (answer.empty()) {
      if (!rules.empty) return std::nullopt;
      // The default goes through the range check below like a typed value.
      value = *rules.empty;
    } else {
      value = DecimalValue(answer);
      // Rounding comes before the range check: 9.9 passes a highest of 9, while -0.5 becomes -1
      // and fails a lowest of 0.
      if (rules.whole) value = std::floor(value);
    }
    if (value >= rules.lowest && value <= rules.highest) return value;
    if (!rules.range_message.empty()) term.ShowLine(rules.range_message);
    if (rules.out_of_range == Refusal::kGiveUp) return std::nullopt;
  }
}

Reply AskYesNoKey(Game& game, const Prompt& prompt) {
  ShowPromptLine(game, prompt);
  game.term.AskKey();
  const std::string& key = game.term.LineText;
  if (key.empty() || key == "\r") return Reply::kEnter;
  return key == "Y" ? Reply::kYes : Reply::kNo;
}

bool AskYesNoKey(Game& game, const Prompt& prompt, bool enter_means_yes, char letter) {
  if (AskYesNoKey(game, prompt) == Reply::kEnter) return enter_means_yes;
  // With 'N' both sides turn round: "N" gives true == false, a no; "X" gives false == false, a
  // yes.
  return StartsWith(game.term.LineText, letter) == (letter == 'Y');
}

bool AskYesNoLine(Game& game, const Prompt& prompt, bool empty_means_yes, char letter) {
  ShowPrompt(game, prompt);
  game.term.AskLine();
  const std::string& answer = game.term.LineText;
  if (answer.empty()) return empty_means_yes;
  return StartsWith(answer, letter) == (letter == 'Y');
}

int NearestWhole(double value) {
  // Clamped before the cast, because converting a double outside int's range is undefined. 2.6
  // gives 3, -2.5 gives -2.
  return static_cast<int>(std::clamp(std::floor(value + 0.5), -2147483648.0, 2147483647.0));
}

int SearchByNumberOrName(const std::string& text, const NameSearch& search) {
  if (text.empty()) return 0;
  const double number = DecimalValue(text);
  // A typed "0" has the value 0 too, so it is searched for as a piece of a name.
  if (number != 0) return NearestWhole(number);
  for (int n = search.first; n <= search.last; ++n) {
    const std::string name = search.name_of(n);
    if (!name.empty() && name.find(text) != std::string::npos && search.confirm(name)) return n;
  }
  search.not_found();
  return 0;
}

}  // namespace dh
