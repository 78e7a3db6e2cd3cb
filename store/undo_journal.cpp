#include "store/undo_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "store/fault.h"
#include "store/record_file.h"
#include "store/text_file.h"

namespace dh {
namespace {

// Each entry: its length (4 bytes) and its body, so that an entry cut short
// by a kill is recognised and ignored. Bodies: 'D' day; 'R' path, record
// size, record number, bytes before, bytes after; 'T' path, file size before,
// text. Numbers are little-endian.
enum : char { kDay = 'D', kRecord = 'R', kText = 'T' };

void PutNumber(std::string& out, long long value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& text) {
  PutNumber(out, static_cast<long long>(text.size()), 4);
  out += text;
}

// An entry: its body's length, then the body.
void PutEntry(std::string& out, const std::string& body) { PutText(out, body); }

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw RunTimeError(ErrorNumberFromErrno(err), path + ": " + what + ": " + std::strerror(err));
}

// Reads an entry's fields; past the end it gives empty fields and ok() false.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  bool more() const { return ok_ && at_ < bytes_.size(); }
  std::string_view Take(std::size_t n) {
    if (!ok_ || n > bytes_.size() - at_) {
      ok_ = false;
      return {};
    }
    const std::string_view taken = bytes_.substr(at_, n);
    at_ += n;
    return taken;
  }
  std::size_t Number(int width) {
    const std::string_view b = Take(static_cast<std::size_t>(width));
    std::size_t v = 0;
    for (std::size_t i = b.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[i]);
    return v;
  }
  std::string Text() { return std::string(Take(Number(4))); }
  UndoJournal::Bytes Raw(std::size_t n) {
    const std::string_view taken = Take(n);
    return UndoJournal::Bytes(taken.begin(), taken.end());
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

struct Entry {
  char kind = 0;
  std::string path;
  int record_size = 0, n = 0;
  UndoJournal::Bytes before, after;
  std::size_t size_before = 0;
  std::string text;
};

// The complete entries of the journal, and the day of its run.
std::vector<Entry> ReadEntries(const std::string& bytes, int& day) {
  std::vector<Entry> entries;
  Reader file(bytes);
  while (file.more()) {
    Reader body(file.Take(file.Number(4)));
    if (!file.ok()) break;  // the last entry, cut short: its change was never made
    Entry e;
    e.kind = static_cast<char>(body.Number(1));
    if (e.kind == kDay) {
      day = static_cast<int>(body.Number(4));
      continue;
    }
    e.path = body.Text();
    if (e.kind == kRecord) {
      e.record_size = static_cast<int>(body.Number(4));
      e.n = static_cast<int>(body.Number(4));
      e.before = body.Raw(static_cast<std::size_t>(e.record_size));
      e.after = body.Raw(static_cast<std::size_t>(e.record_size));
    } else {
      e.size_before = body.Number(8);
      e.text = body.Text();
    }
    if (body.ok()) entries.push_back(std::move(e));
  }
  return entries;
}

// Takes text back out of the log, where it was appended at or after
// size_before (other nodes' lines may stand before and after it). The lines
// after it move up in place, under the log's guard: the file stays the one
// other nodes append to.
void UndoAppend(RetryState& retry, Clock& clock, const Entry& e) {
  if (!FileExists(e.path)) return;
  RecordFile log(e.path, 1, retry, clock);
  const RecordFile::Guard guard(log, kSysopLogGuard);
  const long long from = static_cast<long long>(e.size_before);
  if (log.Count() < from) return;
  const RecordFile::Bytes tail = log.ReadRange(static_cast<int>(from) + 1, log.Count());
  const std::string_view after_size(reinterpret_cast<const char*>(tail.data()), tail.size());
  const auto found = after_size.find(e.text);
  if (found == std::string_view::npos) return;  // it was never appended
  const std::string_view rest = after_size.substr(found + e.text.size());
  const long long at = from + static_cast<long long>(found);
  for (std::size_t done = 0; done < rest.size();) {
    const ssize_t n = ::pwrite(log.fd(), rest.data() + done, rest.size() - done, at + static_cast<long long>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(e.path, "write", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(log.fd(), static_cast<off_t>(at + static_cast<long long>(rest.size()))) != 0) {
    Fail(e.path, "truncate", errno);
  }
}

}  // namespace

UndoJournal::UndoJournal(RetryState& retry, int day) : retry_(retry) {
  fd_ = ::open(kUndoJournalName, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0664);
  if (fd_ < 0) Fail(kUndoJournalName, "create", errno);
  std::string body(1, kDay);
  PutNumber(body, day, 4);
  Enter(body);
  retry_.journal = this;
}

UndoJournal::~UndoJournal() {
  if (retry_.journal == this) retry_.journal = nullptr;
  if (fd_ >= 0) ::close(fd_);
}

void UndoJournal::Enter(const std::string& body) {
  std::string entry;
  PutEntry(entry, body);
  Write(entry);
}

void UndoJournal::Write(const std::string& entries) {
  std::size_t done = 0;
  while (done < entries.size()) {
    const ssize_t n = ::write(fd_, entries.data() + done, entries.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(kUndoJournalName, "write", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
}

void UndoJournal::RecordChanges(const std::string& path, int record_size, int first,
                                std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  const std::size_t size = static_cast<std::size_t>(record_size);
  // Each entry written in place: its length, then kRecord and the fields.
  const std::size_t body = 1 + 4 + path.size() + 4 + 4 + 2 * size;
  std::string entries;
  for (std::size_t at = 0; at + size <= before.size() && at + size <= after.size(); at += size) {
    const auto was = before.subspan(at, size), now = after.subspan(at, size);
    if (std::equal(was.begin(), was.end(), now.begin())) continue;
    PutNumber(entries, static_cast<long long>(body), 4);
    entries += kRecord;
    PutText(entries, path);
    PutNumber(entries, record_size, 4);
    PutNumber(entries, first + static_cast<int>(at / size), 4);
    entries.append(was.begin(), was.end());
    entries.append(now.begin(), now.end());
  }
  if (!entries.empty()) Write(entries);
}

void UndoJournal::TextAppend(const std::string& path, const std::string& text) {
  struct stat st {};
  const long long size = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  std::string body(1, kText);
  PutText(body, path);
  PutNumber(body, size, 8);
  PutText(body, text);
  Enter(body);
}

void UndoJournal::Finish() {
  retry_.journal = nullptr;
  ::close(fd_);
  fd_ = -1;
  if (::unlink(kUndoJournalName) != 0 && errno != ENOENT) Fail(kUndoJournalName, "remove", errno);
}

namespace {

// The journal that stands, with its entries.
LeftJournal ReadLeftJournal(std::vector<Entry>& entries) {
  LeftJournal left;
  struct stat st {};
  if (::stat(kUndoJournalName, &st) != 0) return left;
  left.found = true;
  std::ifstream in(kUndoJournalName, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  entries = ReadEntries(bytes, left.day);
  left.readable = in.is_open() && !in.bad() && (bytes.empty() || left.day != 0);
  return left;
}

}  // namespace

LeftJournal FindLeftJournal() {
  std::vector<Entry> entries;
  return ReadLeftJournal(entries);
}

LeftJournal SettleUndoJournal(RetryState& retry, Clock& clock, int done_day) {
  std::vector<Entry> entries;
  const LeftJournal left = ReadLeftJournal(entries);
  if (!left.found) return left;
  if (left.day > done_day) {
    std::map<std::string, std::unique_ptr<RecordFile>> files;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      // The run's files all lie in the game directory; nothing else is touched.
      if (e->path.empty() || e->path.find('/') != std::string::npos) continue;
      if (e->kind == kText) {
        UndoAppend(retry, clock, *e);
        continue;
      }
      auto& file = files[e->path + "/" + std::to_string(e->record_size)];
      if (!file) file = std::make_unique<RecordFile>(e->path, e->record_size, retry, clock);
      file->Update(e->n, [&](RecordFile::Bytes& now) {
        if (now == e->after) now = e->before;
      });
    }
  }
  if (::unlink(kUndoJournalName) != 0 && errno != ENOENT) Fail(kUndoJournalName, "remove", errno);
  return left;
}

void AppendLogLine(RetryState& retry, Clock& clock, const std::string& path, const std::string& line) {
  CreateIfMissing(path);
  RecordFile log(path, 1, retry, clock);
  const RecordFile::Guard guard(log, kSysopLogGuard);
  if (retry.journal != nullptr) retry.journal->TextAppend(path, line + "\r\n");
  AppendTextLines(path, {line});
}

}  // namespace dh
