/*
 * Reads the boards file into Board values and finds the board that a link belongs to. ReadBoards
 * loads and parses the text, then turns each section into a Board through ReadBoard and its
 * helpers, which throw EntryError at the first wrong setting; it catches that for each section, so
 * one bad board costs only itself. Addresses, hashes, keys and codes are brought to one fixed form
 * while reading, and the lookups at the end bring what a caller presents to the same form before
 * comparing.
 */
#include "DHHOST/boards.h"

#include <libssh/libssh.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <toml++/toml.h>

namespace dh::host {
namespace ip = boost::asio::ip;
namespace {

constexpr std::size_t kCodeLimit = 8;

// A wrong entry: its line and what is wrong.
struct EntryError {
  int line;
  std::string what;
};

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// The table's keys and values in the order of the file (toml++ keeps them
// in the order of their names), so that the first wrong line is the one
// reported.
std::vector<std::pair<std::string, const toml::node*>> InFileOrder(const toml::table& table) {
  std::vector<std::pair<std::string, const toml::node*>> items;
  for (auto&& [key, node] : table) items.emplace_back(std::string(key.str()), &node);
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return LineOf(*a.second) < LineOf(*b.second); });
  return items;
}

std::string StringOf(const toml::node& node, const std::string& key) {
  if (!node.is_string()) throw EntryError{LineOf(node), key + " must be a text in quotes"};
  return node.as_string()->get();
}

// Calls f(text, line) for every item of a list of texts.
template <class F>
void ForEachString(const toml::node& node, const std::string& key, F f) {
  const toml::array* array = node.as_array();
  if (array == nullptr) throw EntryError{LineOf(node), key + " must be a list in brackets, such as [\"A\", \"B\"]"};
  for (const toml::node& item : *array) f(StringOf(item, "every item of " + key), LineOf(item));
}

std::string CodeIn(const std::string& text, int line, const std::string& key, const std::set<std::string>& universes) {
  // CodeOf answers "" for a malformed text, and "" is also the default universe's code, so the
  // text itself is tested to tell the two apart. "main" becomes "MAIN", and an empty text passes
  // when universes holds "".
  const std::string code = text.empty() ? "" : CodeOf(text);
  if (!text.empty() && code.empty()) {
    throw EntryError{line, key + " \"" + text + "\" is not 1 to 8 letters and digits"};
  }
  if (universes.count(code) == 0) {
    throw EntryError{line, text.empty() ? key + ": this host serves no universe without a code"
                                                : key + " \"" + text + "\" is not a universe this host serves"};
  }
  return code;
}

void AddNetwork(Board& board, const std::string& text, int line) {
  const std::string wrong = "address \"" + text + "\" is not an IPv4 or IPv6 address or network";
  boost::system::error_code ec;
  const auto slash = text.find('/');
  // Without a slash, find gives npos and substr takes the whole text.
  const ip::address address = ip::make_address(text.substr(0, slash), ec);
  if (ec) throw EntryError{line, wrong};
  const int longest = address.is_v4() ? 32 : 128;
  int prefix = longest;
  if (slash != std::string::npos) {
    const std::string digits = text.substr(slash + 1);
    // The order matters: stoi runs only on one to three digits, so it can neither throw nor
    // overflow.
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit) ||
        (prefix = std::stoi(digits)) > longest) {
      throw EntryError{line, wrong};
    }
  }
  if (address.is_v4()) {
    const ip::network_v4 net(address.to_v4(), static_cast<unsigned short>(prefix));
    if (net != net.canonical()) {
      throw EntryError{line, "network \"" + text + "\" has host bits set; write " + net.canonical().to_string()};
    }
    board.networks_v4.push_back(net);
  } else {
    const ip::network_v6 net(address.to_v6(), static_cast<unsigned short>(prefix));
    if (net != net.canonical()) {
      throw EntryError{line, "network \"" + text + "\" has host bits set; write " + net.canonical().to_string()};
    }
    board.networks_v6.push_back(net);
  }
}

void SetSecretHash(Board& board, const std::string& hex, int line) {
  std::size_t length = 0;
  // 64 bytes need 128 digits. The decoded length is checked too, since a decode that stopped early
  // would leave the hash partly filled.
  if (hex.size() != 2 * board.secret_hash.size() ||
      ::sodium_hex2bin(board.secret_hash.data(), board.secret_hash.size(), hex.data(), hex.size(), nullptr, &length,
                       nullptr) != 0 ||
      length != board.secret_hash.size()) {
    throw EntryError{line, "secret_hash must be the 128 hexadecimal digits that b2sum prints for the secret"};
  }
}

using KeyHolder = std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)>;

// "TYPE BASE64" as libssh writes the key, or nullopt when it cannot.
std::optional<std::string> KeyText(ssh_key key) {
  char* base64 = nullptr;
  const char* type = ssh_key_type_to_char(ssh_key_type(key));
  if (type == nullptr || ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK) return std::nullopt;
  std::string text = std::string(type) + " " + base64;
  // libssh allocated this string, so it is freed through libssh, after the copy is made.
  ssh_string_free_char(base64);
  return text;
}

void AddKey(Board& board, const std::string& line_text, int line) {
  const std::string wrong = "key \"" + line_text.substr(0, 40) +
                            (line_text.size() > 40 ? "...\"" : "\"") +
                            " is not a public key in the form TYPE BASE64 [COMMENT]";
  const auto type_end = line_text.find(' ');
  if (type_end == std::string::npos) throw EntryError{line, wrong};
  const std::string type_name = line_text.substr(0, type_end);
  const std::string rest = line_text.substr(type_end + 1);
  // Cuts off the optional comment: of "ssh-ed25519 AAAA sysop@bluewave" only "AAAA" is left here.
  const std::string base64 = rest.substr(0, rest.find(' '));
  const ssh_keytypes_e type = ssh_key_type_from_name(type_name.c_str());
  // Certificate types are turned away by name, because libssh can know them as types of their own
  // and the unknown test would let them through.
  if (type == SSH_KEYTYPE_UNKNOWN || type_name.find("-cert-") != std::string::npos) {
    throw EntryError{line, wrong};
  }
  ssh_key raw = nullptr;
  if (ssh_pki_import_pubkey_base64(base64.c_str(), type, &raw) != SSH_OK) throw EntryError{line, wrong};
  // Takes ownership before the next check, so a throw there still frees the key.
  const KeyHolder key(raw, &ssh_key_free);
  const std::optional<std::string> text = KeyText(key.get());
  // The imported key must be of the type written in front of it.
  if (ssh_key_type(key.get()) != type || !text) throw EntryError{line, wrong};
  // Keeps libssh's own spelling instead of the file's, so that BoardForKey can compare plain
  // strings.
  board.keys.push_back(*text);
}

// Gives a complete board or throws. The settings are checked one by one in file order; what
// depends on several of them, or on one being absent, is checked after the loop.
Board ReadBoard(const std::string& written_tag, const toml::node& section, const std::set<std::string>& universes) {
  Board board;
  board.line = LineOf(section);
  const toml::table* table = section.as_table();
  // In TOML a setting above the first section belongs to the top level, where it appears as a
  // plain value and not as a table.
  if (table == nullptr) throw EntryError{board.line, "\"" + written_tag + "\" stands before every [TAG] section"};
  board.tag = CodeOf(written_tag);
  if (board.tag.empty()) throw EntryError{board.line, "the tag [" + written_tag + "] is not 1 to 8 letters and digits"};
  bool has_name = false, has_nodes = false, has_secret = false;
  for (const auto& [name, item] : InFileOrder(*table)) {
    const toml::node& node = *item;
    const int line = LineOf(node);
    if (name == "name") {
      board.name = StringOf(node, name);
      // Bytes above 0x7F fail the range test whether char is signed or not, so the size in bytes
      // is also the number of characters.
      if (board.name.empty() || board.name.size() > kBoardNameLimit ||
          !std::all_of(board.name.begin(), board.name.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
        throw EntryError{line, "name must be 1 to " + std::to_string(kBoardNameLimit) +
                                   " printable ASCII characters"};
      }
      has_name = true;
    } else if (name == "addresses") {
      ForEachString(node, name, [&](const std::string& text, int at) { AddNetwork(board, text, at); });
    } else if (name == "secret_hash") {
      SetSecretHash(board, StringOf(node, name), line);
      has_secret = true;
    } else if (name == "keys") {
      ForEachString(node, name, [&](const std::string& text, int at) { AddKey(board, text, at); });
    } else if (name == "nodes") {
      // value_exact accepts only a TOML integer, so 8.0 or "8" is refused. The range is checked on
      // 64 bits, before the narrowing to int.
      const auto nodes = node.value_exact<int64_t>();
      if (!nodes || *nodes < 1 || *nodes > kMostBoardNodes) {
        throw EntryError{line, "nodes must be a number from 1 to " + std::to_string(kMostBoardNodes)};
      }
      board.nodes = static_cast<int>(*nodes);
      has_nodes = true;
    } else if (name == "universe") {
      board.universe = CodeIn(StringOf(node, name), line, name, universes);
    } else if (name == "other_universes") {
      ForEachString(node, name, [&](const std::string& text, int at) {
        board.other_universes.push_back(CodeIn(text, at, name, universes));
      });
    } else {
      throw EntryError{line, "\"" + name + "\" is not a setting of a board"};
    }
  }
  if (!has_name) throw EntryError{board.line, "board " + board.tag + " has no name"};
  if (!has_nodes) throw EntryError{board.line, "board " + board.tag + " has no nodes"};
  // An absent setting leaves board.universe as "", the default universe's code, which is valid
  // only when the host serves it.
  if (!table->contains("universe") && universes.count("") == 0) {
    throw EntryError{board.line, "board " + board.tag + " names no universe, and this host has no default one"};
  }
  // Goes by the networks read, so an empty addresses list counts as no addresses, and a
  // secret_hash beside it is refused.
  if (board.LinksByRLogin() != has_secret) {
    throw EntryError{board.line, "board " + board.tag + " needs both addresses and secret_hash, or neither"};
  }
  // Past the check above, no addresses means no secret either, so keys are the only way left.
  if (!board.LinksByRLogin() && board.keys.empty()) {
    throw EntryError{board.line, "board " + board.tag + " has no way to link: give addresses and secret_hash, or keys"};
  }
  return board;
}

std::optional<std::string> ReadWhole(const std::string& path, BoardsRead& read) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    read.readable = false;
    read.problems.push_back({0, std::string("cannot be read: ") + std::strerror(errno)});
    return std::nullopt;
  }
  // Asks for one byte more than the limit, so that a file of exactly the limit can be told from a
  // larger one without reading the rest.
  std::string text(kBoardsFileLimit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets eof and fail, which is the normal case here; only bad
  // means a read error.
  if (in.bad()) {
    read.readable = false;
    read.problems.push_back({0, "cannot be read"});
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kBoardsFileLimit) {
    read.readable = false;
    read.problems.push_back({0, "is larger than " + std::to_string(kBoardsFileLimit) + " bytes"});
    return std::nullopt;
  }
  return text;
}

// The address a board lists for a peer: an IPv4 address mapped into IPv6 is
// the IPv4 address.
ip::address Unmapped(const ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  }
  return address;
}

}  // namespace

std::string CodeOf(std::string_view text) {
  if (text.empty() || text.size() > kCodeLimit) return "";
  std::string code;
  for (const char c : text) {
    // isalnum needs a value in unsigned char's range, hence the casts. The test against 0x7F keeps
    // out letters that a locale might add beyond ASCII.
    if (static_cast<unsigned char>(c) > 0x7F || !std::isalnum(static_cast<unsigned char>(c))) return "";
    code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return code;
}

bool Board::MayLinkFrom(const ip::address& peer) const {
  const ip::address address = Unmapped(peer);
  if (address.is_v4()) {
    return std::any_of(networks_v4.begin(), networks_v4.end(), [&](const ip::network_v4& net) {
      return ip::network_v4(address.to_v4(), net.prefix_length()).canonical() == net;
    });
  }
  return std::any_of(networks_v6.begin(), networks_v6.end(), [&](const ip::network_v6& net) {
    return ip::network_v6(address.to_v6(), net.prefix_length()).canonical() == net;
  });
}

bool Board::MayPlayIn(const std::string& code) const {
  // The comparison is exact and the stored codes are in capitals, so code must come in the form
  // CodeOf gives.
  return code == universe || std::find(other_universes.begin(), other_universes.end(), code) != other_universes.end();
}

std::string BoardsProblem::Message(const std::string& file) const {
  return line == 0 ? file + ": " + what : file + " line " + std::to_string(line) + ": " + what;
}

BoardsRead ReadBoards(const std::string& path, const std::set<std::string>& universes) {
  BoardsRead read;
  std::error_code ec;
  // When the existence test itself fails, reading goes on, so that ReadWhole reports the trouble
  // instead of the file passing for a missing one.
  if (!std::filesystem::exists(path, ec) && !ec) return read;  // a host that serves no boards
  const std::optional<std::string> text = ReadWhole(path, read);
  if (!text) return read;
  toml::table file;
  try {
    file = toml::parse(*text, path);
  } catch (const toml::parse_error& e) {
    // A syntax error leaves no table to pick boards from, so it fails the whole file, unlike a
    // wrong entry.
    read.readable = false;
    read.problems.push_back({static_cast<int>(e.source().begin.line), std::string(e.description())});
    return read;
  }
  // These maps are filled only after a board has passed every check, so a board left out claims no
  // tag, key or secret, and a later board may still use them.
  std::map<std::string, int> tag_lines;
  std::map<std::string, std::string> key_owners;
  std::map<std::array<unsigned char, 64>, std::string> secret_owners;
  // Of two boards that clash, the later one is left out.
  for (const auto& [tag, node] : InFileOrder(file)) {
    try {
      Board board = ReadBoard(tag, *node, universes);
      if (const auto seen = tag_lines.find(board.tag); seen != tag_lines.end()) {
        throw EntryError{board.line, "the tag " + board.tag + " is the board's at line " +
                                         std::to_string(seen->second) + " already"};
      }
      // The board's own keys are not in the map yet, so a key it lists twice is no clash.
      for (const std::string& k : board.keys) {
        if (const auto owner = key_owners.find(k); owner != key_owners.end()) {
          throw EntryError{board.line, "board " + board.tag + " lists a key of board " + owner->second};
        }
      }
      if (board.LinksByRLogin()) {
        if (const auto owner = secret_owners.find(board.secret_hash); owner != secret_owners.end()) {
          throw EntryError{board.line, "board " + board.tag + " has the secret of board " + owner->second};
        }
        secret_owners[board.secret_hash] = board.tag;
      }
      tag_lines[board.tag] = board.line;
      for (const std::string& k : board.keys) key_owners[k] = board.tag;
      // The move comes last, because the lines above still read the board's tag and keys.
      read.boards.push_back(std::move(board));
    } catch (const EntryError& e) {
      // Ends this board only; the loop goes on with the next section.
      read.problems.push_back({e.line, e.what + "; the board is left out"});
    }
  }
  return read;
}

// The result points into boards, so it holds only while that vector lives and is not changed. This
// goes for the other two lookups as well.
const Board* BoardForLink(const std::vector<Board>& boards, const ip::address& address, std::string_view secret) {
  std::array<unsigned char, 64> hash{};
  ::crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
  for (const Board& board : boards) {
    // A board without networks has no secret_hash to compare and is passed over; the address is
    // tested before the secret.
    if (board.LinksByRLogin() && board.MayLinkFrom(address) &&
        ::sodium_memcmp(hash.data(), board.secret_hash.data(), hash.size()) == 0) {
      return &board;
    }
  }
  return nullptr;
}

const Board* BoardForKey(const std::vector<Board>& boards, ssh_key_struct* key) {
  // Writes the key the way AddKey stored it, so equal keys give equal strings. A key that libssh
  // cannot write matches no board.
  const std::optional<std::string> text = KeyText(key);
  if (!text) return nullptr;
  for (const Board& board : boards) {
    if (std::find(board.keys.begin(), board.keys.end(), *text) != board.keys.end()) return &board;
  }
  return nullptr;
}

const Board* BoardForTag(const std::vector<Board>& boards, std::string_view tag) {
  const std::string code = CodeOf(tag);
  for (const Board& board : boards) {
    // A malformed tag becomes "", which would equal the tag of a Board that was never filled in,
    // so it is kept from matching. "bluewave" finds BLUEWAVE.
    if (!code.empty() && board.tag == code) return &board;
  }
  return nullptr;
}

}  // namespace dh::host
