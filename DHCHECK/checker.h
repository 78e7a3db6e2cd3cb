#pragma once
// The parts of the universe checker: one file for each kind of record or
// file it checks, each adding what it finds, with the one sound mend of each
// problem that has one, to the findings of a run.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "store/data_file.h"
#include "store/message_files.h"

namespace dh::checker {

// One problem: its line, and its mend when it has one sound mend.
struct Finding {
  std::string text;
  std::string mended;  // what the mend does; empty: left for the sysop
  std::function<void()> mend;
  // Set for a problem that makes every other mend unsound while it stands:
  // why nothing else is mended.
  std::string holds_back;
};

class Findings {
 public:
  // A problem left for the sysop.
  void Left(std::string text) { list.push_back({std::move(text), "", {}, ""}); }
  // A problem and its mend, which decides again from the records as they
  // stand when it is made.
  void Mend(std::string text, std::string mended, std::function<void()> mend) {
    list.push_back({std::move(text), std::move(mended), std::move(mend), ""});
  }
  // A problem that holds back every other mend (see Finding::holds_back).
  void HoldBack(std::string text, std::string mended, std::function<void()> mend, std::string holds_back) {
    list.push_back({std::move(text), std::move(mended), std::move(mend), std::move(holds_back)});
  }

  std::vector<Finding> list;
};

// The records of one kind as read in one go, indexed by their own numbers
// (a player by his record number) from `first` on: a view of the
// Universe's copy of DHDATA.DAT, in which each record is its 90 bytes and
// nothing else.
template <class R>
class Records {
 public:
  Records() = default;
  // The records from `bytes` on; none when bytes is null.
  Records(int first, const std::uint8_t* bytes)
      : first_(first), records_(bytes == nullptr ? nullptr : std::launder(reinterpret_cast<const R*>(bytes))) {
    static_assert(sizeof(R) == kRecordSize && std::is_trivially_copyable_v<R>);
  }
  const R& operator[](int n) const { return records_[n - first_]; }

 private:
  int first_ = 1;
  const R* records_ = nullptr;
};

// What the occupant lists need of a player record, as a cell and as a ship,
// and what the walk along the lists (CheckOccupantLists) learns of it: the
// walk then stays in a small table instead of jumping through the records,
// and finds all it needs of a cell in one place.
struct OccupantSlot {
  std::int16_t next;    // occupant_next
  std::int16_t player;  // occupant_player: the ship the cell is taken for
  std::int16_t sector;  // the ship's sector
  std::int16_t list;    // the sector whose list holds the cell; 0 until met
  std::int16_t cell;    // the cell that lists the ship; 0 until met
  bool ship;            // a ship: the record is no free one
};

// The slots of every player record, noted as the players go by, and how many
// ships are in space and how many cells are taken, which the walk meets
// once each in lists that are whole.
struct OccupantSlots {
  // For the player records of m, from record 2 on.
  void Start(const RecordMap& m) {
    slot.assign(2, {});  // records 0 and 1 are no player's
    slot.reserve(static_cast<std::size_t>(m.last_player_record) + 1);
    in_space = taken = 0;
  }
  // The next player record.
  void Note(const RecordMap& m, const PlayerRecord& r) {
    const OccupantSlot& s = slot.emplace_back(OccupantSlot{static_cast<std::int16_t>(r.occupant_next()),
                                                           static_cast<std::int16_t>(r.occupant_player()),
                                                           static_cast<std::int16_t>(r.sector()), 0, 0, !r.empty()});
    in_space += InSpace(m, s);
    taken += s.player != 0;
  }
  static bool InSpace(const RecordMap& m, const OccupantSlot& s) { return s.ship && m.IsSector(s.sector); }

  std::vector<OccupantSlot> slot;  // by record number
  int in_space = 0;
  int taken = 0;
};

// The game directory's files as the checker holds them, and the records of
// DHDATA.DAT.
struct Universe {
  Universe(RetryState& r, Clock& c) : retry(r), clock(c) {}

  RetryState& retry;
  Clock& clock;
  std::unique_ptr<DataFile> data;      // none when DHDATA.DAT is no universe
  std::unique_ptr<EventFile> events;   // none when missing
  std::unique_ptr<RadioFile> radio;    // none when missing
  Records<PlayerRecord> players;
  Records<SectorRecord> sectors;
  Records<PortRecord> ports;
  Records<PlanetRecord> planets;
  Records<TeamRecord> teams;
  // The players on each team, by team number, and the occupant lists'
  // slots, both made by CheckPlayers as the players go by.
  std::vector<int> team_members;
  OccupantSlots occupants;
  // The records read by Load, records 2 on (memory that nothing fills first).
  std::unique_ptr<std::uint8_t[]> records;

  // Reads every record after the settings in one read under one shared
  // lock over them all: one view of the universe at one moment.
  void Load();
  const RecordMap& Map() const { return data->map(); }
  // Player p has a ship (his record is no free one).
  bool Exists(int p) const { return Map().IsPlayer(p) && !players[p].empty(); }
  // "Gwen (player 7)", or "player 7" for a record without a name or whose
  // name length is more than a name holds.
  std::string Who(int p) const;
};

// What a finding calls the record it is about, made only when there is a
// finding.
using Name = std::function<std::string()>;

// Each adds what it finds; those of the records need them loaded.
void CheckJournal(Universe& u, Findings& found);
void CheckSettings(Universe& u, Findings& found);
void CheckPlayers(Universe& u, Findings& found);
void CheckSectors(Universe& u, Findings& found);
void CheckOccupantLists(Universe& u, Findings& found);  // after CheckPlayers
void CheckPorts(Universe& u, Findings& found);
void CheckPlanets(Universe& u, Findings& found);
void CheckTeams(Universe& u, Findings& found);  // after CheckPlayers
// Counts player r in `members` (by team number) when he is on a team.
inline void CountTeamPlace(const RecordMap& m, const PlayerRecord& r, std::vector<int>& members) {
  if (!r.empty() && r.on_team() == 1 && m.IsTeam(r.team())) ++members[static_cast<std::size_t>(r.team())];
}
void CheckEvents(Universe& u, Findings& found);
void CheckRadio(Universe& u, Findings& found);
void CheckOptions(Findings& found);

// A field of a record kind's slot table, and the name the report gives it:
// blanks for underscores, a commodity's field after the commodity, its
// amount's fraction as its fraction ("amount_fraction[2]" is "organics
// fraction").
struct Field {
  std::string name;
  FieldSlot slot;
};
// The fields of the slot table named (by their names without the
// commodity), in the table's order. Throws std::logic_error for a name the
// table lacks.
std::vector<Field> FieldsOf(const std::vector<FieldSlot>& slots, std::initializer_list<std::string_view> names);
// An integer's or a single's value in the record.
double ValueOf(const RawRecord& record, const Field& field);
// Whether that value is below 0, from its sign alone: an integer's top bit,
// a single's sign bit when it is no 0 (exponent byte 0).
inline bool Negative(const RawRecord& record, const Field& field) {
  const std::uint8_t* at = record.bytes.data() + field.slot.offset;
  return field.slot.width == 4 ? at[3] != 0 && (at[2] & 0x80) != 0 : (at[1] & 0x80) != 0;
}

// Fields of a kind that play never takes below 0, and the bits of a record
// that hold their signs, for a quick look at a whole record: a record with
// none of them set has no count below 0.
struct Counts {
  Counts(const std::vector<FieldSlot>& slots, std::initializer_list<std::string_view> names);
  // The record's numbers (after its text, where no count is) are looked at
  // eight bytes at a time, its last two (integer 21) on their own.
  bool AnySign(const RawRecord& record) const {
    const std::uint8_t* numbers = record.bytes.data() + kTextWidth;
    std::uint64_t any = 0;
    for (std::size_t w = 0; w < kWords; ++w) {
      std::uint64_t word;
      std::memcpy(&word, numbers + 8 * w, 8);
      any |= word & signs[w];
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, numbers + 8 * kWords, 2);
    return (any | (tail & signs[kWords])) != 0;
  }

  static constexpr std::size_t kWords = (kRecordSize - kTextWidth) / 8;
  std::vector<Field> fields;  // as FieldsOf gives them
  // The sign bits, eight bytes of the record's numbers to a word as they
  // lie in memory, the last word for the last two bytes.
  std::array<std::uint64_t, kWords + 1> signs{};
};
static_assert(kRecordSize == kTextWidth + 8 * Counts::kWords + 2);

// The findings of Negatives for a record with a sign bit of a count set,
// which `name` names.
void NegativeCounts(Universe& u, Findings& found, const std::string& name, int n, const RawRecord& record,
                    const Counts& counts);

// One finding for every count of the record below 0; the mend sets each
// such field of record n, as the record then stands, to 0. who() names the
// record.
template <class Who>
void Negatives(Universe& u, Findings& found, const Who& who, int n, const RawRecord& record, const Counts& counts) {
  if (counts.AnySign(record)) NegativeCounts(u, found, who(), n, record, counts);
}

// One finding for each fraction of an amount (ten-thousandths, 0 ... 10000)
// above 10000.
void Fractions(Findings& found, const Name& who, const RawRecord& record, const std::vector<Field>& fractions);

std::string N(int n);
std::string Plural(long long n, const std::string& one, const std::string& many);
// The commodities' names, by number (1 ore ... 4 quarks).
inline constexpr const char* kCommodities[] = {"", "ore", "organics", "equipment", "quarks"};

}  // namespace dh::checker
