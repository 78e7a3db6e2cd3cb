/*
 * Checks how entity numbers become record numbers, and how the data file is opened, read and
 * changed record by record or in ranges. The RecordMap tests need no file. The others mostly build
 * one with Create, which reads no settings, write the settings to record 1 and fill the file up to
 * the last record they count, then open it again through the checking constructor. Many compare
 * the file's bytes before and after a call, to show that a refused call writes nothing and a
 * change keeps the bytes it did not mean to touch.
 */
#include "store/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "store/clock.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

RecordMap Map70() {
  // Players take records 2 to 71, sectors 72 to 571, ports 572 to 731, planets 732 to 781 and
  // teams 782 to 783. The sector count stays unset because From does not check it; only
  // ReadSettings does.
  GameSettings s;
  s.set_last_player_record(71);
  s.set_last_sector_record(571);
  s.set_last_port_record(731);
  s.set_last_planet_record(781);
  s.set_team_record_count(2);
  return RecordMap::From(s);
}

TEST(RecordMap, NumbersOfA500SectorUniverseFor70Players) {
  const RecordMap m = Map70();
  EXPECT_EQ(m.players(), 70);
  EXPECT_EQ(m.sectors(), 500);
  EXPECT_EQ(m.ports(), 160);
  EXPECT_EQ(m.planets(), 50);
  EXPECT_EQ(m.Player(2), 2);
  EXPECT_EQ(m.Player(71), 71);
  EXPECT_EQ(m.Sector(1), 72);
  EXPECT_EQ(m.Sector(500), 571);
  EXPECT_EQ(m.Port(1), 572);
  EXPECT_EQ(m.Port(160), 731);
  EXPECT_EQ(m.Planet(1), 732);
  EXPECT_EQ(m.Planet(50), 781);
  EXPECT_EQ(m.Team(1), 782);
  EXPECT_EQ(m.Team(2), 783);
}

TEST(RecordMap, RefusesNumbersOutsideTheirKind) {
  const RecordMap m = Map70();
  const std::vector<std::pair<const char*, std::function<void()>>> cases{
      {"player 1", [&] { m.Player(1); }},    {"player 72", [&] { m.Player(72); }},
      {"player -1", [&] { m.Player(-1); }},  {"sector 0", [&] { m.Sector(0); }},
      {"sector 501", [&] { m.Sector(501); }}, {"port 0", [&] { m.Port(0); }},
      {"port 161", [&] { m.Port(161); }},    {"planet 51", [&] { m.Planet(51); }},
      {"team 0", [&] { m.Team(0); }},        {"team 3", [&] { m.Team(3); }},
  };
  for (const auto& [what, f] : cases) EXPECT_EQ(ErrorOf(f), kBadRecordNumber) << what;
}

// The settings of a universe with these boundaries (and the sector count
// they make).
GameSettings Boundaries(int P, int S, int T, int L) {
  GameSettings s;
  s.set_last_player_record(P);
  s.set_last_sector_record(S);
  s.set_last_port_record(T);
  s.set_last_planet_record(L);
  // ReadSettings refuses a sector count that differs from what the boundaries make. For 3, 5, 6, 7
  // that is 5 - 3 = 2 sectors.
  s.set_sector_count(S - P);
  return s;
}

class DataFileTest : public testing::Test {
 protected:
  TestDir dir;
  // One retry state serves each file a test opens, and GoogleTest builds a new fixture for each
  // test, so retries spent in one do not carry over to the next.
  RetryState retry;
  FixedClock clock{DateTime{2026, 3, 5, 10, 0, 0}};
};

TEST_F(DataFileTest, MissingFileIsFileNotFound) {
  EXPECT_EQ(ErrorOf([&] { DataFile data(retry, clock); }), kFileNotFound);
}

TEST_F(DataFileTest, RecordsSitAtTheirOffsetsAndAReadPastTheEndIsABadRecordNumber) {
  // Create leaves the map empty and checks nothing, so a record can be written here before there
  // are settings.
  DataFile data = DataFile::Create(retry, clock);
  RawRecord r;
  r.SetText("third");
  r.SetInt(21, 7);
  data.Write(3, r);
  const std::string bytes = FileBytes(kDataFileName);
  // Writing record 3 alone makes the file three records long. That record starts at byte (3 - 1) *
  // 90 = 180, and the 7 lies 88 bytes into it, at 268.
  ASSERT_EQ(bytes.size(), 3u * 90);
  EXPECT_EQ(bytes.substr(180, 5), "third");
  EXPECT_EQ(bytes[268], 7);
  EXPECT_EQ(data.Read(3), r);
  // Record 1 was never written: a hole of zeros inside the file.
  const RawRecord zeros = [] {
    RawRecord z;
    z.bytes.fill(0);
    return z;
  }();
  EXPECT_EQ(data.Read(1), zeros);
  // Past the end there is no record, and an update there writes nothing.
  EXPECT_EQ(ErrorOf([&] { data.Read(4); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { data.Read(1000); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { data.Update(4, [](RawRecord&) {}); }), kBadRecordNumber);
  EXPECT_EQ(FileBytes(kDataFileName).size(), 3u * 90);
  // A record cut short by the end of the file is no record either.
  PutFile(kDataFileName, FileBytes(kDataFileName).substr(0, 3 * 90 - 1));
  // Opened as a plain RecordFile because the DataFile constructor would read record 1, whose zeros
  // fail the boundary check before record 3 is tried.
  RecordFile cut(kDataFileName, kRecordSize, retry, clock);
  EXPECT_EQ(ErrorOf([&] { cut.Read(3); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { data.Read(0); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { data.Write(-1, r); }), kBadRecordNumber);
}

TEST_F(DataFileTest, UpdateKeepsEveryByteItDidNotChange) {
  std::mt19937 gen(5);
  RawRecord r;
  // Random bytes make a lost or rewritten byte show up in the comparison, and the fixed seed gives
  // the same record on each run.
  for (auto& b : r.bytes) b = static_cast<std::uint8_t>(gen());
  {
    DataFile data = DataFile::Create(retry, clock);
    data.Write(1, Boundaries(3, 5, 6, 7).raw);
    data.Write(6, r);  // port 1
    // Extends the file to its last planet. With only 6 records the reopening below would be
    // refused, since the settings need 7.
    data.Write(7, RawRecord());
  }
  DataFile data(retry, clock);
  EXPECT_EQ(data.map().Port(1), 6);
  data.UpdatePort(1, [](PortRecord& p) { p.set_amount_fraction(kOre, 42); });
  RawRecord expected = r;
  // The ore fraction is integer field 17 of a port record. It is the one field that may differ
  // from the random bytes written.
  expected.SetInt(17, 42);
  EXPECT_EQ(data.Read(6), expected);
}

TEST_F(DataFileTest, ARangeIsReadAndChangedKeepingWhatItDidNotChange) {
  // Players 2-4, sectors 5-6, port 7, planet 8; every byte of the players random.
  std::mt19937 gen(7);
  std::vector<RawRecord> players(3);
  for (auto& r : players) {
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(gen());
  }
  {
    DataFile data = DataFile::Create(retry, clock);
    data.Write(1, Boundaries(4, 6, 7, 8).raw);
    for (int n = 2; n <= 4; ++n) data.Write(n, players[n - 2]);
    for (int n = 5; n <= 8; ++n) data.Write(n, RawRecord());
  }
  DataFile data(retry, clock);
  std::vector<RawRecord> read;
  // The visitor stops the scan by returning true, and the scan returns that player's number. The
  // scan from 3 below never gets a true and returns 0.
  EXPECT_EQ(data.ScanPlayers(2, [&](int p, const PlayerRecord& r) {
    read.push_back(r.raw);
    return p == 4;
  }), 4);
  EXPECT_EQ(read, players);
  EXPECT_EQ(data.ScanPlayers(3, [](int, const PlayerRecord&) { return false; }), 0);

  std::vector<int> visited;
  // Players 2 and 4 lie near each other: 3 is met on the way.
  data.UpdatePlayers({2, 4}, [&](int p, PlayerRecord& r) {
    visited.push_back(p);
    // Records 2 and 4 are less than kNearbyRecords apart, so they share one range and the callback
    // itself must leave 3 alone.
    if (p != 3) r.set_cloaking(p);
  });
  // Sectors 1 and 2 are records 5 and 6. UpdateSectors takes the last player record, 4, off again,
  // so the callback sees sector numbers and sets 10 and 20 fighters.
  data.UpdateSectors({1, 2}, [&](int s, SectorRecord& r) { r.set_fighters(10 * s); });
  EXPECT_EQ(visited, (std::vector<int>{2, 3, 4}));
  for (int p : {2, 4}) {
    RawRecord expected = players[p - 2];
    expected.SetInt(18, p);
    EXPECT_EQ(data.Read(p), expected) << p;
  }
  EXPECT_EQ(data.Read(3), players[1]);
  const std::vector<SectorRecord> sectors = data.ReadSectors();
  ASSERT_EQ(sectors.size(), 2u);
  EXPECT_EQ(sectors[0].fighters(), 10);
  EXPECT_EQ(sectors[1].fighters(), 20);

  // A range that runs past the end of the file is no range: nothing is
  // written. An empty one reads and changes nothing.
  const std::string before = FileBytes(kDataFileName);
  bool changed = false;
  auto change = [&](int, PortRecord& r) {
    changed = true;
    r.set_port_class(1);
  };
  // The file ends at record 8. Records 7 and 8 exist, but the range is refused as a whole and they
  // are not changed either.
  EXPECT_EQ(ErrorOf([&] { data.UpdateRangeAs<PortRecord>(7, 9, change); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { data.ReadRangeAs<PortRecord>(8, 9); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { data.ReadRangeAs<PortRecord>(0, 2); }), kBadRecordNumber);
  EXPECT_TRUE(data.ReadRangeAs<PlayerRecord>(3, 2).empty());
  data.UpdateRangeAs<PortRecord>(3, 2, change);
  // Holds for both updates: the range past the end was refused before a record reached the
  // callback, and the empty one had none to give.
  EXPECT_FALSE(changed);
  EXPECT_EQ(FileBytes(kDataFileName), before);
}

TEST_F(DataFileTest, PassesOverABoardOfManyLotsMeetEveryRecordOnce) {
  // Players 2-2501 (each naming itself in its fighters), sector 2502.
  constexpr int kLast = 2501;
  {
    DataFile data = DataFile::Create(retry, clock);
    data.Write(1, Boundaries(kLast, kLast + 1, kLast + 2, kLast + 3).raw);
    // Fills the sector, port and planet records too, because the file must reach record 2504 to
    // open.
    for (int n = 2; n <= kLast + 3; ++n) {
      PlayerRecord r;
      r.set_fighters(n);
      data.Write(n, r.raw);
    }
  }
  DataFile data(retry, clock);
  // Keeps the test meaningful: with 2500 players the scan must need at least three lots, or the
  // edges between lots would go untested.
  ASSERT_GT(kLast - 1, 2 * DataFile::kScanRecords);
  int expected = 2;
  EXPECT_EQ(data.ScanPlayers(2, [&](int p, const PlayerRecord& r) {
    EXPECT_EQ(p, expected++);
    EXPECT_EQ(r.fighters(), p);
    return false;
  }), 0);
  EXPECT_EQ(expected, kLast + 1);
  // Lots are counted from the first player asked for, so starting at 5 moves their edges by three
  // records from the scan above.
  EXPECT_EQ(data.ScanPlayers(5, [](int p, const PlayerRecord&) { return p > 2300; }), 2301);

  // Every 50th player lies near the next: one range through every lot. The
  // last lies far from them.
  std::vector<int> listed;
  // Lists 2, 52 and so on up to 2252. The steps of 50 are below kNearbyRecords, while 2501 lies
  // 249 beyond 2252 and gets a range of its own.
  for (int p = 2; p <= 2300; p += 50) listed.push_back(p);
  listed.push_back(kLast);
  std::vector<int> met;
  data.UpdatePlayers(listed, [&](int p, PlayerRecord& r) {
    met.push_back(p);
    if (std::find(listed.begin(), listed.end(), p) != listed.end()) r.set_cloaking(1);
  });
  // The first range meets each record from 2 to 2252, which is 2251, and the second meets one
  // more.
  EXPECT_EQ(met.size(), static_cast<std::size_t>(2252 - 2 + 1 + 1));
  EXPECT_EQ(met.back(), kLast);
  for (int p = 2; p <= kLast; ++p) {
    const PlayerRecord r = data.ReadPlayer(p);
    const bool is_listed = std::find(listed.begin(), listed.end(), p) != listed.end();
    ASSERT_EQ(r.cloaking(), is_listed ? 1 : 0) << p;
    ASSERT_EQ(r.fighters(), p) << p;
  }
}

// The settings of a small universe: players 2-3, sectors 4-5, port 6, planet 7.
GameSettings SmallSettings() { return Boundaries(3, 5, 6, 7); }

TEST_F(DataFileTest, OpeningRefusesBoundariesOutOfOrderOrOffTheSectorCountAndAFileTooShortForThem) {
  // Each row spoils one setting or the file's length and names a piece of the message expected.
  // The negative team count needs its own check: 7 - 1 = 6 records would pass the length test.
  // With the players' end moved to 4, only sector record 5 is left against a count of 2.
  const struct {
    const char* damage;
    std::function<void(GameSettings&)> change;
    int records;
    const char* says;
  } cases[] = {
      {"no player slot", [](GameSettings& s) { s.set_last_player_record(1); }, 7, "boundaries are out of order"},
      {"no players at all", [](GameSettings& s) { s.set_last_player_record(0); }, 7, "players end at record 0"},
      {"no sectors", [](GameSettings& s) { s.set_last_sector_record(3); }, 7, "sectors at 3"},
      {"ports before sectors", [](GameSettings& s) { s.set_last_port_record(4); }, 7, "ports at 4"},
      {"no planets", [](GameSettings& s) { s.set_last_planet_record(6); }, 7, "planets at 6"},
      {"sectors cut", [](GameSettings& s) { s.set_sector_count(3); }, 7,
       "boundaries make 2 sectors (records 4 to 5), but its sector count is 3"},
      {"players grown into the sectors", [](GameSettings& s) { s.set_last_player_record(4); }, 7,
       "boundaries make 1 sectors (records 5 to 5), but its sector count is 2"},
      {"negative teams", [](GameSettings& s) { s.set_team_record_count(-1); }, 7, "counts -1 team records"},
      {"truncated", [](GameSettings&) {}, 5, "holds 5 records, but its settings need 7"},
      {"teams missing", [](GameSettings& s) { s.set_team_record_count(2); }, 8, "holds 8 records, but its settings need 9"},
  };
  for (const auto& c : cases) {
    {
      // Create truncates the file of the row before, so each row gets exactly the number of
      // records it names.
      DataFile data = DataFile::Create(retry, clock);
      GameSettings s = SmallSettings();
      c.change(s);
      data.Write(1, s.raw);
      for (int n = 2; n <= c.records; ++n) data.Write(n, RawRecord());
    }
    const std::string before = FileBytes(kDataFileName);
    // Caught by hand because the message is checked as well as the error number.
    try {
      DataFile data(retry, clock);
      ADD_FAILURE() << c.damage << ": opened";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), kBadRecordNumber) << c.damage;
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.damage << ": " << e.what();
    }
    EXPECT_EQ(FileBytes(kDataFileName), before) << c.damage;
  }
  // An empty file is refused by the record count, before record 1 is read.
  PutFile(kDataFileName, "");
  EXPECT_EQ(ErrorOf([&] { DataFile data(retry, clock); }), kBadRecordNumber);
}

TEST_F(DataFileTest, AFileThatFitsOpensAndMayHoldMoreThanItsSettingsCount) {
  {
    DataFile data = DataFile::Create(retry, clock);
    GameSettings s = SmallSettings();
    s.set_team_record_count(1);
    data.Write(1, s.raw);
    // A team record appended by a call that ended before it was counted.
    for (int n = 2; n <= 9; ++n) data.Write(n, RawRecord());
  }
  DataFile data(retry, clock);
  // Planets end at record 7, so team 1 is record 8. Record 9 is the uncounted one, and a file
  // longer than needed is accepted.
  EXPECT_EQ(data.map().Team(1), 8);
  // Rereading checks again: a team counted that the file does not hold.
  data.UpdateSettings([](GameSettings& s) { s.set_team_record_count(3); });
  // The update changed record 1 on disk but not the map in memory. Rereading needs 7 + 3 = 10
  // records, finds 9 and throws before it replaces the map, so the old team count of 1 stands.
  EXPECT_EQ(ErrorOf([&] { data.ReadSettings(); }), kBadRecordNumber);
  EXPECT_EQ(data.map().team_record_count, 1);
}

}  // namespace
}  // namespace dh
