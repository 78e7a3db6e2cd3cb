#include <algorithm>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/session.h"

namespace dh {
namespace {

// An alias must fit the 40 characters of a player's name, so that no two
// aliases can stand for the same player.
constexpr std::size_t kMostFirstName = kTextWidth - 2;

// A name part as it can be stored and shown: escape sequences (ESC [ ... final
// byte, ESC O x, ESC x) and every other character outside blank to "~"
// dropped, and a double quote made the apostrophe that DHNAME.DAT keeps, so
// that the name played under is the name found again at the next call.
std::string StorableText(const std::string& typed) {
  std::string kept = PrintableText(WithoutEscapes(typed));
  std::replace(kept.begin(), kept.end(), '"', '\'');
  return kept;
}

std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// One part of the alias as typed: storable characters only, capitalised,
// at most `most` characters; "" when nothing was typed. "Cabal" and "Sysop"
// are refused and asked for again.
std::string AskNamePart(Game& game, const char* which, const char* refused, std::size_t most) {
  Terminal& term = game.term;
  for (;;) {
    term.ShowNotice(std::string("Enter the ") + which + " name of your Alias? ");
    term.AskLine();
    std::string name = Trimmed(Trimmed(StorableText(term.LineText)).substr(0, most));
    Capitalise(name);
    if (name != "Cabal" && name != "Sysop") return name;
    term.ShowNotice(std::string("That ") + refused + " is <NOT> allowed. Please choose another.");
  }
}

// True when the name is another caller's alias or, unless it is the caller's
// own board name, the name of a player: taking it would mean playing his ship.
bool InUse(Game& game, const std::string& name) {
  if (AliasTaken(name)) return true;
  const KitBlock& b = game.kit.block;
  if (name == b.CallerFirstName + " " + b.CallerLastName) return false;
  return game.Data().ScanPlayers(2, [&](int, const PlayerRecord& p) { return p.name_length() > 0 && p.name() == name; }) != 0;
}

void AlreadyInUse(Game& game) {
  game.term.ShowLine("I'm sorry <" + game.kit.block.CallerFirstName + ">, but that Alias is already in use");
}

// Asks for an alias until one is free; true once it is recorded, false when
// the caller typed no first name or did not confirm.
bool ChooseAlias(Game& game) {
  Terminal& term = game.term;
  KitBlock& b = game.kit.block;
  for (;;) {
    const std::string first = AskNamePart(game, "<FIRST>", "<ALIAS>", kMostFirstName);
    if (first.empty()) return false;
    b.AliasFirstName = first;
    term.ShowLine("");
    std::string last;
    while (last.empty()) last = AskNamePart(game, "<LAST>", "<Alias>", kTextWidth - 1 - first.size());
    b.AliasLastName = last;
    const std::string alias = first + " " + last;
    if (InUse(game, alias)) {
      AlreadyInUse(game);
      continue;
    }
    term.ShowNotice(b.CallerFirstName + " " + b.CallerLastName + "  a.k.a  <" + alias + ">");
    term.ShowLine("");
    const Prompt correct{.text = "Is this correct (y/n) [N]?", .colour = kGreen, .new_line_first = true, .own_line = true};
    if (!AskYesNoLine(game, correct, false)) return false;
    // Another node may have registered it since it was found free.
    if (!ClaimAlias(game.retry, game.clock, b.CallerFirstName, b.CallerLastName, first, last)) {
      AlreadyInUse(game);
      continue;
    }
    term.ShowLine("");
    term.ShowLine("Your Alias has been recorded. Have fun!");
    term.ShowLine("");
    b.CallerFirstName = first;
    b.CallerLastName = last;
    return true;
  }
}

}  // namespace

void AliasDialogue(Game& game) {
  Terminal& term = game.term;
  KitBlock& b = game.kit.block;
  if (FindAlias(b.CallerFirstName, b.CallerLastName)) return;
  for (;;) {
    if (!AskYesNoLine(game, {.text = b.CallerFirstName + ", Do you wish to use an Alias? "}, true, 'N')) {
      // The board name is the alias, unless another caller already took it.
      if (ClaimAlias(game.retry, game.clock, b.CallerFirstName, b.CallerLastName, b.CallerFirstName,
                     b.CallerLastName)) {
        term.ShowLine("");
        return;
      }
      AlreadyInUse(game);
    }
    if (ChooseAlias(game)) return;
  }
}

}  // namespace dh
