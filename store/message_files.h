#pragma once
// The event message file DHPMSG.DAT (10-byte records) and the radio message
// file DHRMSG.DAT (80-byte records), each with a header in record 1.
#include <functional>
#include <string>
#include <vector>

#include "store/record_file.h"

namespace dh {

inline constexpr const char* kEventFileName = "DHPMSG.DAT";
inline constexpr const char* kRadioFileName = "DHRMSG.DAT";
constexpr int kEventRecordSize = 10;
constexpr int kRadioRecordSize = 80;
constexpr int kRadioTextWidth = 74;

// Event types.
inline constexpr int kFightersDestroyed = 1;
inline constexpr int kGroundTroopsDestroyed = 2;

// In record 1: recipient = last_event, type = newest_event.
struct EventMessage {
  int recipient = 0;
  int type = 0;   // 0 deleted, 1 fighters destroyed, 2 ground troops destroyed
  int var_a = 0;  // who did it: a player, -1 the Cabal, -98 a deleted player
  int var_b = 0;  // how many
  int var_c = 0;  // sector
  bool operator==(const EventMessage&) const = default;
};

// In record 1: active = last_radio.
struct RadioMessage {
  int active = 0;
  int to = 0;
  int from = 0;
  std::string text = std::string(kRadioTextWidth, ' ');  // always 74 characters
  bool operator==(const RadioMessage&) const = default;
};

// Where each kind of message is kept.
template <class M>
struct MessageKind;
template <>
struct MessageKind<EventMessage> {
  static constexpr const char* kFileName = kEventFileName;
  static constexpr int kRecordSize = kEventRecordSize;
};
template <>
struct MessageKind<RadioMessage> {
  static constexpr const char* kFileName = kRadioFileName;
  static constexpr int kRecordSize = kRadioRecordSize;
};

// A message file: its records read and written as messages of kind M.
template <class M>
class MessageFile {
 public:
  MessageFile(RetryState& retry, Clock& clock, bool create = false,
              const std::string& path = MessageKind<M>::kFileName)
      : file_(path, MessageKind<M>::kRecordSize, retry, clock, create) {}
  M Read(int n);
  void Write(int n, const M& m);
  void Update(int n, const std::function<void(M&)>& change);
  // Records first ... last (none when last < first), read in one go.
  std::vector<M> ReadRange(int first, int last);
  // change(n, message) for records first ... last under one lock; only the
  // messages it changes are written back.
  void UpdateRange(int first, int last, const std::function<void(int, M&)>& change);
  RecordFile& file() { return file_; }

 private:
  RecordFile file_;
};

using EventFile = MessageFile<EventMessage>;
using RadioFile = MessageFile<RadioMessage>;

// Pads or cuts a text to the radio file's 74 characters.
std::string RadioText(const std::string& text);

}  // namespace dh
