#pragma once
// The callers that boards hand over, and the players they play as.
//
// A linked caller is known by his board's tag and his name on that board,
// as the game keeps a name (GameName). DHLINKS.DAT, beside the accounts in
// the game directory, keeps one line a linked caller, "TAG<TAB>name on the
// board<TAB>player name"; it is readable by its owner alone, every change
// rewrites it whole (ReplaceFile), and changes take turns with the accounts'
// on NamesLock.
//
// On his first call a linked caller plays as his name on the board when he
// may take it (Claim), else he chooses another with the log-in's rules; a
// player name once his stays his. He may never take a host account's name,
// nor the name of any universe's player, nor another linked caller's player.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dh::host {

inline constexpr const char* kLinkFileName = "DHLINKS.DAT";

struct LinkedCaller {
  std::string tag;   // in capitals (CodeOf)
  std::string name;  // his name on the board, as LinkedCallerName makes it
  bool operator==(const LinkedCaller&) const = default;
};

// The caller's name as a board sends it, as the game keeps a name (bad bytes
// are taken out as at the log-in), less a leading "[TAG]" of that board's
// own tag; "" when nothing of a name is left.
std::string LinkedCallerName(std::string_view on_board, std::string_view tag);

// A board's SSH link names its caller by the user name "TAG/Name on the
// board"; nullopt when the user name is not of that form.
std::optional<LinkedCaller> SshLinkCaller(std::string_view user);

// The scoreboard as the game writes it, with each ranked player's board
// (board_of his name; "" for none) in a column after his name.
std::string ScoreboardWithBoards(const std::string& scoreboard,
                                 const std::function<std::string(const std::string& player)>& board_of);

// A damaged link file, or one that cannot be read or written; the message
// names the file and what is wrong.
struct LinkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// True when a universe the host serves has a player of that name.
using PlayerExists = std::function<bool(const std::string&)>;

class LinkFile {
 public:
  explicit LinkFile(std::string dir = ".") : dir_(std::move(dir)) {}

  // The player the caller plays as; nullopt before his first call.
  std::optional<std::string> PlayerOf(const LinkedCaller& caller) const;
  // True when a linked caller plays as that player (so that no host
  // account may take the name).
  bool HasPlayer(const std::string& player) const;
  // The board's tag of each linked caller's player, by player.
  std::map<std::string, std::string> TagsByPlayer() const;
  // Why the caller may not play as the player named as typed (taken in the
  // form the game keeps, GameName), in a line for him; "" when he may.
  std::string Problem(const LinkedCaller& caller, const std::string& typed, const PlayerExists& exists) const;
  // Makes the player (as the game keeps the name typed) the caller's, unless
  // Problem (asked again under the lock) has a line: that line is returned,
  // and "" when the player is his.
  std::string Claim(const LinkedCaller& caller, const std::string& typed, const PlayerExists& exists);

 private:
  struct Entry {
    LinkedCaller caller;
    std::string player;
  };
  std::vector<Entry> ReadAll() const;
  std::string ProblemAmong(const std::vector<Entry>& entries, const LinkedCaller& caller, const std::string& player,
                           const PlayerExists& exists) const;
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
};

}  // namespace dh::host
