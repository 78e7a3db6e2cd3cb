/*
 * Handles the steps around play: messages and placing on the way in, the tax, and the scoreboard
 * on the way out. Entering leads to the tax and the tax to Arrive, while a ship that can't be
 * placed goes straight to leaving.
 */
#include "DH2SUB/dialogue.h"
#include "DH2SUB/radio.h"
#include "DH2SUB/scoreboard.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/session.h"
#include "store/text_file.h"

namespace dh {
namespace {

constexpr const char* kInstructionsName = "DHHELP.DOC";
constexpr int kPageLines = 21;
constexpr float kTax = 50000;

}  // namespace

EntryPoint EnterGame(Game& game) {
  game.kit.KitClearScreen();
  DeliverRadio(game, game.PlayerRec);
  // A new player's record is stored with sector 0, so below 1 means the ship still has to be
  // placed.
  if (game.Data().ReadPlayer(game.PlayerRec).sector() < 1) {
    game.Data().UpdatePlayer(game.PlayerRec, [](PlayerRecord& r) {
      r.set_sector(kSol);
      r.set_last_sector(0);
    });
    if (PlaceShip(game, game.PlayerRec)) {
      // The flag makes the driver turn any later entry point except Done into LeaveGame.
      game.MustLeave = true;
      return EntryPoint::LeaveGame;
    }
  }
  return EntryPoint::TaxCheck;
}

EntryPoint TaxCheck(Game& game) {
  bool taxed = false;
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
    // Tested and deducted in one update, so the balance checked is the balance reduced: 80,000
    // becomes 30,000. It is taken once per pass, so 200,000 leaves 150,000.
    taxed = r.credits() > kTaxThreshold && !ShipLostMeanwhile(game, r);
    if (taxed) r.set_credits(r.credits() - kTax);
  });
  if (taxed) {
    game.term.ShowLine("");
    game.term.ShowNotice("Tax time! You are being taxed [50,000 credits] to help support the");
    game.term.ShowNotice("resistance against the <evil Cabal>.");
  }
  return EntryPoint::Arrive;
}

EntryPoint LeaveGame(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.ShowLine("");
  term.Color(kWhite);
  term.ShowLine("Ranking top 10 players...");
  game.kit.Flush();  // the caller sees it while the ranking runs
  WriteScoreboard(game, game.options.scoreboard_file);
  // Ends the call by throwing CallEnded, so the scoreboard has to be written before it.
  game.kit.KitLeave();
  return EntryPoint::Done;
}

void OfferInstructions(Game& game) {
  Terminal& term = game.term;
  const Prompt question{.text = "Do you want instructions (y/n) [N] ? ", .colour = kGreen, .new_line_first = true};
  if (!AskYesNoLine(game, question, false, 'N')) return;
  int counter = 1;
  for (const std::string& line : ReadTextLines(kInstructionsName)) {
    term.Color(kGreen);
    term.ShowLine(line);
    if (++counter <= kPageLines) continue;
    game.kit.KitPagePause();
    game.kit.KitClearScreen();
    counter = 1;
    if (game.kit.block.KitInput == "E") return;
  }
}

}  // namespace dh
