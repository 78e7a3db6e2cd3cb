// The message files DHPMSG.DAT and DHRMSG.DAT: headers that count no more
// records than the file holds, and messages for and from players that
// exist (checked only when DHDATA.DAT could be read).
#include "DHCHECK/checker.h"

namespace dh::checker {
namespace {

// The header of a message file counts the records 2 ... last in use; it may
// count no more than the file holds. Returns the last record to read.
template <class File, class Header>
int CheckHeader(Findings& found, File& file, const char* name, int last, Header set_last) {
  // The callers have already turned away a file without a first record, so count is at least 1 and
  // the value returned always lies in 1 ... count.
  const int count = file.file().Count();
  // Record 1 is the header itself, so a list with nothing in it has last 1. Returning 1 here
  // leaves the callers' loops from record 2 with nothing to do.
  if (last < 1) {
    // The mend runs later, so it takes the found value along and set_last writes only while the
    // header still holds it: a header changed in between is kept.
    found.Mend(std::string(name) + ": its header counts " + N(last) + " records",
               "emptied the list of " + std::string(name),
               [=, &file] { file.Update(1, [=](auto& h) { set_last(h, last, 1); }); });
    return 1;
  }
  // A header of 55 in a file of 40 records is reported, and 40 is returned at once, so that the
  // caller reads no record past the end even though the mend has not run yet.
  if (last > count) {
    found.Mend(std::string(name) + ": its header counts records up to " + N(last) + ", but the file holds " + N(count),
               "lowered the header of " + std::string(name) + " to " + N(count),
               [=, &file] { file.Update(1, [=](auto& h) { set_last(h, last, count); }); });
    return count;
  }
  return last;
}

}  // namespace

void CheckEvents(Universe& u, Findings& found) {
  if (!u.events) return found.Left(std::string(kEventFileName) + " is missing");
  EventFile& events = *u.events;
  if (events.file().Count() < 1) return found.Left(std::string(kEventFileName) + " holds no header record");
  const EventMessage header = events.Read(1);
  // In record 1 the recipient field holds the number of the last record in use, and the type field
  // the number of the newest one.
  const int last = CheckHeader(found, events, kEventFileName, header.recipient, [](EventMessage& h, int was, int now) {
    if (h.recipient == was) h.recipient = now;
  });
  const int newest = header.type;
  // A newest record of 0 passes, as the value the mend itself sets. The test uses the last record
  // as already lowered: with 55 cut to 40, a newest record of 50 is reported too.
  if (newest < 0 || newest > last) {
    found.Mend(std::string(kEventFileName) + ": its newest record " + N(newest) + " is outside its list",
               std::string("cleared the newest record of ") + kEventFileName, [&events, newest] {
                 events.Update(1, [=](EventMessage& h) {
                   if (h.type == newest) h.type = 0;
                 });
               });
  }
  // Whether a player exists can be told only from the player data; the header checks above do
  // without it.
  if (!u.data) return;
  const std::vector<EventMessage> messages = events.ReadRange(2, last);
  for (int r = 2; r <= last; ++r) {
    const EventMessage m = messages[static_cast<std::size_t>(r - 2)];
    // Events of other types are passed over whole, their recipient included.
    if (m.type != kFightersDestroyed && m.type != kGroundTroopsDestroyed) continue;
    const std::string who = std::string(kEventFileName) + " record " + N(r);
    if (!u.Exists(m.recipient)) {
      found.Mend(who + ": an event for player " + N(m.recipient) + ", who does not exist",
                 "deleted event " + N(r) + " of " + kEventFileName, [&events, r, m] {
                   // The whole record is compared with the one read, so an event written over
                   // since then is not deleted. The deletion zeroes the other fields but carries
                   // var_c over.
                   events.Update(r, [=](EventMessage& now) {
                     if (now == m) now = EventMessage{0, 0, 0, 0, now.var_c};
                   });
                 });
    } else if (m.type == kFightersDestroyed && m.var_a != kCabal && m.var_a != kDeletedPlayer && !u.Exists(m.var_a)) {
      // Reached only when the recipient exists, so an event gets one finding at most. The mend
      // changes the actor alone, and the recipient keeps his event.
      found.Mend(who + ": fighters destroyed by player " + N(m.var_a) + ", who does not exist",
                 "made a deleted player the actor of event " + N(r) + " of " + kEventFileName, [&events, r, m] {
                   events.Update(r, [=](EventMessage& now) {
                     if (now == m) now.var_a = kDeletedPlayer;
                   });
                 });
    }
  }
}

void CheckRadio(Universe& u, Findings& found) {
  if (!u.radio) return found.Left(std::string(kRadioFileName) + " is missing");
  RadioFile& radio = *u.radio;
  if (radio.file().Count() < 1) return found.Left(std::string(kRadioFileName) + " holds no header record");
  // Record 1 uses the active field for the number of the last record; in the records after it, 0
  // there marks a message to skip.
  const int last = CheckHeader(found, radio, kRadioFileName, radio.Read(1).active, [](RadioMessage& h, int was, int now) {
    if (h.active == was) h.active = now;
  });
  if (!u.data) return;
  const std::vector<RadioMessage> messages = radio.ReadRange(2, last);
  for (int r = 2; r <= last; ++r) {
    const RadioMessage m = messages[static_cast<std::size_t>(r - 2)];
    if (m.active == 0) continue;
    const std::string who = std::string(kRadioFileName) + " record " + N(r);
    if (!u.Exists(m.to)) {
      found.Mend(who + ": a message to player " + N(m.to) + ", who does not exist",
                 "deleted radio message " + N(r) + " of " + kRadioFileName, [&radio, r, m] {
                   // Clearing active is enough to delete a message, as the loop above skips such a
                   // record on the next check.
                   radio.Update(r, [=](RadioMessage& now) {
                     if (now == m) now.active = 0;
                   });
                 });
    } else if (!u.Map().IsPlayer(m.from)) {
      // The sender is tested less strictly than the recipient: a number within the player records
      // passes even if that player is deleted.
      found.Left(who + ": a message from record " + N(m.from) +
                 ", which is no player (the game shows it as from Unknown)");
    }
  }
}

}  // namespace dh::checker
