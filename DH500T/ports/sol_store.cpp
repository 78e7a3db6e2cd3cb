#include <algorithm>
#include <cmath>
#include <functional>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/ports/ports.h"
#include "store/num.h"

namespace dh {
namespace {

constexpr float kTurnPrice = 300;  // credits a turn
constexpr float kTroopPrice = 2;   // quarks a ground troop

// What became of a purchase: made (no refusal), or refused with the line
// shown before the question comes again.
struct Verdict {
  std::string refusal{};
  bool notice = false;  // the refusal in colour 2 after a line end of its own
};
// A purchase of the number typed (none: the answer was empty), tried on the
// player's record as stored: it changes the record, or changes nothing and
// says why.
using Attempt = std::function<Verdict(PlayerRecord&, std::optional<float> typed)>;

// Asks the question until a purchase is made; false when the ship was lost
// or moved meanwhile, and nothing was bought. An answer longer than 4
// characters or negative asks again without a word.
bool Buy(Game& game, const std::string& question, const Attempt& attempt) {
  const NumberRules rules{
      .longest = 4, .too_long = Refusal::kAskAgain, .whole = true, .lowest = 0, .out_of_range = Refusal::kAskAgain};
  for (;;) {
    const std::optional<double> typed =
        AskNumber(game, {.text = question, .colour = kGreen, .new_line_first = true}, rules);
    Verdict verdict;
    bool gone = false;
    game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
      gone = ShipGoneFrom(game, r);
      if (!gone) verdict = attempt(r, typed ? std::optional<float>(static_cast<float>(*typed)) : std::nullopt);
    });
    if (gone) return false;
    if (verdict.refusal.empty()) return true;
    if (verdict.notice) {
      ShowPromptLine(game, {.text = verdict.refusal, .colour = kGreen, .new_line_first = true});
    } else {
      game.term.ShowLine(verdict.refusal);
    }
  }
}

Verdict TheMost(const std::string& lacking, float most) {
  return {"You don't have enough " + lacking + ".  The most you can buy is" + Num(most) + "."};
}

// Turns and troops have no limit of their own, but their counts stay 16-bit
// numbers: n of them at `price` each are refused when the purse is short,
// or, naming that limit, when they would take `count` past it; either
// refusal names the most the purse buys that still fits.
std::optional<Verdict> Unaffordable(float n, float price, float purse, const std::string& lacking, int count,
                                    const std::string& counted) {
  const float affordable = std::floor(purse / price);
  if (n * price > purse) return TheMost(lacking, affordable);
  const float room = kHighestInt - static_cast<float>(count);
  if (n > room) {
    return Verdict{CountLimitRefusal(counted) + "  The most you can buy is" +
                   Num(std::max(0.0f, std::min(affordable, room))) + "."};
  }
  return std::nullopt;
}

void ShowAmount(Game& game, const std::string& text) {
  ShowPromptLine(game, {.text = text, .colour = kMagenta, .new_line_first = true});
}

}  // namespace

EntryPoint SolStore(Game& game) {
  Terminal& term = game.term;
  const SolPriceList prices = ShowSolReport(game);
  const PlayerRecord me = game.Data().ReadPlayer(game.PlayerRec);
  // The credits and quarks as last stored, for the lines between questions.
  float credits = me.credits();
  float quarks = static_cast<float>(me.quarks());
  ShowAmount(game, "You have [" + Num(credits) + " ] credits.");

  // Buying nothing is always accepted, even by a ship already past a limit.
  if (me.holds() != kMostHolds) {
    if (!Buy(game, "How many holds do you want to buy [0]? ", [&](PlayerRecord& r, std::optional<float> typed) -> Verdict {
      const float n = typed.value_or(0);
      credits = r.credits();
      if (n == 0) return {};
      if (n * prices.hold > credits) {
        return {"You don't have enough money.  The maximum amount you can buy is" +
                Num(std::floor(credits / prices.hold)) + "."};
      }
      if (static_cast<float>(r.holds()) + n > kMostHolds) return {"You are limited to [50] cargo holds.", true};
      r.set_holds(r.holds() + static_cast<int>(n));
      credits -= n * prices.hold;
      r.set_credits(credits);
      return {};
    })) {
      return EntryPoint::Arrive;  // which ends a lost ship's call
    }
    term.ShowLine("");
    ShowAmount(game, "You have" + Num(credits) + " credits.");
  }

  // Enter buys as many as the credits stored allow.
  const std::string fighters_question =
      "How many fighters do you want to buy? [" + Num(std::floor(credits / prices.fighter)) + " ] ";
  if (!Buy(game, fighters_question, [&](PlayerRecord& r, std::optional<float> typed) -> Verdict {
    credits = r.credits();
    const float n = typed.value_or(std::max(0.0f, std::floor(credits / prices.fighter)));
    if (n == 0) return {};
    if (typed && n * prices.fighter > credits) return TheMost("money", std::floor(credits / prices.fighter));
    if (static_cast<float>(r.fighters()) + n > kMostFighters) return {"Your fleet is limited to 9999 fighters."};
    r.set_fighters(r.fighters() + static_cast<int>(n));
    credits -= n * prices.fighter;
    r.set_credits(credits);
    return {};
  })) {
    return EntryPoint::Arrive;  // which ends a lost ship's call
  }
  term.ShowLine("");
  ShowAmount(game, "You have [" + Num(credits) + " ] credits.");

  if (!Buy(game, "How many turns do you want to buy [0]? ", [&](PlayerRecord& r, std::optional<float> typed) -> Verdict {
    const float n = typed.value_or(0);
    credits = r.credits();
    quarks = static_cast<float>(r.quarks());
    if (n == 0) return {};
    if (auto refused = Unaffordable(n, kTurnPrice, credits, "money", r.turns_left(), "turns")) return *refused;
    r.set_turns_left(r.turns_left() + static_cast<int>(n));
    credits -= n * kTurnPrice;
    r.set_credits(credits);
    game.TurnsLeft = r.turns_left();
    return {};
  })) {
    return EntryPoint::Arrive;  // which ends a lost ship's call
  }
  term.ShowLine("");
  ShowAmount(game, "You have [" + Num(quarks) + " ] quarks.");

  if (game.Data().ReadPlayer(game.PlayerRec).quarks() > 1) {
    const std::string question = "How many ground troops do you want to buy?  [0] ";
    if (!Buy(game, question, [&](PlayerRecord& r, std::optional<float> typed) -> Verdict {
      const float n = typed.value_or(0);
      quarks = static_cast<float>(r.quarks());
      if (n == 0) return {};
      if (auto refused = Unaffordable(n, kTroopPrice, quarks, "Quarks", r.ground_troops(), "ground troops")) {
        return *refused;
      }
      r.set_ground_troops(r.ground_troops() + static_cast<int>(n));
      quarks -= n * kTroopPrice;
      r.set_quarks(static_cast<int>(quarks));
      return {};
    })) {
      return EntryPoint::Arrive;  // which ends a lost ship's call
    }
    ShowAmount(game, "You have [" + Num(quarks) + " ] Quarks.");
    term.ShowLine("");
  }
  return EntryPoint::Arrive;
}

}  // namespace dh
