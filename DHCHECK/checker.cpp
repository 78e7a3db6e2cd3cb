#include "DHCHECK/checker.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "store/mbf.h"
#include "store/num.h"

namespace dh::checker {
namespace {

constexpr int kMostFraction = 10000;

template <class R>
Records<R> ReadKind(DataFile& data, int number, int first, int last) {
  return {number, data.ReadRangeAs<R>(first, last)};
}

// A field's name without the index of "amount[2]".
std::string_view Base(std::string_view field) { return field.substr(0, field.find('[')); }

// The index of a port's or a planet's field is a commodity.
std::string Spoken(std::string_view field) {
  const std::size_t bracket = field.find('[');
  std::string name(Base(field));
  if (name.starts_with("amount_")) name.erase(0, 7);
  for (char& c : name) c = c == '_' ? ' ' : c;
  if (bracket == std::string_view::npos) return name;
  return std::string(kCommodities[field[bracket + 1] - '0']) + " " + name;
}

}  // namespace

void Universe::Load() {
  const RecordMap& m = Map();
  players = ReadPlayers();
  sectors = ReadKind<SectorRecord>(*data, 1, m.last_player_record + 1, m.last_sector_record);
  ports = ReadKind<PortRecord>(*data, 1, m.last_sector_record + 1, m.last_port_record);
  planets = ReadKind<PlanetRecord>(*data, 1, m.last_port_record + 1, m.last_planet_record);
  teams = ReadKind<TeamRecord>(*data, 1, m.last_planet_record + 1, m.last_planet_record + m.team_record_count);
}

Records<PlayerRecord> Universe::ReadPlayers() const {
  return ReadKind<PlayerRecord>(*data, 2, 2, Map().last_player_record);
}

std::string Universe::Who(int p) const {
  const bool named = Map().IsPlayer(p) && players[p].name_length() <= kTextWidth;
  const std::string name = named ? players[p].name() : "";
  return name.empty() ? "player " + N(p) : name + " (player " + N(p) + ")";
}

std::vector<Field> FieldsOf(const std::vector<FieldSlot>& slots, std::initializer_list<std::string_view> names) {
  std::vector<Field> fields;
  for (const FieldSlot& slot : slots) {
    if (std::find(names.begin(), names.end(), Base(slot.field)) != names.end()) {
      fields.push_back({Spoken(slot.field), slot});
    }
  }
  for (const std::string_view name : names) {
    if (std::none_of(slots.begin(), slots.end(), [&](const FieldSlot& s) { return Base(s.field) == name; })) {
      throw std::logic_error("no field " + std::string(name) + " in the slot table");
    }
  }
  return fields;
}

double ValueOf(const RawRecord& record, const Field& field) {
  const std::uint8_t* at = record.bytes.data() + field.slot.offset;
  if (field.slot.width == 4) return MbfToFloat(at);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
}

void Negatives(Universe& u, Findings& found, const Name& who, int n, const RawRecord& record,
               const std::vector<Field>& counts) {
  std::string list;
  for (const Field& c : counts) {
    if (ValueOf(record, c) < 0) list += (list.empty() ? "" : ", ") + c.name + " " + Num(ValueOf(record, c));
  }
  if (list.empty()) return;
  const std::string name = who();
  found.Mend(name + ": negative " + list, "set the negative counts of " + name + " to 0", [&u, n, counts] {
    u.data->Update(n, [&](RawRecord& r) {
      for (const Field& c : counts) {
        // Zero bytes are 0 as an integer and as a single alike.
        if (ValueOf(r, c) < 0) std::fill_n(r.bytes.begin() + c.slot.offset, c.slot.width, 0);
      }
    });
  });
}

void Fractions(Findings& found, const Name& who, const RawRecord& record, const std::vector<Field>& fractions) {
  for (const Field& f : fractions) {
    const int fraction = static_cast<int>(ValueOf(record, f));
    if (fraction > kMostFraction) found.Left(who() + ": " + f.name + " " + N(fraction) + ", above 10000");
  }
}

std::string N(int n) { return std::to_string(n); }

std::string Plural(long long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace dh::checker
