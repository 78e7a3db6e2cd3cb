/*
 * Sends a radio message from the caller to another player, or to himself. The search text is first
 * resolved to a player record, with 0 for nobody; then the message is asked for until it fits or
 * is left empty. Only a text that passes both stages reaches SendRadio.
 */
#include <string>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/radio.h"
#include "DH2SUB/utility.h"
#include "DH500T/computer/computer.h"
#include "store/message_files.h"

namespace dh {
namespace {

// The pause while the radio warms up.
constexpr double kWarmUpSeconds = 1;

void NotFound(Game& game) { game.term.ShowLine("Not found."); }

}  // namespace

int FindPlayerBySearch(Game& game, const std::string& text) {
  DataFile& data = game.Data();
  const int P = data.map().last_player_record;
  // The search starts at record 2, because record 1 holds the settings. The final true makes Enter
  // accept the name offered.
  const int found = SearchByNumberOrName(
      text, {.first = 2,
             .last = P,
             .name_of = [&](int p) { return data.ReadPlayer(p).name(); },
             .confirm =
                 [&](const std::string& name) {
                   return AskYesNoKey(game, {.text = name + "  (y/n) [Y]? ", .colour = kBrown, .new_line_first = true},
                                      true);
                 },
             .not_found = [&] { NotFound(game); }});
  if (found == 0) return 0;
  // A number is taken as a record without a question, so it may be 1, 9999 or an empty slot.
  // IsPlayer is tested first, so that only a player record is read.
  if (!data.map().IsPlayer(found) || data.ReadPlayer(found).empty()) {
    NotFound(game);
    return 0;
  }
  return found;
}

void SendRadioMessage(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.Color(kWhite);
  term.ShowLine("Warming up sub-space radio.");
  game.clock.Sleep(kWarmUpSeconds);
  term.ShowLine("");
  ShowPrompt(game, {.text = "Who do you wish to send this message to (search string)? ",
                    .colour = kGreen,
                    .new_line_first = true});
  term.AskLine();
  std::string search = term.LineText;
  // Without this "smi" would not find "Smith".
  Capitalise(search);
  const int to = FindPlayerBySearch(game, search);
  if (to == 0) return;
  term.Color(kWhite);
  term.Effect(kBlink);
  term.ShowLine("Tuning in to " + game.Data().ReadPlayer(to).name() + "'s frequency.");
  term.ShowLine("");
  for (;;) {
    term.Color(kGreen);
    term.ShowLine("Due to the distances involved, messages are limited to 74 chars.");
    term.ShowNotice("Pressing [ENTER] with no input quits");
    term.Color(kWhite);
    term.Effect(kUnderline);
    // The ruler spans the characters a message holds.
    term.ShowLine("  [" + std::string(kRadioTextWidth - 2, '-') + "]");
    ShowPrompt(game, {.text = "? ", .colour = kWhite, .effect = kBold});
    term.AskLine();
    const std::string text = term.LineText;
    // An empty line must leave here, since it would pass the length test and be sent.
    if (text.empty()) return;
    // The length counts as typed, escape sequences included: 74 characters pass, while 75 bring
    // the instructions and the ruler back.
    if (text.size() <= static_cast<std::size_t>(kRadioTextWidth)) {
      SendRadio(game, to, game.PlayerRec, text);
      term.Color(kWhite);
      term.Bright();
      term.ShowLine("Message sent.");
      return;
    }
    term.ShowLine("Too Long");
  }
}

}  // namespace dh
