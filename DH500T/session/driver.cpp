#include "DH500T/session/session.h"

namespace dh {
namespace {

EntryPoint Run(Game& game, EntryPoint entry) {
  switch (entry) {
    case EntryPoint::StartGame:
      return StartGame(game);
    case EntryPoint::EnterGame:
      return EnterGame(game);
    case EntryPoint::TaxCheck:
      return TaxCheck(game);
    case EntryPoint::Arrive:
      return Arrive(game);
    case EntryPoint::CommandLoop:
      return CommandLoop(game);
    case EntryPoint::LeaveGame:
      return LeaveGame(game);
    case EntryPoint::Done:
      break;
  }
  return EntryPoint::Done;
}

}  // namespace

void RunSession(Game& game) {
  ProgramStart(game);
  for (EntryPoint next = EntryPoint::StartGame; next != EntryPoint::Done;) {
    next = Run(game, next);
    // A ship that could not be placed sends the caller away, wherever it happened.
    if (game.MustLeave == 1 && next != EntryPoint::Done) next = EntryPoint::LeaveGame;
  }
}

}  // namespace dh
