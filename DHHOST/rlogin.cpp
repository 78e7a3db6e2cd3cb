/*
 * Decodes a board's RLogin link from bytes that may arrive in pieces of any size.
 * RLoginOpeningDecoder gathers the opening and leaves whatever follows it in after(); those bytes
 * and the later ones are meant for RLoginInput, which separates window sizes from keys.
 * UniverseOfLink reads the terminal text of a finished opening. Both decoders keep their progress
 * between calls, so each link needs its own.
 */
#include "DHHOST/rlogin.h"

#include <cctype>

namespace dh::host {
namespace {

constexpr std::string_view kWindowMagic("\xff\xffss", 4);
constexpr std::string_view kDoorPrefix = "xtrn=";

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::uint16_t Number(const std::string& bytes, std::size_t at) {
  // The casts keep bytes from 0x80 up from turning negative; 0x00 0x18 gives 24.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                    static_cast<unsigned char>(bytes[at + 1]));
}

}  // namespace

RLoginOpeningDecoder::Step RLoginOpeningDecoder::Bad(std::string why) {
  why_ = std::move(why);
  return step_ = Step::kBad;
}

RLoginOpeningDecoder::Step RLoginOpeningDecoder::Feed(std::string_view bytes) {
  // Indexed by field_; slot 0 is null because the empty text is checked and not stored.
  std::string* const fields[] = {nullptr, &opening_.client_user, &opening_.server_user, &opening_.terminal};
  while (step_ == Step::kNeedMore && !bytes.empty()) {
    if (field_ == 0) {
      if (bytes[0] != '\0') return Bad("the opening does not start with an empty text");
      bytes.remove_prefix(1);
      ++taken_;
      field_ = 1;
      continue;
    }
    // The limit counts across calls: with 255 bytes taken, room is 1 and only a NUL still fits.
    const std::size_t room = kRLoginOpeningLimit - taken_;
    const std::size_t nul = bytes.substr(0, room).find('\0');
    if (nul == std::string_view::npos) {
      if (bytes.size() >= room) {
        return Bad("the opening is longer than " + std::to_string(kRLoginOpeningLimit) + " bytes");
      }
      fields[field_]->append(bytes);
      taken_ += bytes.size();
      return step_;
    }
    fields[field_]->append(bytes.substr(0, nul));
    taken_ += nul + 1;
    bytes.remove_prefix(nul + 1);
    if (++field_ == 4) {
      after_.assign(bytes);
      step_ = Step::kDone;
    }
  }
  return step_;
}

std::optional<std::string> UniverseOfLink(const Board& board, std::string_view terminal) {
  if (!StartsWithIgnoringCase(terminal, kDoorPrefix)) return board.universe;
  terminal.remove_prefix(kDoorPrefix.size());
  // Without a slash, find gives npos and substr keeps the whole rest.
  const std::string code = CodeOf(terminal.substr(0, terminal.find('/')));
  if (code.empty() || !board.MayPlayIn(code)) return std::nullopt;
  return code;
}

std::optional<WindowSize> RLoginInput::Take(std::string_view bytes, std::string& keys) {
  std::optional<WindowSize> size;
  while (!bytes.empty()) {
    if (held_.empty()) {
      const std::size_t mark = bytes.find('\xff');
      keys.append(bytes.substr(0, mark));
      if (mark == std::string_view::npos) break;
      bytes.remove_prefix(mark);
    }
    held_ += bytes[0];
    bytes.remove_prefix(1);
    // Held bytes that cannot begin a message are the caller's, one by one
    // from the front, until the rest could.
    while (!held_.empty() && !kWindowMagic.starts_with(std::string_view(held_).substr(0, kWindowMagic.size()))) {
      keys += held_[0];
      held_.erase(0, 1);
    }
    if (held_.size() == kMessageSize) {
      size = WindowSize{Number(held_, 4), Number(held_, 6), Number(held_, 8), Number(held_, 10)};
      held_.clear();
    }
  }
  return size;
}

}  // namespace dh::host
