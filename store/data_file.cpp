#include "store/data_file.h"

#include <algorithm>

namespace dh {
namespace {

int Check(int n, int first, int last, const char* kind) {
  if (n < first || n > last) {
    throw RunTimeError(kBadRecordNumber, std::string(kind) + " " + std::to_string(n) + " out of range");
  }
  return n;
}

}  // namespace

RecordMap RecordMap::From(const GameSettings& s) {
  RecordMap m;
  m.P = s.last_player_record();
  m.S = s.last_sector_record();
  m.T = s.last_port_record();
  m.L = s.last_planet_record();
  m.N = s.team_record_count();
  return m;
}

int RecordMap::Player(int p) const { return Check(p, 2, P, "player record"); }
int RecordMap::Sector(int s) const { return P + Check(s, 1, S - P, "sector"); }
int RecordMap::Port(int k) const { return S + Check(k, 1, T - S, "port"); }
int RecordMap::Planet(int k) const { return T + Check(k, 1, L - T, "planet"); }
int RecordMap::Team(int t) const { return L + Check(t, 1, N, "team"); }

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
  settings_ = GameSettings(Read(1));
  map_ = RecordMap::From(settings_);
  return settings_;
}

}  // namespace dh
