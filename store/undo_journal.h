#pragma once
// The undo journal of a run that changes many records in one go (the daily
// maintenance). While a journal is open, every record write of the run (of
// any file) and every line it adds to the sysop log is entered in DHUNDO.DAT
// first: the record's bytes before and after, the text appended. A run
// broken off by a kill or a crash leaves the journal behind; the next run
// undoes what it finds there and starts afresh, so no change of the broken
// run is ever made twice. A finished run removes its journal.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dh {

class Clock;
struct RetryState;

inline constexpr const char* kUndoJournalName = "DHUNDO.DAT";

class UndoJournal {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Starts the journal of the run for `day` (replacing an old one) and
  // enters it in retry.journal, where the run's files find it.
  UndoJournal(RetryState& retry, int day);
  // Leaves retry.journal; the file stays unless Finish was called.
  ~UndoJournal();
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  // Before records first, first + 1, ... of the file at path change from
  // `before` to `after` (the records one after the other): one entry for
  // each record that differs, all entered with one write.
  void RecordChanges(const std::string& path, int record_size, int first, std::span<const std::uint8_t> before,
                     std::span<const std::uint8_t> after);
  // Before text is appended to the text file at path, under the file's
  // guard (AppendLogLine).
  void TextAppend(const std::string& path, const std::string& text);
  // The run is complete: the journal is removed.
  void Finish();

 private:
  // Appends one entry with its length.
  void Enter(const std::string& body);
  // Appends whole entries, each with its length, in one write.
  void Write(const std::string& entries);

  RetryState& retry_;
  int fd_ = -1;
};

// A journal left in the game directory by a run that did not remove it.
struct LeftJournal {
  bool found = false;     // DHUNDO.DAT stands
  bool readable = false;  // it opens, and is empty or begins with its run's day
  int day = 0;            // the day of its run; 0 when none was read
};
// The journal that stands, if any, as SettleUndoJournal would find it.
LeftJournal FindLeftJournal();

// Settles a journal left by a broken run, under the caller's guard: unless
// done_day (the last day whose run finished) shows that its run finished
// after all, every change it holds is undone, last first; a record that
// another node has changed since keeps that node's version, and the lines
// other nodes have added to a log stay. The journal is removed either way,
// an unreadable one with nothing undone. Does nothing without a journal.
// Only files of the game directory are touched. Returns the journal it
// found.
LeftJournal SettleUndoJournal(RetryState& retry, Clock& clock, int done_day);

// Appends the line and CR LF to the log at path (the sysop log), creating it
// when missing, under the log's guard and entered first in the run's
// journal when one is open: a broken run's lines are taken out again in
// place, under the same guard, so no line another node appends is lost.
void AppendLogLine(RetryState& retry, Clock& clock, const std::string& path, const std::string& line);

}  // namespace dh
