/*
 * Checks the game directory once from end to end and, when asked, mends what was found.
 * CheckUniverse builds a Checker, which takes the guards, and Run gathers the findings into one
 * list; the list is printed before anything is changed. The mends are closures that use the
 * Checker's files, so the Checker has to live until the last of them has run. The files are copied
 * before the first mend, and a standard exception on the way is reported with the step it
 * interrupted.
 */
#include "DHCHECK/check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DHCHECK/checker.h"
#include "store/clock.h"
#include "store/text_file.h"
#include "store/undo_journal.h"

namespace dh {
namespace {

namespace fs = std::filesystem;
using checker::Finding;
using checker::Plural;

class Checker {
 public:
  // Opens the files and takes the guards, the maintenance's first, as the
  // game nests them. The guards of DHDATA.DAT are held on a file description
  // of their own, which stays usable when the settings are damaged.
  Checker(RetryState& retry, Clock& clock) : data_locks_(kDataFileName, kRecordSize, retry, clock), u_(retry, clock) {
    maintenance_.emplace(data_locks_, kMaintenanceGuard);
    ranking_.emplace(data_locks_, kRankingGuard);
    occupants_.emplace(data_locks_, kOccupantListGuard);
    if (FileExists(kEventFileName)) {
      u_.events = std::make_unique<EventFile>(retry, clock);
      events_guard_.emplace(u_.events->file(), kEventFileGuard);
    }
    if (FileExists(kRadioFileName)) {
      u_.radio = std::make_unique<RadioFile>(retry, clock);
      radio_guard_.emplace(u_.radio->file(), kRadioFileGuard);
    }
  }

  // The record checks need an open DataFile, so they are skipped when OpenData left none; the
  // messages and options are checked either way. CheckPlayers must come before CheckOccupantLists
  // and CheckTeams, which use the tables it fills in u_.
  std::vector<Finding> Run() {
    checker::Findings found;
    OpenData(found);
    if (u_.data) {
      CheckJournal(u_, found);
      CheckSettings(u_, found);
      u_.Load();
      CheckPlayers(u_, found);
      CheckSectors(u_, found);
      CheckOccupantLists(u_, found);
      CheckPorts(u_, found);
      CheckPlanets(u_, found);
      CheckTeams(u_, found);
    }
    CheckEvents(u_, found);
    CheckRadio(u_, found);
    CheckOptions(found);
    return std::move(found.list);
  }

 private:
  // A DHDATA.DAT that cannot be read as a universe is a fault of the whole
  // file.
  void OpenData(checker::Findings& found) {
    try {
      u_.data = std::make_unique<DataFile>(u_.retry, u_.clock);
    } catch (const RunTimeError& e) {
      // Just this error number becomes a finding; any other is passed on to the caller. The
      // finding has no mend but does hold back the others, so a repair then changes and copies
      // nothing.
      if (e.number() != kBadRecordNumber) throw;
      found.HoldBack(std::string(e.what()) + " - its records, and the players the messages name, were not checked",
                     "", {},
                     std::string("Nothing is mended until ") + kDataFileName +
                         " is fixed: restore it from a backup, then run DHCHECK again.");
    }
  }

  // Members are destroyed in reverse order, so each guard must be declared after the file it
  // locks: it is then released while that file is still open.
  RecordFile data_locks_;
  std::optional<RecordFile::Guard> maintenance_, occupants_, ranking_;
  checker::Universe u_;
  std::optional<RecordFile::Guard> events_guard_;
  std::optional<RecordFile::Guard> radio_guard_;
};

std::string Capitalised(std::string text) {
  // toupper is undefined for a negative char, hence the cast to unsigned char first.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The copy a repair makes of a file before it changes it: DHDATA.DAT is
// copied to DHDATA.BAK.
void Backup(std::ostream& out) {
  // A copy from an earlier repair is overwritten, so the .BAK files show the state before the
  // latest repair only.
  for (const char* name : {kDataFileName, kEventFileName, kRadioFileName, kUndoJournalName}) {
    if (!FileExists(name)) continue;
    const std::string copy = fs::path(name).replace_extension(".BAK").string();
    fs::copy_file(name, copy, fs::copy_options::overwrite_existing);
    out << "Copied " << name << " to " << copy << ".\n";
  }
}

}  // namespace

int CheckUniverse(bool repair, std::ostream& out, std::ostream& err) {
  RetryState retry;
  SystemClock clock;
  const char* step = "could not check the universe";
  try {
    if (!FileExists(kDataFileName)) {
      err << "DHCHECK: " << fs::current_path().string() << " holds no " << kDataFileName
          << ": not a game directory\n";
      return kCheckUnreadable;
    }
    Checker checker(retry, clock);
    out << "Checking the universe in " << fs::current_path().string() << "\n";
    const std::vector<Finding> findings = checker.Run();
    for (const Finding& f : findings) out << Capitalised(f.text) << "\n";
    if (findings.empty()) {
      out << "No problems found.\n";
      return kCheckClean;
    }
    if (!repair) {
      out << Plural(findings.size(), "problem", "problems") << " found.\n";
      return kCheckFoundProblems;
    }
    const auto holding = std::find_if(findings.begin(), findings.end(),
                                      [](const Finding& f) { return !f.holds_back.empty(); });
    // Without a holding finding, each finding that has a mend is made. With one, only findings
    // that hold back others are: of a broken-off journal and two negative counts, the journal
    // alone is settled and the other two are left.
    const auto made = [&](const Finding& f) {
      return f.mend && (holding == findings.end() || !f.holds_back.empty());
    };
    const auto mended = static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), made));
    if (mended > 0) {
      step = "could not copy the files; nothing was mended";
      Backup(out);
      step = "stopped while mending; the *.BAK copies hold the files as they were";
      std::set<std::string> done;
      for (const Finding& f : findings) {
        // Findings with the same mended text share one mend, which runs and is reported once. Each
        // of them still counts in the total, so two such findings give one "Mended" line but "2
        // mended".
        if (!made(f) || !done.insert(f.mended).second) continue;
        f.mend();
        out << "Mended: " << f.mended << ".\n";
      }
    }
    if (holding != findings.end() && findings.size() > 1) out << holding->holds_back << "\n";
    for (const Finding& f : findings) {
      if (!made(f)) out << "Left for the sysop: " << Capitalised(f.text) << "\n";
    }
    out << Plural(findings.size(), "problem", "problems") << " found: " << mended << " mended, "
        << findings.size() - mended << " left for the sysop.\n";
    // The status tells that problems were found, even when all of them have just been mended.
    return kCheckFoundProblems;
  } catch (const std::exception& e) {
    out.flush();
    err << "DHCHECK: " << step << ": " << e.what() << "\n";
    return kCheckUnreadable;
  }
}

}  // namespace dh
