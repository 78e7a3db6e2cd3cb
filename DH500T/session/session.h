#pragma once
// The game session: start-up and log-on, entering and leaving the game, the
// command loop, movement and the gamble.
#include <string>

#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"
#include "DH2SUB/utility.h"

namespace dh {

// Program start: names the program, starts the kit, reads DH5.DAT, applies
// its time limits and capitalises the caller's names.
void ProgramStart(Game& game);

// Opens the data file; goes to a due maintenance, or shows the banner and
// the news and logs the caller on.
EntryPoint StartGame(Game& game);
// Radio messages, a ship placed at Sol when it has no sector, then the tax.
EntryPoint EnterGame(Game& game);
// Takes 50,000 credits from a player who holds more than 75,000.
EntryPoint TaxCheck(Game& game);
// Refreshes the sector values; a guarded sector leads to the guarded-sector
// menu, the Cabal base free of foreign fighters to its conquest, any other
// sector to the sector display and the command prompt.
EntryPoint Arrive(Game& game);
// One command at the prompt.
EntryPoint CommandLoop(Game& game);
// The same for a caller whose record was read, his ship found in play in
// CurrentSector, since he last typed: the prompt without reading it again.
EntryPoint CommandPrompt(Game& game);
// Rewrites the scoreboard and ends the call (KitLeave throws CallEnded).
EntryPoint LeaveGame(Game& game);

// The free-entry end of Arrive: the sector display, then the prompt.
EntryPoint ShowSectorAndPrompt(Game& game);
EntryPoint MoveCommand(Game& game);
EntryPoint GambleCommand(Game& game);
// Asks whether the caller wants the instructions and pages through DHHELP.DOC.
void OfferInstructions(Game& game);

// After the banner and the news: finds or creates the caller's player and
// applies the log-on rules.
EntryPoint LogOn(Game& game);
// Replaces the caller's names by an alias, chosen once and kept in DHNAME.DAT.
void AliasDialogue(Game& game);

}  // namespace dh
