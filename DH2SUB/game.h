#pragma once
// What one run of the game shares: the data file, the terminal, the clock,
// chance, the options and the session values of the call. Passed by
// reference to every activity and shared routine; there are no globals.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "door/call_clock.h"
#include "door/terminal.h"
#include "store/clock.h"
#include "store/data_file.h"
#include "store/options.h"
#include "store/random.h"

namespace dh {

// The two columns shared by FindPath and its callers, indexed by sector
// (entry 0 unused but for came_from[0] when from = to).
struct PathTable {
  std::vector<int> came_from;
  std::vector<int> level;
};

struct Game {
  Game(Terminal& t, Clock& c, RandomSource& r)
      : term(t), kit(t.kit), call_clock_(c, t.kit), clock(call_clock_), random(r), retry(t.kit.retry) {}

  Terminal& term;
  Kit& kit;

 private:
  CallClock call_clock_;

 public:
  // The clock given, whose sleeps send the caller what was gathered first.
  Clock& clock;
  RandomSource& random;
  RetryState& retry;

  std::unique_ptr<DataFile> data;  // opened by OpenDataFile
  DataFile& Data() { return *data; }
  const RecordMap& Map() const { return data->map(); }
  Options options;
  PathTable path;
  // True once WriteScoreboard has run: RankPlayers then shows no progress dots.
  bool RankingQuiet = false;

  // Session values of the call.
  int PlayerRec = 0;
  std::string PlayerName;
  int MyTeam = 0;
  int Today = 0;
  int TurnsLeft = 0;
  int CurrentSector = 0;
  // The current sector's record number, CurrentSector + last_player_record.
  int SectorRec() const { return Map().Sector(CurrentSector); }
  std::array<int, kWarps + 1> WarpList{};  // [1..kWarps]
  bool MaintenanceRunning = false;
  bool MustLeave = false;
  // The ship last attacked in this call (a player record; 0: none yet).
  int LastTarget = 0;
};

}  // namespace dh
