/*
 * Runs a call as a chain of activities. Each activity does its part on the shared Game and returns
 * the entry point to go to next, so activities hand over through the loop in RunSession instead of
 * calling one another. ProgramStart must come before the first of them.
 */
#include "DH500T/driver.h"

#include <stdexcept>
#include <string>

#include "DH500T/combat/combat.h"
#include "DH500T/computer/computer.h"
#include "DH500T/maintenance/maintenance.h"
#include "DH500T/planets/planets.h"
#include "DH500T/ports/ports.h"
#include "DH500T/session/session.h"
#include "DH500T/teams/teams.h"
#include "DHEDIT/editor.h"

namespace dh {
namespace {

// Every entry point and the activity that runs from it.
struct Entry {
  EntryPoint entry;
  Activity run;
};
// A new entry point needs a row here, or ActivityOf throws when the loop reaches it. Done has
// none, because the loop ends before looking it up.
constexpr Entry kEntries[] = {
    {EntryPoint::StartGame, StartGame},
    {EntryPoint::EnterGame, EnterGame},
    {EntryPoint::TaxCheck, TaxCheck},
    {EntryPoint::Arrive, Arrive},
    {EntryPoint::CommandLoop, CommandLoop},
    {EntryPoint::LeaveGame, LeaveGame},
    {EntryPoint::GuardedSector, GuardedSectorMenu},
    {EntryPoint::ConquerCabalBase, ConquerCabalBase},
    {EntryPoint::DropTakeFighters, DropTakeFighters},
    {EntryPoint::AttackShip, AttackShip},
    {EntryPoint::TeamMenu, TeamMenu},
    {EntryPoint::DockAtPort, DockAtPort},
    {EntryPoint::ComputerMenu, ComputerMenu},
    {EntryPoint::RunEditor, EditorActivity},
    {EntryPoint::LandOrCreatePlanet, LandOrCreatePlanet},
    {EntryPoint::DailyMaintenance, DailyMaintenance},
};

Activity ActivityOf(EntryPoint entry) {
  for (const Entry& e : kEntries) {
    if (e.entry == entry) return e.run;
  }
  throw std::logic_error("no activity for entry point " + std::to_string(static_cast<int>(entry)));
}

}  // namespace

void RunSession(Game& game) {
  ProgramStart(game);
  for (EntryPoint next = EntryPoint::StartGame; next != EntryPoint::Done;) {
    next = ActivityOf(next)(game);
    // A ship that could not be placed sends the caller away, wherever it happened.
    if (game.MustLeave && next != EntryPoint::Done) next = EntryPoint::LeaveGame;
  }
}

}  // namespace dh
