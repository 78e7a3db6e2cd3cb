/*
 * Keeps the player each board's caller plays as, and shapes the names and the scoreboard text that
 * go with it. Names are brought to one form before they are compared or stored, so one caller
 * written two ways finds the same entry. LinkFile holds no entries in memory: each question reads
 * the whole file through ReadAll. Claim reads, checks and rewrites under NamesLock, while Problem
 * asks without the lock, so its answer may be out of date when Claim follows.
 */
#include "DHHOST/links.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DHHOST/accounts.h"
#include "DHHOST/boards.h"
#include "DHHOST/names.h"
#include "store/fault.h"
#include "store/replace_file.h"

namespace dh::host {
namespace {

// Serves for a name held by an account, a linked caller or a universe's player alike, so the
// caller is not told which.
constexpr const char* kTaken = "Another player has that name; please choose another.";

}  // namespace

std::string LinkedCallerName(std::string_view on_board, std::string_view tag) {
  // In "[BLUE]alice" the bracket closes at 5, so the four characters from 1 are compared, in
  // CodeOf's form, and "[blue]" matches too. Another board's tag stays part of the name.
  if (on_board.starts_with('[')) {
    const std::size_t close = on_board.find(']');
    if (close != std::string_view::npos && !tag.empty() && CodeOf(on_board.substr(1, close - 1)) == CodeOf(tag)) {
      on_board.remove_prefix(close + 1);
    }
  }
  std::string name = GameName(std::string(on_board));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::optional<LinkedCaller> SshLinkCaller(std::string_view user) {
  const std::size_t slash = user.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // The first slash divides, so "BLUE/a/b" is the caller "A/B" of BLUE. The empty tag turns off
  // the removal of a leading "[TAG]".
  LinkedCaller caller{CodeOf(user.substr(0, slash)), LinkedCallerName(user.substr(slash + 1), "")};
  if (caller.tag.empty() || caller.name.empty()) return std::nullopt;
  return caller;
}

std::string ScoreboardWithBoards(const std::string& scoreboard,
                                 const std::function<std::string(const std::string& player)>& board_of) {
  // A ranking line: rank, value and team in 26 columns, then the name.
  constexpr std::size_t kNameAt = 26, kBoardAt = kNameAt + 42;
  std::string out;
  // ranking is set by the title and rows by the "====" rule below it; the first line too short to
  // hold a name clears both, so later tables pass through unchanged.
  bool ranking = false, rows = false;
  for (std::size_t at = 0; at < scoreboard.size();) {
    std::size_t end = scoreboard.find('\n', at);
    end = end == std::string::npos ? scoreboard.size() : end + 1;
    std::string line = scoreboard.substr(at, end - at);
    at = end;
    // The line ending is taken off and put back as it was, so the board lands before "\r\n" and
    // not after it.
    std::string ending;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      ending.insert(0, 1, line.back());
      line.pop_back();
    }
    std::string board;
    if (line == "Player Rankings") {
      ranking = true;
    } else if (ranking && line.starts_with("Rank ")) {
      board = "Board";
    } else if (ranking && line.starts_with("====")) {
      rows = true;
    } else if (rows && line.size() > kNameAt) {
      board = board_of(line.substr(kNameAt));
    } else if (rows) {
      ranking = rows = false;
    }
    // Pads to column 68, which leaves two spaces after a 40-character name; a line that reaches
    // the column already gets one space.
    if (!board.empty()) line += std::string(line.size() < kBoardAt ? kBoardAt - line.size() : 1, ' ') + board;
    out += line + ending;
  }
  return out;
}

std::vector<LinkFile::Entry> LinkFile::ReadAll() const {
  const std::string path = Path(kLinkFileName);
  std::vector<Entry> entries;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return entries;  // no caller linked yet
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LinkError(path + ": cannot be read: " + std::strerror(errno));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const auto tab1 = line.find('\t');
    // Without this test a missing first tab would make the second search start at npos + 1, which
    // wraps round to 0.
    const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    // A line must have exactly two tabs and three fields that are not empty.
    if (tab2 == std::string::npos || tab1 == 0 || tab2 == tab1 + 1 || tab2 + 1 == line.size() ||
        line.find('\t', tab2 + 1) != std::string::npos) {
      throw LinkError(path + ": line " + std::to_string(n) + " is damaged");
    }
    entries.push_back({{line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1)}, line.substr(tab2 + 1)});
  }
  // getline stops for a read error just as for the end of the file. Taken as complete, a short
  // list would let Claim write the file back without the remaining links.
  if (in.bad()) throw LinkError(path + ": cannot be read");
  return entries;
}

std::optional<std::string> LinkFile::PlayerOf(const LinkedCaller& caller) const {
  for (Entry& e : ReadAll()) {
    if (e.caller == caller) return std::move(e.player);
  }
  return std::nullopt;
}

std::map<std::string, std::string> LinkFile::TagsByPlayer() const {
  std::map<std::string, std::string> tags;
  for (Entry& e : ReadAll()) tags.emplace(std::move(e.player), std::move(e.caller.tag));
  return tags;
}

bool LinkFile::HasPlayer(const std::string& player) const {
  for (const Entry& e : ReadAll()) {
    if (e.player == player) return true;
  }
  return false;
}

// The caller's own entry is looked at first. Once he has played, his player exists in the
// universe, and the later checks would call his own name taken.
std::string LinkFile::ProblemAmong(const std::vector<Entry>& entries, const LinkedCaller& caller,
                                   const std::string& player, const PlayerExists& exists) const {
  if (std::string problem = NameProblem(player); !problem.empty()) return problem;
  for (const Entry& e : entries) {
    if (e.caller == caller) return e.player == player ? "" : "You play as " + e.player + " already.";
  }
  for (const Entry& e : entries) {
    if (e.player == player) return kTaken;
  }
  if (AccountFile(dir_).Find(player) || exists(player)) return kTaken;
  return "";
}

std::string LinkFile::Problem(const LinkedCaller& caller, const std::string& typed,
                              const PlayerExists& exists) const {
  return ProblemAmong(ReadAll(), caller, GameName(typed), exists);
}

std::string LinkFile::Claim(const LinkedCaller& caller, const std::string& typed, const PlayerExists& exists) {
  const std::string player = GameName(typed);
  // Held until the return, so no other claim can come between the reading and the rewrite.
  const NamesLock lock(dir_);
  std::vector<Entry> entries = ReadAll();
  if (std::string problem = ProblemAmong(entries, caller, player, exists); !problem.empty()) return problem;
  for (const Entry& e : entries) {
    // ProblemAmong found nothing, so this entry already has the same player and the file needs no
    // change.
    if (e.caller == caller) return "";  // his already
  }
  entries.push_back({caller, player});
  std::string text;
  for (const Entry& e : entries) text += e.caller.tag + '\t' + e.caller.name + '\t' + e.player + '\n';
  try {
    ReplaceFile(Path(kLinkFileName), text, 0600);  // readable by its owner alone
  } catch (const RunTimeError& e) {
    throw LinkError(e.what());
  }
  return "";
}

}  // namespace dh::host
