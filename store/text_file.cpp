/*
 * Reads, splits, appends to and replaces the game's text files. Appends go straight to the end of
 * the file through a descriptor, while whole rewrites pass through ReplaceFile; both take their
 * line ends from Joined. Failed system calls become a RunTimeError that names the path.
 */
#include "store/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "store/fault.h"
#include "store/replace_file.h"

namespace dh {
namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw RunTimeError(ErrorNumberFromErrno(err), path + ": " + what + ": " + std::strerror(err));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

void WriteAll(int fd, const std::string& data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0) {
      // A signal came before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      // Kept before close, which may set errno itself.
      const int err = errno;
      ::close(fd);
      Fail(path, "write", err);
    }
    done += static_cast<std::size_t>(put);
  }
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  // Without this a field of blanks only would go on with npos as its start.
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

// Opened in binary so that the line ends arrive unchanged; one CR before the LF is then dropped. A
// last line without a line end is still returned, and a final line end adds no empty line.
std::vector<std::string> ReadTextLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "open", errno ? errno : ENOENT);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Always gives at least one field, so an empty line yields one empty field. In "a," the comma at 1
// is passed, i becomes 2, and the next round adds an empty second field before the loop ends.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      // Commas and blanks inside the quotes belong to the field. Whatever stands between the
      // closing quote and the next comma is dropped; without a closing quote the field runs to the
      // end of the line.
      const auto close = line.find('"', i + 1);
      field = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? line.size() : close + 1;
      const auto comma = line.find(',', i);
      i = comma == std::string::npos ? line.size() : comma;
    } else {
      const auto comma = line.find(',', i);
      field = Trim(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
      i = comma == std::string::npos ? line.size() : comma;
    }
    fields.push_back(field);
    if (i >= line.size()) break;
    ++i;  // past the comma
  }
  return fields;
}

void AppendTextLines(const std::string& path, const std::vector<std::string>& lines) { AppendText(path, Joined(lines)); }

void AppendText(const std::string& path, const std::string& text) {
  // O_APPEND puts each write at the end the file has at that moment, even when another node has
  // just made it longer.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) Fail(path, "open", errno);
  WriteAll(fd, text, path);
  ::close(fd);
}

bool WriteTextFile(const std::string& path, const std::vector<std::string>& lines, const Replacing& how) {
  return ReplaceFile(path, Joined(lines), 0664, how);
}

void CreateIfMissing(const std::string& path) {
  // There is no O_TRUNC, so a file that already exists keeps its contents.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
  if (fd < 0) Fail(path, "open", errno);
  ::close(fd);
}

// True for a folder as well; false whenever stat fails, not just when the name is missing.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace dh
