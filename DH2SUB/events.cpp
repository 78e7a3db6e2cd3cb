#include "DH2SUB/events.h"

#include <vector>

#include "DH2SUB/radio.h"
#include "DH2SUB/utility.h"
#include "store/clock.h"
#include "store/message_files.h"
#include "store/num.h"
#include "store/text_file.h"
#include "store/undo_journal.h"

namespace dh {
namespace {


// Moves the records that keep() holds to the front of records 2 ... last, in
// order, and returns the new last. Each move is noted in the header first
// (mark), then the record is copied and its old place cleared: a compaction
// broken off anywhere loses nothing and leaves at most the record in flight
// twice, which the next one finds through the header (from, to) and clears
// before it starts again from the top.
template <class File, class Keep, class Mark>
int Compact(File& file, int last, int from, int to, Keep keep, Mark mark) {
  using Message = decltype(file.Read(1));
  if (from > to && to >= 2 && file.Read(from) == file.Read(to)) file.Write(from, Message{});
  // Read in one go: a record is only ever moved down, so each is still as
  // read when the loop comes to it.
  const std::vector<Message> messages = file.ReadRange(2, last);
  int w = 2;
  for (int r = 2; r <= last; ++r) {
    const Message m = messages[r - 2];
    if (!keep(m)) continue;
    if (w != r) {
      file.Update(1, [&](Message& header) { mark(header, r, w); });
      file.Write(w, m);
      file.Write(r, Message{});
    }
    ++w;
  }
  return w - 1;
}

}  // namespace

void WriteEvent(Game& game, int amount, int recipient, int actor, int sector, int type) {
  // Only a player reads events: one for the Cabal's garrison would stay in
  // the file unread for good.
  if (!game.Map().IsPlayer(recipient)) return;
  EventFile events(game.retry, game.clock);
  RecordFile::Guard guard(events.file(), kEventFileGuard);
  const EventMessage header = events.Read(1);
  const int newest = header.type;
  if (newest > 1) {
    bool merged = false;
    events.Update(newest, [&](EventMessage& m) {
      // A total beyond a 16-bit count goes into a record of its own.
      merged = m.recipient == recipient && m.type == type && m.var_a == actor && m.var_c == sector &&
               FitsInt(m.var_b + amount);
      if (merged) m.var_b += amount;
    });
    if (merged) return;
  }
  const int fresh = header.recipient + 1;
  if (!FitsInt(fresh)) {
    // The header cannot count another record: the event is dropped.
    LogSysop(game, StampText(game.clock.Now()) + " " + kEventFileName + " is full: an event for player" +
                       Num(recipient) + " was dropped");
    return;
  }
  events.Write(fresh, EventMessage{recipient, type, actor, amount, sector});
  events.Update(1, [&](EventMessage& h) {
    h.recipient = fresh;
    h.type = fresh;
  });
}

void LogSysop(Game& game, const std::string& text) {
  if (game.Data().ReadAs<GameSettings>(1).sysop_messages_off() == 1) return;
  AppendLogLine(game.retry, game.clock, kSysopLogName, text);
}

void LogNews(Game&, const std::string& text) { AppendTextLines(kNewsFileName, {"", text}); }

void CompressMessages(Game& game) {
  game.term.Color(kMagenta);
  PrintLine(game, "");
  PrintLine(game, "Compressing Message Base's");
  // In the headers' unused fields a move under way: events var_a (from)
  // and var_b (to), radio to (from) and from (to).
  {
    EventFile events(game.retry, game.clock);
    RecordFile::Guard guard(events.file(), kEventFileGuard);
    const EventMessage h = events.Read(1);
    const int last = Compact(
        events, h.recipient, h.var_a, h.var_b, [](const EventMessage& m) { return m.type == 1 || m.type == 2; },
        [](EventMessage& header, int from, int to) {
          header.var_a = from;
          header.var_b = to;
        });
    events.Update(1, [&](EventMessage& header) { header = EventMessage{last, 0, 0, 0, 0}; });
  }
  RadioFile radio(game.retry, game.clock);
  RecordFile::Guard guard(radio.file(), kRadioFileGuard);
  const RadioMessage h = radio.Read(1);
  const int last = Compact(
      radio, h.active, h.to, h.from, [](const RadioMessage& m) { return m.active != 0; },
      [](RadioMessage& header, int from, int to) {
        header.to = from;
        header.from = to;
      });
  radio.Update(1, [&](RadioMessage& header) {
    header.active = last;
    header.to = 0;
    header.from = 0;
  });
}

}  // namespace dh
