#pragma once
// Where a call goes next. Every activity returns the entry point to go on
// with and the driver (DH500T/driver.cpp) runs it, so the stack stays flat
// however long the caller plays. An activity module includes this header and
// its own, never another module's: it reaches another module's activity by
// returning its entry point.
namespace dh {

struct Game;

enum class EntryPoint {
  // The session (DH500T/session/session.h).
  StartGame,
  EnterGame,
  TaxCheck,
  Arrive,
  CommandLoop,
  LeaveGame,
  // Combat (DH500T/combat/combat.h).
  GuardedSector,
  ConquerCabalBase,
  DropTakeFighters,
  AttackShip,
  // Teams (DH500T/teams/teams.h).
  TeamMenu,
  // Ports (DH500T/ports/ports.h).
  DockAtPort,
  // The ship's computer (DH500T/computer/computer.h).
  ComputerMenu,
  // The sysop editor (DHEDIT/editor.h).
  RunEditor,
  // Planets (DH500T/planets/planets.h).
  LandOrCreatePlanet,
  // The daily maintenance (DH500T/maintenance/maintenance.h).
  DailyMaintenance,
  // The call is over.
  Done,
};

// An activity: runs from its entry point and names the next.
using Activity = EntryPoint (*)(Game& game);

}  // namespace dh
