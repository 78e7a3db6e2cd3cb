// Whole calls started the ways today's boards start a door: the drop files
// they write, the links they hand over (a socket, pipes, a pseudo-terminal),
// hostile names, and links that break or stall while the game runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using namespace std::string_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Plays whole calls of the game program against one game directory and checks the exit status, the
// caller's screen and the files left behind. The helpers build a drop file line by line, put its
// path on the command line and return the finished run as an Outcome. Googletest makes a new
// fixture for each test, so players and logs never carry over from one test to the next.
class LinkFaults : public ::testing::Test {
 protected:
  // Cases looped over inside one test do share this directory. Each such case therefore brings a
  // caller name of its own: kNewPlayer answers a newcomer's prompts, and a repeated name would
  // already have a ship.
  GameDir dir;

  // DH500T with these options and a drop file of this name and text.
  Outcome PlayWith(const std::string& drop_name, const std::string& drop_text, std::vector<std::string> options,
                   const std::string& keys) {
    const auto drop = dir.work() / drop_name;
    PutFile(drop, drop_text);
    // The drop file's path goes last, after the options. The vector is taken by value, so the
    // caller's table of cases keeps its options unchanged.
    options.push_back(drop.string());
    Call call;
    call.keys = keys;
    return dir.Run(GameDir::Program("DH500T"), options, keys, call);
  }
  // Lines 1..n of a drop file, "0" but for the given ones.
  static std::string DropLines(int n, const std::vector<std::pair<int, std::string>>& filled) {
    // Line numbers count from 1, as drop file formats do, so {10, "Cal Cole"} lands in lines[9].
    // Every number given must lie in 1..n, because the index is not checked.
    std::vector<std::string> lines(static_cast<std::size_t>(n), "0");
    for (const auto& [i, text] : filled) lines[static_cast<std::size_t>(i - 1)] = text;
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }
  static std::string Door32(const std::string& comm_type, const std::string& handle, const std::string& name) {
    return DropLines(11, {{1, comm_type}, {2, handle}, {4, "Starport BBS"}, {6, name}, {9, "90"}, {10, "0"}});
  }
  // Collects every match instead of the first, so that comparing with an empty list proves the
  // line absent, and a line shown twice fails against a list of one.
  static std::vector<std::string> SysopLines(const Outcome& run) {
    std::vector<std::string> found;
    for (const auto& l : run.Lines()) {
      if (l.starts_with("Sysop:")) found.push_back(l);
    }
    return found;
  }
};

TEST_F(LinkFaults, TheBannerNamesTheSysopOnlyWhenTheBoardOrTheCommandLineDoes) {
  const struct {
    const char* drop;
    std::string text;
    std::vector<std::string> options;
    std::vector<std::string> sysop;
  } cases[] = {
      {"DOOR32.SYS", Door32("0", "0", "Ann Able"), {"--stdio"}, {}},
      {"door32.sys", Door32("0", "0", "Ben Best"), {"--stdio", "--sysop", "Sam Oper"}, {"Sysop: Sam Oper"}},
      // The original 31-line DOOR.SYS carries no sysop name; the extended one has it in line 35.
      {"DOOR.SYS", DropLines(31, {{10, "Cal Cole"}, {19, "90"}, {20, "NG"}}), {}, {}},
      {"DOOR.SYS", DropLines(52, {{10, "Dee Dunn"}, {19, "90"}, {20, "NG"}, {35, "Sue Sysop"}}), {},
       {"Sysop: Sue Sysop"}},
      {"DOOR.SYS", DropLines(52, {{10, "Eve Ek"}, {19, "90"}, {20, "NG"}, {35, "Sue Sysop"}}),
       {"--sysop", "Sam Oper"}, {"Sysop: Sam Oper"}},
  };
  for (const auto& c : cases) {
    // After the newcomer's answers, Q quits at the command prompt and Y confirms it, which leads
    // to the ranking and a normal exit.
    const Outcome run = PlayWith(c.drop, c.text, c.options, std::string(kNewPlayer) + "QY");
    ASSERT_EQ(run.status, 0) << c.drop << run.err;
    EXPECT_TRUE(InOrder(run.Lines(), {"Drifthaul (v.ii)", "Entering a new player...", "Ranking top 10 players..."}))
        << run.out;
    EXPECT_EQ(SysopLines(run), c.sysop) << c.drop << " " << c.text;
  }
}

// DOOR.SYS names no board: the banner names it as the goodbye does.
TEST_F(LinkFaults, ABoardWithoutANameIsTheBoardInTheBannerAsInTheGoodbye) {
  const Outcome run = PlayWith("DOOR.SYS", DropLines(31, {{10, "Cal Cole"}, {19, "90"}, {20, "NG"}}), {},
                               std::string(kNewPlayer) + "QY");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = run.Lines();
  const int version = Find(lines, " 500 Sector Version");
  ASSERT_GE(version, 0) << run.out;
  // The range is half open: version + 1 up to but not including version + 5 gives the four lines
  // right below the version line. Comparing them as a block also pins the blank lines around the
  // board's name.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + version + 1, lines.begin() + version + 5),
            (std::vector<std::string>{"", "the board", "", "Converted to PCBoard"}));
  EXPECT_THAT(lines, Contains("Returning to the board..."));
}

// Comm type 2 promises a socket, but neither handle is one. The call must be playable in all
// cases; what differs is the note on standard error, which is expected only when --stdio has not
// already settled the matter.
TEST_F(LinkFaults, ACommHandleThatIsNoSocketMeansStandardInputAndOutput) {
  const struct {
    std::string handle;
    std::vector<std::string> options;
    bool noted;
    std::string name;
  } cases[] = {
      {"-1", {"--stdio"}, false, "Ann Able"},
      {"0", {"--stdio"}, false, "Ben Best"},
      {"-1", {}, true, "Cal Cole"},
      {"0", {}, true, "Dee Dunn"},  // standard input is a file here, not a socket
  };
  for (const auto& c : cases) {
    const std::string& name = c.name;
    const Outcome run = PlayWith("DOOR32.SYS", Door32("2", c.handle, name), c.options, std::string(kNewPlayer) + "QY");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(InOrder(run.Lines(), {"<Welcome " + name + "!>", "Entering a new player...", "Sector: 1"})) << run.out;
    // Comparing two bools checks both directions: the note must be there when expected and must be
    // missing otherwise.
    EXPECT_EQ(run.err.find("is not an open socket") != std::string::npos, c.noted) << c.handle << ": " << run.err;
  }
}

TEST_F(LinkFaults, TelnetOffersGoOutOnlyWithTheirOption) {
  Call call;
  call.keys = std::string(kNewPlayer) + "QY";
  call.options = {"--telnet-negotiate"};
  const Outcome run = dir.PlayOverSocket(call);
  ASSERT_EQ(run.status, 0) << run.err;
  // In Telnet terms these bytes are IAC WILL ECHO and IAC WILL SUPPRESS-GO-AHEAD. StartsWith
  // requires them ahead of any game text.
  EXPECT_THAT(run.out, StartsWith("\xff\xfb\x01\xff\xfb\x03"));
  EXPECT_TRUE(InOrder(run.Lines(), {"Entering a new player...", "Ranking top 10 players..."})) << run.out;
}

TEST_F(LinkFaults, AMissingTitleScreenMeansNoTitleScreen) {
  Call call;
  call.ansi = true;
  call.keys = std::string(kNewPlayer) + "QY";  // no pause for a title screen
  const Outcome run = dir.Play(call);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Drifthaul (v.ii)", "Initializing...", "Entering a new player...",
                                    "Ranking top 10 players..."}))
      << run.out;
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("10:20:30 03-05-2026 DHANSI.DAT not found: no title screen shown\r\n"));
}

TEST_F(LinkFaults, AliasesSwitchedOnByHandWithoutAnAliasFile) {
  PutFile(dir.path() / "DH5.DAT", "DHTOP10.TXT\r\n15\r\n 1\r\n 60\r\n");
  // Makes sure there are no aliases beforehand, so that the single line expected in this file
  // below can only come from this call.
  ASSERT_EQ(dir.File("DHNAME.DAT"), "");
  Call call;
  // In order: the space ends the banner's pause, y asks for an alias, Red and Baron are its two
  // parts, y confirms it, n declines the instructions, and QY quits.
  call.keys = " y\nRed\nBaron\ny\nn\nQY";
  const Outcome run = dir.Play(call);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Alice, Do you wish to use an Alias? y", "Your Alias has been recorded. Have fun!",
                                    "<Welcome Red Baron!>", "Entering a new player..."}))
      << run.out;
  EXPECT_EQ(dir.File("DHNAME.DAT"), "\"Alice\",\"Smith\",\"Red\",\"Baron\"\r\n");
  // The player record carries the alias; the real name is kept beside it only in the alias file's
  // line.
  EXPECT_EQ(dir.Player(kAlice).name(), "Red Baron");
}

TEST_F(LinkFaults, NamesFromTheDropFileAreShownAndStoredWithoutControlCharacters) {
  Call call;
  // The s suffix keeps the NUL inside the string; a plain literal would end at "Gu". Taking out
  // ESC[2J, ESC[5m, the NUL and ESC Z, final letters included, leaves "Evil Guy".
  call.caller = "\x1b[2JEvil\x1b[5m Gu\0y\x1bZ"s;
  call.keys = std::string(kNewPlayer) + "QY";
  const Outcome run = dir.Play(call);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);  // a plain caller gets no escape sequence at all
  EXPECT_EQ(run.out.find('\0'), std::string::npos);
  EXPECT_THAT(run.Lines(), Contains("<Welcome Evil Guy!>"));
  // kAlice stands for the record that the first newcomer of a fresh game claims, whatever his name
  // is.
  EXPECT_EQ(dir.Player(kAlice).name(), "Evil Guy");
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr(" Evil Guy( 2): New Player logged on\r\n"));
  EXPECT_THAT(ScreenLines(dir.File("DHTOP10.TXT")), Contains(HasSubstr("Evil Guy")));
  EXPECT_EQ(dir.File("DHTOP10.TXT").find('\x1b'), std::string::npos);
}

TEST_F(LinkFaults, OnAPseudoTerminalKeysComeOneByOneAndShowOnce) {
  Call call;
  LiveCall live(dir, call, LiveCall::Link::kTerminal);
  ASSERT_TRUE(live.WaitFor("Press any key to continue...")) << live.out();
  termios during{};
  ASSERT_EQ(::tcgetattr(live.terminal(), &during), 0);
  // Looked at while the game waits for a key. With ICANON off a key arrives without Enter, with
  // ECHO off the terminal does not show it a second time, and with ISIG off Ctrl-C is an ordinary
  // byte.
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  live.Type(" ");  // one key, no Enter
  ASSERT_TRUE(live.WaitFor("Do you want instructions (y/n) [N] ? ")) << live.out();
  live.Type("n\r");
  ASSERT_TRUE(live.WaitFor("Command? (? = HELP) ")) << live.out();
  live.Type("Q");
  ASSERT_TRUE(live.WaitFor("Are you sure? (y/n) [N] ")) << live.out();
  live.Type("Y");
  const Outcome run = live.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Do you want instructions (y/n) [N] ? n\r\n"));  // echoed once, by the game
  EXPECT_TRUE(InOrder(run.Lines(), {"<Quit>", "Ranking top 10 players..."})) << run.out;
  // The terminal is given back as it was.
  termios after{};
  // Read only after Finish, since the settings are due back when the game has ended.
  ASSERT_EQ(::tcgetattr(live.terminal(), &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
}

// The second day of a game with two players: its maintenance deletes Bob,
// wears down Alice's cloaking, compresses the messages and moves the Cabal
// that the first day's run spread out.
class BrokenMaintenanceCall : public ::testing::Test {
 protected:
  static constexpr const char* kSecondDay = "2026-03-06 09:00:00";
  // These are compared byte for byte with the reference game. The undo file is not listed because
  // it must simply be empty.
  static constexpr const char* kFiles[] = {"DHDATA.DAT", "DHPMSG.DAT", "DHRMSG.DAT", "DHMESG.DAT", "DHTOP10.TXT"};

  // Order matters here: both players must exist before their records are changed, and the changed
  // game must be saved before the reference plays the second day from it. Failures throw because
  // googletest's ASSERT macros cannot be used in a constructor.
  BrokenMaintenanceCall() {
    for (const char* caller : {"Alice Smith", "Bob Jones"}) {
      Call call;
      call.caller = caller;
      call.keys = std::string(kNewPlayer) + "QY";
      if (dir.Play(call).status != 0) throw std::runtime_error("a first call failed");
    }
    // The second day is day 65 of the game's count, so day 40 makes Bob 25 days absent, and the
    // maintenance has a player to delete.
    dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_last_day_on(40); });
    dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_cloaking(25); });
    dir.CopyGameTo(start);
    // The reference: the second day's first call, whole.
    Restore(start, reference.path());
    const Outcome whole = reference.Play(SecondCall());
    if (whole.status != 0) throw std::runtime_error("the reference call failed: " + whole.err);
  }
  ~BrokenMaintenanceCall() override { std::filesystem::remove_all(start); }

  // The reference and the repeat calls all use this same call, with the same fixed time. Any
  // difference in the files then comes from the interruption and not from the clock or the keys.
  static Call SecondCall() {
    Call call;
    call.now = kSecondDay;
    call.keys = std::string(kKnownPlayer) + "QY";
    return call;
  }
  // Makes one directory an exact copy of the other, removing files the source lacks, such as a
  // leftover undo file. Both must be flat: remove throws on a directory that is not empty, and
  // copy_file does not copy directories.
  static void Restore(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const auto& e : std::filesystem::directory_iterator(to)) std::filesystem::remove(e.path());
    for (const auto& e : std::filesystem::directory_iterator(from)) {
      std::filesystem::copy_file(e.path(), to / e.path().filename());
    }
  }
  void ExpectRecordsOfOneRun(const std::string& what) {
    EXPECT_EQ(dir.File("DHUNDO.DAT"), "") << what;
    // EXPECT_TRUE on the comparison keeps a failure down to the file's name; EXPECT_EQ would print
    // both files whole.
    for (const char* name : kFiles) EXPECT_TRUE(dir.File(name) == reference.File(name)) << what << ": " << name;
  }

  GameDir dir, reference;
  // Declared after dir because its initializer calls dir.work(). The destructor's body removes it
  // while dir still exists.
  std::filesystem::path start = dir.work() / "start";
};

TEST_F(BrokenMaintenanceCall, AHangUpAtMovingTheCabalLetsTheRunFinishAndStoreTheDay) {
  Call call = SecondCall();
  call.keys.clear();
  LiveCall live(dir, call);
  ASSERT_TRUE(live.WaitFor("Moving the Cabal.")) << live.out();
  live.HangUp();
  const Outcome cut = live.Finish();
  EXPECT_EQ(cut.status, 0) << cut.err;
  // The day is stored although the caller has gone, and that is what keeps the next call from
  // running the maintenance again.
  EXPECT_EQ(dir.Settings().last_maintenance_day(), reference.Settings().last_maintenance_day());

  const Outcome next = dir.Play(SecondCall());
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_THAT(next.Lines(), Not(Contains("Running maintence program...")));
  // The reference had one call on this day and this game had two, so the match also shows that the
  // cut call left nothing in these files beyond the maintenance.
  ExpectRecordsOfOneRun("hang-up");
}

// The kill lands a little after the line it waits for, wherever the run has
// got to by then; each point shows the same thing when the run was broken.
TEST_F(BrokenMaintenanceCall, AKillAnywhereInTheRunIsUndoneAndRepeatedOnceByTheNextCall) {
  int broken = 0;
  // The first Cabal text is the beginning of the last one, so these two points aim at the start
  // and at a later stage of the same step.
  for (const char* at : {"Running maintence program...", "Compressing Message Base's", "Deleting Bob Jones...",
                         "Moving the Cabal.", "Moving the Cabal.........."}) {
    // Every kill point starts from the same saved game, not from what the previous point left
    // behind.
    Restore(start, dir.path());
    Call call = SecondCall();
    call.keys.clear();
    {
      LiveCall live(dir, call);
      ASSERT_TRUE(live.WaitFor(at)) << live.out();
      live.Signal(SIGKILL);
      // A status of -1 stands for a process ended by the signal, as opposed to one that exited by
      // itself.
      EXPECT_EQ(live.Finish().status, -1);
    }
    // An equal day means the run had stored its result before the kill landed. Nothing is left to
    // undo then, and the next call would rightly show no maintenance.
    if (dir.Settings().last_maintenance_day() == reference.Settings().last_maintenance_day()) continue;  // too late
    ++broken;
    const Outcome next = dir.Play(SecondCall());
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_THAT(next.Lines(), Contains("Running maintence program...")) << at;
    ExpectRecordsOfOneRun(std::string("killed at ") + at);
  }
  // Without this the test would pass even if every kill had come too late and no repeat had been
  // checked.
  EXPECT_GT(broken, 0);
}

}  // namespace
}  // namespace dh::e2e

namespace dh::e2e {
namespace {

// A newcomer who hangs up during his entry keeps a whole ship, logged as a
// new player, which his next call finds and places at Sol.
TEST(DroppedCalls, ANewPlayerWhoHangsUpDuringHisEntryKeepsAWholeShip) {
  GameDir dir;
  Call call;
  call.caller = "Carl Jones";
  {
    LiveCall live(dir, call);
    ASSERT_TRUE(live.WaitFor("Press any key to continue...")) << live.out();
    live.Type(" ");
    // This text belongs to the newcomer's entry, before any command prompt, so the line drops
    // while he is still being entered.
    ASSERT_TRUE(live.WaitFor("be deleted to make room for someone else.")) << live.out();
    live.HangUp();
    EXPECT_EQ(live.Finish().status, 0);
  }
  const GameSettings settings = dir.Settings();
  const PlayerRecord carl = dir.Player(kAlice);
  EXPECT_EQ(carl.name(), "Carl Jones");
  EXPECT_EQ(carl.killed_by(), 0);
  EXPECT_EQ(carl.fighters(), settings.initial_fighters());
  EXPECT_EQ(carl.holds(), settings.initial_holds());
  EXPECT_EQ(carl.credits(), settings.initial_credits());
  EXPECT_EQ(carl.turns_left(), settings.turns_per_day());
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("Carl Jones( 2): New Player logged on"));

  // The same caller now gets the known player's answers, because the cut call has already left him
  // a record.
  call.keys = std::string(kKnownPlayer) + "QY";
  const Outcome next = dir.Play(call);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_THAT(next.Lines(), Contains("You have been on today.")) << next.out;
  EXPECT_EQ(dir.Player(kAlice).sector(), 1);
  // The second call must neither hand out the initial fighters again nor lose them.
  EXPECT_EQ(dir.Player(kAlice).fighters(), settings.initial_fighters());
}

}  // namespace
}  // namespace dh::e2e
