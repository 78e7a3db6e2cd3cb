#include "DH2SUB/events.h"

#include "DH2SUB/radio.h"
#include "DH2SUB/utility.h"
#include "store/clock.h"
#include "store/message_files.h"
#include "store/num.h"
#include "store/text_file.h"

namespace dh {
namespace {

bool FitsInteger(int v) { return v >= -32768 && v <= 32767; }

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
               FitsInteger(m.var_b + amount);
      if (merged) m.var_b += amount;
    });
    if (merged) return;
  }
  const int fresh = header.recipient + 1;
  if (!FitsInteger(fresh)) {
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
  AppendTextLines(kSysopLogName, {text});
}

void LogNews(Game&, const std::string& text) { AppendTextLines(kNewsFileName, {"", text}); }

void CompressMessages(Game& game) {
  game.term.Color(kMagenta);
  PrintLine(game, "");
  PrintLine(game, "Compressing Message Base's");
  {
    EventFile events(game.retry, game.clock);
    RecordFile::Guard guard(events.file(), kEventFileGuard);
    const int last = events.Read(1).recipient;
    int w = 2;
    for (int r = 2; r <= last; ++r) {
      const EventMessage m = events.Read(r);
      if (m.type == 1 || m.type == 2) events.Write(w++, m);
    }
    events.Update(1, [&](EventMessage& h) {
      h.recipient = w - 1;
      h.type = 0;
    });
  }
  RadioFile radio(game.retry, game.clock);
  RecordFile::Guard guard(radio.file(), kRadioFileGuard);
  const int last = radio.Read(1).active;
  int w = 2;
  for (int r = 2; r <= last; ++r) {
    const RadioMessage m = radio.Read(r);
    if (m.active != 0) radio.Write(w++, m);
  }
  radio.Update(1, [&](RadioMessage& h) { h.active = w - 1; });
}

}  // namespace dh
