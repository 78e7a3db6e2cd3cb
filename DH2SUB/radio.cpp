#include "DH2SUB/radio.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/utility.h"
#include "store/message_files.h"
#include "store/num.h"

namespace dh {

void SendRadio(Game& game, int to, int from, const std::string& text) {
  RadioFile radio(game.retry, game.clock);
  RecordFile::Guard guard(radio.file(), kRadioFileGuard);
  const int last = radio.Read(1).active;
  const std::vector<RadioMessage> messages = radio.ReadRange(2, last);
  const auto free = std::find_if(messages.begin(), messages.end(), [](const RadioMessage& m) { return m.active == 0; });
  const int r = 2 + static_cast<int>(free - messages.begin());
  radio.Write(r, RadioMessage{1, to, from, RadioText(PrintableText(WithoutEscapes(text)))});
  if (r > last) radio.Update(1, [&](RadioMessage& h) { h.active = r; });
}

void DeliverRadio(Game& game, int player) {
  Terminal& term = game.term;
  PrintLine(game, "");
  term.Color(kGreen);
  PrintLine(game, "Checking for Radio Messages sent to you.");
  // The guard is held only while the file is read and while a message is
  // marked, never while the caller's screen is written: a slow link must not
  // hold up another node's radio. A message is marked read once it has been
  // shown, so a call that drops half-way loses none; one that the night's
  // compression has moved meanwhile stays unread and comes again.
  std::vector<std::pair<int, RadioMessage>> waiting;
  RadioFile radio(game.retry, game.clock);
  {
    RecordFile::Guard guard(radio.file(), kRadioFileGuard);
    const std::vector<RadioMessage> messages = radio.ReadRange(2, radio.Read(1).active);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const RadioMessage& m = messages[i];
      if (m.active == 1 && m.to == player) waiting.emplace_back(static_cast<int>(i) + 2, m);
    }
  }
  for (const auto& [r, m] : waiting) {
    PrintLine(game, "");
    // A sender outside the player records is shown as "Unknown".
    const bool known = game.Map().IsPlayer(m.from);
    const std::string sender = known ? game.Data().ReadPlayer(m.from).name() : "Unknown";
    term.Color(kWhite);
    term.Effect(kBlink);
    PrintLine(game, "Message From " + sender + ":");
    term.Color(kWhite);
    PrintLine(game, PrintableText(m.text));
    {
      RecordFile::Guard guard(radio.file(), kRadioFileGuard);
      radio.Update(r, [&](RadioMessage& now) {
        if (now == m) now.active = 0;
      });
    }
    if (!known) {
      LogSysop(game, StampText(game.clock.Now()) + " Radio message" + Num(r) + " names sender" + Num(m.from) +
                         ", who is no player: shown as from Unknown and marked read");
    }
  }
  if (waiting.empty()) {
    term.Color(kWhite);
    term.Effect(kBlink);
    PrintLine(game, "None Received.");
  }
}

}  // namespace dh
