// Random calls on several nodes at once: in every round each node plays one
// call of random keys (commands, numbers, answers, bytes a modem or a
// terminal may send, long lines) on the same game directory, and the call
// ends where its keys run out, wherever that is. After every round each call
// must have ended normally, DHCHECK must find nothing, and no call may have
// had to rebuild the occupant lists.
//
// By default a short round of a few rounds runs (as in CI). Environment:
//   DRIFTHAUL_FUZZ_SECONDS=N  play rounds for N seconds instead
//   DRIFTHAUL_FUZZ_SEED=N     the seed of the first round (default 1)
// A finding prints the round's seed, each call's caller, clock, dice seed
// and keys, and keeps a copy of the game directory as it was before the
// round, with a command line that replays each call on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/clock.h"
#include "store/text_file.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 3;
constexpr int kShortRounds = 40;
const char* const kCallers[] = {"Alice Smith", "Bob Jones",  "Carl Reed",  "Dora Black",
                                "Evan White",  "Faye Green", "Gus Brown", "Hana Grey"};

long long EnvNumber(const char* name, long long otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return otherwise;
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (*end != '\0' || n < 0) throw std::invalid_argument(std::string(name) + " is not a whole number: " + text);
  return n;
}

// The keys of one call: a random mix of what a caller types at any prompt.
class Keys {
 public:
  explicit Keys(std::uint64_t seed) : rng_(seed) {}

  std::string Call() {
    std::string keys;
    const int tokens = Between(20, 400);
    for (int i = 0; i < tokens; ++i) keys += Token();
    return keys;
  }

 private:
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  char Pick(const std::string& from) { return from[static_cast<std::size_t>(Between(0, static_cast<int>(from.size()) - 1))]; }
  std::string Digits(int most) {
    std::string d;
    for (int n = Between(1, most); n > 0; --n) d += Pick("0123456789");
    return d;
  }

  std::string Token() {
    const int roll = Between(1, 100);
    if (roll <= 30) return std::string(1, Pick("ACDEFGILMPTZ?acdfgilmptz"));  // commands
    if (roll <= 33) return std::string(1, Pick("Qq"));
    if (roll <= 50) return Digits(4) + Pick("\r\n");                         // sectors, amounts, offers
    if (roll <= 54) return Pick("-+ ") + Digits(9) + "\r";                   // out of range
    if (roll <= 66) return std::string(1, Pick("YyNn"));                      // answers
    if (roll <= 74) return std::string(1, Pick("\r\r\n "));                    // Enter, pauses
    if (roll <= 80) return std::string(1, Pick("0123456789")) + Pick("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (roll <= 90) {  // bytes a line or a terminal may send
      const std::string odd[] = {std::string(1, '\0'), "\x7f", "\b", "\x1b", "\x1b[A", "\x1bOP", "\xff",
                                 "\xff\xfb\x01", std::string("\r\0", 2), "\r\n", "\t", "\x03", "\x1a"};
      return odd[static_cast<std::size_t>(Between(0, static_cast<int>(std::size(odd)) - 1))];
    }
    if (roll <= 95) return std::string(1, static_cast<char>(Between(0, 255)));
    std::string line;  // a long or odd line
    for (int n = Between(1, 120); n > 0; --n) line += static_cast<char>(Between(32, 126));
    return line + "\r";
  }

  std::mt19937_64 rng_;
};

// What a file holds from byte `from` on.
std::string FileFrom(const fs::path& path, std::uintmax_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes as a shell's printf '%b' argument.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127 && c != '\\' && c != '\'') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string Text(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

TEST(FuzzE2e, RandomCallsOnSeveralNodesLeaveASoundUniverse) {
  const long long seconds = EnvNumber("DRIFTHAUL_FUZZ_SECONDS", 0);
  const auto first_seed = static_cast<std::uint64_t>(EnvNumber("DRIFTHAUL_FUZZ_SEED", 1));
  GameDir dir;
  for (const char* name : {"DHHELP.DOC", "DHANSI.DAT"}) {  // as the install puts them beside the game
    fs::copy_file(fs::path(DRIFTHAUL_SOURCE_DIR) / "files" / name, dir.path() / name);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  DateTime start;
  ASSERT_TRUE(ParseDateTime(kFirstDay, start));
  FixedClock clock(start);
  int rounds = 0;
  for (std::uint64_t seed = first_seed;; ++seed) {
    if (seconds == 0 ? rounds == kShortRounds : std::chrono::steady_clock::now() >= until) break;
    ++rounds;
    std::mt19937_64 rng(seed);
    // Minutes, hours, now and then a day or more: the first call of a day runs the maintenance.
    const int step = std::uniform_int_distribution<int>(1, 10)(rng);
    clock.Advance(step <= 6 ? step * 600 : step <= 9 ? step * 3600 : (step - 8) * 86400);

    std::vector<std::string> callers(std::begin(kCallers), std::end(kCallers));
    std::shuffle(callers.begin(), callers.end(), rng);
    std::vector<Call> calls(kNodes);
    for (int i = 0; i < kNodes; ++i) {
      Call& c = calls[static_cast<std::size_t>(i)];
      c.caller = callers[static_cast<std::size_t>(i)];
      c.now = Text(clock.Now());
      c.seed = std::to_string(rng() % 1000000);
      c.ansi = rng() % 2 == 0;
      c.keys = Keys(rng()).Call();
    }
    const fs::path before = dir.work() / "before";
    fs::remove_all(before);
    dir.CopyGameTo(before);

    const fs::path log = dir.path() / kSysopLogName;
    const std::uintmax_t logged = fs::exists(log) ? fs::file_size(log) : 0;

    const std::vector<Outcome> outcomes = dir.PlayAtOnce(calls);
    const Outcome check = dir.Run(GameDir::Program("DHCHECK"), {}, "", Call{});
    // The game mends a damaged occupant list as it meets it, so a list
    // damaged during the round shows in the log rather than to DHCHECK.
    const std::string new_lines = FileFrom(log, logged);
    const bool mended = new_lines.find("every occupant list rebuilt") != std::string::npos;

    bool ended_well = true;
    for (const Outcome& o : outcomes) ended_well = ended_well && o.status == 0;
    if (ended_well && check.status == 0 && !mended) continue;

    dir.LeaveDamaged();
    const fs::path kept = fs::temp_directory_path() / ("drifthaul-fuzz-seed" + std::to_string(seed));
    fs::remove_all(kept);
    fs::copy(before, kept, fs::copy_options::recursive);
    std::ostringstream report;
    report << "Round " << rounds << " (seed " << seed << ", first seed " << first_seed << ") went wrong.\n"
           << "DHCHECK (status " << check.status << "):\n" << check.out << check.err
           << (mended ? "The game rebuilt the occupant lists:\n" + new_lines : "")
           << "The game directory before the round is kept in " << kept.string() << "\n";
    for (int i = 0; i < kNodes; ++i) {
      const Call& c = calls[static_cast<std::size_t>(i)];
      const Outcome& o = outcomes[static_cast<std::size_t>(i)];
      const fs::path node = kept / ("node" + std::to_string(i + 1));
      fs::create_directories(node);
      dir.WriteDropFile(c, 0, 0, node);
      report << "Node " << i + 1 << ": " << c.caller << ", status " << o.status << "\n"
             << "  replay: cd " << kept.string() << " && printf '%b' '" << Escaped(c.keys) << "' | DRIFTHAUL_NOW='"
             << c.now << "' DRIFTHAUL_SEED=" << c.seed << " " << GameDir::Program("DH500T") << " --stdio node"
             << i + 1 << "/DOOR32.SYS\n";
      if (o.status != 0) {
        const std::string tail = o.out.size() > 1500 ? o.out.substr(o.out.size() - 1500) : o.out;
        report << "  standard error: " << o.err << "\n  last of the screen:\n" << tail << "\n";
      }
    }
    FAIL() << report.str();
  }
  std::printf("%d rounds of %d calls from seed %llu: no findings\n", rounds, kNodes,
              static_cast<unsigned long long>(first_seed));
}

}  // namespace
}  // namespace dh::e2e
