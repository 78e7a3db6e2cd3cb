#include <optional>
#include <string>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/events.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/teams/teams.h"
#include "store/num.h"

namespace dh {
namespace {

using Command = std::optional<EntryPoint>;

// Reads the caller's record anew at each call and returns a copy. Changing that copy stores
// nothing; changes go through the Update calls.
PlayerRecord Me(Game& game) { return game.Data().ReadPlayer(game.PlayerRec); }

// quit_to completes the sentence: "a team to form" gives "You must quit a team to form another
// Team."
void AlreadyOnATeam(Game& game, const char* quit_to) {
  game.term.ShowLine("You already belong to a Team! ");
  game.term.ShowLine(std::string("You must quit ") + quit_to + " another Team.");
}

void LogTeam(Game& game, const std::string& what, int team) {
  const KitBlock& b = game.kit.block;
  LogSysop(game, b.CallerFirstName + " " + b.CallerLastName + " " + what + Num(team));
}

// Asks until the caller types exactly four characters; nothing when he
// gives up with an empty line.
std::optional<std::string> AskTeamPassword(Game& game) {
  Terminal& term = game.term;
  for (;;) {
    term.Color(kGreen);
    term.ShowLine("To form a Team you will need to input a 4 character Team Password");
    term.ShowLine("");
    ShowPrompt(game, {.text = "Enter Password [ENTER] = quit? ", .colour = kGreen, .new_line_first = true});
    term.AskLine();
    const std::string password = term.LineText;
    if (password.empty()) return std::nullopt;
    if (password.size() == TeamRecord::kPasswordLength) return password;
    term.ShowLine("");
    ShowPromptLine(game, {.text = "Password <MUST> be [4] characters exactly!", .colour = kBrown,
                          .new_line_first = true, .bright = true});
  }
}

// Makes the caller the first member of the lowest free team number, or of a
// new team record. 0 when he is on a team by now or his ship was lost
// meanwhile. Two nodes creating teams at once never choose the same number.
int FormTeam(Game& game, const std::string& password) {
  DataFile& data = game.Data();
  RecordFile::Guard guard(data.file(), kTeamGuard);
  data.ReadSettings();
  int t = 0;
  for (int n = 1; n <= data.map().team_record_count && t == 0; ++n) {
    if (data.ReadTeam(n).active() == 0) t = n;
  }
  if (t == 0) {
    // The new record is written before it is counted: a call that ends in
    // between leaves a file longer than its settings say, which is allowed.
    t = data.map().team_record_count + 1;
    data.Write(data.map().last_planet_record + t, TeamRecord().raw);
    data.UpdateSettings([&](GameSettings& s) { s.set_team_record_count(t); });
    data.ReadSettings();
  }
  bool formed = false;
  data.UpdateBothAs<PlayerRecord, TeamRecord>(
      data.map().Player(game.PlayerRec), data.map().Team(t), [&](PlayerRecord& me, TeamRecord& team) {
        formed = me.on_team() == 0 && !ShipLostMeanwhile(game, me);
        if (!formed) return;
        me.set_on_team(1);
        me.set_team(t);
        team.set_active(1);
        team.set_members(1);
        team.set_password(password);
      });
  return formed ? t : 0;
}

Command Create(Game& game) {
  Terminal& term = game.term;
  if (Me(game).on_team() != 0) {
    AlreadyOnATeam(game, "a team to form");
    return {};
  }
  const std::optional<std::string> password = AskTeamPassword(game);
  if (!password) return {};
  term.ShowLine("");
  term.Color(kWhite);
  term.ShowLine("REMEMBER YOUR TEAM PASSWORD!");
  const int t = FormTeam(game, *password);
  if (t == 0) {
    if (CallerShipLost(game)) return EntryPoint::LeaveGame;
    AlreadyOnATeam(game, "a team to form");
    return {};
  }
  game.MyTeam = t;
  LogTeam(game, "Created Team", t);
  term.ShowLine("");
  ShowPromptLine(game,
                 {.text = "Team number [" + std::to_string(t) + "] CREATED!", .colour = kBrown, .new_line_first = true});
  return {};
}

Command Join(Game& game) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  if (Me(game).on_team() != 0) {
    AlreadyOnATeam(game, "one team to join");
    return {};
  }
  const std::optional<double> number = AskNumber(game, {.text = "What Team number do you wish to join (0=quit)? "},
                                                 {.longest = 2, .empty = 0, .whole = true, .lowest = 1});
  if (!number) return {};
  const int t = static_cast<int>(*number);
  data.ReadSettings();  // another node may have added teams meanwhile
  // A dissolved team is made again only by Create.
  if (t > data.map().team_record_count || data.ReadTeam(t).active() == 0) {
    term.ShowLine("Invalid Team number!");
    return {};
  }
  if (data.ReadTeam(t).members() >= kMostTeamMembers) {
    term.ShowLine("The Team you picked has a maximum amount of members!");
    return {};
  }
  ShowPrompt(game, {.text = "Please enter Password to Join Team #" + Num(t) + " ? "});
  term.AskLine();
  const std::string password = term.LineText;

  enum { kJoined, kShipLost, kOnATeam, kInvalid, kFull, kWrongPassword } outcome = kJoined;
  data.UpdateBothAs<PlayerRecord, TeamRecord>(
      data.map().Player(game.PlayerRec), data.map().Team(t), [&](PlayerRecord& me, TeamRecord& team) {
        if (ShipLostMeanwhile(game, me)) {
          outcome = kShipLost;
        } else if (me.on_team() != 0) {
          outcome = kOnATeam;
        } else if (team.active() == 0) {
          outcome = kInvalid;
        } else if (team.members() >= kMostTeamMembers) {
          outcome = kFull;
        } else if (team.password() != password) {
          outcome = kWrongPassword;
        } else {
          outcome = kJoined;
          me.set_on_team(1);
          me.set_team(t);
          team.set_members(team.members() + 1);
        }
      });
  switch (outcome) {
    case kShipLost: return EntryPoint::Arrive;  // which ends a lost ship's call
    case kOnATeam: AlreadyOnATeam(game, "one team to join"); return {};
    case kInvalid: term.ShowLine("Invalid Team number!"); return {};
    case kFull: term.ShowLine("The Team you picked has a maximum amount of members!"); return {};
    case kWrongPassword: term.ShowLine("Invalid Password entered!"); return {};
    case kJoined: break;
  }
  game.MyTeam = t;
  LogTeam(game, "Joined Team", t);
  ShowPromptLine(game, {.text = "Your Team info has been recorded!  Have fun!", .colour = kWhite, .effect = kBold});
  return {};
}

// Takes the caller off his team; its last member leaving dissolves it. A
// team number beyond the team records only leaves the caller's record. A
// ship lost meanwhile is left as it is.
void LeaveTeam(Game& game) {
  DataFile& data = game.Data();
  data.ReadSettings();
  const int t = Me(game).team();
  auto off_the_team = [&](PlayerRecord& me) {
    if (ShipLostMeanwhile(game, me)) return;
    me.set_on_team(0);
    me.set_team(0);
  };
  if (t < 1 || t > data.map().team_record_count) {
    data.UpdatePlayer(game.PlayerRec, off_the_team);
    return;
  }
  data.UpdateBothAs<PlayerRecord, TeamRecord>(
      data.map().Player(game.PlayerRec), data.map().Team(t), [&](PlayerRecord& me, TeamRecord& team) {
        if (me.on_team() == 0 || me.team() != t || ShipLostMeanwhile(game, me)) return;  // off it already
        off_the_team(me);
        team.set_members(team.members() - 1);
        if (team.members() < 1) team.Dissolve();
      });
}

Command Quit(Game& game) {
  Terminal& term = game.term;
  if (Me(game).on_team() == 0) {
    term.ShowLine("You don't belong to a Team!");
    return {};
  }
  if (!AskYesNoKey(game, {.text = "Are you sure you wish to quit your Team [N]? ", .new_line_first = true}, false)) {
    return {};
  }
  LeaveTeam(game);
  if (CallerShipLost(game)) return EntryPoint::LeaveGame;
  game.MyTeam = 0;
  term.ShowLine("");
  ShowPromptLine(game, {.text = "You have been removed from Team play", .colour = kWhite, .effect = kBold});
  return {};
}

// What a transfer to a team mate hands over, and its words.
struct Goods {
  const char* opening;     // the question that starts it
  const char* none;        // the caller has none to give
  const char* offer;       // + the mate's name + offer_end: choose him?
  const char* offer_end;
  const char* own_stock;   // "You have" + stock + own_stock
  const char* mate_stock;  // name + " has" + stock + mate_stock
  bool blank_after_stock;
  const char* amount_question;
  // Longest answer accepted, in characters: 5 allows credits up to 99999, 4 allows fighters up to
  // 9999.
  std::size_t longest;
  bool whole;
  const char* too_many;
  // Reaching the limit exactly is allowed; only a sum above it counts.
  float limit;             // the mate's stock above which limit_text is shown
  const char* limit_text;
  bool confirm_over_limit;  // true: the caller may go on; false: refused
  const char* done;
  // stock and add must deal with the same quantity. add is also called with a negative amount, to
  // take goods from the giver.
  float (*stock)(const PlayerRecord&);
  void (*add)(PlayerRecord&, float);
};

// Credits may be given in fractions, and the limit is merely a warning that the caller can
// override.
const Goods kCredits{
    .opening = "Transfer Credits to another Team member [N]? ",
    .none = "You don't have any Credits.",
    .offer = "Transfer Credits to ",
    .offer_end = " (y/n)  [N]?",
    .own_stock = " credits.",
    .mate_stock = " credits.",
    .blank_after_stock = false,
    .amount_question = "How many Credits do you wish to Transfer? ",
    .longest = 5,
    .whole = false,
    .too_many = "You don't have that many Credits!",
    .limit = kTaxThreshold,
    .limit_text = "You Team mate will have more than 75,000 credits",
    .confirm_over_limit = true,
    .done = "Credits Transfered!",
    .stock = [](const PlayerRecord& p) { return p.credits(); },
    .add = [](PlayerRecord& p, float a) { p.set_credits(p.credits() + a); },
};

const Goods kFighters{
    .opening = "Transfer Fighters to another Team member [N]? ",
    .none = "You don't have any Fighters.",
    .offer = "Transfer Fighters to ",
    .offer_end = " (y/n) [N]? ",
    .own_stock = " Fighters.",
    .mate_stock = " fighters.",
    .blank_after_stock = true,
    .amount_question = "How many Fighters do you wish to Transfer? ",
    .longest = 4,
    .whole = true,
    .too_many = "You don't have that many Fighters.",
    .limit = kMostFighters,
    .limit_text = "Maximum amount of fighters per player is 9999",
    .confirm_over_limit = false,
    .done = "Fighters Transfered!",
    .stock = [](const PlayerRecord& p) { return static_cast<float>(p.fighters()); },
    .add = [](PlayerRecord& p, float a) { p.set_fighters(p.fighters() + static_cast<int>(a)); },
};

// A team mate in the sector, chosen by the caller; 0 when there is none or
// the caller has nothing to give (told why).
int ChooseMate(Game& game, const Goods& goods) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  if (!AskYesNoKey(game, {.text = goods.opening}, false)) return 0;
  const OccupantList ships = ReadOccupants(game, game.CurrentSector);
  // The caller's own ship is among the occupants, so fewer than two means he is alone.
  if (ships.cells.size() < 2) {
    term.ShowLine("There is no one else in this sector.");
    return 0;
  }
  // Less than one whole unit counts as nothing, so half a credit cannot be handed over.
  if (goods.stock(Me(game)) < 1) {
    term.ShowLine(goods.none);
    return 0;
  }
  for (const OccupantCell& c : ships.cells) {
    // Cells without a player and the caller's own are passed over.
    if (c.player == 0 || c.player == game.PlayerRec) continue;
    const PlayerRecord ship = data.ReadPlayer(c.player);
    if (ship.team() != game.MyTeam) continue;
    // The first yes settles it. Refusing every mate ends in the same message as finding none.
    if (AskYesNoKey(game, {.text = goods.offer + ship.name() + goods.offer_end}, false)) return c.player;
  }
  term.ShowLine("There is no one else in this sector");
  return 0;
}

// Hands goods to the mate: asked until the caller gives an amount that fits
// or gives up. The amount is taken from the caller and added to the mate in
// one change of both records as stored then. False when the caller's ship
// was lost or moved meanwhile, and nothing was handed.
bool Hand(Game& game, const Goods& goods, int mate) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  for (;;) {
    const PlayerRecord me = Me(game), other = data.ReadPlayer(mate);
    term.ShowLine("You have" + Num(goods.stock(me)) + goods.own_stock);
    term.ShowLine(other.name() + " has" + Num(goods.stock(other)) + goods.mate_stock);
    if (goods.blank_after_stock) term.ShowLine("");
    const std::optional<double> typed =
        AskNumber(game, {.text = goods.amount_question}, {.longest = goods.longest, .empty = 0, .whole = goods.whole});
    if (!typed) continue;  // too long
    const auto a = static_cast<float>(*typed);
    if (a <= 0) return true;
    if (a > goods.stock(me)) {
      term.ShowLine(goods.too_many);
      continue;
    }
    if (goods.stock(other) + a > goods.limit) {
      term.ShowLine(goods.limit_text);
      if (!goods.confirm_over_limit) continue;
      if (!AskYesNoKey(game, {.text = "Do you wish to complete the Transfer [N]? "}, false, 'N')) continue;
    }

    enum { kDone, kShipGone, kTooMany, kOverLimit, kGone } outcome = kDone;
    data.UpdateTwoPlayers(game.PlayerRec, mate, [&](PlayerRecord& giver, PlayerRecord& taker) {
      if (ShipGoneFrom(game, giver)) {
        outcome = kShipGone;
      } else if (a > goods.stock(giver)) {
        outcome = kTooMany;
      } else if (!goods.confirm_over_limit && goods.stock(taker) + a > goods.limit) {
        outcome = kOverLimit;
      } else if (taker.sector() != game.CurrentSector || taker.team() != game.MyTeam) {
        outcome = kGone;  // left the sector or the team meanwhile
      } else {
        outcome = kDone;
        goods.add(giver, -a);
        goods.add(taker, a);
      }
    });
    switch (outcome) {
      case kShipGone: return false;
      case kTooMany: term.ShowLine(goods.too_many); continue;
      case kOverLimit: term.ShowLine(goods.limit_text); continue;
      case kGone: term.ShowLine("There is no one else in this sector"); return true;
      case kDone: break;
    }
    term.ShowLine("");
    term.ShowLine(goods.done);
    return true;
  }
}

Command Transfer(Game& game, const Goods& goods) {
  const int mate = ChooseMate(game, goods);
  if (mate != 0 && !Hand(game, goods, mate)) return EntryPoint::Arrive;  // which ends a lost ship's call
  return {};
}

Command Search(Game& game) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  term.ShowLine("Locating Other Team members.");
  term.ShowLine("");
  term.ShowLine("Name                                   Sector");
  term.ShowLine("====================                   ======");
  bool found = false;
  data.ScanPlayers(2, [&](int p, const PlayerRecord& mate) {
    // The caller himself, empty records and players of other teams are left out. False is returned
    // for a match too, since the list is to show each mate, not just the first.
    if (p == game.PlayerRec || mate.empty() || mate.on_team() != 1 || mate.team() != game.MyTeam) return false;
    std::string name = mate.name();
    // Pads short names and cuts long ones to the same width, so the sector column lines up.
    name.resize(kTextWidth, ' ');
    term.ShowLine(name + (mate.sector() == 0 ? "Dead!" : Num(mate.sector())));
    found = true;
    return false;
  });
  term.ShowLine("");
  if (!found) term.ShowLine("None Found");
  return {};
}

// Built on the first call and shared afterwards. Its functions receive the Game as an argument, so
// the table holds nothing belonging to a session.
const Menu<EntryPoint>& Commands() {
  static const Menu<EntryPoint> menu{
      .rows =
          {
              {'1', "1)  Exit Team menu  ", kAlways, Goto(EntryPoint::Arrive)},
              {'2', "2)  Create a Team   ", kAlways, Create},
              {'3', "3)  Join a Team     ", kAlways, Join},
              {'4', "4)  Quit a Team     ", kAlways, Quit},
              {'5', "5)  Cash Transfer   ", kTeamOnly, [](Game& game) { return Transfer(game, kCredits); }},
              {'6', "6)  Fighter Transfer", kTeamOnly, [](Game& game) { return Transfer(game, kFighters); }},
              {'7', "7)  Search for Team-\n           member(s)", kTeamOnly, Search},
          },
      .prompt =
          [](Game& game) {
            game.term.ShowLine("");
            ShowPromptLine(game, {.text = "Team Command (? = HELP)  ", .colour = kBrown, .new_line_first = true});
          },
      .help_heading = [](Game& game) { ShowHeading(game, "     <Team Menu>    "); },
      .help_line =
          [](Game& game, const std::string& line) {
            ShowPromptLine(game, {.text = line, .colour = kWhite, .effect = kBold});
          },
      .before_command = LeaveIfShipLost<EntryPoint>,
  };
  return menu;
}

}  // namespace

EntryPoint TeamMenu(Game& game) {
  ShowHeading(game, "Team Commands Active");
  return RunMenu(game, Commands());
}

}  // namespace dh
