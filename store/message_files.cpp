/*
 * Converts event and radio messages to and from fixed-size records of 16-bit integers, with a
 * padded text at the end of a radio record. Both file classes pass their own decoder and encoder
 * to two shared templates, one reading a range and one changing it. Updating a single message is a
 * range of one, so it follows the same rules. The decoder and encoder of a message must agree on
 * every offset.
 */
#include "store/message_files.h"

#include <algorithm>
#include <cstdint>

#include "store/raw_record.h"

namespace dh {
namespace {

int GetInt(const std::uint8_t* b, int offset) {
  // Low byte first. The signed cast restores negatives: FF FF is 65535 unsigned and becomes -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8)));
}

void PutInt(std::uint8_t* b, int offset, int value) {
  // Refuses a value outside 16 bits instead of cutting it. In the Write methods this happens
  // before the file is touched.
  if (!FitsInt(value)) throw RunTimeError(6, "Overflow");
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  b[offset] = static_cast<std::uint8_t>(u & 0xFF);
  b[offset + 1] = static_cast<std::uint8_t>(u >> 8);
}

EventMessage DecodeEvent(const std::uint8_t* b) {
  return EventMessage{GetInt(b, 0), GetInt(b, 2), GetInt(b, 4), GetInt(b, 6), GetInt(b, 8)};
}

void EncodeEvent(const EventMessage& m, std::uint8_t* b) {
  PutInt(b, 0, m.recipient);
  PutInt(b, 2, m.type);
  PutInt(b, 4, m.var_a);
  PutInt(b, 6, m.var_b);
  PutInt(b, 8, m.var_c);
}

RadioMessage DecodeRadio(const std::uint8_t* b) {
  RadioMessage m;
  m.active = GetInt(b, 0);
  m.to = GetInt(b, 2);
  m.from = GetInt(b, 4);
  m.text.assign(b + 6, b + 6 + kRadioTextWidth);
  for (char& c : m.text) {
    // Zero bytes read as blanks, so a text field that was never filled looks empty.
    if (c == '\0') c = ' ';
  }
  return m;
}

void EncodeRadio(const RadioMessage& m, std::uint8_t* b) {
  PutInt(b, 0, m.active);
  PutInt(b, 2, m.to);
  PutInt(b, 4, m.from);
  // RadioText returns exactly kRadioTextWidth characters, so the copy fills the field and ends
  // with it.
  const std::string text = RadioText(m.text);
  std::copy(text.begin(), text.end(), b + 6);
}

// The messages of records first ... last, read in one go.
template <class M, class Decode>
std::vector<M> ReadMessages(RecordFile& file, int first, int last, Decode decode) {
  const RecordFile::Bytes bytes = file.ReadRange(first, last);
  std::vector<M> messages;
  messages.reserve(bytes.size() / static_cast<std::size_t>(file.record_size()));
  for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(file.record_size())) {
    messages.push_back(decode(bytes.data() + at));
  }
  return messages;
}

// change(n, message) for records first ... last under one lock; only the
// messages it changes are encoded again.
template <class M, class Decode, class Encode>
void UpdateMessages(RecordFile& file, int first, int last, const std::function<void(int, M&)>& change, Decode decode,
                    Encode encode) {
  const std::size_t size = static_cast<std::size_t>(file.record_size());
  // The bytes may be one lot of the range, and lot is the record number of its first message. With
  // lot 11 and records of 10 bytes, the message at byte 20 is 11 + 2 = 13.
  file.UpdateRange(first, last, [&](int lot, RecordFile::Bytes& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += size) {
      const M before = decode(bytes.data() + at);
      M m = before;
      change(lot + static_cast<int>(at / size), m);
      // Decoding turns zeros in a radio text into blanks. Skipping unchanged messages keeps their
      // stored bytes exactly as they were.
      if (!(m == before)) encode(m, bytes.data() + at);
    }
  });
}

}  // namespace

std::string RadioText(const std::string& text) {
  // Longer text is cut and shorter text is padded with blanks; empty text becomes all blanks.
  std::string t = text.substr(0, std::min<std::size_t>(text.size(), kRadioTextWidth));
  t.resize(kRadioTextWidth, ' ');
  return t;
}

EventMessage EventFile::Read(int n) { return DecodeEvent(file_.Read(n).data()); }

void EventFile::Write(int n, const EventMessage& m) {
  // Starts from zeros, so any byte the encoder does not set has a fixed value.
  RecordFile::Bytes b(kEventRecordSize, 0);
  EncodeEvent(m, b.data());
  file_.Write(n, b);
}

void EventFile::Update(int n, const std::function<void(EventMessage&)>& change) {
  UpdateRange(n, n, [&](int, EventMessage& m) { change(m); });
}

std::vector<EventMessage> EventFile::ReadRange(int first, int last) {
  return ReadMessages<EventMessage>(file_, first, last, DecodeEvent);
}

void EventFile::UpdateRange(int first, int last, const std::function<void(int, EventMessage&)>& change) {
  UpdateMessages(file_, first, last, change, DecodeEvent, EncodeEvent);
}

RadioMessage RadioFile::Read(int n) { return DecodeRadio(file_.Read(n).data()); }

void RadioFile::Write(int n, const RadioMessage& m) {
  RecordFile::Bytes b(kRadioRecordSize, 0);
  EncodeRadio(m, b.data());
  file_.Write(n, b);
}

void RadioFile::Update(int n, const std::function<void(RadioMessage&)>& change) {
  UpdateRange(n, n, [&](int, RadioMessage& m) { change(m); });
}

std::vector<RadioMessage> RadioFile::ReadRange(int first, int last) {
  return ReadMessages<RadioMessage>(file_, first, last, DecodeRadio);
}

void RadioFile::UpdateRange(int first, int last, const std::function<void(int, RadioMessage&)>& change) {
  UpdateMessages(file_, first, last, change, DecodeRadio, EncodeRadio);
}

}  // namespace dh
