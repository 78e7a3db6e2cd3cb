#pragma once
// Small routines the whole game uses.
#include <string>

#include "DH2SUB/game.h"

namespace dh {

// Each word with its first letter upper case and the others lower case;
// letters, "`" and "{" continue a word, every other character starts one.
void Capitalise(std::string& text);
// Blanks in front until the text is width characters long.
void RightJustify(std::string& text, int width);
// The same, returned: a column of a report.
std::string RightJustified(std::string text, int width);
// The printable characters (blank to "~") of a text typed by a player.
std::string PrintableText(const std::string& text);
// The text without its escape sequences (ESC [ ... final byte, ESC O x,
// ESC x); other characters are kept.
std::string WithoutEscapes(const std::string& text);
// One line to the caller in the current colour and effects.
void PrintLine(Game& game, const std::string& text);
// A command's heading, such as "<Move>" or "<Quit>": colour 7 and the effect
// (4 underline unless said otherwise), then the line.
void ShowHeading(Game& game, const std::string& text, int effect = kUnderline);
// A "." in colour 7 without a line end.
void ShowDot(Game& game);
// The file unchanged, then a pause.
void ShowFile(Game& game, const std::string& file_name);
// (Re)opens DHDATA.DAT and reads its settings.
void OpenDataFile(Game& game);
// Where a record names a player that is none (a list cell of player 0, an
// owner beyond the player records, a damaged file): "<unknown #n>".
std::string UnknownPlayer(int n);
// Player n's name, or UnknownPlayer(n) when n is no player record.
std::string NameOrUnknown(Game& game, int n);
// "You are limited to [32767] quarks.": the refusal of a count (of quarks,
// turns, ground troops) that its 16-bit field could not hold.
std::string CountLimitRefusal(const std::string& counted);
// Sectors 1 to 7 around Sol, the Union: no fighters are stationed there and
// no Cabal group rests there.
inline bool InUnion(int sector) { return sector >= 1 && sector <= 7; }
// Credits above this are taxed (TaxCheck): a gamble or a port visit that
// leaves the caller above it goes there.
inline constexpr float kTaxThreshold = 75000;
// Today's day number from the game's clock.
int DayNumber(Game& game);
// True when the settings' last_maintenance_day lies before today's day
// number (the settings are read again first): the day's maintenance is due.
bool MaintenanceDue(Game& game);
// The same by these settings, such as those the data file was just opened with.
bool MaintenanceDue(Game& game, const GameSettings& settings);

}  // namespace dh
