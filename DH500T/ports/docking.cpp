/*
 * Runs a visit to a port: it spends a turn, shows the commerce report and haggles over one good
 * after another. DockAtPort brings the port's stock up to date and hands the resulting PortState
 * to NegotiateCommodity, which settles a quantity and then trades offers for a random number of
 * rounds. A haggle ends in StrikeDeal, which moves credits and cargo, or in WalkAway, which takes
 * the goods from the port alone. Questions are answered against a snapshot of the player and port,
 * so StrikeDeal repeats the checks on the stored records before changing anything.
 */
#include <algorithm>
#include <cmath>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/movement.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/ports/ports.h"
#include "store/num.h"

namespace dh {
namespace {

void NoTurnsLeft(Game& game) { game.term.ShowLine("Sorry, but you don't have any turns left."); }

// Num puts a space before a positive number, so the text needs none of its own after "have".
std::string OnlyHave(float credits) { return "  You only have" + Num(credits) + " credits!"; }

// A line in its colour, after a line end of its own.
void Notice(Game& game, int colour, const std::string& text, bool bright = false) {
  ShowPromptLine(game, {.text = text, .colour = colour, .new_line_first = true, .bright = bright});
}

// The first complaint about a quantity, or nullptr when it may be traded;
// asked at the quantity question and again when the deal is struck.
const char* QuantityComplaint(bool buying, int quantity, int free, float port_amount, int carried) {
  // The port's amount is its stock when the caller buys and its remaining demand when he sells, so
  // the same comparison gets a different message.
  if (buying) {
    if (quantity > free) return "You don't have enough cargo holds.";
    if (port_amount < static_cast<float>(quantity)) return "They're not selling that many.";
  } else {
    if (port_amount < static_cast<float>(quantity)) return "They don't want that many.";
    if (carried < quantity) return "You don't have that many in your holds.";
  }
  return nullptr;
}

// The least offer for goods of this value that is not a joke.
float LeastOffer(float value) { return value / 10; }

// An offer that is neither a joke nor more than the buyer has.
float AskOffer(Game& game, float value, bool buying, float credits) {
  // Loops until an offer can stand, so a joke or an unaffordable offer costs no haggling round.
  // For goods worth 140 the range is 14 to 1400. Enter counts as 0 and is a joke for goods of any
  // positive value.
  for (;;) {
    const float offer =
        static_cast<float>(AskNumber(game, {.text = "<Your offer?> ", .colour = kMagenta, .new_line_first = true},
                                     {.longest = 6, .too_long = Refusal::kAskAgain, .empty = 0})
                               .value());
    if (offer > 10 * value || offer < LeastOffer(value)) {
      game.term.ShowLine("");
      Notice(game, kGreen, "That was <pretty funny>, Now make a serious offer.");
    } else if (buying && offer > credits) {
      game.term.ShowLine(OnlyHave(credits));
    } else {
      return offer;
    }
  }
}

// What became of a deal: made, refused (and why), or not made because the
// ship was lost or moved meanwhile.
struct Deal {
  // The refusal text is filled in only with kRefused.
  enum { kMade, kRefused, kShipGone } outcome = kMade;
  std::string refusal{};
};

// The deal at `offer`, on the ship and the port as stored now; refused,
// changing nothing, when the buyer no longer has the money or the quantity
// no longer passes its checks.
Deal StrikeDeal(Game& game, int port, Commodity c, bool buying, int quantity, float offer) {
  Deal deal;
  game.Data().UpdatePlayerAndPort(game.PlayerRec, port, [&](PlayerRecord& me, PortRecord& stock) {
    const char* complaint =
        QuantityComplaint(buying, quantity, me.empty_holds(), static_cast<float>(stock.amount(c)), me.cargo(c));
    // Clears the result at the start of the change, so the outcome reflects just the records this
    // run was given.
    deal = {};
    if (ShipGoneFrom(game, me)) {
      deal.outcome = Deal::kShipGone;
    } else if (buying && me.credits() < offer) {
      deal = {Deal::kRefused, OnlyHave(me.credits())};
    } else if (complaint != nullptr) {
      deal = {Deal::kRefused, complaint};
    } else {
      // The sign lets one pair of lines serve both directions: buying 10 units for 138 takes 138
      // credits and adds 10 to the cargo, selling 15 for 187 does the reverse.
      const int s = buying ? 1 : -1;
      me.set_credits(me.credits() - static_cast<float>(s) * offer);
      me.set_cargo(c, me.cargo(c) + s * quantity);
      // The amount falls in a sale to the port too, because there it counts the units still
      // wanted: 100 wanted less 15 sold leaves 85.
      TakeFromPortStock(stock, c, quantity);
    }
  });
  return deal;
}

// A failed haggle still uses up the quantity agreed, so the caller cannot come back to haggle over
// the same units. His own record is not touched.
void WalkAway(Game& game, int port, Commodity c, bool buying, int quantity) {
  game.Data().UpdatePort(port, [&](PortRecord& stock) { TakeFromPortStock(stock, c, quantity); });
  if (buying) {
    game.term.ShowLine("");
    Notice(game, kGreen, "<Too low>  We'll sell them to local traders.", true);
  } else {
    Notice(game, kGreen, "<Too high>  We'll buy them from local traders.", true);
  }
}

}  // namespace

EntryPoint DockAtPort(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Port>");
  term.ShowLine("");
  if (game.Data().ReadPlayer(game.PlayerRec).turns_left() < 1) {
    NoTurnsLeft(game);
    return EntryPoint::Arrive;
  }
  const int port = game.Data().ReadSector(game.CurrentSector).port();
  if (port == 0) {
    term.ShowLine("There are no ports in this sector.");
    return EntryPoint::Arrive;
  }
  // The earlier check only read the turns; this takes one, and can still fail if the record
  // changed in between. It comes after the port lookup so that a sector without a port costs
  // nothing.
  const TurnSpent spent = SpendTurn(game);
  if (spent != TurnSpent::kSpent) {
    // A ship lost meanwhile leaves at Arrive; one moved is shown there.
    if (spent == TurnSpent::kNoneLeft) NoTurnsLeft(game);
    return EntryPoint::Arrive;
  }
  ShowPromptLine(game, {.text = "Docking...", .colour = kCyan, .effect = kUnderline});
  ShowPromptLine(game, {.text = "One turn deducted", .colour = kWhite, .bright = true});
  if (game.CurrentSector == kSol) return SolStore(game);

  PortState state = UpdatePort(game, port);
  ShowCommerceReport(game, state, game.Data().ReadPlayer(game.PlayerRec));
  term.ShowLine("");
  // What the port buys comes first, then what it sells.
  bool offer_made = false;
  for (const bool port_buys : {true, false}) {
    for (const Commodity c : kTradeGoods) {
      if (!(port_buys ? state.Buys(c) : state.Sells(c))) continue;
      // A returned entry point ends the visit at once, skipping the remaining goods and the
      // closing summary.
      if (const std::optional<EntryPoint> next = NegotiateCommodity(game, port, state, c, offer_made)) return *next;
    }
  }
  if (!offer_made) {
    ShowPromptLine(game, {.text = "You don't have anything they want, and they don't have anything you can buy",
                          .colour = kBrown,
                          .bright = true});
  }
  term.ShowLine("");
  const PlayerRecord me = game.Data().ReadPlayer(game.PlayerRec);
  Notice(game, kGreen,
         "You have [" + Num(me.credits()) + " ] <credits> and [" + Num(me.empty_holds()) + " ] empty cargo holds.");
  return EntryPoint::Arrive;
}

// Returns nothing when the visit should go on to the next good, whether this one was traded,
// skipped, refused or lost. The player is read afresh here, so credits and holds include the deals
// made just before.
std::optional<EntryPoint> NegotiateCommodity(Game& game, int port, PortState& state, Commodity c, bool& offer_made) {
  Terminal& term = game.term;
  const PlayerRecord me = game.Data().ReadPlayer(game.PlayerRec);
  if (me.credits() > kTaxThreshold) return EntryPoint::TaxCheck;
  const bool buying = state.Sells(c);
  const std::string player_verb = buying ? "buy" : "sell";
  const std::string port_verb = buying ? "sell" : "buy";
  const float credits = me.credits();
  const int free = me.empty_holds();
  const int carried = me.cargo(c);
  const float amount = state.amount[c];
  // A reference, so the haggle moves the price in the caller's PortState; nothing here writes it
  // to the port's record.
  float& price = state.price[c];

  float most = buying ? std::min(static_cast<float>(free), amount) : std::min(amount, static_cast<float>(carried));
  // Lowers the suggested quantity to what the credits cover at the unit price: 300 credits at 40
  // give 7. It is no limit, since haggling may bring the price down, and a larger number may be
  // typed.
  if (buying && price * most > credits) most = std::min(most, std::floor(credits / price));
  if (most < 1) return std::nullopt;

  term.ShowLine("");
  Notice(game, kGreen, "You have [" + Num(credits) + " ] credits and [" + Num(free) + " ] empty cargo holds.");
  term.ShowLine("");
  Notice(
      game, kGreen,
      "We are <" + port_verb + "ing> up to [" + Num(amount) + " ].  You have [" + Num(carried) + " ] in your holds.");

  const Prompt how_many{.text = "How many holds of " + std::string(InfoOf(c).prompt_word) + " do you want to " +
                                player_verb + " [" + Num(most).substr(1) + "]? ",
                        .colour = kGreen,
                        .new_line_first = true};
  int quantity = 0;
  for (;;) {
    // Set as soon as the question is asked, so declining every good does not bring up the message
    // that there was nothing to trade.
    offer_made = true;
    const std::optional<double> typed = AskNumber(
        game, how_many, {.longest = 2, .too_long = Refusal::kAskAgain, .empty = most, .whole = true, .lowest = 1});
    if (!typed) return std::nullopt;
    quantity = static_cast<int>(*typed);
    if (const char* complaint = QuantityComplaint(buying, quantity, free, amount, carried)) {
      // With 40 credits and a price of 33, 13 units need at least 42.90 and are refused, while 12
      // need 39.60 and pass.
      term.ShowLine(complaint);
    } else if (buying && credits < LeastOffer(price * static_cast<float>(quantity))) {
      // Every offer the haggle would take is more than he has: he could
      // never leave it.
      term.ShowLine(OnlyHave(credits));
    } else {
      break;
    }
  }

  // A roll of 1 gives two rounds, the last of them announced as final.
  const int rounds = game.random.Random(3) + 1;
  Notice(game, kMagenta, "Agreed, [" + Num(quantity) + " ] units.");
  const float q = static_cast<float>(quantity);
  const float percent = state.max_change[c];
  for (int r = 1; r <= rounds; ++r) {
    term.ShowLine("");
    const char* opening = r == rounds ? "Our <final> offer is ["
                          : buying    ? "We'll <sell> them for ["
                                      : "We'll <buy> them for [";
    // The quote is tilted in the port's favour, but an offer at the plain value is enough.
    // max_change is negative for goods the port buys: 15 units at 12 with -30 are quoted at 175,
    // though it will pay 180.
    Notice(game, kBrown, opening + Num(Round(price * (1.0f + percent / 1000.0f) * q)) + " ] credits.");
    const float value = price * q;
    const float offer = AskOffer(game, value, buying, credits);
    if (buying ? offer >= value : offer <= value) {
      const Deal deal = StrikeDeal(game, port, c, buying, quantity, offer);
      switch (deal.outcome) {
        case Deal::kShipGone:
          return EntryPoint::Arrive;  // which ends a lost ship's call
        case Deal::kRefused:
          // A refusal ends this good without WalkAway, so the port's stock stays as it was.
          term.ShowLine(deal.refusal);
          break;
        case Deal::kMade:
          term.Color(kWhite);
          term.ShowLine(buying ? "Sold!" : "We'll take them!");
          break;
      }
      return std::nullopt;
    }
    // The tolerance shrinks as rounds pass. Selling 15 units at 12 with -30, the limit is 202 in
    // round 1; an offer of 200 moves the price to 12.4, and round 2 allows only 197.
    const float threshold = Round(price * (1.0f - percent / (static_cast<float>(r) * 250.0f)) * q);
    if (buying ? offer < threshold : offer > threshold) break;
    // The price moves three tenths of the way to the offer per unit, so the next quote and value
    // follow: 14 with an offer of 13 a unit becomes 13.7.
    price = 0.7f * price + 0.3f * (offer / q);
  }
  // Reached both by an offer past the threshold and by running out of rounds.
  WalkAway(game, port, c, buying, quantity);
  return std::nullopt;
}

// Stops at zero because WalkAway does not recheck the stock: 10 units agreed when only 4 are left
// leave 0, not -6.
void TakeFromPortStock(PortRecord& port, Commodity c, int quantity) {
  port.set_amount(c, std::max(0, port.amount(c) - quantity));
}

}  // namespace dh
