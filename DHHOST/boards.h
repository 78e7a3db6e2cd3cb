#pragma once
// The boards that hand their callers over to this host, DHBOARDS.INI in the
// game directory: one section a board, headed by its tag.
//
//   [BLUEWAVE]
//   name = "The Blue Wave"
//   addresses = ["192.0.2.10", "2001:db8:7::/48"]
//   secret_hash = "<b2sum of the board's secret>"
//   keys = ["ssh-ed25519 AAAAC3Nz... sysop@bluewave"]
//   nodes = 8
//   universe = "MAIN"
//   other_universes = ["TEST"]
//
// The file is TOML (read by toml++), written in the INI style above. A board
// links by RLogin from one of its addresses with its secret, or by SSH with
// one of its keys; it has at least one of the two ways. The host keeps only a
// BLAKE2b-512 hash of each secret (what `b2sum` prints), never the secret.
// A wrong entry is reported with its line and left out whole; the rest of the
// file still serves.
#include <array>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ssh_key_struct;

namespace dh::host {

inline constexpr const char* kBoardsFileName = "DHBOARDS.INI";
// The largest boards file the host reads.
inline constexpr std::size_t kBoardsFileLimit = 1024 * 1024;
// The most nodes one board's callers may hold, as the host's own nodes.
inline constexpr int kMostBoardNodes = 250;
// A board's name: shown to its callers and on the scoreboard page.
inline constexpr std::size_t kBoardNameLimit = 40;

// A board's tag and a universe's code: 1 to 8 letters and digits, compared
// ignoring case. The code in capitals, or "" when text is none.
std::string CodeOf(std::string_view text);

struct Board {
  std::string tag;  // in capitals
  std::string name;
  std::vector<boost::asio::ip::network_v4> networks_v4;
  std::vector<boost::asio::ip::network_v6> networks_v6;
  std::array<unsigned char, 64> secret_hash{};  // meaningful when it has networks
  std::vector<std::string> keys;                // "TYPE BASE64", as libssh writes them
  int nodes = 0;
  std::string universe;                      // its callers' universe; "" the default one
  std::vector<std::string> other_universes;  // what a direct-to-door link may pick besides
  int line = 0;                              // of its section's head

  bool LinksByRLogin() const { return !networks_v4.empty() || !networks_v6.empty(); }
  bool MayLinkFrom(const boost::asio::ip::address& address) const;
  // True when a direct-to-door link may pick that universe ("" the default).
  bool MayPlayIn(const std::string& code) const;
};

struct BoardsProblem {
  int line = 0;  // 0 when it is the file's as a whole
  std::string what;
  // "DHBOARDS.INI line 12: what", or "DHBOARDS.INI: what".
  std::string Message(const std::string& file) const;
};

struct BoardsRead {
  std::vector<Board> boards;
  std::vector<BoardsProblem> problems;
  // False when the file as a whole could not be read (one problem says why),
  // so that a re-read may keep the boards read before. A missing file reads
  // as no boards.
  bool readable = true;
};

// Reads the boards file; universes are the codes the host serves ("" for
// the default universe). StartSodium must have run.
BoardsRead ReadBoards(const std::string& path, const std::set<std::string>& universes);

// The board that may link from address with that secret (compared in
// constant time); nullptr when none. An IPv4 address mapped into IPv6 is
// taken as the IPv4 address.
const Board* BoardForLink(const std::vector<Board>& boards, const boost::asio::ip::address& address,
                          std::string_view secret);
// The board that lists the public key; nullptr when none (a key belongs to
// one board at most).
const Board* BoardForKey(const std::vector<Board>& boards, ssh_key_struct* key);
const Board* BoardForTag(const std::vector<Board>& boards, std::string_view tag);

}  // namespace dh::host
