/*
 * Asks the sysop a few questions and builds a complete set of new game files from the edition's
 * tables and the answers. RunInitialisation parses and checks the tables before the first prompt,
 * then passes one Console and one Staging through the Create functions. They ask their questions
 * along the way, so the order of the calls is also the order piped answers must follow. Commit
 * renames the finished files, and the log line that CreateDataFile returned is appended after
 * that. Failures travel as exceptions to RunInitialisation, and Staging's destructor removes the
 * temporary files while the stack unwinds.
 */
#include "DHINT/initialise.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DHINT/tables.h"
#include "store/clock.h"
#include "store/data_file.h"
#include "store/fault.h"
#include "store/message_files.h"
#include "store/num.h"
#include "store/options.h"
#include "store/text_file.h"

namespace dh {
namespace {

constexpr int kPlanets = 50;
constexpr int kEventRecords = 100;

// Not derived from std::exception, so it can't be taken for an ordinary failure and reaches its
// own handler in RunInitialisation.
struct InputEnded {};

// Console lines out, answers in; the end of input ends the dialogue.
class Console {
 public:
  Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  void Line(const std::string& text = "") { out_ << text << '\n'; }
  std::string Answer() {
    // A prompt may still sit in the stream's buffer, so it is flushed before the program waits for
    // input.
    out_.flush();
    std::string answer;
    // getline fails only when it reads nothing at all, so a last line without a newline still
    // counts as an answer.
    if (!std::getline(in_, answer)) throw InputEnded{};
    // Piped answers may have CRLF line ends. A carriage return left in place would make "Y" fail
    // IsYes and an empty answer look filled.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer;
  }

 private:
  std::istream& in_;
  std::ostream& out_;
};

// Files made under temporary names in the game directory. Commit puts them in
// place; whatever was not committed is removed.
class Staging {
 public:
  Staging() = default;
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging() {
    // After a full Commit the list is empty and nothing is removed. The names are relative, so the
    // current directory must not change while a Staging lives.
    for (const auto& name : names_) ::unlink(Temporary(name).c_str());
  }

  // Creates the empty temporary file for name and returns its path.
  std::string Stage(const std::string& name) {
    const std::string temp = Temporary(name);
    // O_TRUNC empties a temporary file left behind by a run that was killed, so the writers start
    // from an empty file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) {
      // errno is copied first because building the message may change it.
      const int err = errno;
      throw RunTimeError(ErrorNumberFromErrno(err), name + ": " + std::strerror(err));
    }
    ::close(fd);
    // The name is listed only once its file exists, so a failed open leaves nothing for the
    // destructor to remove.
    names_.push_back(name);
    return temp;
  }

  // Renames in reverse order of staging, so the data file comes last.
  void Commit() {
    while (!names_.empty()) {
      const std::string name = names_.back();
      // rename replaces an existing file of that name in one step.
      if (::rename(Temporary(name).c_str(), name.c_str()) != 0) {
        const int err = errno;
        throw RunTimeError(ErrorNumberFromErrno(err), name + ": " + std::strerror(err));
      }
      // Dropped only after its rename succeeded. If one fails, the destructor removes that
      // temporary file and those not yet reached, while files already renamed stay.
      names_.pop_back();
    }
  }

 private:
  static std::string Temporary(const std::string& name) { return name + ".new"; }
  std::vector<std::string> names_;
};

// The leading number of an answer as BASIC's VAL reads it: blanks skipped,
// a sign, digits and a decimal part; no number at all reads as 0.
double Val(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  std::size_t j = i;
  if (text[j] == '+' || text[j] == '-') ++j;
  while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  if (j < text.size() && text[j] == '.') {
    ++j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  }
  // Only the scanned part goes to strtod, which would otherwise accept more than VAL's form: "1e5"
  // reads as 1 here, not 100000. For " 12.5abc", i is 1 and j ends at 5, which passes on "12.5". A
  // lone sign or point converts to 0.
  return std::strtod(text.substr(i, j - i).c_str(), nullptr);
}

// Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
double Whole(double x) { return std::floor(x + 0.5); }

const std::string kOutOfRange = "That number is outside what the game can keep (" + std::to_string(kLowestInt) +
                                " to " + std::to_string(kHighestInt) + ").";

// Asks the question until its answer is a whole number a 16-bit field holds.
int AskNumber(Console& c, const std::string& question, double empty_value) {
  for (;;) {
    c.Line(question);
    const std::string answer = c.Answer();
    // Only a wholly empty answer takes empty_value. Blanks or words go through Val and count as 0.
    const double value = answer.empty() ? empty_value : Whole(Val(answer));
    // The range is tested before the cast, since converting a double too large for int is
    // undefined.
    if (FitsInt(value)) return static_cast<int>(value);
    c.Line(kOutOfRange);
  }
}

bool IsYes(const std::string& answer) { return answer == "Y" || answer == "y"; }

std::string AskPassword(Console& c) {
  c.Line();
  for (;;) {
    c.Line("Enter the editor password.  You are limited to 40 characters, and UPPER case");
    c.Line("is different than lower case.");
    c.Line("Password? ");
    // Kept as typed, with its blanks and case. The length is counted in bytes, and exactly
    // kTextWidth of them is still accepted.
    const std::string password = c.Answer();
    if (password.empty()) {
      c.Line("You have to have a password to the editor.");
    } else if (password.size() > kTextWidth) {
      c.Line("You are limited to 40 characters.");
    } else {
      return password;
    }
  }
}

// The maximum number of players; the whole data file must stay within the
// record numbers a 16-bit field can name.
int AskPlayers(Console& c, const Edition& edition) {
  // Settings take one record, and players, sectors, ports and planets follow it. With a highest
  // number of 32767, 500 sectors and 100 ports, 32767 - 1 - 500 - 100 - 50 leaves 32116 players.
  const int most = kHighestInt - 1 - edition.sectors - edition.ports - kPlanets;
  for (;;) {
    c.Line();
    c.Line("What will be the maximum ammount of players allowed to the game at a single");
    c.Line("time?  I recommend 70.  Note that each player takes up 90 bytes of disk space.");
    c.Line("? ");
    const double m = Val(c.Answer());
    // The lower limit is tested before rounding, so 0.7 is refused although it would round to 1.
    // An empty answer reads as 0 and is refused too.
    if (m < 1) {
      c.Line("You at least have to have one player!");
    } else if (Whole(m) > most) {
      c.Line("The data file can hold at most" + Num(most) + " players.");
    } else {
      return static_cast<int>(Whole(m));
    }
  }
}

// The settings, players, sectors, ports, planets and the Cabal base; returns
// the sysop log line, written only once the whole universe is in place.
std::string CreateDataFile(const Edition& edition, const UniverseTables& tables, Console& c, Clock& clock,
                           RetryState& retry, Staging& staging, const std::string& password) {
  c.Line();
  c.Line("Creating: DHDATA.DAT");
  // This must stay the first file staged: Commit works backwards, and that is what puts the data
  // file in place last.
  DataFile data = DataFile::Create(retry, clock, staging.Stage(kDataFileName));
  GameSettings settings;
  settings.set_editor_password(password);
  // Two digits of the year, so 2026 is kept as 26. The day numbers below are computed against this
  // same value.
  const int start_year = clock.Now().year % 100;
  settings.set_start_year(start_year);
  c.Line();
  c.Line("Starting year:" + Num(start_year));

  c.Line("Starting player info:");
  settings.set_initial_fighters(20);
  settings.set_initial_credits(200);
  settings.set_initial_holds(20);
  settings.set_days_until_deletion(21);
  c.Line("  # of fighters at start:" + Num(settings.initial_fighters()));
  c.Line("  # of credits at start:" + Num(settings.initial_credits()));
  c.Line("  # of cargo holds at start:" + Num(settings.initial_holds()));
  c.Line("  # of days until an inactive player is deleted:" + Num(settings.days_until_deletion()));

  settings.set_last_maintenance_day(DayNumber(clock.Now(), start_year) - 1);
  c.Line("  Last day maintence run: Yesterday");

  const int turns = AskNumber(c, "How many turns per day do you wish to allow? [30]", 30);
  settings.set_turns_per_day(turns);
  c.Line("  # of turns per day:" + Num(turns));

  settings.set_cabal_regeneration(200);
  c.Line("  Regeneration of Cabal fighters:" + Num(settings.cabal_regeneration()) + " ftrs/day");
  settings.set_sysop_messages_off(0);
  c.Line("  Messages to DH sysop: On");
  settings.set_sector_count(edition.sector_count);
  // The last-record fields are not set yet. They are filled in through UpdateSettings as each
  // section is laid out, since this local object is not written again.
  data.Write(1, settings.raw);

  // P, S, T and L are the last record numbers of the players, sectors, ports and planets. Record 1
  // holds the settings, so players start at 2: 70 players fill records 2 to 71, P is 71, and
  // sector s is record 71 + s.
  const int P = AskPlayers(c, edition) + 1;
  c.Line("  Allocating player space");
  for (int n = 2; n <= P; ++n) data.Write(n, RawRecord());
  data.UpdateSettings([&](GameSettings& s) { s.set_last_player_record(P); });

  c.Line();
  c.Line("Initializing sectors...");
  const int S = P + edition.sectors;
  data.UpdateSettings([&](GameSettings& s) { s.set_last_sector_record(S); });
  for (int s = 1; s <= edition.sectors; ++s) {
    SectorRecord sector;
    for (int i = 1; i <= kWarps; ++i) sector.set_warp(i, tables.warps[s - 1][i - 1]);
    data.Write(P + s, sector.raw);
  }

  c.Line();
  c.Line("Initializing ports...");
  const int today = DayNumber(clock.Now(), start_year);
  c.Line("   They started producing 15 days ago...");
  const int T = S + edition.ports;
  data.UpdateSettings([&](GameSettings& s) { s.set_last_port_record(T); });
  for (int k = 1; k <= edition.ports; ++k) {
    const PortRow& row = tables.ports[k - 1];
    PortRecord port;
    port.set_name(row.name);
    port.set_port_class(row.port_class);
    // A small day number goes below zero here: on day 5 the port gets -10.
    port.set_last_update_day(today - 15);
    for (const Commodity good : kTradeGoods) {
      // The commodity values count from 1 and the table's arrays from 0, hence the - 1.
      port.set_productivity(good, row.productivity[good - 1]);
      port.set_max_change(good, row.max_change[good - 1]);
    }
    data.Write(S + k, port.raw);
    // Updates the sector in place so that its warps survive, which is why the sectors must be
    // written before the ports. If two rows name one sector, the later port stays.
    data.UpdateAs<SectorRecord>(P + row.sector, [&](SectorRecord& sector) { sector.set_port(k); });
  }

  c.Line();
  c.Line("Initializing planets...");
  c.Line("   Maximum number of planets:" + Num(kPlanets));
  const int L = T + kPlanets;
  data.UpdateSettings([&](GameSettings& s) { s.set_last_planet_record(L); });
  for (int n = T + 1; n <= L; ++n) data.Write(n, RawRecord());

  c.Line();
  c.Line("Initializing the Cabal...");
  // An update again, not a fresh record: the base keeps the warps and any port it was given above.
  data.UpdateAs<SectorRecord>(P + kCabalBase, [](SectorRecord& sector) {
    sector.set_fighters(kCabalBaseFighters);
    sector.set_fighter_owner(kCabal);
  });
  // The base's number is kept in the record of sector 1, not in that of the base itself.
  data.UpdateAs<SectorRecord>(P + 1, [](SectorRecord& sector) { sector.set_cabal_location(kCabalBase); });

  c.Line();
  c.Line("Setting up messages to DH Sysop");
  return StampText(clock.Now()) + edition.log_text;
}

void CreateEventFile(Console& c, Clock& clock, RetryState& retry, Staging& staging) {
  c.Line();
  c.Line("Creating a player message file");
  EventFile events(retry, clock, true, staging.Stage(kEventFileName));
  events.Write(1, EventMessage{1, 0, 0, 0, 0});
  for (int n = 2; n <= kEventRecords; ++n) events.Write(n, EventMessage{});
}

// Asks for the options and writes them as four lines in a fixed order. The filespec and idle time
// are stored as the text typed, while the time limit goes through AskNumber, where an empty answer
// means 0. Anything but Y or y counts as no aliases, and then no alias file is staged.
void CreateOptions(Console& c, Staging& staging) {
  c.Line();
  c.Line("Creating DH5.DAT");
  c.Line("Please input filespec for Drifthaul Top Ten Rankings: ");
  const std::string scoreboard = c.Answer();
  c.Line("Please input maximum amount of idle user time (in minutes): ");
  const std::string idle_time = c.Answer();
  c.Line("Are you going to use Aliases (Y/N)? ");
  int aliases = 0;
  if (IsYes(c.Answer())) {
    c.Line("Creating DHNAME.DAT");
    WriteTextFile(staging.Stage(kAliasFileName), {"Dummy,Dummy,Dummy,Dummy"});
    aliases = 1;
  }
  const int max_time = AskNumber(c, "What is the max. time in MINUTES a user can be in DH5?", 0);
  WriteTextFile(staging.Stage(kOptionsFileName), {scoreboard, idle_time, Num(aliases), Num(max_time)});
}

void CreateRadioFile(Console& c, Clock& clock, RetryState& retry, Staging& staging) {
  c.Line("Creating DHRMSG.DAT  (Radio message file)");
  RadioFile radio(retry, clock, true, staging.Stage(kRadioFileName));
  RadioMessage header;
  header.active = 2;
  radio.Write(1, header);
  radio.Write(2, RadioMessage{});
}

// The tables must give every port a sector of the edition.
void CheckTables(const Edition& edition, const UniverseTables& tables) {
  // ParseTables checks that a sector is a number but not its range. CreateDataFile uses it as
  // record P + sector, so 0 would change the last player's record and a number past
  // edition.sectors would land beyond the sectors.
  for (const auto& row : tables.ports) {
    if (row.sector < 1 || row.sector > edition.sectors) {
      throw std::invalid_argument("the built-in port table puts " + row.name + " in sector " +
                                  std::to_string(row.sector));
    }
  }
}

}  // namespace

int RunInitialisation(const Edition& edition, std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    const auto clock = MakeClockFromEnvironment();
    // Done before any output, so bad tables fail before the sysop has answered anything.
    const UniverseTables tables = ParseTables(edition.tables, edition.sectors, edition.ports);
    CheckTables(edition, tables);
    Console c(in, out);
    c.Line();
    c.Line(edition.title);
    c.Line("Drifthaul (v.ii) by the Drifthaul developers");
    c.Line("Copyright (C) 2026 the Drifthaul developers");
    c.Line("Free to run on any bulletin board system");
    c.Line();
    c.Line("This program will initialize Drifthaul (v.ii) and create the files");
    c.Line("necessary for it to run.  In the process it will destroy any existing");
    c.Line("Drifthaul (v.ii) files, thus very effectively reinitializing the entire game.");
    c.Line();
    c.Line("Continue (Y/N)? ");
    // Any other answer ends with status 0, before a single file has been staged.
    if (!IsYes(c.Answer())) {
      c.Line("Ending DHINIT...");
      return 0;
    }
    const std::string password = AskPassword(c);

    RetryState retry;
    // Declared inside the try block, so on an exception its destructor has removed the temporary
    // files before a handler prints.
    Staging staging;
    const std::string log_line = CreateDataFile(edition, tables, c, *clock, retry, staging, password);
    CreateEventFile(c, *clock, retry, staging);
    CreateOptions(c, staging);
    CreateRadioFile(c, *clock, retry, staging);
    // The data, event and radio file objects are locals of their functions and are already
    // destroyed when the renames begin.
    staging.Commit();
    // Nothing is staged any more, so a failure from here on leaves the new files in place.
    AppendTextLines(kSysopLogName, {log_line});
    c.Line("Initialization completed");
    c.Line("Ending DHINIT...");
    return 0;
  } catch (const InputEnded&) {
    // Flushed first so that the dialogue so far appears ahead of the error message.
    out.flush();
    err << "Input ended before the initialization was complete; the universe was not created.\n";
  } catch (const std::exception& e) {
    out.flush();
    err << "Drifthaul initialization failed: " << e.what() << '\n';
  } catch (...) {
    out.flush();
    err << "Drifthaul initialization failed: an exception of unknown kind\n";
  }
  return 1;
}

}  // namespace dh
