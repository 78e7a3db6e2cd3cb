// DHUNDO.DAT, the undo journal of the daily maintenance. It stands only
// while a run is under way (never while the checker holds the maintenance's
// guard) or after a run that was broken off. Its mend is the next run's own
// settling of it.
#include "DHCHECK/checker.h"
#include "store/undo_journal.h"

namespace dh::checker {

void CheckJournal(Universe& u, Findings& found) {
  const LeftJournal left = FindLeftJournal();
  if (!left.found) return;
  const std::string name = kUndoJournalName;
  const int done_day = u.data->settings().last_maintenance_day();
  const auto settle = [&u, done_day] { SettleUndoJournal(u.retry, u.clock, done_day); };
  if (!left.readable) {
    found.Mend(name + " cannot be read: the next daily maintenance removes it and undoes nothing of the run it was "
                      "kept for",
               "removed " + name, settle);
  } else if (left.day > done_day) {
    found.HoldBack(name + ": the daily maintenance of day " + N(left.day) +
                       " was broken off; the next call undoes what it changed and runs it again",
                   "undid what the broken maintenance run of day " + N(left.day) +
                       " changed; the next call runs it again",
                   settle,
                   "Nothing else was mended: the other problems were found in the records as the broken run left "
                   "them. Run DHCHECK again to check them as they are now.");
  } else {
    found.Mend(name + ": left by " +
                   (left.day == 0 ? std::string("a daily maintenance broken off before it changed anything")
                                  : "the daily maintenance of day " + N(left.day) + ", which finished") +
                   "; nothing in it is undone, and the next daily maintenance removes it",
               "removed " + name, settle);
  }
}

}  // namespace dh::checker
