#include "DH2SUB/dialogue.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/session.h"
#include "store/num.h"

namespace dh {
namespace {

// Limits characters, not value: 999999 is the largest whole bet, and 0000001 is refused.
constexpr std::size_t kLongestBet = 6;

}  // namespace

EntryPoint GambleCommand(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Gamble>");
  float credits = game.Data().ReadPlayer(game.PlayerRec).credits();
  term.ShowNotice("You have [" + Num(credits) + " ] credits.");
  for (;;) {
    if (credits == 0) {
      term.ShowNotice("Sorry, you have nothing to gamble with!");
      return ShowSectorAndPrompt(game);
    }
    term.ShowNotice("How much do you want to (gamble) at <double or nothing> (50-50 odds)");
    const std::optional<double> typed =
        AskNumber(game, {.text = "[0] ? ", .colour = kGreen, .new_line_first = true}, {.longest = kLongestBet});
    if (!typed || *typed <= 0) return ShowSectorAndPrompt(game);
    const float bet = static_cast<float>(*typed);
    // The bet is placed against the credits stored now (another node may
    // have spent or added some while the caller typed it), and settled
    // before the coin is shown.
    bool lost = false, placed = false, won = false;
    game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
      lost = ShipLostMeanwhile(game, r);
      placed = !lost && bet <= r.credits();
      if (!placed) return;
      won = game.random.Random(2) == 2;
      r.set_credits(won ? r.credits() + bet : r.credits() - bet);
      credits = r.credits();
    });
    if (lost) return EntryPoint::Arrive;  // which ends a lost ship's call
    if (!placed) {
      term.ShowLine("You're not that rich.");
      return ShowSectorAndPrompt(game);
    }
    term.Color(kWhite);
    term.Effect(kBlink);
    term.ShowText("Flipping the coin...");
    game.clock.Sleep(1);
    term.ShowText(won ? "...You won!  " : "...Sorry, you lost.  ");
    term.ShowNotice("You now have (" + Num(credits) + " ) credits.");
    if (credits > kTaxThreshold) return EntryPoint::TaxCheck;
    credits = game.Data().ReadPlayer(game.PlayerRec).credits();
  }
}

}  // namespace dh
