// The players' records: where each ship is and came from, its team and
// killer, its cargo, credits and counts.
#include <cstdint>
#include <utility>
#include <vector>

#include "DHCHECK/checker.h"
#include "store/mbf.h"
#include "store/num.h"

namespace dh::checker {
namespace {

// No gain of play (a bet won, a sale, a bounty, a transfer) reaches 2^20
// credits, and from 2^44 on a single no longer grows by less than that: play
// never takes credits past 2^44.
constexpr float kMostCredits = 17592186044416.0f;

// Whether a single field is above a value of no sign, from its bytes alone:
// the four bytes of a single of no sign, read as one little-endian number
// (the exponent its top byte), grow with its value.
class Above {
 public:
  Above(Field field, float most) : offset_(field.slot.offset) {
    std::uint8_t b[4];
    FloatToMbf(most, b);
    most_ = Word(b);
  }
  bool operator()(const RawRecord& record) const {
    const std::uint32_t word = Word(record.bytes.data() + offset_);
    return (word & kSign) == 0 && word > most_;
  }

 private:
  static constexpr std::uint32_t kSign = 0x800000;
  static std::uint32_t Word(const std::uint8_t* b) {
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  int offset_;
  std::uint32_t most_;
};

// Each finding of a player is made by a function of its own, out of the
// way of the tests: the pass over 30,000 clean records then runs only them.

[[gnu::cold]] void BadNameLength(Universe& u, Findings& found, int p) {
  const int length = u.players[p].name_length();
  if (length < 0) {
    found.Left(u.Who(p) + ": its name length is " + N(length) +
               ", so the game takes the record for no player and for no free record (name or delete the player in "
               "the editor)");
  } else {
    found.Left(u.Who(p) + ": its name length is " + N(length) + ", more than the " + N(kTextWidth) +
               " characters a name has, so the game never finds the player by his name: his next call enters him "
               "as a new player and leaves this record unplayed (name or delete the player in the editor)");
  }
}

[[gnu::cold]] void BadSector(Universe& u, Findings& found, int p) {
  const RecordMap& m = u.Map();
  const int sector = u.players[p].sector();
  const std::string who = u.Who(p);
  found.Mend(who + ": in sector " + N(sector) +
                 (sector < 0 ? ", which does not exist"
                             : ", beyond the last sector (" + N(m.sectors()) +
                                   "): every call of his ends in the error \"Bad record number\""),
             "took " + who + " out of space: the next call starts at Sol", [&u, p, sector] {
               u.data->UpdatePlayer(p, [sector](PlayerRecord& rec) {
                 if (rec.sector() == sector) rec.set_sector(0);
               });
             });
}

[[gnu::cold]] void BadCameFrom(Universe& u, Findings& found, int p) {
  const int came_from = u.players[p].last_sector();
  const std::string who = u.Who(p);
  found.Mend(who + ": came from sector " + N(came_from) + ", which does not exist (a retreat would take him there)",
             "cleared the sector " + who + " came from: a retreat goes out by a warp drawn at random",
             [&u, p, came_from] {
               u.data->UpdatePlayer(p, [came_from](PlayerRecord& rec) {
                 if (rec.last_sector() == came_from) rec.set_last_sector(0);
               });
             });
}

[[gnu::cold]] void CargoBeyondHolds(Universe& u, Findings& found, int p) {
  const PlayerRecord& r = u.players[p];
  found.Left(u.Who(p) + ": carries " + N(r.ore() + r.organics() + r.equipment()) + " holds of cargo in " +
             N(r.holds()) + " cargo holds");
}

[[gnu::cold]] void CreditsBeyondPlay(Universe& u, Findings& found, int p) {
  found.Left(u.Who(p) + ": holds" + Num(u.players[p].credits()) + " credits, more than play can make (" +
             Num(kMostCredits).substr(1) + ")");
}

[[gnu::cold]] void NoSuchTeam(Universe& u, Findings& found, int p) {
  const int team = u.players[p].team();
  const std::string who = u.Who(p);
  found.Mend(who + ": on team " + N(team) + ", which does not exist", "took " + who + " off team " + N(team),
             [&u, p, team] {
               u.data->UpdatePlayer(p, [team](PlayerRecord& rec) {
                 if (rec.on_team() != 1 || rec.team() != team) return;
                 rec.set_on_team(0);
                 rec.set_team(0);
               });
             });
}

[[gnu::cold]] void KilledByNobody(Universe& u, Findings& found, int p) {
  const PlayerRecord& r = u.players[p];
  const int killer = r.killed_by();
  const std::string who = u.Who(p);
  if (killer > 0) {
    found.Mend(who + ": killed by player " + N(killer) + ", who does not exist",
               "made a deleted player the killer of " + who, [&u, p, killer] {
                 u.data->UpdatePlayer(p, [killer](PlayerRecord& rec) {
                   if (rec.killed_by() == killer) rec.set_killed_by(kDeletedPlayer);
                 });
               });
    return;
  }
  const std::string killed = who + ": killed by " + N(killer) + ", which stands for no one";
  const int sector = r.sector();
  if (u.Map().IsSector(sector)) {
    // The ship stands in space, so it was never destroyed.
    found.Mend(killed + ", while his ship is in sector " + N(sector) +
                   ": his next call takes the ship for destroyed and gives him a new one (a new ship's credits, "
                   "fighters and holds, no cargo)",
               "marked " + who + " alive, as his ship in sector " + N(sector) + " is", [&u, p, killer, sector] {
                 u.data->UpdatePlayer(p, [killer, sector](PlayerRecord& rec) {
                   if (rec.killed_by() == killer && rec.sector() == sector) rec.set_killed_by(0);
                 });
               });
  } else {
    found.Mend(killed + ": his next call gives him a new ship without saying who destroyed the last",
               "marked the ship of " + who + " to be made new at his next call", [&u, p, killer] {
                 u.data->UpdatePlayer(p, [killer](PlayerRecord& rec) {
                   if (rec.killed_by() == killer) rec.set_killed_by(kShipToInitialise);
                 });
               });
  }
}

void CheckPlayer(Universe& u, Findings& found, const RecordMap& m, int p, const PlayerRecord& r, const Counts& counts,
                 const Above& beyond_play) {
  if (r.name_length() < 0 || r.name_length() > kTextWidth) BadNameLength(u, found, p);
  if (r.sector() < 0 || r.sector() > m.sectors()) BadSector(u, found, p);
  if (r.last_sector() != 0 && !m.IsSector(r.last_sector())) BadCameFrom(u, found, p);
  if (r.holds() >= 0 && r.ore() >= 0 && r.organics() >= 0 && r.equipment() >= 0 && r.empty_holds() < 0) {
    CargoBeyondHolds(u, found, p);
  }
  if (beyond_play(r.raw)) CreditsBeyondPlay(u, found, p);
  if (r.on_team() == 1 && !m.IsTeam(r.team())) NoSuchTeam(u, found, p);
  // A killer is a player who exists, the Cabal, a deleted player, or the
  // mark of a ship to be made new.
  const int killer = r.killed_by();
  if (killer > 0 ? !u.Exists(killer)
                 : killer < kCabal && killer != kDeletedPlayer && killer != kShipToInitialise) {
    KilledByNobody(u, found, p);
  }
  Negatives(u, found, [&u, p] { return u.Who(p); }, p, r.raw, counts);  // p is his record number
}

// A free record keeps what the next new player given it starts with; a
// deletion takes it off its team.
void CheckFreeRecord(Universe& u, Findings& found, int p) {
  const PlayerRecord& r = u.players[p];
  if (r.on_team() != 1) return;
  const int team = r.team();
  found.Mend("player " + N(p) + ": a free record, but on team " + N(team) +
                 ": the next new player given it starts on that team",
             "took the free record " + N(p) + " off team " + N(team), [&u, p, team] {
               u.data->UpdatePlayer(p, [team](PlayerRecord& rec) {
                 if (!rec.empty() || rec.on_team() != 1 || rec.team() != team) return;
                 rec.set_on_team(0);
                 rec.set_team(0);
               });
             });
}

}  // namespace

void CheckPlayers(Universe& u, Findings& found) {
  const Counts counts(PlayerRecord::Slots(), {"turns_left", "fighters", "holds", "ore", "organics", "equipment",
                                              "shields", "quarks", "cloaking", "credits", "ground_troops"});
  const Above beyond_play(FieldsOf(PlayerRecord::Slots(), {"credits"})[0], kMostCredits);
  // The pass keeps the map, the view of the records and its counts in copies
  // of its own, which no count it makes can be taken to change: they then
  // stay at hand instead of being fetched again for every player.
  const RecordMap m = u.Map();
  const Records<PlayerRecord> players = u.players;
  std::vector<int> members(static_cast<std::size_t>(m.team_record_count) + 1, 0);
  OccupantSlots occupants;
  occupants.Start(m);
  for (int p = 2; p <= m.last_player_record; ++p) {
    const PlayerRecord& r = players[p];
    occupants.Note(m, r);
    if (r.empty()) {
      CheckFreeRecord(u, found, p);
    } else {
      CheckPlayer(u, found, m, p, r, counts, beyond_play);
      CountTeamPlace(m, r, members);
    }
  }
  u.team_members = std::move(members);
  u.occupants = std::move(occupants);
}

}  // namespace dh::checker
