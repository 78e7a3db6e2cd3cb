#pragma once
// Planets: landing on one, buying one, fighting its ground troops,
// destroying it, and the planet commands (taking its goods, placing troops,
// buying productivity).
#include <functional>
#include <optional>

#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"

namespace dh {

// The L command: lands on the sector's planet, or offers to buy one where
// there is none. Ends at Arrive, or at the command prompt in the Union.
EntryPoint LandOrCreatePlanet(Game& game);

// The planet's defence check, and the battle for as long as the caller must
// fight its troops: nothing when he may stand on the planet, Arrive when he
// retreats, is kicked off or the planet is gone.
std::optional<EntryPoint> DefenceCheck(Game& game, int planet);

// The prompt of a caller standing on the planet; ends at Arrive.
EntryPoint PlanetCommandPrompt(Game& game, int planet);

// True, and the caller told so, when the planet he stands on is no longer
// in his sector: destroyed on another node.
bool PlanetGone(Game& game, int planet);

// Changes the caller's ship and the planet under their locks (a change that
// frees the planet's record takes it out of the sector too); false, changing
// nothing, when the planet is no longer the one in his sector (destroyed
// meanwhile: he is told so) or his ship was lost or moved meanwhile.
bool UpdateShipAndPlanet(Game& game, int planet, const std::function<void(PlayerRecord&, PlanetRecord&)>& change);

// The planet's owner as stored now when his troops let the caller land as
// a team mate; 0 otherwise. Read before an update's locks, which the owner's
// record is not one of.
int MateOwner(Game& game, int planet);
// True when the planet as stored lets the caller stand on it, take from it
// and destroy it: no troops, his own, or those of `mate` (MateOwner's). Else
// it is defended against him, and the defence check answers him.
bool OpenTo(const Game& game, const PlanetRecord& p, int mate);

// How the battle menu and the planet prompt answer a key they do not know.
void UnknownPlanetKey(Game& game);

}  // namespace dh
