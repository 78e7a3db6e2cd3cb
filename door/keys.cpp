/*
 * Steps a small state machine by one byte a call: an open escape sequence takes the byte first,
 * and what it does not claim is read as a key.
 */
#include "door/keys.h"

namespace dh {

KeyDecoder::Key KeyDecoder::Next(unsigned char b, char& c) {
  switch (escape_) {
    case Escape::kNone:
      break;
    case Escape::kStart:
      escape_ = b == '[' ? Escape::kBracket : b == 'O' ? Escape::kOneMore : Escape::kNone;
      escape_bytes_ = 0;
      if (escape_ != Escape::kNone) return Key::kNone;
      break;  // a lone ESC: this byte is read as it is
    case Escape::kBracket:
      // The byte that reaches the limit is itself swallowed; the one after it is read normally.
      if ((b >= 0x40 && b <= 0x7e) || ++escape_bytes_ == kEscapeLimit) escape_ = Escape::kNone;
      return Key::kNone;
    case Escape::kOneMore:
      escape_ = Escape::kNone;
      return Key::kNone;
  }
  // Replaced by each byte that gets this far, so only a byte directly after the CR can be dropped
  // as its second half.
  const bool follows_cr = after_cr_;
  after_cr_ = b == '\r';
  if (follows_cr && (b == '\n' || b == 0)) return Key::kNone;
  if (b == '\r' || b == '\n') return Key::kEnter;
  if (b == 8 || b == 127) return Key::kErase;
  if (b == 27) {
    escape_ = Escape::kStart;
    return Key::kNone;
  }
  if (b >= 32 && b < 127) {
    c = static_cast<char>(b);
    return Key::kChar;
  }
  return Key::kNone;
}

}  // namespace dh
