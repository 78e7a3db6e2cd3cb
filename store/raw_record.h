#pragma once
// One 90-byte record of the game data file: a 40-character text field,
// integers 1-20 (16-bit little-endian from byte 40), singles 1-2 (MBF at 80
// and 84) and integer 21 at 88. Every kind of record gives the slots its own
// meaning; accessors change only the bytes of their slot.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

namespace dh {

constexpr int kRecordSize = 90;
// The range of a 16-bit field: every count, day and record number.
inline constexpr int kLowestInt = -32768;
inline constexpr int kHighestInt = 32767;
constexpr bool FitsInt(double v) { return v >= kLowestInt && v <= kHighestInt; }
constexpr int kTextWidth = 40;

constexpr int IntOffset(int k) { return k == 21 ? 88 : 40 + 2 * (k - 1); }
constexpr int SingleOffset(int k) { return 80 + 4 * (k - 1); }

class RawRecord {
 public:
  // A fresh record: 40 blanks, every number zero.
  RawRecord() { std::fill(bytes.begin(), bytes.begin() + kTextWidth, ' '); }

  std::array<std::uint8_t, kRecordSize> bytes{};

  std::string Text() const;
  // Pads with blanks to 40 characters; a longer text is cut at 40.
  void SetText(std::string_view text);

  int Int(int k) const {
    assert(k >= 1 && k <= 21);
    const int o = IntOffset(k);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[o] | (bytes[o + 1] << 8)));
  }
  // Refuses (throws an "Overflow" fault) a value outside -32768 ... 32767.
  void SetInt(int k, int value);

  float Single(int k) const;
  void SetSingle(int k, float value);

  bool operator==(const RawRecord&) const = default;
};

}  // namespace dh
