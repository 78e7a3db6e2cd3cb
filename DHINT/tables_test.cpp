/*
 * Checks the built-in 500- and 200-sector tables as data, both as ParseTables returns them and as
 * raw text. The warp tests reduce the sector rows to a Shape, using breadth-first distances from
 * each sector, and compare it with fixed totals; the port tests check names, sample rows and class
 * rules. The small tables are also held against the large ones: warps above 200 are cut except in
 * the rows of kRewired, and the ports are the first 73. Sectors and ports count from 1 but rows
 * from 0, hence the - 1 and + 1 throughout.
 */
#include "DHINT/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "store/text_file.h"

namespace dh {
namespace {

using Warps = std::vector<std::array<int, 6>>;

UniverseTables Tables500() { return ParseTables(Tables500Text(), 500, 160); }
UniverseTables Tables200() { return ParseTables(Tables200Text(), 200, 73); }

// What the shape of a sector table comes to. A self-warp counts as a warp of
// its sector and is its own return, so it is never one-way.
struct Shape {
  int warps = 0;
  std::map<int, int> sectors_with;          // number of warps -> sectors
  std::set<std::pair<int, int>> one_way;    // (from, to)
  // The sectors with a direct warp to 1 or to 85, not those that merely reach them over several
  // warps.
  std::set<int> leading_to_1, leading_to_85;
  bool strongly_connected = true;
  int diameter = 0;                         // longest shortest path
  int farthest_from_1 = 0;
};

// Looks for a direct warp only. A `to` of 0 would match an empty slot, so ShapeOf skips zeros
// before it asks.
bool Leads(const Warps& w, int from, int to) {
  const auto& row = w[from - 1];
  return std::find(row.begin(), row.end(), to) != row.end();
}

// Breadth-first search that returns the fewest warps from `from` to each sector, indexed by sector
// number. Sectors that cannot be reached keep -1, and so does index 0, which stands for no sector.
std::vector<int> DistancesFrom(const Warps& w, int from) {
  std::vector<int> dist(w.size() + 1, -1);
  std::deque<int> queue{from};
  dist[from] = 0;
  while (!queue.empty()) {
    const int s = queue.front();
    queue.pop_front();
    for (int t : w[s - 1]) {
      // A sector gets its distance when it is first met, which is by a shortest route; the test
      // for < 0 also keeps it from being queued twice, so loops in the map and self-warps end.
      if (t != 0 && dist[t] < 0) {
        dist[t] = dist[s] + 1;
        queue.push_back(t);
      }
    }
  }
  return dist;
}

// Runs one search per sector, so the whole map is measured from each starting point. Warps must
// lie within 0 to w.size(), because they are used as indexes here and in the two helpers.
Shape ShapeOf(const Warps& w) {
  Shape shape;
  const int n = static_cast<int>(w.size());
  for (int s = 1; s <= n; ++s) {
    int count = 0;
    for (int t : w[s - 1]) {
      if (t == 0) continue;
      ++count;
      // A warp is one-way when the target's own row does not lead back. With t == s the row
      // searched is the one just read, so a self-warp finds itself.
      if (!Leads(w, t, s)) shape.one_way.insert({s, t});
      if (t == 1) shape.leading_to_1.insert(s);
      if (t == 85) shape.leading_to_85.insert(s);
    }
    shape.warps += count;
    ++shape.sectors_with[count];
    const auto dist = DistancesFrom(w, s);
    for (int t = 1; t <= n; ++t) {
      // An unreached sector has -1, which clears the flag but cannot raise either maximum; the
      // diameter then covers reachable pairs only.
      if (dist[t] < 0) shape.strongly_connected = false;
      shape.diameter = std::max(shape.diameter, dist[t]);
      if (s == 1) shape.farthest_from_1 = std::max(shape.farthest_from_1, dist[t]);
    }
  }
  return shape;
}

// Checks the number of rows, that each warp is 0 or an existing sector, and that no sector lists
// the same target twice.
void ExpectWarpsWithin(const Warps& w, int sectors) {
  ASSERT_EQ(w.size(), static_cast<std::size_t>(sectors));
  for (std::size_t s = 0; s < w.size(); ++s) {
    std::set<int> seen;
    for (int t : w[s]) {
      EXPECT_TRUE(t >= 0 && t <= sectors) << "sector " << s + 1 << " warp " << t;
      if (t != 0) {
        // insert reports false in `second` when the target was already in the set. Zeros are left
        // out because a row may have several empty slots.
        EXPECT_TRUE(seen.insert(t).second) << "sector " << s + 1 << " repeats " << t;
      }
    }
  }
}

// Sectors 1 to 10. Both tables are compared with these same rows, which works because no warp here
// is above 200 and so the cut for the small table leaves them alone.
const Warps kFirstRows = {
    {2, 3, 4, 5, 6, 7},  {9, 10, 3, 1, 7, 8}, {0, 20, 0, 4, 1, 2},   {3, 11, 12, 13, 5, 1},
    {1, 4, 0, 0, 0, 6},  {7, 1, 5, 14, 15, 16}, {8, 2, 1, 6, 75, 17}, {19, 0, 2, 7, 0, 0},
    {38, 0, 10, 2, 140, 19}, {0, 0, 140, 0, 2, 9},
};

// The rows of the 200-sector table that are not simply the large table's row with its high warps
// cut. Some are linked with each other in both directions: 185 leads to 186, 186 to 185 and 187,
// and 187 back to 186.
const std::map<int, std::array<int, 6>> kRewired = {
    {79, {82, 80, 0, 76, 0, 0}},       {148, {146, 0, 1, 173, 147, 0}},
    {164, {138, 163, 0, 0, 165, 166}}, {166, {126, 177, 167, 168, 0, 164}},
    {174, {173, 172, 0, 0, 0, 176}},   {176, {127, 0, 170, 0, 133, 174}},
    {181, {179, 0, 0, 182, 0, 0}},     {185, {119, 186, 0, 0, 0, 0}},
    {186, {0, 0, 0, 187, 0, 185}},     {187, {0, 0, 0, 0, 186, 0}},
};

// Each of these six sectors has a direct warp to sector 1, as kFirstRows shows, so the set is the
// starting point for the expected leading_to_1 in both tables.
std::set<int> Union() { return {2, 3, 4, 5, 6, 7}; }

TEST(Tables500, ListedRows) {
  const auto w = Tables500().warps;
  ExpectWarpsWithin(w, 500);
  for (std::size_t s = 0; s < kFirstRows.size(); ++s) EXPECT_EQ(w[s], kFirstRows[s]) << "sector " << s + 1;
  EXPECT_EQ(w[83 - 1], (std::array<int, 6>{85, 84, 81, 80, 82, 86}));
  EXPECT_EQ(w[85 - 1], (std::array<int, 6>{0, 0, 0, 83, 0, 0}));
  // Sector 465 has its own number in its fourth slot, the self-warp that Shape has to allow for.
  EXPECT_EQ(w[465 - 1][3], 465);
  EXPECT_EQ(w[500 - 1], (std::array<int, 6>{0, 0, 39, 0, 0, 0}));
}

TEST(Tables500, CountsOneWayWarpsAndDistances) {
  const auto shape = ShapeOf(Tables500().warps);
  EXPECT_EQ(shape.warps, 1585);
  // The two totals confirm each other: 31 + 95 + 193 + 133 + 35 + 13 = 500 sectors, and 31*1 +
  // 95*2 + 193*3 + 133*4 + 35*5 + 13*6 = 1585 warps. With no entry for 0, each sector has a way
  // out.
  EXPECT_EQ(shape.sectors_with, (std::map<int, int>{{1, 31}, {2, 95}, {3, 193}, {4, 133}, {5, 35}, {6, 13}}));
  EXPECT_EQ(shape.one_way.size(), 46u);
  // Sectors that warp to 1 without a warp back. Together with the six of Union() they must be the
  // complete list of sectors leading to 1, 18 in all.
  const std::set<int> home_bound = {55, 73, 98, 99, 214, 235, 279, 289, 310, 325, 336, 339};
  for (int s : home_bound) EXPECT_TRUE(shape.one_way.count({s, 1})) << s;
  auto to_1 = Union();
  to_1.insert(home_bound.begin(), home_bound.end());
  EXPECT_EQ(shape.leading_to_1, to_1);
  EXPECT_EQ(shape.leading_to_85, std::set<int>{83});
  EXPECT_TRUE(shape.strongly_connected);
  EXPECT_EQ(shape.diameter, 23);
  EXPECT_LE(shape.farthest_from_1, 17);
}

// Rebuilds each small row from the large table and expects equality, unless kRewired gives the row
// outright.
TEST(Tables200, DerivedFromThe500TableWithTheRewiredRows) {
  const auto small = Tables200().warps;
  const auto big = Tables500().warps;
  ExpectWarpsWithin(small, 200);
  for (int s = 1; s <= 200; ++s) {
    auto derived = big[s - 1];
    for (int& t : derived) {
      // The slot is emptied in place and the others do not move up, so the positions A to F stay
      // comparable between the tables.
      if (t > 200) t = 0;
    }
    const auto rewired = kRewired.find(s);
    if (rewired == kRewired.end()) {
      EXPECT_EQ(small[s - 1], derived) << "sector " << s;
    } else {
      EXPECT_EQ(small[s - 1], rewired->second) << "sector " << s;
      // Keeps kRewired honest: an entry that equals the plainly cut row does not belong in the
      // list and fails here.
      EXPECT_NE(derived, rewired->second) << "sector " << s << " is not rewired";
    }
  }
  // Sector 162 is not in kRewired, so this pins one plainly cut row to literal values, with its
  // gaps where they stand.
  EXPECT_EQ(small[162 - 1], (std::array<int, 6>{161, 0, 0, 163, 0, 196}));
}

TEST(Tables200, CountsOneWayWarpsAndDistances) {
  const auto w = Tables200().warps;
  for (std::size_t s = 0; s < kFirstRows.size(); ++s) EXPECT_EQ(w[s], kFirstRows[s]) << "sector " << s + 1;
  const auto shape = ShapeOf(w);
  EXPECT_EQ(shape.warps, 624);
  EXPECT_EQ(shape.one_way.size(), 10u);
  EXPECT_TRUE(shape.one_way.count({148, 1}));
  auto to_1 = Union();
  // Of the large table's one-way sectors only those up to 200 can remain; 148 is added by its row
  // in kRewired.
  to_1.insert({55, 73, 98, 99, 148});
  EXPECT_EQ(shape.leading_to_1, to_1);
  EXPECT_EQ(shape.leading_to_85, std::set<int>{83});
  EXPECT_TRUE(shape.strongly_connected);
  EXPECT_EQ(shape.diameter, 21);
}

// Indexed by port number less one. The order matters, and the length is the expected number of
// ports in the 500-sector table.
const char* const kPortNames[] = {
    "Sol", "Alpha Centauri", "Wolf 359", "Sirius", "Centaurus", "Arcturus", "Rigel", "T'xe",
    "New Paris", "Palmer's World", "NGC-33", "Bourne's Star", "Aldebaran", "LNC Nebulae",
    "Second Home", "Daleth", "Bettelgeuse", "Koph System", "Lonely Hole", "NGC-78", "NGC-4151",
    "Outpost 7", "Youlose", "Last Hope", "Epsilon Erandi", "Fort Dallas", "Antares", "Gateway",
    "Sirus II", "Czar'ak", "Vega", "Canopus", "Ross 154", "Luyten 789-6", "Bozone", "Insearch",
    "Ptolemy", "Frontier 3", "Pleione", "Orion", "Triffid 4", "Diamond", "Last Chance", "Polaris",
    "Yaxa", "Jorgasnovara", "Quilst", "Qeegiz", "Zumerbalt", "Felgercarb", "Nodi", "Dazzel",
    "Yimx", "Gedemondas", "Crill", "Samaara", "Lofz", "Tsunamis", "Furiaz", "ZTX 4", "Ilik-69",
    "Marsh System", "Stargate", "Ridiculous 1", "Ceti-Alpha VI", "Frontier 8", "New America",
    "Criton", "Moskva", "Ahzdar", "Sukered-ya", "Gamma 12", "Sqeel", "Darion", "Caspan", "Paegan",
    "Mongo", "Koltar", "Tori", "Fomalhaut", "Xanthii", "Sinuiji", "Sardar", "Behr'ak", "Bellatrix",
    "Acrux", "Horok", "Varga I", "K'ushui", "Mialplacidas", "Rigil Kentaurus", "Jassan", "Oomaru",
    "Eskiis", "Taan", "Saaula", "Kep Salu", "Alam'ak", "Wezen", "Ghondr", "K'hotan", "Androcus",
    "Regulus", "Proxima", "Achernar B", "Ndele", "Riker V", "Tali", "Tutakai", "Dubhe", "Annobon",
    "Lux", "Loughbaum", "Mirfak", "Zindar", "Adao", "Sachtek", "Theseus 2", "Azrael", "Etzel",
    "Xerxes", "Loki", "Hashishyun", "Akbar", "Abu Bekr", "Beta 9", "Appollyon", "Iblis", "Siva",
    "Tyr", "Alaric", "Aeolus", "Tonti", "Canus Minor", "Equulus", "Monoceros", "Corvus", "Phoenix",
    "Tucana", "Apian", "Doppler", "Palitzsch", "Seagate", "Chandrasekher", "Cratuer", "Ibn Duad",
    "Pilar", "Ketoi", "Tulan", "Alvarado", "Hrok 1", "Ramusik", "Canus Major", "H12",
    "Zaka Outpost", "Spica", "Yugonislom", "Alfr", "Tall Grass", "H9",
};

// What a port class allows for each commodity, in the order of PortRow: the direction of trade and
// the inclusive lowest and highest productivity.
struct ClassRule {
  std::array<int, 3> sign;  // +1 the port sells, -1 it buys
  std::array<std::pair<int, int>, 3> productivity;
};
// Class 1 sells equipment, class 2 organics and class 3 ore; each buys the other two.
const std::map<int, ClassRule> kClassRules = {
    {1, {{-1, -1, 1}, {{{100, 250}, {100, 250}, {125, 400}}}}},
    {2, {{-1, 1, -1}, {{{100, 200}, {100, 400}, {100, 250}}}}},
    {3, {{1, -1, -1}, {{{110, 400}, {45, 330}, {100, 275}}}}},
};

// Puts a row back into the comma-separated form of the tables, so that one string comparison
// covers all nine values and a failure shows the whole row.
std::string RowText(const PortRow& p) {
  std::ostringstream s;
  s << p.name << "," << p.sector << "," << p.port_class;
  for (int v : p.productivity) s << "," << v;
  for (int v : p.max_change) s << "," << v;
  return s.str();
}

TEST(PortTables, ListedRowsNamesAndClassRules) {
  const auto ports = Tables500().ports;
  ASSERT_EQ(ports.size(), std::size(kPortNames));
  for (std::size_t k = 0; k < ports.size(); ++k) EXPECT_EQ(ports[k].name, kPortNames[k]) << "port " << k + 1;
  const char* const first[] = {
      "Sol,1,1,0,0,0,0,0,0",
      "Alpha Centauri,3,2,200,400,200,-10,15,-20",
      "Wolf 359,5,3,400,200,200,10,-15,-20",
      "Sirius,7,1,200,200,400,-10,-15,20",
      "Centaurus,10,2,100,200,100,-20,25,-30",
      "Arcturus,18,2,160,245,155,-28,35,-40",
      "Rigel,19,1,160,110,270,-61,-75,66",
      "T'xe,21,2,130,270,175,-65,63,-66",
      "New Paris,22,2,130,140,120,-65,75,-93",
      "Palmer's World,23,2,130,255,115,-45,40,-95",
      "NGC-33,35,3,250,120,110,60,-75,-90",
      "Bourne's Star,37,2,150,260,110,-55,60,-87",
  };
  for (std::size_t k = 0; k < std::size(first); ++k) EXPECT_EQ(RowText(ports[k]), first[k]);

  std::map<int, int> classes;
  // Starts at port 2, because Sol has zeros for productivity and change and would fail its class
  // rule. The class counts below therefore add up to 32 + 65 + 62 = 159, not 160.
  for (std::size_t k = 1; k < ports.size(); ++k) {
    const auto& p = ports[k];
    const std::string where = "port " + std::to_string(k + 1);
    EXPECT_LE(p.name.size(), 15u) << where;
    ++classes[p.port_class];
    const auto rule = kClassRules.find(p.port_class);
    ASSERT_NE(rule, kClassRules.end()) << where;
    for (int c = 0; c < 3; ++c) {
      const auto [low, high] = rule->second.productivity[c];
      EXPECT_TRUE(p.productivity[c] >= low && p.productivity[c] <= high) << where << " commodity " << c + 1;
      // Multiplying by the sign makes a change in the right direction positive. Alpha Centauri,
      // class 2, has -10, 15, -20 and gives 10, 15, 20; a wrong direction turns negative and a
      // zero stays 0, so both fail.
      const int change = rule->second.sign[c] * p.max_change[c];
      EXPECT_TRUE(change >= 10 && change <= 99) << where << " commodity " << c + 1;
    }
  }
  EXPECT_EQ(classes, (std::map<int, int>{{1, 32}, {2, 65}, {3, 62}}));
}

TEST(PortTables, SectorsOfThePortsInBothEditions) {
  const auto big = Tables500().ports;
  std::set<int> sectors;
  for (std::size_t k = 0; k < big.size(); ++k) {
    const int s = big[k].sector;
    EXPECT_TRUE(s >= 1 && s <= 500) << "port " << k + 1;
    // insert fails on a sector already seen, which enforces at most one port per sector.
    EXPECT_TRUE(sectors.insert(s).second) << "port " << k + 1 << " shares sector " << s;
    EXPECT_FALSE(s == 2 || s == 4 || s == 6 || s == 85) << "port " << k + 1 << " in sector " << s;
    // The first 73 ports are reused unchanged in the 200-sector table, so their sectors must exist
    // there too.
    if (k < 73) {
      EXPECT_LE(s, 199) << "port " << k + 1;
    }
  }
  const auto small = Tables200().ports;
  ASSERT_EQ(small.size(), 73u);
  for (std::size_t k = 0; k < small.size(); ++k) EXPECT_EQ(RowText(small[k]), RowText(big[k])) << "port " << k + 1;
}

// Two sectors per line in the 500 table, one in the 200 table, a port per
// line, and no value left over.
TEST(TablesText, LinesHoldWholeRows) {
  struct Case {
    const char* text;
    int sectors, ports, sectors_per_line;
  } cases[] = {{Tables500Text(), 500, 160, 2}, {Tables200Text(), 200, 73, 1}};
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    std::vector<std::size_t> widths;
    for (std::string line; std::getline(in, line);) widths.push_back(SplitFields(line).size());
    // 500 / 2 = 250 sector lines plus 160 ports makes 410 lines; the small table has 200 + 73 =
    // 273.
    const std::size_t sector_lines = c.sectors / c.sectors_per_line;
    ASSERT_EQ(widths.size(), sector_lines + c.ports) << c.sectors;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      // ParseTables ignores line breaks, so the layout has to be checked on the raw text: 12
      // values on a line of two sectors, 6 on a line of one, 9 on a port line.
      EXPECT_EQ(widths[i], i < sector_lines ? 6u * c.sectors_per_line : 9u) << c.sectors << " line " << i + 1;
    }
    // One more port needs nine more values than the text holds, so the length check must throw.
    EXPECT_THROW(ParseTables(c.text, c.sectors, c.ports + 1), std::invalid_argument);
  }
}

}  // namespace
}  // namespace dh
