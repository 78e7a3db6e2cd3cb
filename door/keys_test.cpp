/*
 * Feeds runs of raw bytes to a KeyDecoder one at a time and compares the keys that come out,
 * written as a short string.
 */
#include "door/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace dh {
namespace {

// The keys a run of bytes makes, one letter each: the character itself, E
// for Enter, < for an erase (characters are lower case in the cases).
std::string Keys(const std::string& bytes) {
  // A new decoder for each run, so no half-read escape or CR carries over from the case before.
  KeyDecoder decoder;
  std::string keys;
  for (const char byte : bytes) {
    char c = 0;
    switch (decoder.Next(static_cast<unsigned char>(byte), c)) {
      case KeyDecoder::Key::kNone:
        break;
      case KeyDecoder::Key::kChar:
        keys += c;
        break;
      case KeyDecoder::Key::kEnter:
        keys += 'E';
        break;
      case KeyDecoder::Key::kErase:
        keys += '<';
        break;
    }
  }
  return keys;
}

TEST(KeyDecoder, BytesMakeTheKeysACallerTyped) {
  // Runs with a NUL inside give their length, as a bare literal would end at the NUL. In the limit
  // cases, 16 digits after ESC [ vanish and "ab" is read, while of 20 digits the last four come
  // through as characters. In CR ESC [ A LF, the ESC clears the memory of the CR, so the LF counts
  // as an Enter of its own.
  const struct {
    const char* what;
    std::string bytes;
    const char* keys;
  } cases[] = {
      {"CR, LF, CR LF and CR NUL are one Enter each", std::string("a\rb\nc\r\nd\r\0e", 11), "aEbEcEdEe"},
      {"LF CR is two", "\n\r", "EE"},
      {"CR CR LF is two", "\r\r\n", "EE"},
      {"NUL or LF after a character stays what it is", std::string("a\0\nb", 4), "aEb"},
      {"backspace and DEL erase", "ab\x08\x7f", "ab<<"},
      {"control bytes and bytes above 126 go", "\x01\t\x80\xff\xfe" "a", "a"},
      {"an arrow key goes whole", "\x1b[Aa\x1bOBb", "ab"},
      {"parameters and the final byte go", "\x1b[1;5Da\x1b[200~b", "ab"},
      {"a lone ESC goes alone", "\x1bxy", "xy"},
      {"ESC ESC [ A goes", "\x1b\x1b[Az", "z"},
      {"an escape between CR and LF makes two Enters", "\r\x1b[A\n", "EE"},
      {"an unended sequence takes its limit", "\x1b[" + std::string(KeyDecoder::kEscapeLimit, '1') + "ab", "ab"},
      {"and no more", "\x1b[" + std::string(KeyDecoder::kEscapeLimit + 4, '1') + "ab", "1111ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << c.what;
}

}  // namespace
}  // namespace dh
