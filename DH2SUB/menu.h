#pragma once
// One shape for every menu: a table of rows, each a key, its lines in the
// help list, the flags that say when it is offered, and what it does. The
// help list and the dispatch are both made from the rows, so a command is
// listed exactly when it can be chosen.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DH2SUB/game.h"

namespace dh {

// When a row is offered, and how its help is listed; a row not offered is
// left out of the help list and its key does nothing.
enum MenuFlag : int {
  kAlways = 0,
  kSysopOnly = 1,  // only to the sysop
  kTeamOnly = 2,   // only while the caller's record says he is on a team
  kOwnLine = 4,    // in a two-column help list, on a line of its own
};
bool Offered(Game& game, int flags);

// The help of one row offered, as a help list is laid out from it.
struct HelpEntry {
  std::string help;
  int flags = kAlways;
};
// Each entry's lines in turn ("\n" between a row's lines).
std::vector<std::string> OneColumnList(const std::vector<HelpEntry>& entries);
// Two entries to a line, the first padded with blanks to `width`
// characters; an entry flagged kOwnLine stands alone, after `indent`
// blanks, and the entries after it pair up afresh.
std::vector<std::string> TwoColumnList(const std::vector<HelpEntry>& entries, std::size_t width,
                                       std::size_t indent);

// Next is what a choice leads to: the game's entry point, or a screen's own.
template <class Next>
struct MenuRow {
  char key;          // as read: upper case, '?' and '\r' are the menu's own
  std::string help;  // its lines in the help list, "\n" between them; "" for none
  int flags = kAlways;
  std::function<std::optional<Next>(Game&)> run{};  // nothing: back to this menu's prompt
};

template <class Next>
struct Menu {
  std::vector<MenuRow<Next>> rows{};
  std::function<void(Game&)> prompt{};            // shown before each key
  std::function<char(Game&)> read_key{};          // default: one key ('\r' for Enter)
  std::function<void(Game&)> help_heading{};      // "?" shows it, then the help lines
  std::function<void(Game&, const std::string&)> help_line{};  // shows one help line
  std::function<void(Game&)> help_footer{};       // shown after the help lines
  // Lays the help of the rows offered out in lines; none: OneColumnList.
  std::function<std::vector<std::string>(const std::vector<HelpEntry>&)> help_layout{};
  std::function<void(Game&)> on_enter{};          // Enter; none: as any other key
  std::function<void(Game&)> on_other{};          // any other key; none: ignored
  // Run after each key is read: a value leads there instead of the key's
  // command (the caller's ship was lost on another node meanwhile, say).
  std::function<std::optional<Next>(Game&)> before_command{};
};

// One key read and its row's command run; nothing when the menu's prompt
// comes back next.
template <class Next>
std::optional<Next> MenuRound(Game& game, const Menu<Next>& menu);

// Rounds until a command leads away from the menu.
template <class Next>
Next RunMenu(Game& game, const Menu<Next>& menu) {
  for (;;) {
    if (std::optional<Next> next = MenuRound(game, menu)) return *next;
  }
}

// A row's command that leads straight to next.
template <class Next>
std::function<std::optional<Next>(Game&)> Goto(Next next) {
  return [next](Game&) -> std::optional<Next> { return next; };
}

// One key as KitReadKey gives it; '\r' for Enter.
char ReadMenuKey(Game& game);

// The help list, as "?" shows it: the heading, the help of the rows offered
// laid out in lines, the footer.
template <class Next>
void ShowHelp(Game& game, const Menu<Next>& menu) {
  if (menu.help_heading) menu.help_heading(game);
  std::vector<HelpEntry> entries;
  for (const MenuRow<Next>& row : menu.rows) {
    if (!row.help.empty() && Offered(game, row.flags)) entries.push_back({row.help, row.flags});
  }
  for (const std::string& line : menu.help_layout ? menu.help_layout(entries) : OneColumnList(entries)) {
    menu.help_line(game, line);
  }
  if (menu.help_footer) menu.help_footer(game);
}

template <class Next>
std::optional<Next> MenuRound(Game& game, const Menu<Next>& menu) {
  if (menu.prompt) menu.prompt(game);
  const char key = menu.read_key ? menu.read_key(game) : ReadMenuKey(game);
  if (menu.before_command) {
    if (std::optional<Next> away = menu.before_command(game)) return away;
  }
  if (key == '?' && menu.help_line) {
    ShowHelp(game, menu);
    return std::nullopt;
  }
  if (key == '\r' && menu.on_enter) {
    menu.on_enter(game);
    return std::nullopt;
  }
  for (const MenuRow<Next>& row : menu.rows) {
    if (row.key != key) continue;
    if (!Offered(game, row.flags)) return std::nullopt;
    return row.run(game);
  }
  if (menu.on_other) menu.on_other(game);
  return std::nullopt;
}

}  // namespace dh
