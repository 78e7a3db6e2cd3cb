#pragma once
// The game data file DHDATA.DAT: 90-byte records, the settings in record 1,
// then players, sectors, ports, planets and teams. RecordMap turns entity
// numbers into record numbers from the boundaries in the settings record.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "store/record_file.h"
#include "store/records.h"

namespace dh {

inline constexpr const char* kDataFileName = "DHDATA.DAT";

// Players are records 2 ... last_player_record, sector s is record
// last_player_record + s, port k last_sector_record + k, planet k
// last_port_record + k and team t last_planet_record + t, t = 1 ...
// team_record_count.
struct RecordMap {
  int last_player_record = 1;
  int last_sector_record = 1;
  int last_port_record = 1;
  int last_planet_record = 1;
  int team_record_count = 0;

  static RecordMap From(const GameSettings& s);

  int players() const { return last_player_record - 1; }  // maximum players
  int sectors() const { return last_sector_record - last_player_record; }
  int ports() const { return last_port_record - last_sector_record; }
  int planets() const { return last_planet_record - last_port_record; }

  // Whether a number names one of its kind.
  bool IsPlayer(int p) const { return p >= 2 && p <= last_player_record; }  // p is the player's record number
  bool IsSector(int s) const { return s >= 1 && s <= sectors(); }
  bool IsPort(int k) const { return k >= 1 && k <= ports(); }
  bool IsPlanet(int k) const { return k >= 1 && k <= planets(); }
  bool IsTeam(int t) const { return t >= 1 && t <= team_record_count; }

  // The record number; each refuses (error 63, "Bad record number") a number
  // outside its kind.
  int Player(int p) const;
  int Sector(int s) const;
  int Port(int k) const;
  int Planet(int k) const;
  int Team(int t) const;
};

class DataFile {
 public:
  // Opens the file and reads the settings record (see ReadSettings).
  DataFile(RetryState& retry, Clock& clock, const std::string& path = kDataFileName);
  // Creates the file empty (truncating an old one); the map stays empty until
  // the settings are written and ReadSettings is called.
  static DataFile Create(RetryState& retry, Clock& clock, const std::string& path = kDataFileName);

  RawRecord Read(int n);
  void Write(int n, const RawRecord& record);
  void Update(int n, const std::function<void(RawRecord&)>& change);
  // Two different records changed under one lock each, held together: for a
  // change that must move something from one record to another.
  void UpdateBoth(int a, int b, const std::function<void(RawRecord&, RawRecord&)>& change);

  template <class R>
  R ReadAs(int n) {
    return R(Read(n));
  }
  // Record n read under a lock the run holds over it (RecordFile::ReadHeld),
  // with no lock of its own.
  template <class R>
  R ReadHeldAs(int n) {
    R record;
    file_->ReadHeld(n, n, record.raw.bytes);
    return record;
  }
  // Records first ... last (none when last < first) under one shared lock
  // with one read: for a pass over many records.
  template <class R>
  std::vector<R> ReadRangeAs(int first, int last) {
    std::vector<R> records(last < first ? 0 : last - first + 1);
    ReadInto(first, last, records.data());
    return records;
  }
  template <class R, class F>
  void UpdateAs(int n, F&& change) {
    Update(n, [&](RawRecord& raw) {
      R typed(raw);
      change(typed);
      raw = typed.raw;
    });
  }
  // Records first ... last under one exclusive lock over them, each read
  // there and changed by change(n, record) in order, and written back as
  // RecordFile::UpdateRange does. change must leave the file alone.
  template <class R, class F>
  void UpdateRangeAs(int first, int last, F&& change) {
    file_->UpdateRange(first, last, [&](int lot, RecordFile::Bytes& bytes) { ChangeEach<R>(lot, bytes, change); });
  }
  // change(n, record) for the records listed (in ascending order), read and
  // changed as UpdateRangeAs does, all under one lock (RecordFile::
  // UpdateRanges). Records fewer than kNearbyRecords apart share one range,
  // so change also meets the records between them: it must decide from each
  // record as it finds it.
  template <class R, class F>
  void UpdateEachAs(const std::vector<int>& records, F&& change) {
    std::vector<std::pair<int, int>> ranges;
    for (std::size_t i = 0; i < records.size();) {
      std::size_t j = i;
      while (j + 1 < records.size() && records[j + 1] - records[j] < kNearbyRecords) ++j;
      ranges.emplace_back(records[i], records[j]);
      i = j + 1;
    }
    if (ranges.empty()) return;
    file_->UpdateRanges(ranges, [&](int lot, RecordFile::Bytes& bytes) { ChangeEach<R>(lot, bytes, change); });
  }
  static constexpr int kNearbyRecords = 100;

  template <class RA, class RB, class F>
  void UpdateBothAs(int a, int b, F&& change) {
    UpdateBoth(a, b, [&](RawRecord& raw_a, RawRecord& raw_b) {
      RA typed_a(raw_a);
      RB typed_b(raw_b);
      change(typed_a, typed_b);
      raw_a = typed_a.raw;
      raw_b = typed_b.raw;
    });
  }

  // Rereads record 1 and the record map from it; returns the settings. A file
  // whose boundaries are out of order, make another number of sectors than
  // its sector_count, or that is too short for them is error 63, naming what
  // is wrong, and the map stays as it was.
  GameSettings ReadSettings();
  const RecordMap& map() const { return map_; }
  const GameSettings& settings() const { return settings_; }

  PlayerRecord ReadPlayer(int p) { return ReadAs<PlayerRecord>(map_.Player(p)); }
  SectorRecord ReadSector(int s) { return ReadAs<SectorRecord>(map_.Sector(s)); }
  PortRecord ReadPort(int k) { return ReadAs<PortRecord>(map_.Port(k)); }
  PlanetRecord ReadPlanet(int k) { return ReadAs<PlanetRecord>(map_.Planet(k)); }
  TeamRecord ReadTeam(int t) { return ReadAs<TeamRecord>(map_.Team(t)); }
  // Every sector (index s - 1), in one read.
  std::vector<SectorRecord> ReadSectors() {
    return ReadRangeAs<SectorRecord>(map_.last_player_record + 1, map_.last_sector_record);
  }
  // visit(p, player) for the players from `first` on, in order, until it
  // returns true; returns that player, 0 when it never did. The records are
  // read kScanRecords at a time, each lot under one shared lock with one
  // read: a buffer for all of a large board would cost more to set up than
  // the pass.
  template <class F>
  int ScanPlayers(int first, F&& visit) {
    first = std::max(first, 2);
    std::vector<PlayerRecord> lot(std::clamp(map_.last_player_record - first + 1, 0, kScanRecords));
    for (int at = first; at <= map_.last_player_record; at += kScanRecords) {
      const int last = std::min(map_.last_player_record, at + kScanRecords - 1);
      ReadInto(at, last, lot.data());
      for (int p = at; p <= last; ++p) {
        if (visit(p, lot[p - at])) return p;
      }
    }
    return 0;
  }
  static constexpr int kScanRecords = static_cast<int>(RecordFile::kLotBytes / kRecordSize);
  // visit(p, player) for every player in order, all read where they lie
  // under one shared lock over them: one view of every player at one
  // moment, for a pass that takes no lock meanwhile (the order checks refuse
  // one).
  template <class F>
  void ViewPlayers(F&& visit) {
    const int last_player = map_.last_player_record;
    const RecordFile::Lock view(*file_, 2, last_player, RecordFile::Access::kShared);
    std::vector<PlayerRecord> lot(std::min(last_player - 1, kScanRecords));
    for (int at = 2; at <= last_player; at += kScanRecords) {
      const int last = std::min(last_player, at + kScanRecords - 1);
      ReadHeldInto(at, last, lot.data());
      for (int p = at; p <= last; ++p) visit(p, lot[p - at]);
    }
  }
  template <class F> void UpdateSettings(F&& f) { UpdateAs<GameSettings>(1, f); }
  template <class F> void UpdatePlayer(int p, F&& f) { UpdateAs<PlayerRecord>(map_.Player(p), f); }
  template <class F> void UpdateSector(int s, F&& f) { UpdateAs<SectorRecord>(map_.Sector(s), f); }
  template <class F> void UpdatePort(int k, F&& f) { UpdateAs<PortRecord>(map_.Port(k), f); }
  template <class F> void UpdatePlanet(int k, F&& f) { UpdateAs<PlanetRecord>(map_.Planet(k), f); }
  template <class F> void UpdateTeam(int t, F&& f) { UpdateAs<TeamRecord>(map_.Team(t), f); }
  // f(p, player) for the players listed and f(s, sector) for the sectors
  // listed (ascending), as UpdateEachAs.
  template <class F> void UpdatePlayers(const std::vector<int>& players, F&& f) {
    for (const int p : players) map_.Player(p);
    UpdateEachAs<PlayerRecord>(players, f);
  }
  template <class F> void UpdateSectors(const std::vector<int>& sectors, F&& f) {
    std::vector<int> records;
    records.reserve(sectors.size());
    for (const int s : sectors) records.push_back(map_.Sector(s));
    UpdateEachAs<SectorRecord>(records, [&](int n, SectorRecord& rec) { f(n - map_.last_player_record, rec); });
  }
  // f(player, sector): a ship and the sector it stands in or guards.
  template <class F> void UpdatePlayerAndSector(int p, int s, F&& f) {
    UpdateBothAs<PlayerRecord, SectorRecord>(map_.Player(p), map_.Sector(s), f);
  }
  // f(player, port): a deal between a ship and a port.
  template <class F> void UpdatePlayerAndPort(int p, int k, F&& f) {
    UpdateBothAs<PlayerRecord, PortRecord>(map_.Player(p), map_.Port(k), f);
  }
  // f(a, b): two different players, such as an attacker and his target.
  template <class F> void UpdateTwoPlayers(int a, int b, F&& f) {
    UpdateBothAs<PlayerRecord, PlayerRecord>(map_.Player(a), map_.Player(b), f);
  }

  RecordFile& file() { return *file_; }

 private:
  // change(n, record) for each record of a lot that starts at record `lot`.
  template <class R, class F>
  static void ChangeEach(int lot, RecordFile::Bytes& bytes, F& change) {
    for (std::size_t at = 0; at < bytes.size(); at += kRecordSize) {
      R record;
      std::memcpy(record.raw.bytes.data(), bytes.data() + at, kRecordSize);
      change(lot + static_cast<int>(at / kRecordSize), record);
      std::memcpy(bytes.data() + at, record.raw.bytes.data(), kRecordSize);
    }
  }
  // Records first ... last straight into the typed records at `into`: each is
  // its 90 bytes and nothing else.
  template <class R>
  void ReadInto(int first, int last, R* into) {
    static_assert(sizeof(R) == kRecordSize && std::is_trivially_copyable_v<R>);
    const std::size_t count = last < first ? 0 : static_cast<std::size_t>(last - first + 1);
    file_->ReadRange(first, last, {reinterpret_cast<std::uint8_t*>(into), count * kRecordSize});
  }
  // The same under a lock the run holds over them (RecordFile::ReadHeld).
  template <class R>
  void ReadHeldInto(int first, int last, R* into) {
    static_assert(sizeof(R) == kRecordSize && std::is_trivially_copyable_v<R>);
    const auto count = static_cast<std::size_t>(last - first + 1);
    file_->ReadHeld(first, last, {reinterpret_cast<std::uint8_t*>(into), count * kRecordSize});
  }

  DataFile(std::unique_ptr<RecordFile> file);
  std::unique_ptr<RecordFile> file_;
  GameSettings settings_;
  RecordMap map_;
};

}  // namespace dh
