// Whole calls of the game program on a universe made by DHINT500: the caller
// on standard input and output (and once on a socket), the clock fixed by
// DRIFTHAUL_NOW and chance by DRIFTHAUL_SEED, or by DRIFTHAUL_ROLLS where a
// test needs given draws.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "store/message_files.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// With 1 January as day 1, 31 days of January, 28 of February and 5 of March make 64. It has to
// agree with kFirstDay, the clock that Call uses unless told otherwise, because the tests compare
// it with the day numbers that the game stores.
constexpr int kToday = 64;  // 5 March 2026 in a universe begun in 2026
// One day after kFirstDay, so stored day numbers become kToday + 1. The hour differs from the
// first day's 10:20:30 as well, which shows in the log lines that a test looks for.
constexpr const char* kNextDay = "2026-03-06 09:00:00";

// Most tests here follow one path: play a first call so that a player record exists, edit records
// straight in the game files to set up a situation, play another call, then compare its exit
// status, its screen lines and the records left on disk. GoogleTest builds a new fixture for each
// test, so nothing carries over from one test to another, while the calls within one test build on
// each other through the shared game directory.
class GameE2e : public ::testing::Test {
 protected:
  GameDir dir;

  // Inside this class the method's name hides the type of the same name, which is why the type is
  // written e2e::Call throughout. Fields of the call not set here keep their defaults; a test that
  // needs another seed, ANSI colours or other options fills in an e2e::Call itself. The keys
  // should take the caller all the way out, usually with a closing QY.
  Outcome Call(const std::string& keys, const std::string& caller = "Alice Smith",
               const std::string& now = kFirstDay, const std::string& rolls = "") {
    e2e::Call call;
    call.keys = keys;
    call.caller = caller;
    call.now = now;
    call.rolls = rolls;
    return dir.Play(call);
  }
  // Alice's first call, in which she only quits.
  void MakeAlice() { ASSERT_EQ(Call(std::string(kNewPlayer) + "QY").status, 0); }
  // An ASSERT in a helper leaves only the helper, not the test that called it, so a failed first
  // call is reported here and the test still goes on.
  void MakeBob() { ASSERT_EQ(Call(std::string(kNewPlayer) + "QY", "Bob Jones").status, 0); }
  // Alice's ship destroyed as a fight leaves it: out of her sector's list
  // (her record is her cell), sector 0, killed_by set.
  void KillAlice(int killer) {
    // Her sector and her successor are read before anything is written, since the last step clears
    // both. They are what the list is joined up with once she is out of it.
    const int sector = dir.Player(kAlice).sector();
    const int after = dir.Player(kAlice).occupant_next();
    // If she is the first in the list, the sector must now start at her successor: with the list
    // Alice, Bob the sector's head becomes Bob, and with Alice alone it becomes 0. A ship that is
    // already destroyed is in sector 0 and has no list to leave; this happens in the log-on test,
    // which kills her again after a call that sent her away dead.
    if (sector > 0 && dir.Sector(sector).occupants() == kAlice) {
      dir.ChangeSector(sector, [&](SectorRecord& s) { s.set_occupants(after); });
    }
    // If she is further down the list, the record before her has to skip her: with Bob, Alice the
    // link in Bob's record goes from her number to 0. The list has no backward links, so the
    // player records are searched for the one that points at her.
    for (int p = 2; p <= dir.Settings().last_player_record(); ++p) {
      if (dir.Player(p).occupant_next() == kAlice) dir.ChangePlayer(p, [&](PlayerRecord& r) { r.set_occupant_next(after); });
    }
    // Her own links are cleared only after the others have been joined around her. The killer may
    // be a player's number, her own included, or one of the negative values that the log-on test
    // passes.
    dir.ChangePlayer(kAlice, [&](PlayerRecord& r) {
      r.set_occupant_player(0);
      r.set_occupant_next(0);
      r.set_sector(0);
      r.set_killed_by(killer);
    });
  }
  // Fills the event file as if the events had come in while the player was away. The file object
  // lives only until the end of this method, so it is gone before the test starts the game.
  void WriteEvents(const std::vector<EventMessage>& events) {
    RetryState retry;
    SystemClock clock;
    EventFile file(retry, clock, false, (dir.path() / kEventFileName).string());
    // Events start at record 2 because record 1 is the header. The first event, index 0, goes to
    // record 2 and the fifth, index 4, to record 6.
    for (std::size_t i = 0; i < events.size(); ++i) file.Write(static_cast<int>(i) + 2, events[i]);
    // The header holds the number of the last record in use: five events give 6. An empty list
    // would give 1, the header alone.
    file.Write(1, EventMessage{static_cast<int>(events.size()) + 1, 0, 0, 0, 0});
  }
};

TEST_F(GameE2e, NewPlayersFirstCall) {
  // After the log-on keys come help, info, display, a move to sector 2, an X that is no command,
  // and quit with its confirmation. Only the move costs a turn, hence 30 turns at the start and 29
  // at the end.
  const Outcome run = Call(std::string(kNewPlayer) + "?IDM2\nXQY");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"Running maintence program...", "Drifthaul maintence program", "Drifthaul (v.ii)",
                              "Release 3.3.DH2_500T", " 500 Sector Version", "Starport BBS", "Converted to PCBoard",
                              "Initializing...", "<Welcome Alice Smith!>", "Searching my records for your name.",
                              "I can't find your record, so I am assuming you are a new player.",
                              "Entering a new player...", "Notice: If you don't play this game for 21 days, you will",
                              "be deleted to make room for someone else.", "Your ship is being initialized.",
                              "Do you want instructions (y/n) [N] ? n", "Checking for Radio Messages sent to you.",
                              "None Received.", "Sector: 1", "Ports: Sol, class 1", "Other Ships: None",
                              "Warps lead to: 2, 3, 4, 5, 6, 7", "You have [ 30 ] turns left.",
                              "Command? (? = HELP)"}))
      << run.out;
  // The help list shows only the commands that work.
  EXPECT_TRUE(InOrder(lines, {"<Help>", "A - <A>ttack a player's ship", "C - <C>omputer", "D - re<D>isplay sector",
                              "F - take or leave <F>ighters", "G - <G>amble", "I - <I>nfo on your ship",
                              "L - <L>and on or create a planet.", "M - <M>ove to another sector",
                              "P - land at a space <P>ort (and trade)", "Q - <Q>uit game", "T - <T>eam menu",
                              "Z - instructions"}));
  for (const char* missing : {"E - Drifthaul <E>ditor"}) {
    EXPECT_THAT(lines, Not(Contains(missing)));
  }
  EXPECT_TRUE(InOrder(lines, {"<Info>", "Name: Alice Smith", "Sector: 1   Turns left:  30", "Fighters: 20",
                              "Cargo Holds: 20", "  Ore: 0   Org: 0   Eqp: 0", "Credits: 200", "<Display>",
                              "Sector: 1", "<Move>", "Warps lead to:  2, 3, 4, 5, 6, 7", "To which sector? 2",
                              "Sector: 2", "Warps lead to: 9, 10, 3, 1, 7, 8", "You have [ 29 ] turns left.",
                              "Invalid command. (? = HELP)", "<Quit>", "Are you sure? (y/n) [N]",
                              "Ranking top 10 players..."}));

  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.name(), "Alice Smith");
  EXPECT_EQ(alice.sector(), 2);
  EXPECT_EQ(alice.last_sector(), 1);
  EXPECT_EQ(alice.turns_left(), 29);
  EXPECT_EQ(alice.last_day_on(), kToday);
  EXPECT_EQ(alice.credits(), 200);
  // Compared directly with her number, as her own record serves as her cell in the list and she is
  // the first in it.
  EXPECT_EQ(dir.Sector(2).occupants(), kAlice);
  EXPECT_EQ(dir.Settings().last_maintenance_day(), kToday);
  // The day's maintenance ran before the caller was logged on.
  const std::string log = dir.File("DHMESG.DAT");
  EXPECT_THAT(log, HasSubstr("10:20:30 03-05-2026 Alice Smith( 2): New Player logged on\r\n"));
  // If the maintenance line were missing, find would return npos, the largest value of its type,
  // and the comparison would fail as it should. The check before this one already proves that the
  // log-on line is there.
  EXPECT_LT(log.find("Maintence program ran"), log.find("New Player logged on"));
  const auto board = ScreenLines(dir.File("DHTOP10.TXT"));
  EXPECT_THAT(board, Contains("   1         12200        Alice Smith"));
  EXPECT_EQ(dir.File("DHNEWS.DAT"), "");  // no news is no fault
}

TEST_F(GameE2e, AnAnsiCallerSeesTheTitleScreenThenTheNews) {
  const std::string title = "\x1b[1;31m*** TITLE ***\x1b[0m\r\n";
  {
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the game starts. Binary mode keeps every CR LF as written, which matters
    // because the title is later looked for byte by byte in the output.
    std::ofstream(dir.path() / "DHANSI.DAT", std::ios::binary) << title;
    std::ofstream(dir.path() / "DHNEWS.DAT", std::ios::binary) << "\r\nBob made a planet.\r\n\r\nCarl quit.\r\n";
  }
  e2e::Call call;
  call.ansi = true;
  // The n with Enter declines the instructions, as this caller is new to the universe.
  call.keys = std::string("  ") + "n\nQY";  // the pauses after the banner and the title
  const Outcome run = dir.Play(call);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(title));  // shown unchanged
  EXPECT_TRUE(InOrder(run.Lines(), {"Drifthaul (v.ii)", "*** TITLE ***", "Bob made a planet.", "", "Carl quit.",
                                    "Initializing...", "<Welcome Alice Smith!>", "Sector: 1"}))
      << run.out;
  // Colours reach an ANSI caller.
  EXPECT_THAT(run.out, ::testing::ContainsRegex("\x1b\\[[0-9;]*mCommand\\? \\(\\? = HELP\\) "));
}

TEST_F(GameE2e, SecondCallTheSameDayAndACallTheNextDay) {
  // Two moves, and back to Sol.
  ASSERT_EQ(Call(std::string(kNewPlayer) + "M2\nM1\nQY").status, 0);

  const Outcome again = Call(std::string(kKnownPlayer) + "QY");
  ASSERT_EQ(again.status, 0) << again.err;
  const auto lines = again.Lines();
  // The first call already ran the maintenance for this day, and it runs once a day however many
  // calls follow.
  EXPECT_THAT(lines, Not(Contains("Running maintence program...")));
  EXPECT_TRUE(InOrder(lines, {"Drifthaul (v.ii)", "<Welcome Alice Smith!>", "Searching my records for your name.",
                              "You have been on today.",
                              "The following happened to your fleet since your last time on:", "Nothing",
                              "You have [ 28 ] turns today.", "Checking for Radio Messages sent to you.",
                              "Sector: 1", "You have [ 28 ] turns left.", "Ranking top 10 players..."}))
      << again.out;
  EXPECT_THAT(lines, Not(Contains("Entering a new player...")));
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("10:20:30 03-05-2026 Alice Smith( 2): Logged on\r\n"));

  // The Cabal's attack groups may strike in any sector, Sol too: disband
  // them and empty the reservoir so that the night passes quietly.
  for (int g = 3; g <= 9; ++g) dir.ChangeSector(g, [](SectorRecord& s) { s.set_cabal_location(0); });
  // This sector's fighters are the reservoir named above. The owner is cleared together with the
  // count, so that no owner is left on a sector without fighters.
  dir.ChangeSector(83, [](SectorRecord& s) {
    s.set_fighters(0);
    s.set_fighter_owner(0);
  });
  const Outcome tomorrow = Call(std::string(kKnownPlayer) + "QY", "Alice Smith", kNextDay);
  ASSERT_EQ(tomorrow.status, 0) << tomorrow.err;
  const auto next = tomorrow.Lines();
  // The 28 turns left over from yesterday are replaced by a full 30, not added to them.
  EXPECT_TRUE(InOrder(next, {"Running maintence program...", "Drifthaul (v.ii)", "<Welcome Alice Smith!>",
                             "Nothing", "You have [ 30 ] turns today.", "Sector: 1"}))
      << tomorrow.out;
  EXPECT_THAT(next, Not(Contains("You have been on today.")));
  EXPECT_EQ(dir.Player(kAlice).last_day_on(), kToday + 1);
  EXPECT_EQ(dir.Player(kAlice).turns_left(), 30);
  EXPECT_EQ(dir.Settings().last_maintenance_day(), kToday + 1);
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("09:00:00 03-06-2026 Maintence program ran\r\n"));
}

TEST_F(GameE2e, KilledByAnotherPlayerHearsWhatHappenedAndGetsANewShip) {
  MakeAlice();
  MakeBob();
  KillAlice(kBob);
  // Both values differ from those of a new ship, 200 credits and 20 fighters, so the checks after
  // the call prove that the ship was really set up again.
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) {
    r.set_credits(5000);
    r.set_fighters(3);
  });
  // The fields are the player told, the kind of loss, who caused it, how many, and the sector: the
  // first entry reads as Bob destroying 5 fighters in sector 9. Kind 1 is fighters and kind 2
  // ground troops. In place of a player, -1 stands for the Cabal and -98 for a deleted player,
  // whose line names no sector.
  WriteEvents({{kAlice, 1, kBob, 5, 9},
               {kBob, 1, kAlice, 4, 11},
               {kAlice, 1, -1, 7, 12},
               {kAlice, 1, -98, 2, 14},
               {kAlice, 2, kBob, 6, 20}});
  const Outcome run = Call(std::string(kKnownPlayer) + "QY");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  // The line about the ship itself comes from killed_by in her record, not from an event. She has
  // already been on today, yet a death at another player's hands does not keep her out: she gets a
  // new ship in the same call.
  EXPECT_TRUE(InOrder(lines, {"You have been on today.",
                              "The following happened to your fleet since your last time on:",
                              "<Bob Jones> destroyed [ 5 ] of your fighters in sector [ 9 ]",
                              "<The Cabal> destroyed [ 7 ] fighters in sector [ 12 ]",
                              "A deleted player destroyed 2 fighters.",
                              "<Bob Jones> destroyed [ 6 ] of your ground troops in sector [ 20 ]",
                              "<Bob Jones> destroyed your ship!", "Your ship is being initialized.",
                              "Checking for Radio Messages sent to you.", "Sector: 1", "Ranking top 10 players..."}))
      << run.out;
  EXPECT_THAT(lines, Not(Contains("Nothing")));
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.killed_by(), 0);
  EXPECT_EQ(alice.credits(), 200);
  EXPECT_EQ(alice.fighters(), 20);
  EXPECT_EQ(alice.turns_left(), 30);
  EXPECT_EQ(alice.sector(), 1);
  EXPECT_EQ(alice.last_sector(), 0);
  // The sector's head is the number of a record, and that record's occupant_player says whose ship
  // it is. Going through the record makes the check hold whichever record serves as her cell.
  EXPECT_EQ(PlayerRecord(dir.Record(dir.Sector(1).occupants())).occupant_player(), kAlice);

  // Her events are read; Bob's is still waiting for him.
  RetryState retry;
  SystemClock clock;
  EventFile events(retry, clock, false, (dir.path() / kEventFileName).string());
  // Events were written from record 2 on in list order, so records 2 and 6 were hers and record 3
  // is Bob's. A type of 0 marks a record that has been read and is free.
  EXPECT_EQ(events.Read(2).type, 0);
  EXPECT_EQ(events.Read(3).type, 1);
  EXPECT_EQ(events.Read(6).type, 0);
}

TEST_F(GameE2e, LogOnRulesForTheDeadAndTheBarred) {
  struct Case {
    const char* what;
    int last_day_on;
    int killed_by;
    std::vector<std::string> shown;
    bool plays;
  };
  // The order matters, since each case starts from the record the last one left. The third leaves
  // her dead, the fourth gives her a new ship, and the last needs her alive because its killed_by
  // of 0 means that nobody kills her. There the day is 66 against today's 64, which gives the 2
  // days in the message.
  const std::vector<Case> cases = {
      {"killed by the Cabal", kToday - 1, -1, {"Nothing", "You have been killed by the <Cabal!>",
                                                 "Your ship is being initialized."}, true},
      {"killed himself last time", kToday - 1, kAlice, {"Nothing", "You managed to kill yourself on your last time on.",
                                                         "Your ship is being initialized."}, true},
      {"killed himself today", kToday, kAlice, {"You have been on today.",
                                                "You killed yourself today. You will be allowed to play tomorrow.",
                                                "Ranking top 10 players..."}, false},
      {"a ship to initialise", kToday, -99, {"Searching my records for your name.", "Your ship is being initialized.",
                                             "Sector: 1"}, true},
      {"barred for two more days", kToday + 2, 0, {"Searching my records for your name.",
                                                   "I'm sorry, but you won't be allowed on for another 2 day(s)",
                                                   "Ranking top 10 players..."}, false},
  };
  MakeAlice();
  for (const Case& c : cases) {
    if (c.killed_by != 0) KillAlice(c.killed_by);
    dir.ChangePlayer(kAlice, [&](PlayerRecord& r) { r.set_last_day_on(c.last_day_on); });
    const Outcome run = Call(std::string(kKnownPlayer) + "QY");
    ASSERT_EQ(run.status, 0) << c.what << run.err;
    const auto lines = run.Lines();
    EXPECT_TRUE(InOrder(lines, c.shown)) << c.what << "\n" << run.out;
    // The radio message check comes only after a caller has been let in, so its line tells a call
    // that was played from one that was turned away.
    EXPECT_EQ(Find(lines, "Checking for Radio Messages sent to you.") >= 0, c.plays) << c.what;
    // The record marked -99 also carries today's date but goes straight to a new ship without this
    // line, so it is left out of the expectation.
    EXPECT_EQ(Find(lines, "You have been on today.") >= 0, c.last_day_on == kToday && c.killed_by != -99)
        << c.what;
    const PlayerRecord alice = dir.Player(kAlice);
    if (c.plays) {
      // A new ship, at Sol.
      EXPECT_EQ(alice.killed_by(), 0) << c.what;
      EXPECT_EQ(alice.last_day_on(), kToday) << c.what;
      EXPECT_EQ(alice.sector(), 1) << c.what;
      EXPECT_EQ(PlayerRecord(dir.Record(dir.Sector(1).occupants())).occupant_player(), kAlice) << c.what;
    } else {
      // Sent away untouched.
      EXPECT_EQ(alice.killed_by(), c.killed_by) << c.what;
      EXPECT_EQ(alice.last_day_on(), c.last_day_on) << c.what;
    }
  }
}

TEST_F(GameE2e, TheRichPayTaxOnceAtLogOn) {
  MakeAlice();
  // The tax takes 50,000 and leaves 150,000. That is still more than the 80,000 that draws the tax
  // in the gambling test, so a second charge in this call would show in the credits.
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(200000); });
  const Outcome run = Call(std::string(kKnownPlayer) + "IQY");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Checking for Radio Messages sent to you.",
                                    "Tax time! You are being taxed [50,000 credits] to help support the",
                                    "resistance against the <evil Cabal>.", "Sector: 1", "Credits: 150000"}))
      << run.out;
  EXPECT_EQ(dir.Player(kAlice).credits(), 150000);
}

TEST_F(GameE2e, MovesCostATurnAndGoOnlyToNeighbours) {
  MakeAlice();
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_turns_left(1); });
  // Not a neighbour, then typed numbers that are not sectors, then a move
  // with the last turn and one without any.
  const Outcome run =
      Call(std::string(kKnownPlayer) + "M100\nMabc\nM12345\nM-3\nM0\nM2\nMQY");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  // Sector 100 exists but is no neighbour and gets a message, while the four entries that are no
  // sector lead back to the command prompt without one. None of these five costs the single turn.
  // The last M stops before asking for a sector, so the Q after it is read as a command.
  EXPECT_TRUE(InOrder(lines, {"You have [ 1 ] turns today.", "To which sector? 100", "You can't get there from here.",
                              "To which sector? abc", "Command? (? = HELP)", "To which sector? 12345",
                              "Command? (? = HELP)", "To which sector? -3", "Command? (? = HELP)",
                              "To which sector? 0", "Command? (? = HELP)", "To which sector? 2", "Sector: 2",
                              "You have [ 0 ] turns left.", "<Move>",
                              "I'm sorry but you don't have any turns left.", "<Quit>"}))
      << run.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "You can't get there from here."), 1);
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.sector(), 2);
  EXPECT_EQ(alice.last_sector(), 1);
  EXPECT_EQ(alice.turns_left(), 0);
  // She was alone in sector 1, so its list must be empty once she has moved away.
  EXPECT_EQ(dir.Sector(1).occupants(), 0);
}

TEST_F(GameE2e, GamblingWinsLosesAndIsTaxed) {
  MakeAlice();
  // Won from 40,000 to 80,000: taxed at once, then the sector display.
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(40000); });
  // The single scripted roll of 2 wins the flip: 40,000 doubles to 80,000, and the tax of 50,000
  // leaves the 30,000 checked below.
  Outcome run = Call(std::string(kKnownPlayer) + "G40000\nQY", "Alice Smith", kFirstDay, "2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"<Gamble>", "You have [ 40000 ] credits.",
                                    "How much do you want to (gamble) at <double or nothing> (50-50 odds)",
                                    "[0] ? 40000", "Flipping the coin......You won!",
                                    "You now have ( 80000 ) credits.",
                                    "Tax time! You are being taxed [50,000 credits] to help support the",
                                    "resistance against the <evil Cabal>.", "Sector: 1", "Command? (? = HELP)"}))
      << run.out;
  EXPECT_EQ(dir.Player(kAlice).credits(), 30000);

  // Half a credit won, too much refused, then all lost: nothing left to bet.
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(100); });
  // Two rolls are enough for three bets, because the refused bet of 1000 flips no coin. The 2 wins
  // half a credit, making 100.5, and the 1 loses all of it. A win asks for the next bet at once,
  // while the refusal goes back to the sector, so a second G is needed.
  run = Call(std::string(kKnownPlayer) + "G.5\n1000\nG100.5\nQY", "Alice Smith", kFirstDay, "2,1");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"You have [ 100 ] credits.", "[0] ? .5", "Flipping the coin......You won!",
                                    "You now have ( 100.5 ) credits.", "[0] ? 1000", "You're not that rich.",
                                    "Sector: 1", "<Gamble>", "You have [ 100.5 ] credits.", "[0] ? 100.5",
                                    "Flipping the coin......Sorry, you lost.",
                                    "You now have ( 0 ) credits.", "Sorry, you have nothing to gamble with!",
                                    "Sector: 1"}))
      << run.out;
  EXPECT_EQ(dir.Player(kAlice).credits(), 0);
  EXPECT_EQ(dir.Player(kAlice).turns_left(), 30);  // gambling costs no turn
}

TEST_F(GameE2e, ACallOverATelnetSocket) {
  e2e::Call call;
  // Enter after the sector number is sent as CR LF here, where the other tests send LF alone. The
  // pair must count as one Enter for the move and leave Q and Y to be read as usual.
  call.keys = std::string(kNewPlayer) + "M3\r\nQY";
  call.options = {};
  const Outcome run = dir.PlayOverSocket(call);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Running maintence program...", "Drifthaul (v.ii)", "<Welcome Alice Smith!>",
                                    "Entering a new player...", "Sector: 1", "To which sector? 3", "Sector: 3",
                                    "Ranking top 10 players..."}))
      << run.out;
  EXPECT_EQ(run.out.find('\xff'), std::string::npos);  // the board negotiated telnet, the game sends none
  EXPECT_EQ(dir.Player(kAlice).sector(), 3);
  EXPECT_THAT(ScreenLines(dir.File("DHTOP10.TXT")), Contains(::testing::HasSubstr("Alice Smith")));
}

TEST_F(GameE2e, ExitStatusOfBadStartsAndFaults) {
  e2e::Call call;
  // Status 2 stands for a call that could not start as asked: no arguments, a drop file that is
  // not there, or a seed or roll list that cannot be read.
  EXPECT_EQ(dir.Run(GameDir::Program("DH500T"), {}, "", call).status, 2);
  EXPECT_EQ(dir.Run(GameDir::Program("DH500T"), {"--stdio", "nothing/DOOR32.SYS"}, "", call).status, 2);
  call.seed = "many";
  EXPECT_EQ(dir.Play(call).status, 2);
  // The seed is made valid again so that the roll list is the only thing wrong with the next
  // start.
  call.seed = "1";
  call.rolls = "2,x";
  const Outcome bad_rolls = dir.Play(call);
  EXPECT_EQ(bad_rolls.status, 2);
  EXPECT_EQ(bad_rolls.out, "");  // before anything reaches the caller
  EXPECT_THAT(bad_rolls.err, HasSubstr("DRIFTHAUL_ROLLS is not a list of rolls: 2,x"));

  // A game directory without its options file is a fatal fault for the caller.
  std::filesystem::remove(dir.path() / "DH5.DAT");
  dir.LeaveDamaged();
  const Outcome run = dir.Play(e2e::Call{});
  // Status 1 instead of 2: the start itself was in order, and the fault came up in the game's own
  // files. The caller is told on the screen as well.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(InOrder(run.Lines(), {"File not found", "Please notify SysOp: Pgm failure in Main Module of Drifthaul v.ii"}))
      << run.out;
}

TEST_F(GameE2e, HelpListsTheOptionsOnStandardOutputAndAWrongOptionIsOneLine) {
  e2e::Call call;
  const Outcome help = dir.Run(GameDir::Program("DH500T"), {"--help"}, "", call);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* option : {"--local", "--name", "--stdio", "--telnet-negotiate", "--sysop", "--dir", "DROPFILE"}) {
    EXPECT_THAT(help.out, HasSubstr(option));
  }
  const Outcome wrong = dir.Run(GameDir::Program("DH500T"), {"--fast", "DOOR.SYS"}, "", call);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  // Counting line ends checks that the message is exactly one finished line, without the option
  // list after it.
  EXPECT_EQ(std::count(wrong.err.begin(), wrong.err.end(), '\n'), 1) << wrong.err;
  EXPECT_THAT(wrong.err, HasSubstr("--fast"));
}

TEST_F(GameE2e, ScriptedRollsThatRunOutOrDoNotFitEndTheCallWithStatusTwo) {
  MakeAlice();
  // One coin flip scripted, two bets made: the second has no roll left.
  Outcome run = Call(std::string(kKnownPlayer) + "G5\n5\n", "Alice Smith", kFirstDay, "2");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("no roll left for Random(2)"));
  // The first bet was won and written to her record, 200 + 5, before the second one ended the
  // call, so the 205 credits stay on disk.
  EXPECT_THAT(run.Lines(), Contains("You now have ( 205 ) credits."));
  EXPECT_EQ(dir.Player(kAlice).credits(), 205);
  // A 3 where a coin is flipped.
  run = Call(std::string(kKnownPlayer) + "G5\n", "Alice Smith", kFirstDay, "3");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("roll 3 outside 1..2"));
  // The roll is refused before the bet is settled, so the credits are the same as after the run
  // before.
  EXPECT_EQ(dir.Player(kAlice).credits(), 205);
}

TEST_F(GameE2e, DirOptionChoosesTheGameDirectory) {
  e2e::Call call;
  const std::string drop = dir.WriteDropFile(call, 0, 0).string();
  // Started in the work folder above the game directory.
  const Outcome run = dir.Run(GameDir::Program("DH500T"), {"--stdio", "--dir", dir.path().string(), drop},
                              std::string(kNewPlayer) + "QY", call, dir.work());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.Lines(), Contains("<Welcome Alice Smith!>"));
  EXPECT_EQ(dir.Player(kAlice).name(), "Alice Smith");
  // A game directory that does not exist counts as a bad start, like a missing drop file.
  EXPECT_EQ(dir.Run(GameDir::Program("DH500T"), {"--stdio", "--dir", "no-such-folder", drop}, "", call, dir.work()).status, 2);
}

}  // namespace
}  // namespace dh::e2e
