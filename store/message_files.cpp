#include "store/message_files.h"

#include <algorithm>
#include <cstdint>

namespace dh {
namespace {

int GetInt(const RecordFile::Bytes& b, int offset) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8)));
}

void PutInt(RecordFile::Bytes& b, int offset, int value) {
  if (value < -32768 || value > 32767) throw RunTimeError(6, "Overflow");
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  b[offset] = static_cast<std::uint8_t>(u & 0xFF);
  b[offset + 1] = static_cast<std::uint8_t>(u >> 8);
}

EventMessage DecodeEvent(const RecordFile::Bytes& b) {
  return EventMessage{GetInt(b, 0), GetInt(b, 2), GetInt(b, 4), GetInt(b, 6), GetInt(b, 8)};
}

void EncodeEvent(const EventMessage& m, RecordFile::Bytes& b) {
  PutInt(b, 0, m.recipient);
  PutInt(b, 2, m.type);
  PutInt(b, 4, m.var_a);
  PutInt(b, 6, m.var_b);
  PutInt(b, 8, m.var_c);
}

RadioMessage DecodeRadio(const RecordFile::Bytes& b) {
  RadioMessage m;
  m.active = GetInt(b, 0);
  m.to = GetInt(b, 2);
  m.from = GetInt(b, 4);
  m.text.assign(b.begin() + 6, b.begin() + 6 + kRadioTextWidth);
  for (char& c : m.text) {
    if (c == '\0') c = ' ';
  }
  return m;
}

void EncodeRadio(const RadioMessage& m, RecordFile::Bytes& b) {
  PutInt(b, 0, m.active);
  PutInt(b, 2, m.to);
  PutInt(b, 4, m.from);
  const std::string text = RadioText(m.text);
  std::copy(text.begin(), text.end(), b.begin() + 6);
}

}  // namespace

std::string RadioText(const std::string& text) {
  std::string t = text.substr(0, std::min<std::size_t>(text.size(), kRadioTextWidth));
  t.resize(kRadioTextWidth, ' ');
  return t;
}

EventMessage EventFile::Read(int n) { return DecodeEvent(file_.Read(n)); }

void EventFile::Write(int n, const EventMessage& m) {
  RecordFile::Bytes b(kEventRecordSize, 0);
  EncodeEvent(m, b);
  file_.Write(n, b);
}

void EventFile::Update(int n, const std::function<void(EventMessage&)>& change) {
  file_.Update(n, [&](RecordFile::Bytes& b) {
    EventMessage m = DecodeEvent(b);
    change(m);
    EncodeEvent(m, b);
  });
}

RadioMessage RadioFile::Read(int n) { return DecodeRadio(file_.Read(n)); }

void RadioFile::Write(int n, const RadioMessage& m) {
  RecordFile::Bytes b(kRadioRecordSize, 0);
  EncodeRadio(m, b);
  file_.Write(n, b);
}

void RadioFile::Update(int n, const std::function<void(RadioMessage&)>& change) {
  file_.Update(n, [&](RecordFile::Bytes& b) {
    RadioMessage m = DecodeRadio(b);
    change(m);
    EncodeRadio(m, b);
  });
}

}  // namespace dh
