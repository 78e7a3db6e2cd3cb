/*
 * Turns fixed-size records into messages and back, as little-endian 16-bit integers plus, for
 * radio, a block of text. Overloads of Decode and Encode chosen by message type let one template
 * serve both files. Reads go from file_ through Decoded; Write encodes and passes the bytes on,
 * while Update and UpdateRange edit the bytes that file_ hands to their callback.
 */
#include "store/message_files.h"

#include <algorithm>
#include <cstdint>

#include "store/raw_record.h"

namespace dh {
namespace {

int GetInt(const std::uint8_t* b, int offset) {
  // The cast through int16_t restores the sign: bytes FF FF make 65535, which becomes -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8)));
}

void PutInt(std::uint8_t* b, int offset, int value) {
  if (!FitsInt(value)) throw RunTimeError(kOverflow, "Overflow");
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  b[offset] = static_cast<std::uint8_t>(u & 0xFF);
  b[offset + 1] = static_cast<std::uint8_t>(u >> 8);
}

void Decode(const std::uint8_t* b, EventMessage& m) {
  m = EventMessage{GetInt(b, 0), GetInt(b, 2), GetInt(b, 4), GetInt(b, 6), GetInt(b, 8)};
}

void Encode(const EventMessage& m, std::uint8_t* b) {
  PutInt(b, 0, m.recipient);
  PutInt(b, 2, m.type);
  PutInt(b, 4, m.var_a);
  PutInt(b, 6, m.var_b);
  PutInt(b, 8, m.var_c);
}

void Decode(const std::uint8_t* b, RadioMessage& m) {
  m.active = GetInt(b, 0);
  m.to = GetInt(b, 2);
  m.from = GetInt(b, 4);
  m.text.assign(b + 6, b + 6 + kRadioTextWidth);
  // NUL bytes become blanks, so a record holding them compares and prints like one padded with
  // blanks.
  for (char& c : m.text) {
    if (c == '\0') c = ' ';
  }
}

void Encode(const RadioMessage& m, std::uint8_t* b) {
  PutInt(b, 0, m.active);
  PutInt(b, 2, m.to);
  PutInt(b, 4, m.from);
  // RadioText makes this exactly 74 characters, so the copy fills bytes 6 to 79 and cannot run
  // past the 80-byte record.
  const std::string text = RadioText(m.text);
  std::copy(text.begin(), text.end(), b + 6);
}

template <class M>
M Decoded(const std::uint8_t* b) {
  M m;
  Decode(b, m);
  return m;
}

}  // namespace

std::string RadioText(const std::string& text) {
  std::string t = text.substr(0, std::min<std::size_t>(text.size(), kRadioTextWidth));
  t.resize(kRadioTextWidth, ' ');
  return t;
}

template <class M>
M MessageFile<M>::Read(int n) {
  return Decoded<M>(file_.Read(n).data());
}

template <class M>
void MessageFile<M>::Write(int n, const M& m) {
  // The record is encoded in memory first, so an Overflow from PutInt is thrown before file_.Write
  // is called.
  RecordFile::Bytes b(MessageKind<M>::kRecordSize, 0);
  Encode(m, b.data());
  file_.Write(n, b);
}

template <class M>
void MessageFile<M>::Update(int n, const std::function<void(M&)>& change) {
  UpdateRange(n, n, [&](int, M& m) { change(m); });
}

template <class M>
std::vector<M> MessageFile<M>::ReadRange(int first, int last) {
  const RecordFile::Bytes bytes = file_.ReadRange(first, last);
  std::vector<M> messages;
  messages.reserve(bytes.size() / MessageKind<M>::kRecordSize);
  for (std::size_t at = 0; at < bytes.size(); at += MessageKind<M>::kRecordSize) {
    messages.push_back(Decoded<M>(bytes.data() + at));
  }
  return messages;
}

template <class M>
void MessageFile<M>::UpdateRange(int first, int last, const std::function<void(int, M&)>& change) {
  constexpr std::size_t size = MessageKind<M>::kRecordSize;
  file_.UpdateRange(first, last, [&](int lot, RecordFile::Bytes& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += size) {
      const M before = Decoded<M>(bytes.data() + at);
      M m = before;
      // With 10-byte records, lot 5 and at 20 give record 7.
      change(lot + static_cast<int>(at / size), m);
      // An unchanged message keeps its original bytes; encoding it again could alter them, since
      // Decode turns NULs in radio text into blanks.
      if (!(m == before)) Encode(m, bytes.data() + at);
    }
  });
}

// The member templates are defined only in this source file, so another message kind needs its own
// instantiation here.
template class MessageFile<EventMessage>;
template class MessageFile<RadioMessage>;

}  // namespace dh
