// The daily message editor (the event log DHPMSG.DAT) and the radio message
// editor (DHRMSG.DAT). Every change holds the file's guard, as the game's
// own writers and the daily compression do, and is made only while the
// entry is still within the file's list.
#include "DH2SUB/menu.h"
#include "DH2SUB/utility.h"
#include "DHEDIT/editor.h"
#include "store/message_files.h"
#include "store/num.h"

namespace dh {
namespace {

// The message editor's prompt ends with Enter: back to the main menu.
struct Done {};
using Command = std::optional<Done>;

EventFile Events(Editor& ed) { return EventFile(ed.game.retry, ed.game.clock); }
// Entry 1 is the header, and its recipient field holds the number of the last entry. A log without
// events has 1 there, as events start at 2.
int LastEvent(Editor& ed) { return Events(ed).Read(1).recipient; }

// Changes event n under the guard; false (and the range shown) when n is no
// longer within the list.
bool ChangeEvent(Editor& ed, int n, const std::function<void(EventMessage&)>& change) {
  EventFile events = Events(ed);
  // Taken before the count is read, so the compression cannot shorten the list between the check
  // and the update.
  RecordFile::Guard guard(events.file(), kEventFileGuard);
  const int last = events.Read(1).recipient;
  // The caller checked n before its questions were typed, and the list may have shrunk since. If
  // event 4 was chosen and the compression left 3 entries, the change is refused.
  if (n > last) {
    EditorShowLine(ed, "The range is 2 .." + Num(last) + ".");
    return false;
  }
  events.Update(n, change);
  return true;
}

std::optional<int> AskStart(Editor& ed) {
  const int last = LastEvent(ed);
  // With no events the highest number is 1, so no number can pass and only Enter gets out.
  return AskWhole(ed, "Starting number? ", {.lowest = 2, .highest = last, .range_message = "The range is 2 to" + Num(last)});
}

void ListHeading(Editor& ed, const char* heading, const char* rule) {
  EditorShowLine(ed, "");
  EditorShowLine(ed, "");
  EditorShowLine(ed, heading);
  EditorShowLine(ed, rule);
}

void ListNumbers(Editor& ed) {
  const std::optional<int> start = AskStart(ed);
  if (!start) return;
  ListHeading(ed, "Mesg #  Who to  Type  Var A  Var B", "======  ======  ====  =====  =====");
  EventFile events = Events(ed);
  // Read again after the question, as the log may have changed meanwhile. If it now ends before
  // the start, nothing is listed.
  const int last = events.Read(1).recipient;
  for (int n = *start; n <= last; ++n) {
    const EventMessage m = events.Read(n);
    std::string line;
    // The number is the column where the last digit stands: a var_b of 12 ends in column 32, below
    // its heading.
    PadColumn(n, 4, line);
    PadColumn(m.recipient, 12, line);
    PadColumn(m.type, 19, line);
    PadColumn(m.var_a, 25, line);
    PadColumn(m.var_b, 32, line);
    EditorShowLine(ed, line);
  }
}

std::string EventText(Editor& ed, const EventMessage& m) {
  // Tested first because a deleted entry keeps its other fields, which would otherwise be listed
  // as if they still counted.
  if (m.type == 0) return "<Deleted>";
  if (m.type != kFightersDestroyed) return "<Unknown message>";
  // The two special values are sorted out before the name lookup, since they are not player
  // records. Any other number without a player, such as 500, comes out as <unknown #500>.
  const std::string by = m.var_a == kCabal           ? "The Cabal"
                         : m.var_a == kDeletedPlayer ? "A deleted player"
                                                     : NameOrUnknown(ed.game, m.var_a);
  return "To " + NameOrUnknown(ed.game, m.recipient) + ": " + by + " destroyed" + Num(m.var_b) + " fighters.";
}

void ListText(Editor& ed) {
  const std::optional<int> start = AskStart(ed);
  if (!start) return;
  ListHeading(ed, "Mesg # Message", "====== =======");
  EventFile events = Events(ed);
  const int last = events.Read(1).recipient;
  for (int n = *start; n <= last; ++n) {
    std::string line;
    PadColumn(n, 4, line);
    EditorShowLine(ed, line + "  " + EventText(ed, events.Read(n)));
  }
}

// A player's record number (or -1, -98 as typed) for a 16-bit field;
// nothing for an empty answer.
std::optional<int> AskWho(Editor& ed, const std::string& prompt) {
  for (;;) {
    EditorShowText(ed, prompt);
    EditorAskLine(ed);
    if (ed.EditorLine.empty()) return std::nullopt;
    const int who = FindPlayer(ed, ed.EditorLine);
    // 0 also comes back when the sysop declines the name found, so both cases ask again.
    if (who == 0) {
      EditorShowLine(ed, "Player not found.");
    } else if (who < kLowestInt || who > kHighestInt) {
      // A typed number such as 99999 comes through the search unchanged and would not fit the
      // field. Numbers within the range are accepted here without a look at the player record.
      EditorShowLine(ed, RangeMessage(kLowestInt, kHighestInt));
    } else {
      return who;
    }
  }
}

void EditEvent(Editor& ed) {
  const int last = LastEvent(ed);
  const std::optional<int> n =
      AskWhole(ed, "Which number? ", {.lowest = 2, .highest = last, .range_message = "The range is 2 .." + Num(last) + "."});
  if (!n) return;
  EditorShowText(ed, "Enter <D> to delete: ");
  if (EditorKey(ed) == 'D') {
    // Only the type is cleared. The entry keeps its place, so the numbers of the entries after it
    // do not move until the log is compressed.
    ChangeEvent(ed, *n, [](EventMessage& m) { m.type = 0; });
    return;
  }
  // Stored before the first question, so leaving at the recipient with Enter still turns an entry
  // of type 2 into a fighters message with its other fields as they were.
  if (!ChangeEvent(ed, *n, [](EventMessage& m) { m.type = kFightersDestroyed; })) return;
  const std::optional<int> to = AskWho(ed, "Who is the message to? ");
  // Each answer is stored at once under a guard of its own, so none is held while the sysop types.
  // Enter, or an entry that has dropped out of the list, ends the edit and keeps what was stored
  // so far.
  if (!to || !ChangeEvent(ed, *n, [&](EventMessage& m) { m.recipient = *to; })) return;
  const std::optional<int> fighters = AskWhole(ed, "How many fighters destroyed? ");
  if (!fighters || !ChangeEvent(ed, *n, [&](EventMessage& m) { m.var_b = *fighters; })) return;
  const std::optional<int> by = AskWho(ed, "Who destroyed them? ");
  if (by) ChangeEvent(ed, *n, [&](EventMessage& m) { m.var_a = *by; });
}

// An empty entry at the end, written before it is counted; the next event
// the game writes is a new entry, never merged into an older one.
void AddEvent(Editor& ed) {
  EventFile events = Events(ed);
  // Held from reading the count to updating it, or a game writer could take the same new number.
  RecordFile::Guard guard(events.file(), kEventFileGuard);
  const int fresh = events.Read(1).recipient + 1;
  // The count is kept in a 16-bit field, so entry 32767 is the last that can be added.
  if (fresh > kHighestInt) {
    EditorShowLine(ed, "The message file is full.");
    return;
  }
  // Readers go by the header's count, so a stop between the two writes leaves the list ending at
  // the old entry rather than at an unwritten one.
  events.Write(fresh, EventMessage{});
  events.Update(1, [&](EventMessage& h) {
    h.recipient = fresh;
    h.type = 0;
  });
  EditorShowLine(ed, "New null message has been added at the end of the file.");
}

RadioFile Radio(Editor& ed) { return RadioFile(ed.game.retry, ed.game.clock); }

void ListRadio(Editor& ed, int last) {
  EditorShowLine(ed, "N A T F Message:");
  EditorShowLine(ed, std::string(79, '-'));
  RadioFile radio = Radio(ed);
  for (int n = 2; n <= last; ++n) {
    const RadioMessage m = radio.Read(n);
    // Num puts a blank before a number that is not negative, which separates the fields: " 2 1 3 2
    // " and then the text.
    EditorShowLine(ed, Num(n) + Num(m.active) + Num(m.to) + Num(m.from) + " " + m.text);
  }
}

// The changes typed for one message, applied together.
struct RadioChanges {
  // An empty value means that the field was left alone, which differs from a typed 0.
  std::optional<int> active, to, from;
  std::optional<std::string> text;
};

// The new text; nothing when Enter keeps the present one. It is shown to
// another caller, so it keeps its printable characters only, as a message
// sent from the game does.
std::optional<std::string> AskRadioText(Editor& ed) {
  for (;;) {
    EditorShowLine(ed, "Messages are limited to 74 chars.");
    EditorShowLine(ed, "Pressing [ENTER] with no input retains current message");
    EditorShowLine(ed, "  [" + std::string(72, '-') + "]");
    EditorShowText(ed, "? ");
    EditorAskLine(ed);
    if (ed.EditorLine.empty()) return std::nullopt;
    // The length is that of the line as typed, before escape sequences are taken out.
    if (ed.EditorLine.size() <= static_cast<std::size_t>(kRadioTextWidth)) {
      // Escape sequences go first, while their escape character still marks them. Filtering for
      // printable characters first would leave "[2J" standing in front of "Hello".
      return RadioText(PrintableText(WithoutEscapes(ed.EditorLine)));
    }
    EditorShowLine(ed, "Too Long");
  }
}

void EditRadio(Editor& ed, int n) {
  const RadioMessage m = Radio(ed).Read(n);
  EditorShowLine(ed, "Message #: " + Num(n) + "    Message Active: " + (m.active == 1 ? "Yes" : "NO"));
  EditorShowLine(ed, "Message From " + NameOrUnknown(ed.game, m.from) + ":");
  EditorShowLine(ed, "Message To   " + NameOrUnknown(ed.game, m.to) + ":");
  EditorShowLine(ed, m.text);
  EditorShowLine(ed, "");
  EditorShowText(ed, "Correct message to edit (Y/[N])? ");
  EditorAskLine(ed);
  // Only a capital Y goes on; "y" returns to the question for a message number.
  if (ed.EditorLine.empty() || ed.EditorLine[0] != 'Y') return;
  RadioChanges c;
  c.active = AskWhole(ed, "Make Message ACTIVE (0=no, 1=yes)? ");
  EditorShowLine(ed, "Please enter number of player the message is to:");
  c.to = AskWhole(ed, "[ENTER] means no change ? ");
  EditorShowLine(ed, "Please enter number of player the message is from:");
  c.from = AskWhole(ed, "[ENTER] means no change ? ");
  c.text = AskRadioText(ed);
  RadioFile radio = Radio(ed);
  // Taken only after all the answers are in, so the game can use the file while the sysop types.
  // The count must be read again for the same reason.
  RecordFile::Guard guard(radio.file(), kRadioFileGuard);
  if (n > radio.Read(1).active) {
    EditorShowLine(ed, "That message is no longer in the file.");
    return;
  }
  // The changes go into the record as it is now, not into the copy shown above. If the recipient
  // has read the message meanwhile and active became 0, it stays 0 unless the sysop typed a value.
  radio.Update(n, [&](RadioMessage& r) {
    if (c.active) r.active = *c.active;
    if (c.to) r.to = *c.to;
    if (c.from) r.from = *c.from;
    if (c.text) r.text = *c.text;
  });
}

}  // namespace

ScreenEnd EventEditor(Editor& ed) {
  const Menu<Done> commands{
      .rows =
          {
              {'A', "<A> List messages with numbers", kAlways, Stay<Done>(ed, ListNumbers)},
              {'B', "<B> List messages with text", kAlways, Stay<Done>(ed, ListText)},
              {'C', "<C> Edit a message", kAlways, Stay<Done>(ed, EditEvent)},
              {'D', "<D> Enter a message", kAlways, Stay<Done>(ed, AddEvent)},
              {'\r', "[ENTER] Exit message editor", kAlways, Goto(Done{})},
          },
      .prompt = CommandPrompt(ed, "Message editor command (?=help)? "),
      .read_key = [&ed](Game&) { return EditorKey(ed); },
      .help_heading = [&ed](Game&) { EditorShowLine(ed, ""); },
      .help_line = [&ed](Game&, const std::string& line) { EditorShowLine(ed, line); },
      .on_other =
          [&ed](Game&) {
            EditorShowLine(ed, "");
            EditorShowLine(ed, "Invalid command.  Enter ? for help");
          },
  };
  ShowHelp(ed.game, commands);
  RunMenu(ed.game, commands);
  return std::nullopt;
}

ScreenEnd RadioEditor(Editor& ed) {
  const int last = Radio(ed).Read(1).active;
  ListRadio(ed, last);
  // "L" (upper case) lists again; a number that names no message is asked
  // for again without a word.
  const WholeRules message{.lowest = 2,
                           .highest = last,
                           .range_message = "",
                           .command = [&ed, last](const std::string& answer) {
                             if (answer.empty() || answer[0] != 'L') return false;
                             ListRadio(ed, last);
                             return true;
                           }};
  const std::string question = "Which message do you wish to edit - [L]ist, [ENTER]=end? ";
  while (const std::optional<int> n = AskWhole(ed, question, message)) EditRadio(ed, *n);
  return std::nullopt;
}

}  // namespace dh
