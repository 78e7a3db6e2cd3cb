/*
 * Reads the installation options and looks up, checks and appends aliases. The alias searches
 * share FindEntry, which parses the file afresh on each call and differs only in the match it is
 * given. Names are compared in their stored form, because quoting on the way out changes double
 * quotes. ClaimAlias joins the check and the append under one guard; AddAlias by itself takes no
 * lock.
 */
#include "store/options.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "store/fault.h"
#include "store/record_file.h"
#include "store/text_file.h"

namespace dh {
namespace {

int NumberLine(const std::string& line, int number) {
  const auto fields = SplitFields(line);
  const std::string& text = fields.front();
  int value = 0;
  const char* begin = text.data();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here.
  if (!text.empty() && text.front() == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  // Parsing must end exactly at the end of the text; "12x" stops at the x and is refused, as is a
  // line with a second field.
  if (fields.size() != 1 || text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw RunTimeError(kTypeMismatch, std::string(kOptionsFileName) + " line " + std::to_string(number) +
                                          " is not a number: " + line);
  }
  return value;
}

struct AliasEntry {
  std::string first, last, alias_first, alias_last;
};

// Reads DHNAME.DAT entry by entry (blank lines skipped) until match returns
// true; returns that entry, or nothing at the end of the file. A missing file
// holds no entry.
template <class Match>
std::optional<AliasEntry> FindEntry(Match match) {
  // Entries are checked only as the search reaches them: a malformed line after the match raises
  // no error, while one before it does.
  if (!FileExists(kAliasFileName)) return std::nullopt;
  const auto lines = ReadTextLines(kAliasFileName);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find_first_not_of(" \t") == std::string::npos) continue;
    const auto f = SplitFields(lines[i]);
    if (f.size() != 4) {
      throw RunTimeError(kInputPastEnd, std::string(kAliasFileName) + " line " + std::to_string(i + 1) +
                                            " has " + std::to_string(f.size()) + " fields, not 4");
    }
    AliasEntry e{f[0], f[1], f[2], f[3]};
    if (match(e)) return e;
  }
  return std::nullopt;
}

// A name as the file holds it: it cannot hold a double quote inside a
// field, so each one is an apostrophe.
std::string Stored(std::string value) {
  std::replace(value.begin(), value.end(), '"', '\'');
  return value;
}

std::string Quoted(const std::string& value) { return '"' + Stored(value) + '"'; }

}  // namespace

Options ReadOptions(const std::string& dir) {
  const auto lines = ReadTextLines(dir.empty() ? kOptionsFileName : dir + "/" + kOptionsFileName);
  // Lines beyond the fourth are ignored.
  if (lines.size() < 4) {
    throw RunTimeError(kInputPastEnd, std::string(kOptionsFileName) + " has " + std::to_string(lines.size()) +
                                          " lines, not 4");
  }
  Options o;
  o.scoreboard_file = lines[0];
  o.idle_time = lines[1];
  o.aliases = NumberLine(lines[2], 3);
  o.max_time = NumberLine(lines[3], 4);
  return o;
}

bool FindAlias(std::string& first, std::string& last) {
  // The key is converted as a stored name would be; a caller's name with a double quote would
  // otherwise never match its own entry.
  const std::string key = Stored(first + " " + last);
  const auto found = FindEntry([&](const AliasEntry& e) { return e.first + " " + e.last == key; });
  if (!found) return false;
  first = found->alias_first;
  last = found->alias_last;
  return true;
}

bool AliasTaken(const std::string& name) {
  return FindEntry([&](const AliasEntry& e) { return e.alias_first + " " + e.alias_last == Stored(name); }).has_value();
}

void ReadAllAliases() {
  // A match that always refuses drives the search through the whole file, so the field count of
  // every nonblank line is checked. The empty result is of no interest.
  FindEntry([](const AliasEntry&) { return false; });
}

void AddAlias(const std::string& first, const std::string& last, const std::string& alias_first,
              const std::string& alias_last) {
  AppendTextLines(kAliasFileName,
                  {Quoted(first) + "," + Quoted(last) + "," + Quoted(alias_first) + "," + Quoted(alias_last)});
}

bool ClaimAlias(RetryState& retry, Clock& clock, const std::string& first, const std::string& last,
                const std::string& alias_first, const std::string& alias_last) {
  // The guard is a lock on a byte of this very file, so the file has to exist before it is opened
  // for locking.
  CreateIfMissing(kAliasFileName);
  RecordFile file(kAliasFileName, 1, retry, clock);
  // Held until the function returns, so the check and the append form one step. Were it taken
  // after AliasTaken, two nodes could both find the alias free and both add it.
  RecordFile::Guard guard(file, kAliasFileGuard);
  if (AliasTaken(alias_first + " " + alias_last)) return false;
  AddAlias(first, last, alias_first, alias_last);
  return true;
}

}  // namespace dh
