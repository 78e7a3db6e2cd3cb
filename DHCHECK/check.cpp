#include "DHCHECK/check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/radio.h"
#include "DH2SUB/scoreboard.h"
#include "DH2SUB/ships.h"
#include "store/clock.h"
#include "store/data_file.h"
#include "store/message_files.h"
#include "store/num.h"
#include "store/options.h"
#include "store/text_file.h"
#include "store/undo_journal.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListsRebuilt = "rebuilt the occupant lists from the players' sectors";
constexpr const char* kCommodities[] = {"", "ore", "organics", "equipment", "quarks"};
constexpr int kMostFraction = 10000;
// No gain of play (a bet won, a sale, a bounty, a transfer) reaches 2^20
// credits, and from 2^44 on a single no longer grows by less than that: play
// never takes credits past 2^44.
constexpr float kMostCredits = 17592186044416.0f;

std::string N(int n) { return std::to_string(n); }

std::string Plural(long long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One problem: its line, and its mend when it has one sound mend.
struct Finding {
  std::string text;
  std::string mended;  // what the mend does; empty: left for the sysop
  std::function<void()> mend;
  // Set for a problem that makes every other mend unsound while it stands:
  // why nothing else is mended.
  std::string holds_back;
};

// A count a record keeps, which the game never lets fall below 0.
template <class R>
struct Count {
  std::string name;
  std::function<double(const R&)> get;
  std::function<void(R&)> clear;
};

template <class R, class V>
Count<R> Field(std::string name, V (R::*get)() const, void (R::*set)(V)) {
  return {std::move(name), [get](const R& r) { return (r.*get)(); }, [set](R& r) { (r.*set)(V(0)); }};
}

// The stock of commodity c, amount, productivity (when with_productivity)
// and fraction, in the order of the record's slot table.
template <class R>
void AddStock(std::vector<Count<R>>& counts, Commodity c, bool with_productivity) {
  const std::string name = kCommodities[c];
  counts.push_back({name + " amount", [c](const R& r) { return r.amount(c); }, [c](R& r) { r.set_amount(c, 0); }});
  if (with_productivity) {
    counts.push_back({name + " productivity", [c](const R& r) { return r.productivity(c); },
                      [c](R& r) { r.set_productivity(c, 0); }});
  }
  counts.push_back({name + " fraction", [c](const R& r) { return r.amount_fraction(c); },
                    [c](R& r) { r.set_amount_fraction(c, 0); }});
}

std::vector<Count<PlayerRecord>> PlayerCounts() {
  using P = PlayerRecord;
  return {Field("turns left", &P::turns_left, &P::set_turns_left),  Field("fighters", &P::fighters, &P::set_fighters),
          Field("holds", &P::holds, &P::set_holds),                 Field("ore", &P::ore, &P::set_ore),
          Field("organics", &P::organics, &P::set_organics),        Field("equipment", &P::equipment, &P::set_equipment),
          Field("shields", &P::shields, &P::set_shields),           Field("quarks", &P::quarks, &P::set_quarks),
          Field("cloaking", &P::cloaking, &P::set_cloaking),        Field("credits", &P::credits, &P::set_credits),
          Field("ground troops", &P::ground_troops, &P::set_ground_troops)};
}

std::vector<Count<SectorRecord>> SectorCounts() {
  return {Field("fighters", &SectorRecord::fighters, &SectorRecord::set_fighters)};
}

std::vector<Count<PortRecord>> PortCounts() {
  std::vector<Count<PortRecord>> counts;
  for (const Commodity c : kTradeGoods) AddStock(counts, c, true);
  return counts;
}

std::vector<Count<PlanetRecord>> PlanetCounts() {
  std::vector<Count<PlanetRecord>> counts{Field("troops", &PlanetRecord::troops, &PlanetRecord::set_troops)};
  for (const Commodity c : kPlanetGoods) {
    counts.push_back({std::string(kCommodities[c]) + " productivity",
                      [c](const PlanetRecord& r) { return r.productivity(c); },
                      [c](PlanetRecord& r) { r.set_productivity(c, 0); }});
    AddStock(counts, c, false);
  }
  return counts;
}

class Checker {
 public:
  // Opens the files and takes the guards, the maintenance's first, as the
  // game nests them. The guards of DHDATA.DAT are held on a file description
  // of their own, which stays usable when the settings are damaged.
  Checker(RetryState& retry, Clock& clock)
      : retry_(retry), clock_(clock), data_locks_(kDataFileName, kRecordSize, retry, clock) {
    maintenance_.emplace(data_locks_, kMaintenanceGuard);
    ranking_.emplace(data_locks_, kRankingGuard);
    occupants_.emplace(data_locks_, kOccupantListGuard);
    if (FileExists(kEventFileName)) {
      events_ = std::make_unique<EventFile>(retry_, clock_);
      events_guard_.emplace(events_->file(), kEventFileGuard);
    }
    if (FileExists(kRadioFileName)) {
      radio_ = std::make_unique<RadioFile>(retry_, clock_);
      radio_guard_.emplace(radio_->file(), kRadioFileGuard);
    }
  }

  std::vector<Finding> Run() {
    OpenData();
    if (data_) {
      CheckJournal();
      Load();
      CheckPlayers();
      CheckSectors();
      CheckLists();
      CheckPorts();
      CheckPlanets();
      CheckTeams();
    }
    CheckEvents();
    CheckRadio();
    CheckOptions();
    return std::move(findings_);
  }

 private:
  void Left(std::string text) { findings_.push_back({std::move(text), "", {}, ""}); }
  void Mend(std::string text, std::string mended, std::function<void()> mend) {
    findings_.push_back({std::move(text), std::move(mended), std::move(mend), ""});
  }

  const RecordMap& Map() const { return data_->map(); }
  bool Exists(int p) const { return Map().IsPlayer(p) && !players_[p].empty(); }
  // "Gwen (player 7)", or "player 7" for a record without a name.
  std::string Who(int p) const {
    const std::string name = Map().IsPlayer(p) ? players_[p].name() : "";
    return name.empty() ? "player " + N(p) : name + " (player " + N(p) + ")";
  }

  void OpenData() {
    try {
      data_ = std::make_unique<DataFile>(retry_, clock_);
    } catch (const RunTimeError& e) {
      if (e.number() != kBadRecordNumber) throw;
      findings_.push_back(
          {std::string(e.what()) + " - its records, and the players the messages name, were not checked", "", {},
           std::string("Nothing is mended until ") + kDataFileName +
               " is fixed: restore it from a backup, then run DHCHECK again."});
    }
  }

  // A journal of the daily maintenance stands only while a run is under way
  // (never while the checker holds the maintenance's guard) or after a run
  // that was broken off. Its mend is the next run's own settling of it.
  void CheckJournal() {
    const LeftJournal left = FindLeftJournal();
    if (!left.found) return;
    const std::string name = kUndoJournalName;
    const int done_day = data_->settings().last_maintenance_day();
    const auto settle = [this, done_day] { SettleUndoJournal(retry_, clock_, done_day); };
    if (!left.readable) {
      Mend(name + " cannot be read: the next daily maintenance removes it and undoes nothing of the run it was kept "
                  "for",
           "removed " + name, settle);
    } else if (left.day > done_day) {
      findings_.push_back({name + ": the daily maintenance of day " + N(left.day) +
                               " was broken off; the next call undoes what it changed and runs it again",
                           "undid what the broken maintenance run of day " + N(left.day) +
                               " changed; the next call runs it again",
                           settle,
                           "Nothing else was mended: the other problems were found in the records as the broken run "
                           "left them. Run DHCHECK again to check them as they are now."});
    } else {
      Mend(name + ": left by " +
               (left.day == 0 ? std::string("a daily maintenance broken off before it changed anything")
                              : "the daily maintenance of day " + N(left.day) + ", which finished") +
               "; nothing in it is undone, and the next daily maintenance removes it",
           "removed " + name, settle);
    }
  }

  // Each kind read in one go, indexed by its own numbers (a player by his
  // record number).
  void Load() {
    const RecordMap& m = Map();
    Load(players_, 2, 2, m.P);
    Load(sectors_, 1, m.P + 1, m.S);
    Load(ports_, 1, m.S + 1, m.T);
    Load(planets_, 1, m.T + 1, m.L);
    Load(teams_, 1, m.L + 1, m.L + m.N);
  }
  // Records first ... last as entries number ... of `into`.
  template <class R>
  void Load(std::vector<R>& into, int number, int first, int last) {
    into.assign(static_cast<std::size_t>(number), R());
    const std::vector<R> records = data_->ReadRangeAs<R>(first, last);
    into.insert(into.end(), records.begin(), records.end());
  }

  // One finding for every count of the record below 0; the mend sets each
  // such count, as the record then stands, to 0.
  template <class R, class Update>
  void Negatives(const std::string& who, const R& record, const std::vector<Count<R>>& counts, Update update) {
    std::string list;
    for (const auto& c : counts) {
      if (c.get(record) < 0) list += (list.empty() ? "" : ", ") + c.name + " " + Num(c.get(record));
    }
    if (list.empty()) return;
    Mend(who + ": negative " + list, "set the negative counts of " + who + " to 0", [=] {
      update([&](R& r) {
        for (const auto& c : counts) {
          if (c.get(r) < 0) c.clear(r);
        }
      });
    });
  }

  void CheckPlayers() {
    const RecordMap& m = Map();
    const auto counts = PlayerCounts();
    for (int p = 2; p <= m.P; ++p) {
      const PlayerRecord& r = players_[p];
      if (r.empty()) continue;
      const std::string who = Who(p);
      if (r.name_length() < 0) {
        Left(who + ": its name length is " + N(r.name_length()) +
             ", so the game takes the record for no player and for no free record (name or delete the player in "
             "the editor)");
      }
      const int sector = r.sector();
      if (sector < 0) {
        Mend(who + ": in sector " + N(sector) + ", which does not exist",
             "took " + who + " out of space: the next call starts at Sol", [=, this] {
               data_->UpdatePlayer(p, [](PlayerRecord& rec) {
                 if (rec.sector() < 0) rec.set_sector(0);
               });
             });
      } else if (sector > m.sectors()) {
        Left(who + ": in sector " + N(sector) + ", beyond the last sector (" + N(m.sectors()) + ")");
      }
      const int came_from = r.last_sector();
      if (came_from != 0 && !m.IsSector(came_from)) {
        Mend(who + ": came from sector " + N(came_from) + ", which does not exist (a retreat would take him there)",
             "cleared the sector " + who + " came from: a retreat goes out by a warp drawn at random", [=, this] {
               data_->UpdatePlayer(p, [came_from](PlayerRecord& rec) {
                 if (rec.last_sector() == came_from) rec.set_last_sector(0);
               });
             });
      }
      if (r.holds() >= 0 && r.ore() >= 0 && r.organics() >= 0 && r.equipment() >= 0 && r.empty_holds() < 0) {
        Left(who + ": carries " + N(r.ore() + r.organics() + r.equipment()) + " holds of cargo in " + N(r.holds()) +
             " cargo holds");
      }
      if (r.credits() > kMostCredits) {
        Left(who + ": holds" + Num(r.credits()) + " credits, more than play can make (" + Num(kMostCredits).substr(1) +
             ")");
      }
      const int team = r.team();
      if (r.on_team() == 1 && !m.IsTeam(team)) {
        Mend(who + ": on team " + N(team) + ", which does not exist", "took " + who + " off team " + N(team),
             [=, this] {
               data_->UpdatePlayer(p, [team](PlayerRecord& rec) {
                 if (rec.on_team() != 1 || rec.team() != team) return;
                 rec.set_on_team(0);
                 rec.set_team(0);
               });
             });
      }
      const int killer = r.killed_by();
      if (killer > 0 && !Exists(killer)) {
        Mend(who + ": killed by player " + N(killer) + ", who does not exist",
             "made a deleted player the killer of " + who, [=, this] {
               data_->UpdatePlayer(p, [killer](PlayerRecord& rec) {
                 if (rec.killed_by() == killer) rec.set_killed_by(kDeletedPlayer);
               });
             });
      }
      Negatives(who, r, counts, [this, p](const auto& change) { data_->UpdatePlayer(p, change); });
    }
  }

  void CheckSectors() {
    const RecordMap& m = Map();
    const auto counts = SectorCounts();
    std::vector<int> planet_sector(static_cast<std::size_t>(m.planets()) + 1, 0);  // the first sector naming it
    for (int s = 1; s <= m.sectors(); ++s) {
      const SectorRecord& r = sectors_[s];
      const std::string who = "sector " + N(s);
      for (int i = 1; i <= 6; ++i) {
        if (r.warp(i) != 0 && !m.IsSector(r.warp(i))) {
          Left(who + ": warp " + std::string(1, static_cast<char>('A' + i - 1)) + " leads to sector " +
               N(r.warp(i)) + ", which does not exist");
        }
      }
      if (r.port() != 0 && !m.IsPort(r.port())) Left(who + ": its port " + N(r.port()) + " does not exist");
      const int planet = r.planet();
      if (planet != 0 && !m.IsPlanet(planet)) {
        Left(who + ": its planet " + N(planet) + " does not exist");
      } else if (planet != 0 && planets_[planet].name_length() == 0) {
        Mend(who + ": its planet " + N(planet) + " is a free planet record", "took the free planet out of " + who,
             [=, this] {
               data_->UpdateBothAs<SectorRecord, PlanetRecord>(
                   m.Sector(s), m.Planet(planet), [planet](SectorRecord& rec, PlanetRecord& free) {
                     if (rec.planet() == planet && free.name_length() == 0) rec.set_planet(0);
                   });
             });
      } else if (planet != 0 && planet_sector[planet] != 0) {
        Left(who + ": its planet " + N(planet) + " (" + planets_[planet].name() + ") stands in sector " +
             N(planet_sector[planet]) + " too");
      } else if (planet != 0) {
        planet_sector[planet] = s;
      }
      const int owner = r.fighter_owner();
      if (owner > 0 && !Exists(owner)) {
        Mend(who + ": its " + N(r.fighters()) + " fighters belong to player " + N(owner) + ", who does not exist",
             "removed the fighters of " + who, [=, this] {
               data_->UpdateSector(s, [owner](SectorRecord& rec) {
                 if (rec.fighter_owner() != owner) return;
                 rec.set_fighter_owner(0);
                 rec.set_fighters(0);
               });
             });
      }
      Negatives(who, r, counts, [this, s](const auto& change) { data_->UpdateSector(s, change); });
    }
    // Cabal group g is kept in the record of sector g.
    for (int g = 1; g <= std::min(9, m.sectors()); ++g) {
      const std::string group = "Cabal group " + N(g);
      const int location = sectors_[g].cabal_location();
      if (location != 0 && !m.IsSector(location)) {
        Mend(group + ": stands in sector " + N(location) + ", which does not exist", "disbanded " + group,
             [=, this] {
               data_->UpdateSector(g, [location](SectorRecord& rec) {
                 if (rec.cabal_location() == location) rec.set_cabal_location(0);
               });
             });
      }
      const int goal = sectors_[g].cabal_goal();
      if (goal != 0 && !m.IsSector(goal)) {
        Mend(group + ": heads for sector " + N(goal) + ", which does not exist", "cleared the goal of " + group,
             [=, this] {
               data_->UpdateSector(g, [goal](SectorRecord& rec) {
                 if (rec.cabal_goal() == goal) rec.set_cabal_goal(0);
               });
             });
      }
    }
  }

  // Every ship in space in exactly one cell, of its own sector's list; no
  // list that loops, leaves the player records or shares a cell; no cell
  // taken for a ship that is not there.
  void CheckLists() {
    const RecordMap& m = Map();
    const auto rebuild = [this] { RebuildOccupantLists(*data_); };
    const auto list_problem = [&](const std::string& text) { Mend(text, kListsRebuilt, rebuild); };
    std::vector<int> list_of(static_cast<std::size_t>(m.P) + 1, 0);  // the sector whose list holds the cell
    std::vector<int> cell_of(static_cast<std::size_t>(m.P) + 1, 0);  // the cell that lists the ship
    for (int s = 1; s <= m.sectors(); ++s) {
      const std::string who = "sector " + N(s);
      std::string from = "starts at";
      for (int c = sectors_[s].occupants(), prev = 0; c != 0; prev = c, c = players_[c].occupant_next()) {
        if (prev != 0) from = "goes from cell " + N(prev) + " to";
        if (!m.IsPlayer(c)) {
          list_problem(who + ": its occupant list " + from + " cell " + N(c) + ", which is no player record");
          break;
        }
        if (list_of[c] == s) {
          list_problem(who + ": its occupant list " + from + " cell " + N(c) + " again (a loop)");
          break;
        }
        if (list_of[c] != 0) {
          list_problem(who + ": its occupant list " + from + " cell " + N(c) + ", which is in the list of sector " +
                       N(list_of[c]) + " too");
          break;
        }
        list_of[c] = s;
        const int q = players_[c].occupant_player();
        const std::string cell = who + ": cell " + N(c) + " of its occupant list";
        if (q == 0) {
          list_problem(cell + " is a free cell");
          break;
        }
        if (!Exists(q)) {
          list_problem(cell + " stands for " + (m.IsPlayer(q) ? "the deleted player " + N(q) : "record " + N(q)) +
                       ", which is no ship");
        } else if (players_[q].sector() != s) {
          list_problem(cell + " stands for " + Who(q) + ", whose ship is " +
                       (players_[q].sector() <= 0 ? "not in space" : "in sector " + N(players_[q].sector())));
        } else if (cell_of[q] != 0) {
          list_problem(cell + " stands for " + Who(q) + ", who is in cell " + N(cell_of[q]) + " already");
        } else {
          cell_of[q] = c;
        }
      }
    }
    for (int p = 2; p <= m.P; ++p) {
      if (Exists(p) && m.IsSector(players_[p].sector()) && cell_of[p] == 0) {
        list_problem(Who(p) + ": the ship in sector " + N(players_[p].sector()) + " is in no occupant list");
      }
      const int q = players_[p].occupant_player();
      if (q != 0 && list_of[p] == 0) {
        list_problem("cell " + N(p) + ": taken for " + (Exists(q) ? Who(q) : "record " + N(q)) +
                     ", but in no sector's occupant list");
      }
    }
  }

  // Fractions are ten-thousandths, 0 ... 10000.
  template <class R>
  void CheckFractions(const std::string& who, const R& r, int last) {
    for (int i = 1; i <= last; ++i) {
      const auto c = static_cast<Commodity>(i);
      if (r.amount_fraction(c) > kMostFraction) {
        Left(who + ": " + kCommodities[c] + " fraction " + N(r.amount_fraction(c)) + ", above 10000");
      }
    }
  }

  void CheckPorts() {
    const auto counts = PortCounts();
    for (int k = 1; k <= Map().ports(); ++k) {
      const std::string who = "port " + N(k) + " (" + ports_[k].name() + ")";
      CheckFractions(who, ports_[k], 3);
      for (const Commodity c : kTradeGoods) {
        if (ports_[k].max_change(c) != 0 && ports_[k].productivity(c) < 1) {
          Left(who + ": trades " + kCommodities[c] + " with productivity " + N(ports_[k].productivity(c)) +
               ", but its price divides by the productivity (the game asks the base price)");
        }
      }
      Negatives(who, ports_[k], counts, [this, k](const auto& change) { data_->UpdatePort(k, change); });
    }
  }

  void CheckPlanets() {
    const auto counts = PlanetCounts();
    for (int k = 1; k <= Map().planets(); ++k) {
      const PlanetRecord& r = planets_[k];
      if (r.name_length() == 0) continue;
      const std::string who = "planet " + N(k) + " (" + r.name() + ")";
      const int owner = r.owner();
      if (owner > 0 && !Map().IsPlayer(owner)) {
        Mend(who + ": owned by record " + N(owner) + ", which is no player", "gave " + who + " to nobody",
             [=, this] {
               data_->UpdatePlanet(k, [owner](PlanetRecord& rec) {
                 if (rec.owner() == owner) rec.set_owner(0);
               });
             });
      }
      CheckFractions(who, r, 4);
      Negatives(who, r, counts, [this, k](const auto& change) { data_->UpdatePlanet(k, change); });
    }
  }

  // The players on team t, each record as player(p) gives it.
  template <class Player>
  int Members(int t, Player player) const {
    int count = 0;
    for (int p = 2; p <= Map().P; ++p) {
      const PlayerRecord& r = player(p);
      if (!r.empty() && r.on_team() == 1 && r.team() == t) ++count;
    }
    return count;
  }

  // A team's members are the players on it; it is in use while it has any.
  // The mend counts them again as the records stand when it runs.
  void CheckTeams() {
    for (int t = 1; t <= Map().N; ++t) {
      const int count = Members(t, [this](int p) -> const PlayerRecord& { return players_[p]; });
      const TeamRecord& r = teams_[t];
      if (r.members() == count && r.active() == (count > 0 ? 1 : 0)) continue;
      Mend("team " + N(t) + ": counts " + Plural(r.members(), "member", "members") + " and is marked " +
               (r.active() == 1 ? "in use" : "free") + ", but " + Plural(count, "player is", "players are") +
               " on it",
           "recounted the members of team " + N(t), [=, this] {
             const int now = Members(t, [this](int p) { return data_->ReadPlayer(p); });
             data_->UpdateTeam(t, [now](TeamRecord& rec) {
               rec.set_members(now);
               rec.set_active(now > 0 ? 1 : 0);
             });
           });
    }
  }

  // The header of a message file counts the records 2 ... last in use; it
  // may count no more than the file holds. Returns the last record to read.
  template <class File, class Header>
  int CheckHeader(File& file, const char* name, int last, Header set_last) {
    const int count = file.file().Count();
    if (last < 1) {
      Mend(std::string(name) + ": its header counts " + N(last) + " records", "emptied the list of " + std::string(name),
           [=, &file] { file.Update(1, [=](auto& h) { set_last(h, last, 1); }); });
      return 1;
    }
    if (last > count) {
      Mend(std::string(name) + ": its header counts records up to " + N(last) + ", but the file holds " + N(count),
           "lowered the header of " + std::string(name) + " to " + N(count),
           [=, &file] { file.Update(1, [=](auto& h) { set_last(h, last, count); }); });
      return count;
    }
    return last;
  }

  void CheckEvents() {
    if (!events_) return Left(std::string(kEventFileName) + " is missing");
    if (events_->file().Count() < 1) return Left(std::string(kEventFileName) + " holds no header record");
    const EventMessage header = events_->Read(1);
    const int last = CheckHeader(*events_, kEventFileName, header.recipient, [](EventMessage& h, int was, int now) {
      if (h.recipient == was) h.recipient = now;
    });
    const int newest = header.type;
    if (newest < 0 || newest > last) {
      Mend(std::string(kEventFileName) + ": its newest record " + N(newest) + " is outside its list",
           std::string("cleared the newest record of ") + kEventFileName, [=, this] {
             events_->Update(1, [=](EventMessage& h) {
               if (h.type == newest) h.type = 0;
             });
           });
    }
    if (!data_) return;
    for (int r = 2; r <= last; ++r) {
      const EventMessage m = events_->Read(r);
      if (m.type != kFightersDestroyed && m.type != kGroundTroopsDestroyed) continue;
      const std::string who = std::string(kEventFileName) + " record " + N(r);
      if (!Exists(m.recipient)) {
        Mend(who + ": an event for player " + N(m.recipient) + ", who does not exist",
             "deleted event " + N(r) + " of " + kEventFileName, [=, this] {
               events_->Update(r, [=](EventMessage& now) {
                 if (now == m) now = EventMessage{0, 0, 0, 0, now.var_c};
               });
             });
      } else if (m.type == kFightersDestroyed && m.var_a != kCabal && m.var_a != kDeletedPlayer &&
                 !Exists(m.var_a)) {
        Mend(who + ": fighters destroyed by player " + N(m.var_a) + ", who does not exist",
             "made a deleted player the actor of event " + N(r) + " of " + kEventFileName, [=, this] {
               events_->Update(r, [=](EventMessage& now) {
                 if (now == m) now.var_a = kDeletedPlayer;
               });
             });
      }
    }
  }

  void CheckRadio() {
    if (!radio_) return Left(std::string(kRadioFileName) + " is missing");
    if (radio_->file().Count() < 1) return Left(std::string(kRadioFileName) + " holds no header record");
    const int last = CheckHeader(*radio_, kRadioFileName, radio_->Read(1).active, [](RadioMessage& h, int was, int now) {
      if (h.active == was) h.active = now;
    });
    if (!data_) return;
    for (int r = 2; r <= last; ++r) {
      const RadioMessage m = radio_->Read(r);
      if (m.active == 0) continue;
      const std::string who = std::string(kRadioFileName) + " record " + N(r);
      if (!Exists(m.to)) {
        Mend(who + ": a message to player " + N(m.to) + ", who does not exist",
             "deleted radio message " + N(r) + " of " + kRadioFileName, [=, this] {
               radio_->Update(r, [=](RadioMessage& now) {
                 if (now == m) now.active = 0;
               });
             });
      } else if (!Map().IsPlayer(m.from)) {
        Left(who + ": a message from record " + N(m.from) + ", which is no player (the game shows it as from Unknown)");
      }
    }
  }

  void CheckOptions() {
    int aliases = 0;
    try {
      aliases = ReadOptions().aliases;
    } catch (const RunTimeError& e) {
      Left(e.what());
    }
    if (FileExists(kAliasFileName)) {
      try {
        ReadAllAliases();
      } catch (const RunTimeError& e) {
        Left(e.what());
      }
    } else if (aliases == 1) {
      Left(std::string(kAliasFileName) + " is missing, but " + kOptionsFileName + " turns aliases on");
    }
  }

  RetryState& retry_;
  Clock& clock_;
  RecordFile data_locks_;
  std::optional<RecordFile::Guard> maintenance_, occupants_, ranking_;
  std::unique_ptr<DataFile> data_;
  std::unique_ptr<EventFile> events_;
  std::optional<RecordFile::Guard> events_guard_;
  std::unique_ptr<RadioFile> radio_;
  std::optional<RecordFile::Guard> radio_guard_;

  std::vector<PlayerRecord> players_;
  std::vector<SectorRecord> sectors_;
  std::vector<PortRecord> ports_;
  std::vector<PlanetRecord> planets_;
  std::vector<TeamRecord> teams_;
  std::vector<Finding> findings_;
};

std::string Capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The copy a repair makes of a file before it changes it: DHDATA.DAT is
// copied to DHDATA.BAK.
void Backup(std::ostream& out) {
  for (const char* name : {kDataFileName, kEventFileName, kRadioFileName, kUndoJournalName}) {
    if (!FileExists(name)) continue;
    const std::string copy = fs::path(name).replace_extension(".BAK").string();
    fs::copy_file(name, copy, fs::copy_options::overwrite_existing);
    out << "Copied " << name << " to " << copy << ".\n";
  }
}

}  // namespace

int CheckUniverse(bool repair, std::ostream& out, std::ostream& err) {
  RetryState retry;
  SystemClock clock;
  const char* step = "could not check the universe";
  try {
    if (!FileExists(kDataFileName)) {
      err << "DHCHECK: " << fs::current_path().string() << " holds no " << kDataFileName
          << ": not a game directory\n";
      return kCheckUnreadable;
    }
    Checker checker(retry, clock);
    out << "Checking the universe in " << fs::current_path().string() << "\n";
    const std::vector<Finding> findings = checker.Run();
    for (const Finding& f : findings) out << Capitalised(f.text) << "\n";
    if (findings.empty()) {
      out << "No problems found.\n";
      return kCheckClean;
    }
    if (!repair) {
      out << Plural(findings.size(), "problem", "problems") << " found.\n";
      return kCheckFoundProblems;
    }
    const auto holding = std::find_if(findings.begin(), findings.end(),
                                      [](const Finding& f) { return !f.holds_back.empty(); });
    const auto made = [&](const Finding& f) {
      return f.mend && (holding == findings.end() || !f.holds_back.empty());
    };
    const auto mended = static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), made));
    if (mended > 0) {
      step = "could not copy the files; nothing was mended";
      Backup(out);
      step = "stopped while mending; the *.BAK copies hold the files as they were";
      std::set<std::string> done;
      for (const Finding& f : findings) {
        if (!made(f) || !done.insert(f.mended).second) continue;
        f.mend();
        out << "Mended: " << f.mended << ".\n";
      }
    }
    if (holding != findings.end() && findings.size() > 1) out << holding->holds_back << "\n";
    for (const Finding& f : findings) {
      if (!made(f)) out << "Left for the sysop: " << Capitalised(f.text) << "\n";
    }
    out << Plural(findings.size(), "problem", "problems") << " found: " << mended << " mended, "
        << findings.size() - mended << " left for the sysop.\n";
    return kCheckFoundProblems;
  } catch (const std::exception& e) {
    out.flush();
    err << "DHCHECK: " << step << ": " << e.what() << "\n";
    return kCheckUnreadable;
  }
}

}  // namespace dh
