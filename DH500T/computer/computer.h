#pragma once
// The ship's computer: remote port reports, defence power, the sector
// finder, the player rankings and sub-space radio. No command costs a turn.
#include <optional>
#include <string>

#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"

namespace dh {

// The C command: the computer's prompt until the caller switches it off;
// then Arrive.
EntryPoint ComputerMenu(Game& game);

// Each command below comes back to the computer prompt.

// The commerce report of the port in a sector the caller names, brought up
// to date and stored as docking would; none for a sector guarded by anyone
// else's fighters.
void PortReport(Game& game);
// Spends quarks on the cloaking device or the shields, or turns them into
// fighters, one unit a quark.
void DefensePower(Game& game);
// The shortest chain of warps from the caller's sector to one he names.
void SectorFinder(Game& game);
// Every player in ranking order, ranked afresh.
void RankingTable(Game& game);
// One line of radio to a player, shown at his next log-on.
void SendRadioMessage(Game& game);

// Asks for a sector number until one in the universe is typed; nothing when
// the answer is empty or longer than 4 characters.
std::optional<int> AskSector(Game& game, const std::string& question);
// The player record chosen by a search text (see SearchByNumberOrName): a
// number must name a record that holds a player. 0 (after "Not found.")
// when none was chosen; 0 without a word for an empty text.
int FindPlayerBySearch(Game& game, const std::string& text);

}  // namespace dh
