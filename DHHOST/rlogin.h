#pragma once
// A board's RLogin link (RFC 1282), without any I/O: the opening it sends,
// and its later bytes with the window-size messages taken out.
//
// The opening is four texts, each ended by a NUL: an empty one, the client
// user name, the server user name, the terminal type and speed. As door
// servers use them, the client user name carries the board's secret, the
// server user name the caller's name on his board (maybe behind "[TAG]"),
// and a terminal type "xtrn=CODE" (or "xtrn=CODE/38400") picks the
// universe; any other terminal type leaves the board's own universe.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DHHOST/boards.h"

namespace dh::host {

// The longest opening, its four NULs included.
inline constexpr std::size_t kRLoginOpeningLimit = 256;

struct RLoginOpening {
  std::string client_user;  // the board's secret
  std::string server_user;  // the caller's name on his board
  std::string terminal;     // "ansi-bbs/38400", "xtrn=MAIN/38400", ...
};

class RLoginOpeningDecoder {
 public:
  enum class Step { kNeedMore, kDone, kBad };

  // Takes the next bytes read; call it while it says kNeedMore.
  Step Feed(std::string_view bytes);
  // When kDone: the four texts, and the bytes that came after the opening
  // (the caller's first keys, or a window-size message).
  const RLoginOpening& opening() const { return opening_; }
  const std::string& after() const { return after_; }
  // When kBad: why, in a line for the log.
  const std::string& why() const { return why_; }

 private:
  Step Bad(std::string why);

  Step step_ = Step::kNeedMore;
  std::size_t taken_ = 0;  // bytes of the opening so far
  int field_ = 0;          // 0 the empty text ... 3 the terminal
  RLoginOpening opening_;
  std::string after_;
  std::string why_;
};

// The universe a link plays in: the one its terminal type names by
// "xtrn=CODE" (letters compared ignoring case), else the board's own;
// nullopt when it names one that the board may not pick, or no code at all.
std::optional<std::string> UniverseOfLink(const Board& board, std::string_view terminal);

struct WindowSize {
  std::uint16_t rows = 0, columns = 0, x_pixels = 0, y_pixels = 0;
  bool operator==(const WindowSize&) const = default;
};

// The bytes of a link after its opening: each window-size message (0xFF 0xFF
// 's' 's' and four 16-bit numbers, most significant byte first) is taken
// out, also when it is split across reads; every other byte passes as it is.
class RLoginInput {
 public:
  // Appends the caller's bytes among these to keys; returns the last window
  // size among them, if any.
  std::optional<WindowSize> Take(std::string_view bytes, std::string& keys);

 private:
  static constexpr std::size_t kMessageSize = 12;
  std::string held_;  // the start of what may be a window-size message
};

}  // namespace dh::host
