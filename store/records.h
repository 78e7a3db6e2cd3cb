#pragma once
// The six kinds of record of the game data file. Each wraps the raw bytes, so
// a read-modify-write keeps every byte it does not change. Each kind's slot
// map is one list below: F(field, slot) for integers, S(field, slot) for
// singles; the field tables built from the same lists are what tests check
// against the file layout.
#include <string>
#include <string_view>
#include <vector>

#include "store/commodity.h"
#include "store/raw_record.h"

namespace dh {

struct FieldSlot {
  const char* field;
  int offset;  // byte offset in the record
  int width;   // 2 for integers, 4 for singles
};

#define DH_SETTINGS_FIELDS(F, S)                                                          \
  F(password_length, 1) F(start_year, 2) F(turns_per_day, 3) F(last_player_record, 4)      \
  F(last_sector_record, 5) F(last_port_record, 6) F(initial_fighters, 7)                   \
  F(initial_credits, 8) F(initial_holds, 9) F(days_until_deletion, 10)                     \
  F(last_maintenance_day, 11) F(last_planet_record, 14) F(sysop_messages_off, 15)          \
  F(sector_count, 16) F(cabal_regeneration, 17) F(team_record_count, 19)

#define DH_PLAYER_FIELDS(F, S)                                                            \
  F(last_day_on, 1) F(killed_by, 2) F(turns_left, 3) F(on_team, 4) F(sector, 5)            \
  F(fighters, 6) F(holds, 7) F(ore, 8) F(organics, 9) F(equipment, 10) F(shields, 11)      \
  F(name_length, 12) F(quarks, 13) F(occupant_next, 14) F(occupant_player, 15)             \
  F(last_sector, 16) F(team, 17) F(cloaking, 18) F(rank_next, 19) S(rank_value, 1)         \
  S(credits, 2) F(ground_troops, 21)

#define DH_SECTOR_FIELDS(F, S)                                                            \
  F(port, 7) F(occupants, 8) F(fighters, 11) F(fighter_owner, 12) F(planet, 14)            \
  F(cabal_goal, 16) F(cabal_location, 19)

#define DH_PORT_FIELDS(F, S) F(port_class, 1) F(last_update_day, 2) F(name_length, 12) F(last_update_minute, 16)

#define DH_PLANET_FIELDS(F, S) \
  F(last_update_day, 1) F(name_length, 12) F(last_update_minute, 17) F(troops, 19) F(owner, 20)

#define DH_TEAM_FIELDS(F, S) F(active, 16) F(members, 19)

#define DH_INT_ACCESSORS(field, slot)                     \
  int field() const { return raw.Int(slot); }             \
  void set_##field(int v) { raw.SetInt(slot, v); }
#define DH_SINGLE_ACCESSORS(field, slot)                  \
  float field() const { return raw.Single(slot); }        \
  void set_##field(float v) { raw.SetSingle(slot, v); }

class TypedRecord {
 public:
  TypedRecord() = default;
  explicit TypedRecord(const RawRecord& r) : raw(r) {}
  RawRecord raw;
};

// The name of a record whose length is kept in name_length (slot 12).
std::string NameOf(const RawRecord& raw);
void SetNameOf(RawRecord& raw, std::string_view name);

class GameSettings : public TypedRecord {
 public:
  using TypedRecord::TypedRecord;
  DH_SETTINGS_FIELDS(DH_INT_ACCESSORS, DH_SINGLE_ACCESSORS)
  std::string editor_password() const { return raw.Text().substr(0, Clip(password_length())); }
  void set_editor_password(std::string_view p);
  static const std::vector<FieldSlot>& Slots();

 private:
  static std::size_t Clip(int n) { return n < 0 ? 0 : n > kTextWidth ? kTextWidth : n; }
};

// Who did it, where a field names a player record (killed_by, fighter_owner,
// an event's actor): these values stand for no player.
inline constexpr int kCabal = -1;
inline constexpr int kDeletedPlayer = -98;
// killed_by of a ship to be made new at its owner's next call.
inline constexpr int kShipToInitialise = -99;
// The port classes the game knows are 1 ... kPortClasses (the universe
// tables make every port one of them).
inline constexpr int kPortClasses = 3;
// Sol, the home port: sector 1, whose port is port 1.
inline constexpr int kSol = 1;
// The sector of the Cabal's base, and the Cabal fighters it holds when it is
// made and each time a conquest restocks it.
inline constexpr int kCabalBase = 85;
inline constexpr int kCabalBaseFighters = 3000;
// The Cabal's fleet groups 1 ... kCabalGroups: group g is kept in the record
// of sector g (cabal_location, cabal_goal). New groups set out from the
// reservoir sector, and a group heads back there once its size leaves its
// kind's bounds: kWanderingGroupLeast ... kWanderingGroupMost fighters for
// the wandering groups 3 to 5, kAttackGroupLeast ... kAttackGroupMost for
// the attack groups 6 to 9.
inline constexpr int kCabalGroups = 9;
inline constexpr int kCabalReservoir = 83;
inline constexpr int kWanderingGroupLeast = 50, kWanderingGroupMost = 100;
inline constexpr int kAttackGroupLeast = 20, kAttackGroupMost = 50;
// The most fighters a ship may carry or a sector hold, and the most cargo
// holds a ship may have.
inline constexpr int kMostFighters = 9999;
inline constexpr int kMostHolds = 50;

class PlayerRecord : public TypedRecord {
 public:
  using TypedRecord::TypedRecord;
  DH_PLAYER_FIELDS(DH_INT_ACCESSORS, DH_SINGLE_ACCESSORS)
  std::string name() const { return NameOf(raw); }
  void set_name(std::string_view n) { SetNameOf(raw, n); }
  bool empty() const { return name_length() == 0; }
  // Units of a trade good carried (ore, organics or equipment).
  int cargo(Commodity c) const { return raw.Int(7 + TradeGood(c)); }
  void set_cargo(Commodity c, int v) { raw.SetInt(7 + TradeGood(c), v); }
  // Holds that carry nothing.
  int empty_holds() const { return holds() - ore() - organics() - equipment(); }
  static const std::vector<FieldSlot>& Slots();
};

// The warps a sector has room for, shown as warps A to F.
inline constexpr int kWarps = 6;

class SectorRecord : public TypedRecord {
 public:
  using TypedRecord::TypedRecord;
  DH_SECTOR_FIELDS(DH_INT_ACCESSORS, DH_SINGLE_ACCESSORS)
  // warps[1..kWarps]; 0 = no warp there.
  int warp(int i) const { return raw.Int(i); }
  void set_warp(int i, int v) { raw.SetInt(i, v); }
  // Every negative owner is the Cabal.
  bool cabal_owned() const { return fighter_owner() < 0; }
  static const std::vector<FieldSlot>& Slots();
};

// Split amounts: whole part truncated towards minus infinity, fraction the
// rounded ten-thousandths (which may be 10000), in single precision.
void SplitAmount(float value, int& whole, int& fraction);

// A record that makes and keeps goods, as a port and a planet do: per good
// a productivity, and a stock kept as a split amount. Kind names the slots
// of each good (ProductivitySlot, AmountSlot, FractionSlot), which refuse
// (throw std::out_of_range) a commodity the kind does not keep.
template <class Kind>
class GoodsRecord : public TypedRecord {
 public:
  GoodsRecord() = default;
  explicit GoodsRecord(const RawRecord& r) : TypedRecord(r) {}
  int productivity(Commodity c) const { return raw.Int(Kind::ProductivitySlot(c)); }
  void set_productivity(Commodity c, int v) { raw.SetInt(Kind::ProductivitySlot(c), v); }
  int amount(Commodity c) const { return raw.Int(Kind::AmountSlot(c)); }
  void set_amount(Commodity c, int v) { raw.SetInt(Kind::AmountSlot(c), v); }
  int amount_fraction(Commodity c) const { return raw.Int(Kind::FractionSlot(c)); }
  void set_amount_fraction(Commodity c, int v) { raw.SetInt(Kind::FractionSlot(c), v); }
  // Stock as one number: amount + amount_fraction / 10000, in single
  // precision as the game computes it.
  float stock(Commodity c) const {
    return static_cast<float>(amount(c)) + static_cast<float>(amount_fraction(c)) / 10000.0f;
  }
  void set_stock(Commodity c, float value) {
    int whole = 0, fraction = 0;
    SplitAmount(value, whole, fraction);
    set_amount(c, whole);
    set_amount_fraction(c, fraction);
  }
};

// A port trades the three trade goods.
class PortRecord : public GoodsRecord<PortRecord> {
 public:
  using GoodsRecord::GoodsRecord;
  DH_PORT_FIELDS(DH_INT_ACCESSORS, DH_SINGLE_ACCESSORS)
  std::string name() const { return NameOf(raw); }
  void set_name(std::string_view n) { SetNameOf(raw, n); }
  int max_change(Commodity c) const { return raw.Int(8 + TradeGood(c)); }
  void set_max_change(Commodity c, int v) { raw.SetInt(8 + TradeGood(c), v); }
  static int ProductivitySlot(Commodity c) { return 5 + TradeGood(c); }
  static int AmountSlot(Commodity c) { return 2 + TradeGood(c); }
  static int FractionSlot(Commodity c);
  static const std::vector<FieldSlot>& Slots();
};

// A planet makes the three trade goods and quarks.
class PlanetRecord : public GoodsRecord<PlanetRecord> {
 public:
  using GoodsRecord::GoodsRecord;
  DH_PLANET_FIELDS(DH_INT_ACCESSORS, DH_SINGLE_ACCESSORS)
  std::string name() const { return NameOf(raw); }
  void set_name(std::string_view n) { SetNameOf(raw, n); }
  static int ProductivitySlot(Commodity c);
  static int AmountSlot(Commodity c);
  static int FractionSlot(Commodity c);
  static const std::vector<FieldSlot>& Slots();
};

// The most players one team may have.
inline constexpr int kMostTeamMembers = 4;

class TeamRecord : public TypedRecord {
 public:
  using TypedRecord::TypedRecord;
  DH_TEAM_FIELDS(DH_INT_ACCESSORS, DH_SINGLE_ACCESSORS)
  // The password is the kPasswordLength raw bytes of single 1.
  static constexpr std::size_t kPasswordLength = 4;
  std::string password() const;
  void set_password(std::string_view p);
  // The team is gone and its number free for the next one created.
  void Dissolve() {
    set_active(0);
    set_password("");
  }
  static const std::vector<FieldSlot>& Slots();
};

}  // namespace dh
