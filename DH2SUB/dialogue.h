#pragma once
// The questions the game asks: a number typed as a line, yes or no, and a
// search by number or name piece. Each question shows its prompt the way the
// caller names (colour and effects set just before it), reads the answer and
// applies its rules, so that every prompt of the game answers alike.
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "DH2SUB/game.h"

namespace dh {

// How a prompt is shown: its text, and the colour and effects set just
// before it (kKeepColour leaves the colour in force).
struct Prompt {
  static constexpr int kKeepColour = -1;
  std::string text{};
  int colour = kKeepColour;
  int effect = kNoEffect;
  bool new_line_first = false;
  bool bright = false;
  bool own_line = false;  // the prompt ends its line before the answer is typed
};

// Shows the prompt open, for a line typed behind it (ShowText), or as a line
// of its own when it says so.
void ShowPrompt(Game& game, const Prompt& prompt);
// Shows the prompt as a line of its own, for a key (ShowLine).
void ShowPromptLine(Game& game, const Prompt& prompt);

// What a number question does with an answer that breaks one of its rules.
enum class Refusal { kGiveUp, kAskAgain };

// The rules of a number typed as a line. The answer's value is its decimal
// text as the game reads it (DecimalValue; a line without a number is 0).
struct NumberRules {
  std::size_t longest = 4;            // characters, at most
  Refusal too_long = Refusal::kGiveUp;
  std::optional<double> empty{};      // the value of an empty line; none: give up
  bool whole = false;                 // the value rounded down to a whole number is taken
  double lowest = -std::numeric_limits<double>::infinity();
  double highest = std::numeric_limits<double>::infinity();
  Refusal out_of_range = Refusal::kGiveUp;
  std::string range_message{};        // shown (when not empty) before the refusal
  std::function<void()> help{};       // "?" alone shows it and asks again; none: "?" is a number's text
  // An answer the question takes as a command of its own (a list shown
  // again, say): true when it was one, and the question comes again.
  std::function<bool(const std::string&)> command{};
};

// Asks until an answer keeps the rules or one gives up (nothing then).
std::optional<double> AskNumber(Game& game, const Prompt& prompt, const NumberRules& rules);

// A key answer to a yes/no question: Enter, "Y", or anything else.
enum class Reply { kEnter, kYes, kNo };
// Shows the prompt as a line and reads one key.
Reply AskYesNoKey(Game& game, const Prompt& prompt);
// The same, Enter meaning enter_means_yes; any other key is compared with
// letter as AskYesNoLine compares the first character.
bool AskYesNoKey(Game& game, const Prompt& prompt, bool enter_means_yes, char letter = 'Y');
// Shows the prompt open and reads a line: an empty line means
// empty_means_yes; otherwise the first character decides, compared in either
// case with letter ('Y': it means yes, 'N': it means no), anything else
// meaning the opposite.
bool AskYesNoLine(Game& game, const Prompt& prompt, bool empty_means_yes, char letter = 'Y');

// The whole number nearest a typed value (halves round up), held to the
// range of int.
int NearestWhole(double value);

// A search by number or by piece of a name over the numbers first ... last.
struct NameSearch {
  int first = 0, last = -1;
  std::function<std::string(int)> name_of;            // "" for an empty slot, which never matches
  std::function<bool(const std::string&)> confirm;    // asks about one match; true chooses it
  std::function<void()> not_found;                    // tells that nothing was chosen
};
// An empty text gives 0. A text whose value is not 0 is that number (to the
// nearest whole number) at once, unchecked: the caller checks its range.
// Otherwise every number whose name contains the text (case counts) is
// offered in turn; the first confirmed is the result, else not_found and 0.
int SearchByNumberOrName(const std::string& text, const NameSearch& search);

}  // namespace dh
