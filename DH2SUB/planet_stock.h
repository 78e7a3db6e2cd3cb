#pragma once
// A planet's production: its goods brought up to date with the time since
// anyone last looked at them, and the planet screen. Used by landing on a
// planet and by the sysop's planet editor.
#include "DH2SUB/game.h"
#include "store/records.h"

namespace dh {

// Brings the planet's four goods up to date with the game's clock, by the
// ports' regeneration rule except that a clock set back counts as no time
// and that the ten days' cap always applies (a good of productivity below 1
// keeps none), in one locked update that writes the whole amounts, their
// fractions and the new time stamps back. A free record is brought up to
// date too.
// Returns the record as written.
PlanetRecord UpdatePlanet(Game& game, int planet);

// UpdatePlanet, then the planet screen beside what the ship carries.
// Returns the record as written.
PlanetRecord ShowPlanetReport(Game& game, int planet, const PlayerRecord& ship);

}  // namespace dh
