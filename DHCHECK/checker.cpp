/*
 * Gives the record checks their common tools: the loaded copy of the universe, the names used in
 * reports, and the tests for counts below 0 and fractions too high. Load fills one buffer that the
 * five Records views point into, so it must run before Who is asked about a player. Counts turns
 * chosen fields of a slot table into a mask of sign bits; a record that the mask picks out goes to
 * NegativeCounts, whose mend works on the record in the file and not on the loaded copy.
 */
#include "DHCHECK/checker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "store/mbf.h"
#include "store/num.h"
#include "store/read_once.h"

namespace dh::checker {
namespace {

constexpr int kMostFraction = 10000;

// A field's name without the index of "amount[2]".
std::string_view Base(std::string_view field) { return field.substr(0, field.find('[')); }

// The index of a port's or a planet's field is a commodity.
std::string Spoken(std::string_view field) {
  // The index is read as a single digit, so it must be 0 to 4 to stay within kCommodities.
  // "amount[2]" has no underscore to strip and becomes "organics amount".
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
  // The teams follow the planets, so this is the last record in use. Record 2 lies at offset 0 of
  // the buffer: with last at 201, 200 records are read.
  const int last = m.last_planet_record + m.team_record_count;
  if (last < 2) return;
  const auto size = static_cast<std::size_t>(last - 1) * kRecordSize;
  records = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  ReadRangeOnce(data->file(), 2, last, {records.get(), size});
  const auto at = [&](int n) -> const std::uint8_t* {
    // A kind that would begin past the last record, such as teams when there are none, gets a null
    // view, which must not be indexed.
    return n <= last ? records.get() + static_cast<std::size_t>(n - 2) * kRecordSize : nullptr;
  };
  players = {2, at(2)};
  sectors = {1, at(m.last_player_record + 1)};
  ports = {1, at(m.last_sector_record + 1)};
  planets = {1, at(m.last_port_record + 1)};
  teams = {1, at(m.last_planet_record + 1)};
}

std::string Universe::Who(int p) const {
  // The length is tested before name() is called, and IsPlayer before the record is touched, so a
  // damaged length or a bad number falls back to the plain "player" form.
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
  // A misspelt name would otherwise silently leave its field unchecked.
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
  // The low byte comes first; the step through 16 bits restores the sign, so bytes FE FF give -2
  // and not 65534.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
}

Counts::Counts(const std::vector<FieldSlot>& slots, std::initializer_list<std::string_view> names)
    : fields(FieldsOf(slots, names)) {
  std::array<std::uint8_t, 8 * (kWords + 1)> bytes{};
  for (const Field& c : fields) {
    // The sign is in the third byte of a single and the second of an integer, counted from the end
    // of the text: an integer 4 bytes in sets byte 5. Copying the bytes into words keeps the mask
    // in step with AnySign on either byte order.
    bytes[static_cast<std::size_t>(c.slot.offset - kTextWidth + (c.slot.width == 4 ? 2 : 1))] = 0x80;
  }
  std::memcpy(signs.data(), bytes.data(), bytes.size());
}

void NegativeCounts(Universe& u, Findings& found, const std::string& name, int n, const RawRecord& record,
                    const Counts& counts) {
  std::string list;
  for (const Field& c : counts.fields) {
    if (Negative(record, c)) list += (list.empty() ? "" : ", ") + c.name + " " + Num(ValueOf(record, c));
  }
  if (list.empty()) return;  // only singles of 0 with their sign bit set
  // The closure copies the fields but refers to u, which must therefore outlive the finding. Signs
  // are tested again inside Update, so a count that has since risen to 0 or more is kept.
  found.Mend(name + ": negative " + list, "set the negative counts of " + name + " to 0",
             [&u, n, fields = counts.fields] {
               u.data->Update(n, [&](RawRecord& r) {
                 for (const Field& c : fields) {
                   // Zero bytes are 0 as an integer and as a single alike.
                   if (Negative(r, c)) std::fill_n(r.bytes.begin() + c.slot.offset, c.slot.width, 0);
                 }
               });
             });
}

void Fractions(Findings& found, const Name& who, const RawRecord& record, const std::vector<Field>& fractions) {
  for (const Field& f : fractions) {
    const int fraction = static_cast<int>(ValueOf(record, f));
    // Exactly 10000 passes and 10001 is reported; a fraction below 0 is not noticed here.
    if (fraction > kMostFraction) found.Left(who() + ": " + f.name + " " + N(fraction) + ", above 10000");
  }
}

std::string N(int n) { return std::to_string(n); }

std::string Plural(long long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace dh::checker
