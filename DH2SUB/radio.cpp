#include "DH2SUB/radio.h"

#include "DH2SUB/utility.h"
#include "store/message_files.h"

namespace dh {

std::string PrintableText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c >= ' ' && c <= '~') out += c;
  }
  return out;
}

void SendRadio(Game& game, int to, int from, const std::string& text) {
  RadioFile radio(game.retry, game.clock);
  RecordFile::Guard guard(radio.file(), kRadioFileGuard);
  const int last = radio.Read(1).active;
  int r = 2;
  while (r <= last && radio.Read(r).active != 0) ++r;
  radio.Write(r, RadioMessage{1, to, from, RadioText(PrintableText(text))});
  if (r > last) radio.Update(1, [&](RadioMessage& h) { h.active = r; });
}

void DeliverRadio(Game& game, int player) {
  Terminal& term = game.term;
  PrintLine(game, "");
  term.Color(2);
  PrintLine(game, "Checking for Radio Messages sent to you.");
  RadioFile radio(game.retry, game.clock);
  RecordFile::Guard guard(radio.file(), kRadioFileGuard);
  const int last = radio.Read(1).active;
  bool found = false;
  for (int r = 2; r <= last; ++r) {
    RadioMessage m = radio.Read(r);
    if (m.active != 1 || m.to != player) continue;
    found = true;
    PrintLine(game, "");
    const std::string sender = game.Data().ReadPlayer(m.from).name();
    term.Color(7);
    term.Effect(5);
    PrintLine(game, "Message From " + sender + ":");
    term.Color(7);
    PrintLine(game, PrintableText(m.text));
    m.active = 0;
    radio.Write(r, m);
  }
  if (!found) {
    term.Color(7);
    term.Effect(5);
    PrintLine(game, "None Received.");
  }
}

}  // namespace dh
