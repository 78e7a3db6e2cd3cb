// The session's prompts on a small universe: the alias dialogue, log-on and
// the turn grant, the command prompt, moves and bets typed wrong, and the
// instructions pager.
#include "DH500T/session/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "store/guards.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/universe_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Player records start at 2, since record 1 holds the game settings. With Alice in record 2,
// record 3 is the first one free, so a new player who logs on in these tests is expected in kBob.
constexpr int kAlice = 2, kBob = 3;

class SessionTest : public UniverseTest {
 protected:
  // Alice in sector 5 of the ring (warps 6 and 4), as Arrive leaves her.
  void SetUp() override {
    u.AddPlayer(kAlice, "Alice Smith", 5);
    PlayAs(kAlice);
  }
  PlayerRecord Alice() { return data.ReadPlayer(kAlice); }
  // A clear screen and no pauses yet.
  void Reset() {
    ClearScreen();
    u.kit.pauses = 0;
  }
  void WriteFile(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(name, std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
  }

  // Bound once to the data file that is open when the fixture is built. A test that closes and
  // reopens the file must go through game.Data() instead.
  DataFile& data = *u.game.data;
};

// --- The alias dialogue ------------------------------------------------------

class AliasTest : public SessionTest {
 protected:
  // The dialogue finds a file with one entry that matches nobody, so Bob Jones counts as a caller
  // who has not chosen yet.
  void SetUp() override {
    SessionTest::SetUp();
    WriteFile("DHNAME.DAT", {"Dummy,Dummy,Dummy,Dummy"});
    Caller("Bob", "Jones");
  }
  void Caller(const std::string& first, const std::string& last) {
    game.kit.block.CallerFirstName = first;
    game.kit.block.CallerLastName = last;
  }
  // The dialogue puts the alias in place of the caller's names in the kit block, so this gives the
  // real name before it and the playing name after it.
  std::string Names() const { return game.kit.block.CallerFirstName + " " + game.kit.block.CallerLastName; }
};

// The answers are yes, a first name, a last name and the confirmation. Whole escape sequences
// vanish, not just their first byte, the bell is dropped, and the double quote becomes an
// apostrophe because the stored fields are themselves enclosed in double quotes. The first name's
// literal is split after \x07 since the d that follows would otherwise be read as another
// hexadecimal digit.
TEST_F(AliasTest, AnAliasKeepsOnlyPrintableCharactersAndIsFoundAgain) {
  // Colour codes, a bell and a double quote typed into the names.
  u.kit.Type({"y", "\x1b[31mre\x07" "d\x1b[0m", "\x1b[1;5mba\"ron\x1bOA", "y"});
  AliasDialogue(game);
  EXPECT_EQ(Names(), "Red Ba'Ron");
  EXPECT_EQ(game.kit.block.AliasFirstName, "Red");
  EXPECT_TRUE(Shows("Bob Jones  a.k.a  <Red Ba'Ron>"));
  EXPECT_TRUE(Shows("Your Alias has been recorded. Have fun!"));
  // A new entry is appended, so it is the last line: the two real names first, then the two alias
  // names.
  const std::string file = ReadTextLines("DHNAME.DAT").back();
  EXPECT_EQ(file, "\"Bob\",\"Jones\",\"Red\",\"Ba'Ron\"");
  EXPECT_EQ(file.find('\x1b'), std::string::npos);

  // The next call finds the same names without a question.
  Reset();
  // The first dialogue overwrote the names in the block, so the real ones are put back as a new
  // call would bring them.
  Caller("Bob", "Jones");
  AliasDialogue(game);
  EXPECT_EQ(Names(), "Red Ba'Ron");
  // Nothing was shown at all, which proves that the entry was found without asking.
  EXPECT_TRUE(u.kit.pieces.empty());
}

TEST_F(AliasTest, RefusedEmptyAndUnconfirmedAnswersAskAgain) {
  WriteFile("DHNAME.DAT", {"Dummy,Dummy,Dummy,Dummy", "\"Carl\",\"Jung\",\"Zed\",\"Kay\""});
  // Each row is a full dialogue. In the second, the first empty answer accepts the alias question,
  // the second is the empty first name that brings the question back, and N declines. Declining is
  // recorded too, with the real names as the alias, so the caller is not asked at every call. In
  // the last row 60 letters are cut to 38, because 38, a blank and the Z fill the 40 characters of
  // a player's name.
  const struct {
    const char* what;
    std::vector<std::string> typed;
    std::string names;                // afterwards
    std::vector<std::string> shown;   // in this order
    std::string entry;                // the line added to DHNAME.DAT
  } cases[] = {
      {"no alias", {"no"}, "Bob Jones", {"Bob, Do you wish to use an Alias? no"}, "\"Bob\",\"Jones\",\"Bob\",\"Jones\""},
      {"empty first name: the question again", {"", "", "N"}, "Bob Jones",
       {"Enter the <FIRST> name of your Alias? ", "", "Bob, Do you wish to use an Alias? N"},
       "\"Bob\",\"Jones\",\"Bob\",\"Jones\""},
      {"Cabal, Sysop and an empty last name refused", {"y", "cabal", "ann", "SYSOP", "   ", "lee", "Y"}, "Ann Lee",
       {"That <ALIAS> is <NOT> allowed. Please choose another.", "Enter the <FIRST> name of your Alias? ", "ann",
        "That <Alias> is <NOT> allowed. Please choose another.", "Enter the <LAST> name of your Alias? ", "   ",
        "Enter the <LAST> name of your Alias? ", "lee", "Bob Jones  a.k.a  <Ann Lee>"},
       "\"Bob\",\"Jones\",\"Ann\",\"Lee\""},
      {"an alias in use", {"y", "zed", "kay", "ann", "lee", "y"}, "Ann Lee",
       {"I'm sorry <Bob>, but that Alias is already in use", "Enter the <FIRST> name of your Alias? ", "ann"},
       "\"Bob\",\"Jones\",\"Ann\",\"Lee\""},
      {"another player's name", {"y", "alice", "smith", "ann", "lee", "y"}, "Ann Lee",
       {"I'm sorry <Bob>, but that Alias is already in use"}, "\"Bob\",\"Jones\",\"Ann\",\"Lee\""},
      {"not confirmed", {"y", "ann", "lee", "n", "n"}, "Bob Jones",
       {"Is this correct (y/n) [N]?", "n", "Bob, Do you wish to use an Alias? n"},
       "\"Bob\",\"Jones\",\"Bob\",\"Jones\""},
      {"a first name too long for a player's name", {"y", std::string(60, 'q'), "z", "y"},
       "Q" + std::string(37, 'q') + " Z", {}, "\"Bob\",\"Jones\",\"Q" + std::string(37, 'q') + "\",\"Z\""},
  };
  for (const auto& c : cases) {
    // Written afresh for each row: otherwise Bob's entry from the row before would answer the
    // question for him, and Ann Lee would already be in use.
    WriteFile("DHNAME.DAT", {"Dummy,Dummy,Dummy,Dummy", "\"Carl\",\"Jung\",\"Zed\",\"Kay\""});
    Reset();
    Caller("Bob", "Jones");
    for (const auto& t : c.typed) u.kit.Type(t);
    AliasDialogue(game);
    EXPECT_EQ(Names(), c.names) << c.what;
    // No answer may be left over, so the dialogue asked exactly as many questions as the row
    // expects.
    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
    const auto lines = Lines();
    auto at = lines.begin();
    for (const auto& s : c.shown) {
      // The search goes on from the previous match, so the lines must come in this order but
      // others may stand between them. Once a line is missing, the iterator stays at the end and
      // the remaining searches fail as well.
      at = std::find(at, lines.end(), s);
      EXPECT_NE(at, lines.end()) << c.what << ": " << s;
    }
    EXPECT_EQ(ReadTextLines("DHNAME.DAT").back(), c.entry) << c.what;
    // Two lines were there before, so three means that exactly one entry was added, however often
    // the questions were repeated.
    EXPECT_EQ(ReadTextLines("DHNAME.DAT").size(), 3u) << c.what;
  }
}

// --- Log-on ------------------------------------------------------------------

class LogOnTest : public SessionTest {
 protected:
  void Caller(const std::string& first, const std::string& last) {
    game.kit.block.CallerFirstName = first;
    game.kit.block.CallerLastName = last;
  }
};

TEST_F(LogOnTest, TheDailyGrantKeepsBoughtTurns) {
  const struct {
    int days_ago, turns_left;
    int turns, last_day_on_days_ago;  // afterwards
  } cases[] = {
      {1, 10, 30, 0},  // a new day: the grant
      {1, 30, 30, 0},
      {1, 45, 45, 1},  // bought above the grant: kept, the day left alone
      {0, 5, 5, 0},    // on today already
  };
  for (const auto& c : cases) {
    data.UpdatePlayer(kAlice, [&](PlayerRecord& r) {
      r.set_last_day_on(game.Today - c.days_ago);
      r.set_turns_left(c.turns_left);
    });
    Reset();
    Caller("Alice", "Smith");
    u.kit.Type("");  // the pause
    EXPECT_EQ(LogOn(game), EntryPoint::EnterGame);
    EXPECT_EQ(Alice().turns_left(), c.turns) << c.turns_left;
    EXPECT_EQ(Alice().last_day_on(), game.Today - c.last_day_on_days_ago) << c.turns_left;
    EXPECT_EQ(game.TurnsLeft, c.turns);
    EXPECT_EQ(game.PlayerRec, kAlice);
    EXPECT_EQ(u.kit.pauses, 1);
    const auto lines = Lines();
    const std::string turns = "You have [ " + std::to_string(c.turns) + " ] turns today.";
    EXPECT_THAT(std::vector<std::string>(std::find(lines.begin(), lines.end(), "Nothing"), lines.end()),
                ElementsAre("Nothing", "", "", turns, "", "")) << c.turns_left;
    ExpectLooks({{turns, 2}});
  }
}

// None of the three names may open Alice's record, so each has to be taken for a new player, who
// is then stored under the name exactly as given.
TEST_F(LogOnTest, ANameMatchesOnlyExactly) {
  // Alice's record is found under her own name only: no other case, no
  // longer or shorter name.
  for (const auto& [first, last] : std::vector<std::pair<std::string, std::string>>{
           {"ALICE", "SMITH"}, {"Alice", "Smit"}, {"Alice", "Smithers"}}) {
    // An empty name frees record 3 again. Without this the second newcomer would find it taken by
    // the first and claim a later record.
    data.UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_name(""); });
    Reset();
    Caller(first, last);
    u.kit.Type("n");  // no instructions
    EXPECT_EQ(LogOn(game), EntryPoint::EnterGame) << first << last;
    EXPECT_EQ(game.PlayerRec, kBob) << first << last;
    EXPECT_TRUE(Shows("I can't find your record, so I am assuming you are a new player.")) << first << last;
    EXPECT_EQ(data.ReadPlayer(kBob).name(), first + " " + last);
    EXPECT_EQ(u.kit.pauses, 0);  // a new player goes in without a pause
  }
  // The failed matches must not have touched the record they resembled.
  EXPECT_EQ(Alice().name(), "Alice Smith");
}

TEST_F(LogOnTest, ANewPlayerInAFreedRecordStartsAfresh) {
  // What a deleted player leaves in his record, list cell included.
  data.UpdatePlayer(kBob, [&](PlayerRecord& r) {
    r.set_name("Old Timer");
    // A length of 0 marks the record as free even though the old name's text is still there; the
    // claim looks at the length alone.
    r.set_name_length(0);
    r.set_last_day_on(game.Today - 40);
    r.set_killed_by(7);
    r.set_shields(9);
    r.set_quarks(5);
    r.set_cloaking(30);
    r.set_ground_troops(12);
    r.set_occupant_player(kAlice);
  });
  Caller("Carl", "Jung");
  u.kit.Type("n");
  EXPECT_EQ(LogOn(game), EntryPoint::EnterGame);
  const PlayerRecord carl = data.ReadPlayer(kBob);
  EXPECT_EQ(carl.name(), "Carl Jung");
  EXPECT_EQ(carl.last_day_on(), game.Today);
  EXPECT_EQ(carl.killed_by(), 0);
  EXPECT_EQ(carl.turns_left(), 30);
  EXPECT_EQ(carl.credits(), 200);
  // The shields are reset with the new ship, but quarks, cloaking and ground troops are zeroed by
  // the claim itself.
  EXPECT_EQ(carl.shields() + carl.quarks() + carl.cloaking() + carl.ground_troops(), 0);
  EXPECT_EQ(carl.occupant_player(), kAlice);  // the cell still serves Alice's sector
  // The log gives the record number, 3, with the blank that Num adds.
  EXPECT_THAT(ReadTextLines("DHMESG.DAT").back(), HasSubstr(" Carl Jung( 3): New Player logged on"));
}

// A new player's call can end on any line of his entry: his record is then
// still free, or it holds a whole new ship and the log-on is logged; the
// next call finds him and places the ship at Sol.
TEST_F(LogOnTest, ANewPlayersCallEndingOnAnyLineLeavesAWholeShipOrNone) {
  int claimed_at = 0;
  // The call is cut off after one line, then after two and so on, until an entry runs to its end.
  // Each round that ends early is followed by a second call, which must find the player or a free
  // record.
  for (int line = 1;; ++line) {
    SCOPED_TRACE(line);
    // Every round starts with a blank record, so Carl is new again whatever the round before left
    // behind.
    data.UpdatePlayer(kBob, [](PlayerRecord& r) { r = PlayerRecord(); });
    Reset();
    Caller("Carl", "Jung");
    u.kit.hang_up_after_lines = line;
    u.kit.Type("n");  // no instructions
    bool ended = false;
    try {
      LogOn(game);
    } catch (const CallEnded&) {
      ended = true;
    }
    // Checked before the record is looked at, because a finished entry is not what this test is
    // about, and it is also the only way out of the loop.
    if (!ended) break;  // the whole entry fits in fewer lines
    const PlayerRecord carl = data.ReadPlayer(kBob);
    // A call that ended before the claim must leave the record wholly empty, so there is nothing
    // more to check in this round.
    if (carl.empty()) continue;  // before the claim
    if (claimed_at == 0) claimed_at = line;
    EXPECT_EQ(carl.name(), "Carl Jung");
    EXPECT_EQ(carl.fighters(), 20);
    EXPECT_EQ(carl.holds(), 20);
    EXPECT_EQ(carl.credits(), 200);
    EXPECT_EQ(carl.turns_left(), 30);
    EXPECT_EQ(carl.killed_by(), 0);
    EXPECT_EQ(carl.last_day_on(), game.Today);
    // Holds for every later line because the log entry is written straight after the claim, before
    // anything more is shown.
    EXPECT_THAT(ReadTextLines("DHMESG.DAT").back(), HasSubstr(" Carl Jung( 3): New Player logged on"));

    Reset();
    Caller("Carl", "Jung");
    // Zero switches the hang-up off, so that the second call can run to its end.
    u.kit.hang_up_after_lines = 0;
    u.kit.Type("");  // the pause after the turns
    EXPECT_EQ(LogOn(game), EntryPoint::EnterGame);
    EXPECT_EQ(game.PlayerRec, kBob);
    // The log-on leaves the sector alone; it is EnterGame that finds a sector below 1 and places
    // the ship in sector 1.
    EXPECT_EQ(EnterGame(game), EntryPoint::TaxCheck);
    EXPECT_EQ(data.ReadPlayer(kBob).sector(), 1);
    EXPECT_EQ(data.ReadPlayer(kBob).fighters(), 20);
    // The ship is taken out of its sector before the next round blanks the record, so that the
    // sector does not go on naming an empty one.
    RemoveShip(game, kBob);
  }
  // Without this the test would also pass if every interrupted call had ended before the claim and
  // the checks above had never run.
  EXPECT_GT(claimed_at, 0);  // some lines come after the claim
}

// The events of the report are marked read one by one once shown: a call
// that ends on the second event's line leaves it (it may not have reached the
// caller) for the next call, which does not show the first again.
TEST_F(LogOnTest, EventsNotShownBeforeTheCallEndedComeAgain) {
  // Bob needs a name because the report reads the attacker's record and shows the name stored
  // there.
  data.UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_name("Bob Jones"); });
  // Lengthens the call by one line a round until the line of the second event is the last one
  // shown. The state checked after the loop is therefore that of a call which ended between
  // showing that event and marking it read.
  for (int line = 1; !Shows("<The Cabal> destroyed [ 4 ] fighters in sector [ 8 ]"); ++line) {
    // Stops the test if the line never appears, since the loop would otherwise not end.
    ASSERT_LT(line, 20);
    {
      EventFile events(u.retry, u.clock, true);
      // The first record of the event file holds the number of the last one in use in its
      // recipient field. Setting it to 1 says that no events follow, so each round begins with
      // just the two written next.
      events.Write(1, EventMessage{1, 0, 0, 0, 0});
    }
    // In the report this reads as 3 fighters of Alice's destroyed by Bob in sector 7.
    WriteEvent(game, 3, kAlice, kBob, 7, kFightersDestroyed);
    WriteEvent(game, 4, kAlice, kCabal, 8, kFightersDestroyed);
    Reset();
    Caller("Alice", "Smith");
    u.kit.hang_up_after_lines = line;
    // Every round has to end in a hang-up; a log-on that finished would have marked both events as
    // read.
    EXPECT_THROW(LogOn(game), CallEnded);
  }
  EXPECT_TRUE(Shows("<Bob Jones> destroyed [ 3 ] of your fighters in sector [ 7 ]"));

  Reset();
  u.kit.hang_up_after_lines = 0;
  Caller("Alice", "Smith");
  u.kit.Type("");
  EXPECT_EQ(LogOn(game), EntryPoint::EnterGame);
  // The first event was marked as soon as its line was out, so it is not told twice, while the
  // second comes again because the call ended before its mark.
  EXPECT_FALSE(Shows("<Bob Jones> destroyed [ 3 ] of your fighters in sector [ 7 ]"));
  EXPECT_TRUE(Shows("<The Cabal> destroyed [ 4 ] fighters in sector [ 8 ]"));
}

// The Cabal (in a maintenance run another caller started) or an attacker on
// another node destroys the caller's ship while he plays: his call leaves at
// the next prompt or arrival, a move is not made, and he is told of his
// death before he goes as his next log-on tells him again.
TEST_F(LogOnTest, AShipDestroyedOnAnotherNodeEndsTheCall) {
  Node other;
  KillPlayer(other.game, 1, kAlice, kCabal);
  EXPECT_EQ(CommandLoop(game), EntryPoint::LeaveGame);
  EXPECT_THAT(Lines(), ElementsAre("", "You have been killed by the <Cabal!>"));
  ExpectLooks({{"You have been killed by the <Cabal!>", kMagenta}});
  Reset();
  EXPECT_EQ(Arrive(game), EntryPoint::LeaveGame);
  EXPECT_THAT(Lines(), ElementsAre("", "You have been killed by the <Cabal!>"));

  // Killed while the prompt waits for a key: the key leads out.
  InitialiseShip(game, game.Today, kAlice);
  data.UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_sector(5); });
  PlaceShip(game, kAlice);
  Reset();
  u.kit.Meanwhile([] {
    Node node;
    KillPlayer(node.game, 1, kAlice, kCabal);
  });
  u.kit.Type("D");
  EXPECT_EQ(CommandLoop(game), EntryPoint::LeaveGame);
  EXPECT_FALSE(Shows("<Display>"));
  EXPECT_EQ(Lines().back(), "You have been killed by the <Cabal!>");

  // Killed while choosing where to move: Arrive tells him and leaves.
  InitialiseShip(game, game.Today, kAlice);
  data.UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_sector(5); });
  data.UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_name("Bob Jones"); });
  PlaceShip(game, kAlice);
  PlayAs(kAlice);
  Reset();
  u.kit.Meanwhile([] {
    Node node;
    KillPlayer(node.game, 1, kAlice, kBob);
  });
  u.kit.Type("4");
  EXPECT_EQ(MoveCommand(game), EntryPoint::Arrive);
  EXPECT_EQ(Arrive(game), EntryPoint::LeaveGame);
  EXPECT_EQ(Lines().back(), "<Bob Jones> destroyed your ship!");
  ExpectLooks({{"<Bob Jones> destroyed your ship!", kGreen}});
  EXPECT_EQ(Alice().sector(), 0);
  EXPECT_EQ(Alice().turns_left(), 30);
  EXPECT_EQ(data.ReadSector(4).occupants(), 0);

  Reset();
  Caller("Alice", "Smith");
  u.kit.Type("");
  EXPECT_EQ(LogOn(game), EntryPoint::EnterGame);
  EXPECT_TRUE(Shows("<Bob Jones> destroyed your ship!"));
  EXPECT_EQ(Alice().killed_by(), 0);
}

// The sysop deletes Alice at the console while she plays, and a newcomer
// calling on a third node is given her record, his ship in her sector. Her
// next key ends her call without a word of his and changes nothing of his:
// the record is no longer the player she logged on as.
TEST_F(LogOnTest, ACallerDeletedMeanwhilePlaysNotTheNewcomerGivenHisRecord) {
  PlayerRecord nora;  // as the newcomer's log-on left him
  const auto deleted_and_replaced = [&] {
    Node sysop;
    {
      const RecordFile::Guard guard(sysop.game.Data().file(), kMaintenanceGuard);
      ASSERT_TRUE(DeletePlayer(sysop.game, kAlice, "Alice Smith"));
    }
    Node newcomer;
    newcomer.game.Today = game.Today;
    newcomer.kit.block.CallerFirstName = "Nora";
    newcomer.kit.block.CallerLastName = "New";
    newcomer.kit.Type("n");  // no instructions
    ASSERT_EQ(LogOn(newcomer.game), EntryPoint::EnterGame);
    ASSERT_EQ(newcomer.game.PlayerRec, kAlice);
    EnterGame(newcomer.game);
    PutShip(newcomer.game, kAlice, 5);
    newcomer.game.Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(777); });
    nora = newcomer.game.Data().ReadPlayer(kAlice);
  };
  const struct {
    const char* what;
    std::vector<std::string> keys;  // after the other nodes acted
    EntryPoint (*command)(Game&);
    EntryPoint next;
  } cases[] = {
      {"a key at the command prompt", {"I"}, CommandLoop, EntryPoint::LeaveGame},
      {"a bet", {"50"}, GambleCommand, EntryPoint::Arrive},
      {"a move", {"4"}, MoveCommand, EntryPoint::Arrive},
  };
  for (const auto& c : cases) {
    InitialiseShip(game, game.Today, kAlice);
    data.UpdatePlayer(kAlice, [](PlayerRecord& r) {
      r.set_name("Alice Smith");
      r.set_sector(5);
    });
    PlaceShip(game, kAlice);
    PlayAs(kAlice);
    Reset();
    u.kit.Meanwhile(deleted_and_replaced);
    for (const std::string& key : c.keys) u.kit.Type(key);

    EXPECT_EQ(c.command(game), c.next) << c.what;
    EXPECT_EQ(Arrive(game), EntryPoint::LeaveGame) << c.what;

    EXPECT_EQ(Alice().name(), "Nora New") << c.what;
    EXPECT_EQ(Alice().credits(), 777) << c.what;
    EXPECT_EQ(Alice().turns_left(), nora.turns_left()) << c.what;
    EXPECT_EQ(Alice().sector(), 5) << c.what;
    EXPECT_EQ(Alice().last_sector(), nora.last_sector()) << c.what;
    EXPECT_EQ(data.ReadSector(5).occupants(), kAlice) << c.what;
    EXPECT_THAT(Lines(), Not(Contains(HasSubstr("Nora")))) << c.what;
    EXPECT_THAT(Lines(), Not(Contains(HasSubstr("destroyed your ship")))) << c.what;
    EXPECT_FALSE(Shows("<Info>")) << c.what;
    EXPECT_THAT(Lines(), Not(Contains(HasSubstr("Flipping the coin")))) << c.what;
  }
}

TEST_F(LogOnTest, AFullGameTurnsANewPlayerAway) {
  for (int p = 3; p <= data.map().last_player_record; ++p) {
    data.UpdatePlayer(p, [&](PlayerRecord& r) { r.set_name("Pilot " + std::to_string(p)); });
  }
  Caller("Carl", "Jung");
  EXPECT_EQ(LogOn(game), EntryPoint::LeaveGame);
  const auto lines = Lines();
  EXPECT_THAT(std::vector<std::string>(std::find(lines.begin(), lines.end(), "Entering a new player..."), lines.end()),
              ElementsAre("Entering a new player...", "I'm sorry but the game is full.",
                          "Please leave a message for the Sysop so", "he can save a space for you when one opens up."));
  EXPECT_THAT(ReadTextLines("DHMESG.DAT").back(), HasSubstr(" Carl Jung: New player not allowed - game full."));
}

// --- The command prompt --------------------------------------------------------

TEST_F(SessionTest, CommandKeysThatDoNotWorkAnswerAsUnknownKeys) {
  const struct {
    const char* key;
    int sysop;
    const char* answer;  // the line after the prompt; "" for none
  } cases[] = {
      {"X", 0, "Invalid command. (? = HELP)"}, {"5", 0, "Invalid command. (? = HELP)"},
      {"E", 0, ""},                            {"", 0, "? = Help"},
  };
  for (const auto& c : cases) {
    Reset();
    game.kit.block.CallerIsSysop = c.sysop;
    u.kit.Type(c.key);
    EXPECT_EQ(CommandLoop(game), EntryPoint::CommandLoop) << c.key;
    const auto lines = Lines();
    // An empty line, the prompt (a new line first), then the answer.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Command? (? = HELP) ") << c.key;
    ExpectLooks({{"Command? (? = HELP) ", 6}});
    if (*c.answer == '\0') {
      EXPECT_EQ(lines.size(), 3u) << c.key << c.sysop;
    } else {
      EXPECT_EQ(lines.back(), c.answer) << c.key;
      if (*c.key != '\0') {
        ExpectLooks({{c.answer, 6}});
      }
    }
  }
}

TEST_F(SessionTest, HelpListsTheWorkingCommandsDoubleSpaced) {
  game.kit.block.CallerIsSysop = 1;
  u.kit.Type("?");
  CommandLoop(game);
  const auto lines = Lines();
  EXPECT_THAT(std::vector<std::string>(std::find(lines.begin(), lines.end(), "<Help>"), lines.end()),
              ElementsAre("<Help>", "", "", "A - <A>ttack a player's ship", "", "C - <C>omputer", "",
                          "D - re<D>isplay sector", "", "E - Drifthaul <E>ditor", "",
                          "F - take or leave <F>ighters", "", "G - <G>amble", "", "I - <I>nfo on your ship", "",
                          "L - <L>and on or create a planet.", "", "M - <M>ove to another sector", "",
                          "P - land at a space <P>ort (and trade)", "", "Q - <Q>uit game", "", "T - <T>eam menu", "",
                          "Z - instructions"));
  EXPECT_EQ(u.kit.Find("<Help>")->effect, 4);
  ExpectLooks({{"G - <G>amble", 2}});
}

TEST_F(SessionTest, TheSysopsEditorRunsWithTheDataFileClosed) {
  game.kit.block.CallerIsSysop = 1;
  const struct {
    const char* key;
    EntryPoint next;
  } cases[] = {{"n", EntryPoint::CommandLoop}, {"x", EntryPoint::CommandLoop}, {"", EntryPoint::RunEditor},
               {"y", EntryPoint::RunEditor}};
  for (const auto& c : cases) {
    Reset();
    if (!game.data) OpenDataFile(game);
    u.kit.Type({"E", c.key});
    EXPECT_EQ(CommandLoop(game), c.next) << c.key;
    const bool runs = c.next == EntryPoint::RunEditor;
    EXPECT_THAT(Lines(), Contains("Do you wish to use the editor? y/n [Y] "));
    ExpectLooks({{"Do you wish to use the editor? y/n [Y] ", kGreen}});
    EXPECT_EQ(Shows("[ Running Drifthaul Editor... ]"), runs) << c.key;
    EXPECT_EQ(game.data == nullptr, runs) << c.key;
  }
  EXPECT_EQ(u.kit.Find("<DH Editor>")->effect, kUnderline);
}

// The default is no, and any other key than y in either case keeps the caller in the game.
// CommandLoop only returns LeaveGame here; the scoreboard and the end of the call belong to that
// entry point, which is not run.
TEST_F(SessionTest, QuitOnlyOnY) {
  const struct {
    const char* key;
    EntryPoint next;
  } cases[] = {{"", EntryPoint::CommandLoop}, {"n", EntryPoint::CommandLoop}, {"x", EntryPoint::CommandLoop},
               {"y", EntryPoint::LeaveGame}, {"Y", EntryPoint::LeaveGame}};
  for (const auto& c : cases) {
    Reset();
    u.kit.Type({"Q", c.key});
    EXPECT_EQ(CommandLoop(game), c.next) << c.key;
    EXPECT_THAT(Lines(), Contains("Are you sure? (y/n) [N] "));
    EXPECT_EQ(u.kit.Find("<Quit>")->effect, 1);
  }
}

TEST_F(SessionTest, ArriveEntersFreelyOnlyPastOwnOrTeamFighters) {
  u.AddPlayer(kBob, "Bob Jones", 9);
  data.UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_team(4); });
  const struct {
    int fighters, owner, on_team, my_team;
    bool free;
  } cases[] = {
      {0, kBob, 0, 0, true},     {0, -1, 0, 0, true},      {500, kAlice, 0, 0, true}, {5, -1, 0, 0, false},
      {5, kBob, 0, 0, false},    {5, kBob, 1, 4, true},    {5, kBob, 0, 4, false},    {5, kBob, 1, 3, false},
  };
  for (const auto& c : cases) {
    Reset();
    data.UpdateSector(5, [&](SectorRecord& r) {
      r.set_fighters(c.fighters);
      r.set_fighter_owner(c.owner);
    });
    data.UpdatePlayer(kAlice, [&](PlayerRecord& r) {
      r.set_on_team(c.on_team);
      r.set_team(c.my_team);
    });
    game.MyTeam = c.my_team;
    game.WarpList = {};
    // A guarded sector leads to its menu; a free one is shown, and its
    // prompt takes a key.
    if (c.free) u.kit.Type({"!"});
    EXPECT_EQ(Arrive(game), c.free ? EntryPoint::CommandLoop : EntryPoint::GuardedSector)
        << c.fighters << " " << c.owner << " " << c.on_team << " " << c.my_team;
    EXPECT_EQ(Shows("Warps lead to: 6, 4"), c.free);
    EXPECT_EQ(Shows("Invalid command. (? = HELP)"), c.free);
    EXPECT_EQ(game.WarpList, (std::array<int, 7>{0, 6, 4, 0, 0, 0, 0}));  // the warps were refreshed
    EXPECT_EQ(game.CurrentSector, 5);
  }
}

// --- Moves and bets typed wrong ------------------------------------------------

TEST_F(SessionTest, MoveAnswersThatAreNotANeighbourChangeNothing) {
  // Silence means that AskNumber gave no number: not numeric, outside 1 to 9999, or longer than
  // four characters, which rules out 00004 although its value is a neighbour. The answers 100,
  // 9999, 7 and 4.5 pass as numbers and fail only at the comparison with the warps 6 and 4.
  const struct {
    std::string typed;
    bool cannot;  // "You can't get there from here." (else silence)
  } cases[] = {
      {"", false},      {"abc", false},  {"0", false},     {"-4", false},   {"-0.5", false}, {"12345", false},
      {"00004", false}, {"4   x", false}, {"9999", true},  {"100", true},   {"4.5", true},  {"7", true},
      {std::string(200, '9'), false},
  };
  for (const auto& c : cases) {
    Reset();
    u.kit.Type(c.typed);
    EXPECT_EQ(MoveCommand(game), EntryPoint::CommandLoop) << c.typed;
    EXPECT_EQ(Shows("You can't get there from here."), c.cannot) << c.typed;
    // In the silent rows the prompt with the typed text is the last line, so nothing may be shown
    // after it.
    EXPECT_EQ(Lines().back(), c.cannot ? "You can't get there from here." : "To which sector? " + c.typed)
        << c.typed;
    EXPECT_EQ(Alice().sector(), 5);
    EXPECT_EQ(Alice().turns_left(), 30);
    EXPECT_EQ(data.ReadSector(5).occupants(), kAlice);
  }
}

TEST_F(SessionTest, AMoveTakesATurnAndBothRecords) {
  u.kit.Type(" 4");
  EXPECT_EQ(MoveCommand(game), EntryPoint::Arrive);
  EXPECT_THAT(Lines(), ElementsAre("<Move>", "Warps lead to:  6, 4", "To which sector?  4"));
  ExpectLooks({{"Warps lead to: ", 2}, {" 6", 7}});
  EXPECT_EQ(u.kit.Find("To which sector? ")->effect, 1);
  EXPECT_EQ(Alice().sector(), 4);
  EXPECT_EQ(Alice().last_sector(), 5);
  EXPECT_EQ(Alice().turns_left(), 29);
  EXPECT_EQ(game.TurnsLeft, 29);
  EXPECT_EQ(data.ReadSector(5).occupants(), 0);
  EXPECT_EQ(data.ReadSector(4).occupants(), kAlice);
}

// Another node changes the turns while the caller picks a sector (turns
// bought at Sol on a second node, or spent there): the move spends one of
// the turns stored then.
TEST_F(SessionTest, AMoveSpendsATurnOfThoseStoredWhenTheCallerAnswers) {
  for (const int meanwhile : {50, 0}) {
    Reset();
    data.UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_turns_left(30); });
    u.kit.Meanwhile([&] {
      Node other;
      other.game.Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_turns_left(meanwhile); });
    });
    const int from = game.CurrentSector, to = game.WarpList[1];
    u.kit.Type(std::to_string(to));
    EXPECT_EQ(MoveCommand(game), meanwhile > 0 ? EntryPoint::Arrive : EntryPoint::CommandLoop);
    EXPECT_EQ(Alice().turns_left(), meanwhile > 0 ? meanwhile - 1 : 0);
    EXPECT_EQ(game.TurnsLeft, Alice().turns_left());
    EXPECT_EQ(Alice().sector(), meanwhile > 0 ? to : from);
    EXPECT_EQ(Shows("I'm sorry but you don't have any turns left."), meanwhile == 0);
    PlayAs(kAlice);
  }
}

// The sysop moves the caller on another node while he picks a sector: the
// old sector's warp is not flown, no turn is spent, and Arrive shows him
// where he now stands.
TEST_F(SessionTest, AMoveTheSysopOvertakesFliesNowhereAndShowsTheNewSector) {
  const int from = game.CurrentSector, to = game.WarpList[1];
  const int last = Alice().last_sector();
  u.kit.Meanwhile([] {
    Node sysop;
    RemoveShip(sysop.game, kAlice);
    sysop.game.Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_sector(9); });
    PlaceShip(sysop.game, kAlice);
  });
  u.kit.Type(std::to_string(to));
  EXPECT_EQ(MoveCommand(game), EntryPoint::Arrive);
  EXPECT_EQ(Alice().sector(), 9);
  EXPECT_EQ(Alice().last_sector(), last);
  EXPECT_EQ(Alice().turns_left(), 30);
  EXPECT_EQ(data.ReadSector(to).occupants(), 0);
  EXPECT_EQ(data.ReadSector(from).occupants(), 0);
  EXPECT_EQ(data.ReadSector(9).occupants(), kAlice);
}

TEST_F(SessionTest, BetsThatAreNotBetsChangeNothing) {
  data.UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(100); });
  // Alice has 100 credits, so 100.01 is already too much. The rows of seven or more characters are
  // refused for their length, even 0000001, and zero or less simply ends the gamble.
  const struct {
    std::string typed;
    bool too_much;  // "You're not that rich." (else silence)
  } cases[] = {
      {"", false},       {"0", false},      {"-5", false},     {"abc", false},  {"-0.001", false},
      {"1234567", false}, {"0000001", false}, {"100.01", true},  {"101", true},   {"999999", true},
      {std::string(300, '5'), false},
  };
  for (const auto& c : cases) {
    Reset();
    u.kit.Type(c.typed);
    EXPECT_EQ(GambleCommand(game), EntryPoint::CommandLoop) << c.typed;
    const auto lines = Lines();
    const auto asked = std::find(lines.begin(), lines.end(), "[0] ? " + c.typed);
    ASSERT_NE(asked, lines.end()) << c.typed;
    // Then the sector display, after the refusal if any.
    EXPECT_EQ(*(asked + 1), c.too_much ? "You're not that rich." : "") << c.typed;
    EXPECT_THAT(lines, Contains("Sector: 5"));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("Flipping the coin..."))));
    EXPECT_EQ(Alice().credits(), 100);
  }
}

// Another node spends or adds credits while the caller types his bet (at Sol
// on a second node, a team mate's transfer): the bet is placed against the
// credits stored then.
TEST_F(SessionTest, ABetIsPlacedAgainstTheCreditsStoredWhenItIsTyped) {
  // In the first row 50 would fit the 100 credits shown but not the 10 stored by then, and no roll
  // is scripted because the coin is not thrown. In the second, 300 is covered by the new 500, and
  // a roll of 1 loses, leaving 200.
  const struct {
    float meanwhile;
    std::string bet;
    std::vector<int> rolls;
    float after;
    const char* told;  // the line after the bet
  } cases[] = {
      {10, "50", {}, 10, "You're not that rich."},
      {500, "300", {1}, 200, "Flipping the coin......Sorry, you lost.  "},
  };
  for (const auto& c : cases) {
    Reset();
    data.UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(100); });
    u.kit.Meanwhile([&] {
      Node other;
      other.game.Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_credits(c.meanwhile); });
    });
    u.kit.Type(c.bet);
    // After a loss the gamble asks for the next bet, and this 0 ends it. A refused bet leaves at
    // once and needs no second answer.
    if (!c.rolls.empty()) u.kit.Type("0");
    for (int roll : c.rolls) u.random.AddRoll(roll);

    EXPECT_EQ(GambleCommand(game), EntryPoint::CommandLoop) << c.told;

    const auto lines = Lines();
    const auto asked = std::find(lines.begin(), lines.end(), "[0] ? " + c.bet);
    ASSERT_NE(asked, lines.end()) << c.told;
    EXPECT_EQ(*(asked + 1), c.told);
    EXPECT_EQ(Alice().credits(), c.after) << c.told;
    // Every scripted roll was used, so the coin was thrown as often as the row says.
    EXPECT_EQ(u.random.left(), 0u) << c.told;
  }
}

TEST_F(SessionTest, AWinPastTheThresholdGoesToTheTaxAndALossToTheNextBet) {
  // Exactly 75,000 is not above the threshold, so play goes on after the loss to 74,999.75. The
  // win of 0.5 then gives 75,000.25, which is. The amounts are quarters and halves because a float
  // holds them exactly, so the sums can be compared without a tolerance.
  data.UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(75000); });
  u.random = ScriptedRandom{1, 2};
  u.kit.Type({"0.25", "0.5"});
  EXPECT_EQ(GambleCommand(game), EntryPoint::TaxCheck);
  EXPECT_THAT(Lines(), Contains("Flipping the coin......Sorry, you lost.  "));
  EXPECT_THAT(Lines(), Contains("You now have ( 74999.75 ) credits."));
  EXPECT_THAT(Lines(), Contains("Flipping the coin......You won!  "));
  EXPECT_THAT(Lines(), Contains("You now have ( 75000.25 ) credits."));
  EXPECT_EQ(u.kit.Find("Flipping the coin...")->effect, 5);
  EXPECT_EQ(Alice().credits(), 75000.25f);
  // The gamble only names TaxCheck as the next step; the 50,000 credits are taken here.
  EXPECT_EQ(TaxCheck(game), EntryPoint::Arrive);
  EXPECT_EQ(Alice().credits(), 25000.25f);
  EXPECT_EQ(TaxCheck(game), EntryPoint::Arrive);  // 25,000 is not taxed
  EXPECT_EQ(Alice().credits(), 25000.25f);
}

// --- The instructions ----------------------------------------------------------

TEST_F(SessionTest, InstructionsPauseEveryTwentyOneLinesAndStopOnE) {
  std::vector<std::string> doc;
  // At 21 lines a page, 70 lines pause after 21, 42 and 63, and the last 7 end without a pause.
  for (int i = 1; i <= 70; ++i) doc.push_back("line " + std::to_string(i));
  WriteFile("DHHELP.DOC", doc);
  // The first answer is for the question and each further one for a pause. An e at the second
  // pause therefore stops after 42 lines. An empty answer or one that begins with n declines, and
  // even a question mark counts as yes.
  const struct {
    std::vector<std::string> typed;
    int shown, pauses;
  } cases[] = {
      {{""}, 0, 0},
      {{"n"}, 0, 0},
      {{"No thanks"}, 0, 0},
      {{"y", "", "e"}, 42, 2},   // stopped at the second page's end
      {{"Yes", "", "", ""}, 70, 3},
      {{"?", "x", "E"}, 42, 2},  // anything but no is yes
  };
  for (const auto& c : cases) {
    Reset();
    for (const auto& t : c.typed) u.kit.Type(t);
    // Reset leaves this counter alone, so only the difference belongs to the row.
    const int clears = u.kit.clear_screens;
    OfferInstructions(game);
    const auto lines = Lines();
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines[1], "Do you want instructions (y/n) [N] ? " + c.typed.front());
    // The empty line and the question come before the text and are not counted.
    EXPECT_EQ(static_cast<int>(lines.size()) - 2, c.shown) << c.typed.front();
    if (c.shown > 0) {
      EXPECT_EQ(lines.back(), "line " + std::to_string(c.shown));
      EXPECT_EQ(u.kit.pieces.back().color, 2);
    }
    EXPECT_EQ(u.kit.pauses, c.pauses) << c.typed.front();
    // The screen is cleared before the key is looked at, so a pause answered with E clears it as
    // well.
    EXPECT_EQ(u.kit.clear_screens - clears, c.pauses);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
}

}  // namespace
}  // namespace dh::testing
