/*
 * Pins down which bytes of a RawRecord a named field takes and how the typed accessors treat them.
 * The slot lists are first compared with tables written out by hand; the accessors are then
 * checked against those lists through the raw bytes, so that a setter and getter agreeing on a
 * wrong slot would still fail. Later tests cover refused commodities, untouched neighbouring
 * bytes, name lengths, the integer range and the split of an amount into whole and fraction. The
 * tests share no state.
 */
#include "store/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/fault.h"

namespace dh {
namespace {

// The documented layout: text at 0 (40 bytes), integer k at 40 + 2(k - 1)
// for k = 1 ... 20, single 1 at 80, single 2 at 84, integer 21 at 88.
struct Slot {
  std::string field;
  int offset;
  int width;
};
Slot Text(const char* field) { return {field, 0, 40}; }
// Integer 20 lies at 40 + 2 * 19 = 78. The same formula would put integer 21 at 80, on top of
// single 1, so 21 has its own offset behind both singles.
Slot Int(const char* field, int k) { return {field, k == 21 ? 88 : 40 + 2 * (k - 1), 2}; }
Slot Single(const char* field, int k) { return {field, k == 1 ? 80 : 84, 4}; }

// Compares the two lists by field name, so their order does not matter. Equal sizes, with each
// expected field found at its offset and width, also rule out an extra slot.
void ExpectSlots(const std::vector<FieldSlot>& actual, const std::vector<Slot>& expected) {
  std::map<std::string, std::pair<int, int>> got;
  for (const auto& s : actual) {
    // emplace refuses a name it already holds, which shows a field listed twice; the first entry
    // stays for the comparison below.
    EXPECT_TRUE(got.emplace(s.field, std::make_pair(s.offset, s.width)).second) << "twice: " << s.field;
  }
  EXPECT_EQ(got.size(), expected.size());
  for (const auto& e : expected) {
    const auto it = got.find(e.field);
    // ASSERT leaves this function at the first missing field, because the next line would
    // otherwise dereference end().
    ASSERT_NE(it, got.end()) << "missing: " << e.field;
    EXPECT_EQ(it->second, std::make_pair(e.offset, e.width)) << e.field;
  }
}

TEST(RawRecord, SlotOffsets) {
  EXPECT_EQ(IntOffset(1), 40);
  EXPECT_EQ(IntOffset(20), 78);
  EXPECT_EQ(IntOffset(21), 88);
  EXPECT_EQ(SingleOffset(1), 80);
  EXPECT_EQ(SingleOffset(2), 84);
}

// Integers 12, 13, 18, 20 and 21 are not listed. Since the sizes are compared too, giving one of
// them a name means adding it here.
TEST(SlotMap, GameSettings) {
  ExpectSlots(GameSettings::Slots(),
              {Text("editor_password"), Int("password_length", 1), Int("start_year", 2), Int("turns_per_day", 3),
               Int("last_player_record", 4), Int("last_sector_record", 5), Int("last_port_record", 6),
               Int("initial_fighters", 7), Int("initial_credits", 8), Int("initial_holds", 9),
               Int("days_until_deletion", 10), Int("last_maintenance_day", 11), Int("last_planet_record", 14),
               Int("sysop_messages_off", 15), Int("sector_count", 16), Int("cabal_regeneration", 17),
               Int("team_record_count", 19)});
}

TEST(SlotMap, PlayerRecord) {
  ExpectSlots(PlayerRecord::Slots(),
              {Text("name"), Int("last_day_on", 1), Int("killed_by", 2), Int("turns_left", 3), Int("on_team", 4),
               Int("sector", 5), Int("fighters", 6), Int("holds", 7), Int("ore", 8), Int("organics", 9),
               Int("equipment", 10), Int("shields", 11), Int("name_length", 12), Int("quarks", 13),
               Int("occupant_next", 14), Int("occupant_player", 15), Int("last_sector", 16), Int("team", 17),
               Int("cloaking", 18), Int("rank_next", 19), Single("rank_value", 1), Single("credits", 2),
               Int("ground_troops", 21)});
}

// Sector records list no text and no singles. Warp w is integer w, so the six warps fill bytes 40
// to 51.
TEST(SlotMap, SectorRecord) {
  ExpectSlots(SectorRecord::Slots(),
              {Int("warps[1]", 1), Int("warps[2]", 2), Int("warps[3]", 3), Int("warps[4]", 4), Int("warps[5]", 5),
               Int("warps[6]", 6), Int("port", 7), Int("occupants", 8), Int("fighters", 11),
               Int("fighter_owner", 12), Int("planet", 14), Int("cabal_goal", 16), Int("cabal_location", 19)});
}

// The fractions do not run in commodity order: the first is integer 17 at byte 72, the second and
// third are 14 and 15 at 66 and 68. Their slot cannot be had by adding the commodity to a fixed
// base.
TEST(SlotMap, PortRecord) {
  ExpectSlots(PortRecord::Slots(),
              {Text("name"), Int("port_class", 1), Int("last_update_day", 2), Int("amount[1]", 3),
               Int("amount[2]", 4), Int("amount[3]", 5), Int("productivity[1]", 6), Int("productivity[2]", 7),
               Int("productivity[3]", 8), Int("max_change[1]", 9), Int("max_change[2]", 10),
               Int("max_change[3]", 11), Int("name_length", 12), Int("amount_fraction[1]", 17),
               Int("amount_fraction[2]", 14), Int("amount_fraction[3]", 15), Int("last_update_minute", 16)});
}

// The fourth commodity's slots stand apart from the first three: amounts 1 to 3 are integers 5 to
// 7, but amount 4 is integer 15.
TEST(SlotMap, PlanetRecord) {
  ExpectSlots(PlanetRecord::Slots(),
              {Text("name"), Int("last_update_day", 1), Int("productivity[1]", 2), Int("productivity[2]", 3),
               Int("productivity[3]", 4), Int("amount[1]", 5), Int("amount[2]", 6), Int("amount[3]", 7),
               Int("amount_fraction[1]", 8), Int("amount_fraction[2]", 9), Int("amount_fraction[3]", 10),
               Int("name_length", 12), Int("productivity[4]", 14), Int("amount[4]", 15),
               Int("amount_fraction[4]", 16), Int("last_update_minute", 17), Int("troops", 19), Int("owner", 20)});
}

TEST(SlotMap, TeamRecord) {
  ExpectSlots(TeamRecord::Slots(), {Int("active", 16), Single("password", 1), Int("members", 19)});
}

// The value stored little-endian at a named slot of the kind's list.
int SlotValue(const RawRecord& r, const std::vector<FieldSlot>& slots, const std::string& field) {
  for (const auto& s : slots) {
    if (field == s.field) {
      // The cast brings back the sign: -31 is stored as E1 FF, which joins to 65505 and becomes
      // -31 as a 16-bit value. Two bytes are read whatever the slot's width, so this suits integer
      // slots, not text or singles.
      return static_cast<std::int16_t>(r.bytes[s.offset] | (r.bytes[s.offset + 1] << 8));
    }
  }
  ADD_FAILURE() << "no slot " << field;
  return 0;
}

// "field[c]", as the slot lists name the entries of an indexed field.
std::string Indexed(const char* field, int c) {
  std::string name = field;
  name += '[';
  // Makes one digit, so c must be 0 to 9; the callers here pass 1 to 6.
  name += static_cast<char>('0' + c);
  name += ']';
  return name;
}

// The values differ by field and by commodity, so a write that lands in another field's slot shows
// up as a wrong number.
TEST(SlotMap, IndexedAccessorsWriteTheirListedSlots) {
  PortRecord port;
  for (const Commodity c : kTradeGoods) {
    port.set_amount(c, 100 + c);
    port.set_productivity(c, 200 + c);
    port.set_max_change(c, -(30 + c));
    port.set_amount_fraction(c, 400 + c);
    EXPECT_EQ(SlotValue(port.raw, PortRecord::Slots(), Indexed("amount", c)), 100 + c);
    EXPECT_EQ(SlotValue(port.raw, PortRecord::Slots(), Indexed("productivity", c)), 200 + c);
    EXPECT_EQ(SlotValue(port.raw, PortRecord::Slots(), Indexed("max_change", c)), -(30 + c));
    EXPECT_EQ(SlotValue(port.raw, PortRecord::Slots(), Indexed("amount_fraction", c)), 400 + c);
  }
  PlanetRecord planet;
  // A planet also keeps quarks, which a port refuses, hence the longer list than kTradeGoods.
  for (const Commodity c : {kOre, kOrganics, kEquipment, kQuarks}) {
    planet.set_productivity(c, 10 + c);
    planet.set_amount(c, 20 + c);
    planet.set_amount_fraction(c, 30 + c);
    EXPECT_EQ(SlotValue(planet.raw, PlanetRecord::Slots(), Indexed("productivity", c)), 10 + c);
    EXPECT_EQ(SlotValue(planet.raw, PlanetRecord::Slots(), Indexed("amount", c)), 20 + c);
    EXPECT_EQ(SlotValue(planet.raw, PlanetRecord::Slots(), Indexed("amount_fraction", c)), 30 + c);
  }
  SectorRecord sector;
  // All six warps are set before the first is read back, so a setter that spills into a
  // neighbouring warp is noticed.
  for (int w = 1; w <= 6; ++w) sector.set_warp(w, 500 - w);
  for (int w = 1; w <= 6; ++w) {
    EXPECT_EQ(SlotValue(sector.raw, SectorRecord::Slots(), Indexed("warps", w)), 500 - w);
  }
}

TEST(Records, TeamPasswordIsTheFourRawBytesOfSingleOne) {
  TeamRecord team;
  team.set_password("Zq9!");
  EXPECT_EQ(team.raw.bytes[80], 'Z');
  EXPECT_EQ(team.raw.bytes[81], 'q');
  EXPECT_EQ(team.raw.bytes[82], '9');
  EXPECT_EQ(team.raw.bytes[83], '!');
  EXPECT_EQ(team.password(), "Zq9!");
  // Bytes that no float conversion would keep: exponent 0 with a mantissa.
  team.raw.bytes[80] = 'A';
  team.raw.bytes[83] = 0;
  // The length is given because the string would otherwise end at the zero byte; password() has to
  // return all four bytes, zero included.
  EXPECT_EQ(team.password(), std::string("Aq9\0", 4));
}

// Slots of different fields lie side by side, so an unchecked index would quietly hit another
// field. A port's amounts are integers 3 to 5: counting on to commodity 4 would give integer 6,
// which is productivity[1], and back to 0 would give last_update_day.
TEST(Records, CommoditiesOutsideTheirKindAreRefusedNotReadFromANeighbour) {
  PortRecord port;
  PlanetRecord planet;
  PlayerRecord player;
  // 0 and 4 are the nearest values on either side of the range 1 to 3 that ports and cargo take.
  for (const int bad : {0, 4, 5, -1}) {
    const auto c = static_cast<Commodity>(bad);
    EXPECT_THROW(port.amount(c), std::out_of_range) << bad;
    EXPECT_THROW(port.set_amount_fraction(c, 1), std::out_of_range) << bad;
    EXPECT_THROW(port.set_productivity(c, 1), std::out_of_range) << bad;
    EXPECT_THROW(port.stock(c), std::out_of_range) << bad;
    EXPECT_THROW(player.cargo(c), std::out_of_range) << bad;
  }
  // For planets the upper limit is one higher, so 4 passes and 5 is the first value refused.
  EXPECT_THROW(planet.amount(static_cast<Commodity>(5)), std::out_of_range);
  EXPECT_THROW(planet.set_stock(static_cast<Commodity>(5), 1), std::out_of_range);
  EXPECT_THROW(planet.amount_fraction(static_cast<Commodity>(0)), std::out_of_range);
  EXPECT_NO_THROW(planet.amount(kQuarks));

  player.set_cargo(kOre, 1);
  player.set_cargo(kOrganics, 2);
  player.set_cargo(kEquipment, 3);
  player.set_holds(10);
  EXPECT_EQ(player.ore(), 1);
  EXPECT_EQ(player.organics(), 2);
  EXPECT_EQ(player.equipment(), 3);
  // 10 holds less 1 ore, 2 organics and 3 equipment leaves 4.
  EXPECT_EQ(player.empty_holds(), 4);
}

// The record starts full of random bytes, so a setter that clears or rewrites a neighbour is seen,
// which a record of zeros could hide. The fixed seed gives the same bytes on each run.
TEST(Records, ChangingOneFieldKeepsEveryOtherByte) {
  std::mt19937 gen(42);
  RawRecord original;
  for (auto& b : original.bytes) b = static_cast<std::uint8_t>(gen());
  struct Change {
    const char* what;
    // Builds the typed record from the raw one, changes one field and copies the bytes back, so
    // the way in and out must keep the other bytes as well.
    void (*apply)(RawRecord&);
    // Worked out from the slot tables: the ore fraction is integer 17, so 40 + 2 * 16 = 72 and 73;
    // the cabal location is integer 19, so 76 and 77.
    std::vector<int> bytes;  // the bytes the change may touch
  } changes[] = {
      {"ore fraction", [](RawRecord& r) { PortRecord p(r); p.set_amount_fraction(kOre, 1234); r = p.raw; }, {72, 73}},
      {"credits", [](RawRecord& r) { PlayerRecord p(r); p.set_credits(1e6f); r = p.raw; }, {84, 85, 86, 87}},
      {"ground troops", [](RawRecord& r) { PlayerRecord p(r); p.set_ground_troops(-5); r = p.raw; }, {88, 89}},
      {"team password", [](RawRecord& r) { TeamRecord t(r); t.set_password("abcd"); r = t.raw; }, {80, 81, 82, 83}},
      {"cabal location", [](RawRecord& r) { SectorRecord s(r); s.set_cabal_location(85); r = s.raw; }, {76, 77}},
  };
  for (const auto& c : changes) {
    // A fresh copy for each change, so that one change's bytes are not blamed on the next.
    RawRecord r = original;
    c.apply(r);
    for (int i = 0; i < kRecordSize; ++i) {
      // Bytes the change may touch are skipped, so this test does not tell whether the new value
      // arrived.
      const bool may = std::find(c.bytes.begin(), c.bytes.end(), i) != c.bytes.end();
      if (!may) {
        EXPECT_EQ(r.bytes[i], original.bytes[i]) << c.what << ", byte " << i;
      }
    }
  }
}

TEST(Records, NamesUseNameLength) {
  PlayerRecord p;
  p.set_name("Jo Smith");
  EXPECT_EQ(p.name_length(), 8);
  // The text is filled up with blanks to its 40 bytes: 8 letters and 32 blanks.
  EXPECT_EQ(p.raw.Text(), "Jo Smith" + std::string(32, ' '));
  p.set_name_length(2);
  EXPECT_EQ(p.name(), "Jo");
  // The text still holds "Jo Smith" here; a record counts as empty by its name length, not by its
  // text.
  p.set_name_length(0);
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.name(), "");
  // A stored length beyond the field is cut to 40 on reading, so name() does not run on into the
  // integers.
  p.set_name_length(99);
  EXPECT_EQ(p.name().size(), 40u);
  p.set_name(std::string(45, 'x'));
  EXPECT_EQ(p.name_length(), 40);
  GameSettings s;
  s.set_editor_password(std::string(40, 'P'));
  EXPECT_EQ(s.password_length(), 40);
  EXPECT_EQ(s.editor_password(), std::string(40, 'P'));
}

TEST(Records, IntegersAreSixteenBitSigned) {
  RawRecord r;
  // Integer 5 lies at 40 + 2 * 4 = 48; -32768 is 0x8000, stored low byte first as 00 80.
  r.SetInt(5, -32768);
  EXPECT_EQ(r.Int(5), -32768);
  EXPECT_EQ(r.bytes[48], 0x00);
  EXPECT_EQ(r.bytes[49], 0x80);
  r.SetInt(21, 32767);
  EXPECT_EQ(r.Int(21), 32767);
  EXPECT_EQ(r.bytes[88], 0xFF);
  EXPECT_EQ(r.bytes[89], 0x7F);
  // The first two values are one step beyond each end of the 16-bit range. They have to be refused
  // with error 6, not wrapped round.
  for (int bad : {32768, -32769, 100000}) {
    try {
      r.SetInt(5, bad);
      ADD_FAILURE() << bad << " was stored";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 6);
    }
  }
  // A refused value leaves the slot as it was.
  EXPECT_EQ(r.Int(5), -32768);
}

// The whole part is rounded down and the rest is counted in ten-thousandths, rounded to the
// nearest. So -0.25 becomes -1 and 7500, and 3.00004 loses its 0.4 of a ten-thousandth. For
// 12.99996 the rest rounds up to 10000 and is not carried into the whole part.
TEST(Records, SplitAmounts) {
  struct Case {
    float value;
    int whole;
    int fraction;
  } cases[] = {{12.5f, 12, 5000}, {12.99996f, 12, 10000}, {0, 0, 0}, {7, 7, 0}, {-0.25f, -1, 7500}, {3.00004f, 3, 0}};
  for (const auto& c : cases) {
    int whole = -1, fraction = -1;
    SplitAmount(c.value, whole, fraction);
    EXPECT_EQ(whole, c.whole) << c.value;
    EXPECT_EQ(fraction, c.fraction) << c.value;
  }
  PortRecord port;
  port.set_amount(kOrganics, 12);
  port.set_amount_fraction(kOrganics, 5000);
  // stock() joins the two slots again: 12 + 5000 / 10000 = 12.5.
  EXPECT_FLOAT_EQ(port.stock(kOrganics), 12.5f);
  port.set_stock(kOre, 12.99996f);
  EXPECT_EQ(port.amount(kOre), 12);
  EXPECT_EQ(port.amount_fraction(kOre), 10000);
  PlanetRecord planet;
  planet.set_stock(kQuarks, 99.25f);
  EXPECT_EQ(planet.amount(kQuarks), 99);
  EXPECT_EQ(planet.amount_fraction(kQuarks), 2500);
}

}  // namespace
}  // namespace dh
