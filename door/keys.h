#pragma once
// The one rule that turns a caller's bytes (telnet commands already taken
// out) into keys, for the game's kit and the host's log-in alike. It does no
// I/O: the caller's bytes go in one at a time and a key comes out when one
// is complete.
//
// Enter is CR, LF, CR LF or CR NUL; backspace and DEL erase; printable ASCII
// is a character; other control bytes and bytes above 126 are dropped. An
// escape sequence (ESC [ ... final byte, ESC O and one byte) goes whole,
// ESC [ with at most kEscapeLimit bytes after it; an ESC followed by anything
// else goes alone.
#include <cstddef>

namespace dh {

class KeyDecoder {
 public:
  // Bytes of an escape sequence after its ESC [, the final byte included.
  static constexpr std::size_t kEscapeLimit = 16;

  enum class Key { kNone, kChar, kEnter, kErase };

  // The key that byte b completes (c holds the character of kChar), or kNone.
  Key Next(unsigned char b, char& c);

 private:
  enum class Escape { kNone, kStart, kBracket, kOneMore };

  Escape escape_ = Escape::kNone;
  std::size_t escape_bytes_ = 0;
  bool after_cr_ = false;
};

}  // namespace dh
