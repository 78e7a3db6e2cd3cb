/*
 * Turns fields that need more than one slot access into bytes of a raw record and back, and builds
 * for each kind of record a table of where its fields lie. The tables expand the same field lists
 * as the accessors in the header, so a slot changed there moves both. Fields reached by an index
 * (warps, goods) or kept as text are in no list and are added by hand. Port and planet goods go
 * through slot functions that the accessors and the tables share.
 */
#include "store/records.h"

#include <algorithm>
#include <cmath>

namespace dh {
namespace {

// The trailing comma lets a whole field list expand inside an initializer's braces.
#define DH_INT_ENTRY(field, slot) FieldSlot{#field, IntOffset(slot), 2},
#define DH_SINGLE_ENTRY(field, slot) FieldSlot{#field, SingleOffset(slot), 4},

// The length comes from the record, so it is forced into 0 ... kTextWidth: a negative one gives an
// empty name, one too large stops at the end of the text.
std::size_t ClipLength(int n) { return n < 0 ? 0 : n > kTextWidth ? kTextWidth : n; }

}  // namespace

std::string NameOf(const RawRecord& raw) {
  return std::string(reinterpret_cast<const char*>(raw.bytes.data()), ClipLength(raw.Int(12)));
}

void SetNameOf(RawRecord& raw, std::string_view name) {
  // Cut before both writes, so that the length stored never exceeds the text stored.
  name = name.substr(0, std::min<std::size_t>(name.size(), kTextWidth));
  raw.SetText(name);
  raw.SetInt(12, static_cast<int>(name.size()));
}

void GameSettings::set_editor_password(std::string_view p) {
  p = p.substr(0, std::min<std::size_t>(p.size(), kTextWidth));
  raw.SetText(p);
  set_password_length(static_cast<int>(p.size()));
}

const std::vector<FieldSlot>& GameSettings::Slots() {
  static const std::vector<FieldSlot> slots{
      FieldSlot{"editor_password", 0, kTextWidth}, DH_SETTINGS_FIELDS(DH_INT_ENTRY, DH_SINGLE_ENTRY)};
  return slots;
}

const std::vector<FieldSlot>& PlayerRecord::Slots() {
  static const std::vector<FieldSlot> slots{FieldSlot{"name", 0, kTextWidth},
                                            DH_PLAYER_FIELDS(DH_INT_ENTRY, DH_SINGLE_ENTRY)};
  return slots;
}

const std::vector<FieldSlot>& SectorRecord::Slots() {
  static const std::vector<FieldSlot> slots{
      FieldSlot{"warps[1]", IntOffset(1), 2}, FieldSlot{"warps[2]", IntOffset(2), 2},
      FieldSlot{"warps[3]", IntOffset(3), 2}, FieldSlot{"warps[4]", IntOffset(4), 2},
      FieldSlot{"warps[5]", IntOffset(5), 2}, FieldSlot{"warps[6]", IntOffset(6), 2},
      DH_SECTOR_FIELDS(DH_INT_ENTRY, DH_SINGLE_ENTRY)};
  return slots;
}

int PortRecord::FractionSlot(Commodity c) {
  // Entry 0 is filler: goods count from 1, so good 1 has its fraction in slot 17, good 2 in 14.
  static const int kSlots[] = {0, 17, 14, 15};
  return kSlots[TradeGood(c)];
}

namespace {

// Slots of a planet's productivity, amount and fraction, by commodity 1-4.
int PlanetSlot(Commodity c, int column) {
  static const int kSlots[][3] = {{2, 5, 8}, {3, 6, 9}, {4, 7, 10}, {14, 15, 16}};
  // Must come before the lookup, which has no bounds check of its own.
  InfoOf(c);  // refuses what is no commodity
  return kSlots[c - 1][column];
}

}  // namespace

int PlanetRecord::ProductivitySlot(Commodity c) { return PlanetSlot(c, 0); }
int PlanetRecord::AmountSlot(Commodity c) { return PlanetSlot(c, 1); }
int PlanetRecord::FractionSlot(Commodity c) { return PlanetSlot(c, 2); }

const std::vector<FieldSlot>& PortRecord::Slots() {
  static const std::vector<FieldSlot> slots = [] {
    std::vector<FieldSlot> s{FieldSlot{"name", 0, kTextWidth}, DH_PORT_FIELDS(DH_INT_ENTRY, DH_SINGLE_ENTRY)};
    // The empty first name lets a commodity number index the names directly.
    static const char* kAmount[] = {"", "amount[1]", "amount[2]", "amount[3]"};
    static const char* kProd[] = {"", "productivity[1]", "productivity[2]", "productivity[3]"};
    static const char* kMax[] = {"", "max_change[1]", "max_change[2]", "max_change[3]"};
    static const char* kFrac[] = {"", "amount_fraction[1]", "amount_fraction[2]", "amount_fraction[3]"};
    for (const Commodity c : kTradeGoods) {
      s.push_back({kAmount[c], IntOffset(AmountSlot(c)), 2});
      s.push_back({kProd[c], IntOffset(ProductivitySlot(c)), 2});
      // The same slots as max_change() in the header; the two must change together.
      s.push_back({kMax[c], IntOffset(8 + c), 2});
      s.push_back({kFrac[c], IntOffset(FractionSlot(c)), 2});
    }
    return s;
  }();
  return slots;
}

const std::vector<FieldSlot>& PlanetRecord::Slots() {
  static const std::vector<FieldSlot> slots = [] {
    std::vector<FieldSlot> s{FieldSlot{"name", 0, kTextWidth}, DH_PLANET_FIELDS(DH_INT_ENTRY, DH_SINGLE_ENTRY)};
    static const char* kProd[] = {"", "productivity[1]", "productivity[2]", "productivity[3]", "productivity[4]"};
    static const char* kAmount[] = {"", "amount[1]", "amount[2]", "amount[3]", "amount[4]"};
    static const char* kFrac[] = {"", "amount_fraction[1]", "amount_fraction[2]", "amount_fraction[3]",
                                  "amount_fraction[4]"};
    for (const Commodity c : {kOre, kOrganics, kEquipment, kQuarks}) {
      s.push_back({kProd[c], IntOffset(ProductivitySlot(c)), 2});
      s.push_back({kAmount[c], IntOffset(AmountSlot(c)), 2});
      s.push_back({kFrac[c], IntOffset(FractionSlot(c)), 2});
    }
    return s;
  }();
  return slots;
}

const std::vector<FieldSlot>& TeamRecord::Slots() {
  static const std::vector<FieldSlot> slots{FieldSlot{"password", SingleOffset(1), 4},
                                            DH_TEAM_FIELDS(DH_INT_ENTRY, DH_SINGLE_ENTRY)};
  return slots;
}

std::string TeamRecord::password() const {
  // Read as bytes, never as a number. The result is always four characters, padding included.
  const auto* p = &raw.bytes[SingleOffset(1)];
  return std::string(p, p + kPasswordLength);
}

void TeamRecord::set_password(std::string_view p) {
  auto* q = &raw.bytes[SingleOffset(1)];
  // A longer password is cut and a shorter one filled with spaces: "ab" is kept as "ab  ", and an
  // empty one as four spaces.
  for (std::size_t i = 0; i < kPasswordLength; ++i) q[i] = i < p.size() ? static_cast<std::uint8_t>(p[i]) : ' ';
}

void SplitAmount(float value, int& whole, int& fraction) {
  // Floor, not a cast, keeps the fraction from going negative: -0.25 gives whole -1 and fraction
  // 7500, which add up to -0.25 again.
  const float w = std::floor(value);
  whole = static_cast<int>(w);
  // Adding 0.5 before the floor rounds to the nearest ten-thousandth. A carry to 10000 is not
  // moved into whole; the sum of both parts still comes out right.
  fraction = static_cast<int>(std::floor((value - w) * 10000.0f + 0.5f));
}

}  // namespace dh
