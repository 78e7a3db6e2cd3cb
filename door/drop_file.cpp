/*
 * Turns a board's drop file into a DropFile. The file's name selects the format, then the file is
 * found in any case, read into trimmed lines without their carriage returns and handed to the
 * reader for that format. The readers check the line count first, because lookups by line number
 * are unchecked. A missing or malformed file ends in a DropFileError that carries the path, and
 * the line number where one line is to blame.
 */
#include "door/drop_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "door/connect.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") + 1 - b);
}

enum class Kind { kDoor32, kDoorSys, kDorinfo };

// Returns false and leaves kind unset when the name matches none of the formats. The part between
// dorinfo and .def must be digits, so dorinfo12.def passes and dorinfoa.def does not; no digits at
// all passes too.
bool KindOf(const std::string& name, Kind& kind) {
  const std::string n = Lower(name);
  if (n == "door32.sys") {
    kind = Kind::kDoor32;
    return true;
  }
  if (n == "door.sys") {
    kind = Kind::kDoorSys;
    return true;
  }
  const std::string head = "dorinfo", tail = ".def";
  if (n.size() >= head.size() + tail.size() && n.starts_with(head) && n.ends_with(tail)) {
    const std::string digits = n.substr(head.size(), n.size() - head.size() - tail.size());
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      kind = Kind::kDorinfo;
      return true;
    }
  }
  return false;
}

// The exact path when it exists, else a file of the same name in another case.
std::string Locate(const std::string& path) {
  // The error code keeps a folder that is missing or cannot be opened from throwing here; the path
  // then comes back as given, and opening it reports the failure.
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  const fs::path p(path);
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string want = Lower(p.filename().string());
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (Lower(entry.path().filename().string()) == want) return entry.path().string();
  }
  return path;
}

class Lines {
 public:
  Lines(std::string path, std::vector<std::string> lines) : path_(std::move(path)), lines_(std::move(lines)) {}

  [[noreturn]] void Fail(int n, const std::string& what) const {
    throw DropFileError(path_ + ": line " + std::to_string(n) + ": " + what);
  }
  void Need(std::size_t n) const {
    if (lines_.size() < n) {
      throw DropFileError(path_ + ": too short: " + std::to_string(lines_.size()) + " lines, at least " +
                          std::to_string(n) + " needed");
    }
  }
  std::size_t size() const { return lines_.size(); }
  // Lines count from 1, as in the error messages; Need or size must have covered n, since the
  // index is not checked.
  const std::string& Text(int n) const { return lines_[static_cast<std::size_t>(n - 1)]; }
  int Number(int n, const char* what) const {
    const std::string& t = Text(n);
    std::size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(t, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The whole line must be the number: for "45x" stoi uses 2 of 3 characters and the line is
    // refused. An empty line leaves used at 0, equal to its size, so it needs its own test.
    if (t.empty() || used != t.size()) Fail(n, std::string(what) + " is not a number: \"" + t + "\"");
    return value;
  }
  std::string Name(int n, const char* what) const {
    if (Text(n).empty()) Fail(n, std::string("no ") + what);
    return Text(n);
  }

 private:
  std::string path_;
  std::vector<std::string> lines_;
};

DropFile ReadDoor32(const Lines& l) {
  l.Need(10);
  DropFile d;
  const int comm_type = l.Number(1, "the comm type");
  // Read as a number even when the comm type is not 2, so a malformed handle is refused then too.
  const int handle = l.Number(2, "the comm handle");
  if (comm_type == 2) {
    d.names_socket = true;
    d.socket = handle;
  }
  d.caller.board_name = l.Text(4);
  SplitName(l.Name(6, "user name"), d.caller.first_name, d.caller.last_name);
  d.caller.minutes_left = l.Number(9, "the time left");
  d.caller.ansi = l.Number(10, "the emulation") >= 1;
  return d;
}

// The original form has 31 lines, the extended one 52; the sysop's name is
// line 35 of the extended form only.
DropFile ReadDoorSys(const Lines& l) {
  l.Need(31);
  DropFile d;
  SplitName(l.Name(10, "user name"), d.caller.first_name, d.caller.last_name);
  d.caller.minutes_left = l.Number(19, "the time left");
  const std::string graphics = Lower(l.Text(20));
  if (graphics == "gr") {
    d.caller.ansi = true;
  } else if (graphics != "ng" && graphics != "7e") {
    l.Fail(20, "graphics mode is not GR, NG or 7E: \"" + l.Text(20) + "\"");
  }
  // Files of 31 to 34 lines leave the sysop's name empty.
  if (l.size() >= 35) SplitName(l.Text(35), d.caller.sysop_first_name, d.caller.sysop_last_name);
  return d;
}

DropFile ReadDorinfo(const Lines& l) {
  l.Need(12);
  DropFile d;
  d.caller.board_name = l.Text(1);
  d.caller.sysop_first_name = l.Text(2);
  d.caller.sysop_last_name = l.Text(3);
  d.caller.first_name = l.Name(7, "user first name");
  d.caller.last_name = l.Text(8);
  d.caller.ansi = l.Number(10, "the graphics mode") >= 1;
  d.caller.minutes_left = l.Number(12, "the time left");
  return d;
}

}  // namespace

void SplitName(const std::string& name, std::string& first, std::string& last) {
  const std::string n = Trim(name);
  const auto blank = n.find(' ');
  // With no blank, substr takes the whole name: "Bob" gives "Bob" and an empty last name.
  first = n.substr(0, blank);
  last = blank == std::string::npos ? "" : Trim(n.substr(blank + 1));
}

DropFile ReadDropFile(const std::string& path) {
  Kind kind;
  if (!KindOf(fs::path(path).filename().string(), kind)) {
    throw DropFileError(path + ": not a drop file name (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)");
  }
  const std::string found = Locate(path);
  std::error_code ec;
  // Opening a folder for reading can succeed, so it is told apart before the stream is tried.
  if (fs::is_directory(found, ec)) throw DropFileError(found + ": is a folder, not a drop file");
  std::ifstream in(found, std::ios::binary);
  if (!in) throw DropFileError(found + ": cannot be read: " + std::strerror(errno));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // The carriage return goes first, as Trim removes just blanks and tabs.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Trim(line));
  }
  if (in.bad()) throw DropFileError(found + ": cannot be read");
  const Lines l(found, std::move(lines));
  switch (kind) {
    case Kind::kDoor32:
      return ReadDoor32(l);
    case Kind::kDoorSys:
      return ReadDoorSys(l);
    case Kind::kDorinfo:
      return ReadDorinfo(l);
  }
  return {};
}

}  // namespace dh
