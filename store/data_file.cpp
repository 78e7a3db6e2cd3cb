#include "store/data_file.h"

#include <algorithm>
#include <cstring>

namespace dh {
namespace {

int Check(bool in_kind, int n, const char* kind) {
  if (!in_kind) throw RunTimeError(kBadRecordNumber, std::string(kind) + " " + std::to_string(n) + " out of range");
  return n;
}

// Why a file of this many records cannot hold the universe the map and the
// sector count describe, or "" when it can. The boundaries are 16-bit
// fields, so once in order they keep every count within what the fields
// naming it can hold.
std::string Misfit(const RecordMap& m, int sector_count, int records) {
  if (!(1 < m.last_player_record && m.last_player_record < m.last_sector_record &&
        m.last_sector_record < m.last_port_record && m.last_port_record < m.last_planet_record)) {
    return "the settings record's boundaries are out of order: players end at record " +
           std::to_string(m.last_player_record) + ", sectors at " + std::to_string(m.last_sector_record) +
           ", ports at " + std::to_string(m.last_port_record) + " and planets at " +
           std::to_string(m.last_planet_record) +
           " (each must lie beyond the one before, the players beyond record 1)";
  }
  // No program moves a boundary once the universe is made: one that moved
  // would have the records of one kind read as another.
  if (m.sectors() != sector_count) {
    return "the settings record's boundaries make " + std::to_string(m.sectors()) + " sectors (records " +
           std::to_string(m.last_player_record + 1) + " to " + std::to_string(m.last_sector_record) +
           "), but its sector count is " + std::to_string(sector_count);
  }
  if (m.team_record_count < 0) {
    return "the settings record counts " + std::to_string(m.team_record_count) + " team records";
  }
  const long long needed = static_cast<long long>(m.last_planet_record) + m.team_record_count;
  if (records < needed) {
    return "the file holds " + std::to_string(records) + " records, but its settings need " +
           std::to_string(needed) + " (" + std::to_string(m.last_planet_record) + " up to the last planet and " +
           std::to_string(m.team_record_count) + " team records)";
  }
  return "";
}

}  // namespace

RecordMap RecordMap::From(const GameSettings& s) {
  RecordMap m;
  m.last_player_record = s.last_player_record();
  m.last_sector_record = s.last_sector_record();
  m.last_port_record = s.last_port_record();
  m.last_planet_record = s.last_planet_record();
  m.team_record_count = s.team_record_count();
  return m;
}

int RecordMap::Player(int p) const { return Check(IsPlayer(p), p, "player record"); }
int RecordMap::Sector(int s) const { return last_player_record + Check(IsSector(s), s, "sector"); }
int RecordMap::Port(int k) const { return last_sector_record + Check(IsPort(k), k, "port"); }
int RecordMap::Planet(int k) const { return last_port_record + Check(IsPlanet(k), k, "planet"); }
int RecordMap::Team(int t) const { return last_planet_record + Check(IsTeam(t), t, "team"); }

DataFile::DataFile(std::unique_ptr<RecordFile> file) : file_(std::move(file)) {}

DataFile::DataFile(RetryState& retry, Clock& clock, const std::string& path)
    : file_(std::make_unique<RecordFile>(path, kRecordSize, retry, clock)) {
  ReadSettings();
}

DataFile DataFile::Create(RetryState& retry, Clock& clock, const std::string& path) {
  return DataFile(std::make_unique<RecordFile>(path, kRecordSize, retry, clock, true));
}

RawRecord DataFile::Read(int n) {
  const auto bytes = file_->Read(n);
  RawRecord r;
  std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
  return r;
}

void DataFile::Write(int n, const RawRecord& record) {
  file_->Write(n, RecordFile::Bytes(record.bytes.begin(), record.bytes.end()));
}

void DataFile::Update(int n, const std::function<void(RawRecord&)>& change) {
  file_->Update(n, [&](RecordFile::Bytes& bytes) {
    RawRecord r;
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    change(r);
    std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin());
  });
}

void DataFile::UpdateBoth(int a, int b, const std::function<void(RawRecord&, RawRecord&)>& change) {
  file_->UpdateBoth(a, b, [&](RecordFile::Bytes& bytes_a, RecordFile::Bytes& bytes_b) {
    RawRecord ra, rb;
    std::copy(bytes_a.begin(), bytes_a.end(), ra.bytes.begin());
    std::copy(bytes_b.begin(), bytes_b.end(), rb.bytes.begin());
    change(ra, rb);
    std::copy(ra.bytes.begin(), ra.bytes.end(), bytes_a.begin());
    std::copy(rb.bytes.begin(), rb.bytes.end(), bytes_b.begin());
  });
}

GameSettings DataFile::ReadSettings() {
  if (file_->Count() < 1) throw RunTimeError(kBadRecordNumber, file_->path() + " holds no settings record");
  const GameSettings settings(Read(1));
  // The size is taken after the settings are read: a node that adds a team
  // writes its record before it counts it, so the file only grows ahead of
  // the count another node may store meanwhile.
  const int records = file_->Count();
  const RecordMap map = RecordMap::From(settings);
  if (const std::string misfit = Misfit(map, settings.sector_count(), records); !misfit.empty()) {
    throw RunTimeError(kBadRecordNumber, file_->path() + ": " + misfit);
  }
  settings_ = settings;
  map_ = map;
  return settings_;
}

}  // namespace dh
