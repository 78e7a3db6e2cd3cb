/*
 * Drives TeamMenu with queued keystrokes and judges it from three sides: the lines the caller saw,
 * the player and team records read back from the data file, and the sysop log. The fixture builds
 * teams straight into the records, logs a chosen player on, and runs the menu until a final key 1
 * leaves it. Races are staged in two ways: a hook between two queued inputs lets a second node
 * change the records in mid-dialogue, and the last test runs four nodes at once. Input is consumed
 * strictly in order, so each script must match the questions asked one for one.
 */
#include "DH500T/teams/teams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DH2SUB/ships.h"
#include "store/text_file.h"
#include "testing/universe_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Player record numbers. The menu's search scans players from 2 upwards. SetUp gives Eve no ship:
// her number only fills a place in a team, as the bare 7, 8 and 9 do in the join test.
constexpr int kAlice = 2, kBob = 3, kCarol = 4, kDan = 5, kEve = 6;

// Alice, Bob and Carol in sector 10 (the list reads Carol, Bob, Alice); Dan
// in sector 12. Nobody is on a team and there are no team records.
class TeamMenuTest : public UniverseTest {
 protected:
  // Bound once when the fixture is built, so u.game.data has to stay the same object for the whole
  // test.
  DataFile& data = *u.game.data;

  void SetUp() override {
    u.AddPlayer(kAlice, "Alice Smith", 10);
    u.AddPlayer(kBob, "Bob Jones", 10);
    u.AddPlayer(kCarol, "Carol White", 10);
    u.AddPlayer(kDan, "Dan Brown", 12);
    CallAs(kAlice);
  }

  // Player p calls on this node: the board's names are his, and he plays
  // as his log-on makes him.
  void CallAs(int p) {
    // PlayAs comes first because the name is taken from game.PlayerName afterwards. "Alice Smith"
    // splits at the first space into "Alice" and "Smith", which LogTeam joins again for the sysop
    // log. A name without a space would land whole in both halves.
    PlayAs(p);
    const std::string name = game.PlayerName;
    game.kit.block.CallerFirstName = name.substr(0, name.find(' '));
    game.kit.block.CallerLastName = name.substr(name.find(' ') + 1);
  }
  // Team t with these members on it (and the count grown to cover it).
  void MakeTeam(int t, const std::string& password, std::vector<int> members, int active = 1) {
    // Only the shortfall is added: with one team record, team 3 adds two, and a number already
    // covered adds none. This writes records and leaves game.MyTeam alone, so tests that go on to
    // transfer or search call CallAs afterwards to have the caller's own team number match.
    if (t > TeamCount()) u.AddTeams(t - TeamCount());
    data.UpdateTeam(t, [&](TeamRecord& r) {
      r.set_active(active);
      // The count comes from the list, so it agrees with the player records written below only if
      // nobody is left over from an earlier call: a player dropped from the list keeps his old
      // team number.
      r.set_members(static_cast<int>(members.size()));
      r.set_password(password);
    });
    for (int p : members) {
      data.UpdatePlayer(p, [&](PlayerRecord& r) {
        r.set_on_team(1);
        r.set_team(t);
      });
    }
  }
  // The caller's keys and lines at the team menu; key 1 leaves it.
  void Menu(std::initializer_list<std::string> answers) {
    // Clears the output but not the queued input, so a test may queue keys and a hook beforehand
    // and have them read ahead of these answers.
    ClearScreen();
    u.kit.Type(answers);
    u.kit.Type("1");
    EXPECT_EQ(TeamMenu(game), EntryPoint::Arrive);
    // Catches a script that went out of step: a question that was skipped would leave its answer
    // unread.
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  void SetPlayer(int p, auto change) { data.UpdatePlayer(p, change); }
  PlayerRecord Player(int p) { return data.ReadPlayer(p); }
  // Reading the settings first brings the data file's map up to date, as FormTeam and Join do, so
  // a team record added by another node is found too.
  TeamRecord Team(int t) {
    data.ReadSettings();
    return data.ReadTeam(t);
  }
  int TeamCount() { return data.ReadSettings().team_record_count(); }

  // What the caller was told between two team prompts, without the empty lines.
  std::vector<std::string> Said() const {
    // An answer typed as a line stands on the same line as its question ("... join (0=quit)? 1"),
    // while a single key pressed at a yes/no question does not show. The prompt is matched whole,
    // with its two trailing spaces, so a changed prompt text would turn up in every expectation.
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
      if (!line.empty() && line != "Team Command (? = HELP)  " && line != "Team Commands Active") out.push_back(line);
    }
    return out;
  }
};

TEST_F(TeamMenuTest, TheMenuOffersTheTeamCommandsOnlyToATeamMember) {
  // Off a team, 5, 6 and 7 do no more than Enter or an unknown key: the prompt comes again. That
  // makes seven prompts, one on entry and one after each of the six keys; the closing 1 leaves
  // without another.
  Menu({"?", "5", "6", "7", "", "X"});
  EXPECT_THAT(Lines(), ElementsAre("Team Commands Active", "", "", "Team Command (? = HELP)  ", "     <Team Menu>    ",
                                   "1)  Exit Team menu  ", "2)  Create a Team   ", "3)  Join a Team     ",
                                   "4)  Quit a Team     ", "", "", "Team Command (? = HELP)  ", "", "",
                                   "Team Command (? = HELP)  ", "", "", "Team Command (? = HELP)  ", "", "",
                                   "Team Command (? = HELP)  ", "", "", "Team Command (? = HELP)  ", "", "",
                                   "Team Command (? = HELP)  "));
  ExpectLooks({
      {"Team Commands Active", {}, kUnderline}, {"Team Command (? = HELP)  ", kBrown},
      {"     <Team Menu>    ", {}, kUnderline}, {"3)  Join a Team     ", kWhite, kBold},
  });

  // Now the three team-only rows appear as well. The label of row 7 holds a line break, so it
  // arrives as two lines, and the second one is checked for the bold look too.
  MakeTeam(1, "abcd", {kAlice});
  Menu({"?"});
  EXPECT_THAT(Said(), ElementsAre("     <Team Menu>    ", "1)  Exit Team menu  ", "2)  Create a Team   ",
                                  "3)  Join a Team     ", "4)  Quit a Team     ", "5)  Cash Transfer   ",
                                  "6)  Fighter Transfer", "7)  Search for Team-", "           member(s)"));
  ExpectLooks({{"           member(s)", {}, kBold}});
}

TEST_F(TeamMenuTest, CreateTakesTheLowestFreeNumberElseANewOne) {
  // Four characters exactly, or nothing at all.
  Menu({"2", "abc", "abcde", "Ab1!"});
  // Three and five characters are both refused and the whole question is put again; four are
  // accepted. With no team records at all, FormTeam adds one and takes number 0 + 1 = 1.
  EXPECT_THAT(Said(), ElementsAre("To form a Team you will need to input a 4 character Team Password",
                                  "Enter Password [ENTER] = quit? abc", "Password <MUST> be [4] characters exactly!",
                                  "To form a Team you will need to input a 4 character Team Password",
                                  "Enter Password [ENTER] = quit? abcde", "Password <MUST> be [4] characters exactly!",
                                  "To form a Team you will need to input a 4 character Team Password",
                                  "Enter Password [ENTER] = quit? Ab1!", "REMEMBER YOUR TEAM PASSWORD!",
                                  "Team number [1] CREATED!"));
  ExpectLooks({{"Password <MUST>", kBrown}});
  EXPECT_EQ(u.kit.Find("Password <MUST>")->bright, 1);
  ExpectLooks({{"REMEMBER YOUR TEAM PASSWORD!", kWhite}, {"Team number [1] CREATED!", kBrown}});
  EXPECT_EQ(TeamCount(), 1);
  EXPECT_EQ(Team(1).active(), 1);
  EXPECT_EQ(Team(1).members(), 1);
  EXPECT_EQ(Team(1).password(), "Ab1!");
  EXPECT_EQ(Player(kAlice).on_team(), 1);
  EXPECT_EQ(Player(kAlice).team(), 1);
  EXPECT_EQ(game.MyTeam, 1);
  EXPECT_THAT(ReadTextLines(kSysopLogName), Contains("Alice Smith Created Team 1"));

  // Team 2 dissolved and team 3 alive: Bob gets 2, Carol a new 4.
  MakeTeam(2, "    ", {}, 0);
  // Leaves team 1 active, 2 free and 3 active. Bob's scan stops at 2, so the count stays 3; Carol
  // then finds 1 to 3 all active and gets a new record, 3 + 1 = 4.
  MakeTeam(3, "wxyz", {kDan});
  CallAs(kBob);
  Menu({"2", "bobs"});
  EXPECT_EQ(Player(kBob).team(), 2);
  EXPECT_EQ(Team(2).password(), "bobs");
  EXPECT_EQ(TeamCount(), 3);
  CallAs(kCarol);
  Menu({"2", "", "2", "caro"});  // an empty password gives up
  EXPECT_EQ(Player(kCarol).team(), 4);
  EXPECT_EQ(TeamCount(), 4);
  EXPECT_EQ(Team(4).members(), 1);
  EXPECT_THAT(ReadTextLines(kSysopLogName), Contains("Carol White Created Team 4"));

  // Carol is on a team by now, so Create turns her away before asking for a password. If it did
  // ask, the closing 1 would be swallowed as the answer.
  Menu({"2"});
  EXPECT_THAT(Said(), ElementsAre("You already belong to a Team! ", "You must quit a team to form another Team."));
  EXPECT_EQ(TeamCount(), 4);
}

TEST_F(TeamMenuTest, JoinChecksTheNumberTheRoomAndThePassword) {
  // Three members leave exactly one place for Bob, and team 2 is full with four. Team 3 exists but
  // is inactive, so it is refused just like 4, which lies beyond the count.
  MakeTeam(1, "AbCd", {kAlice, kDan, kEve});
  MakeTeam(2, "full", {kCarol, 7, 8, 9});
  MakeTeam(3, "    ", {}, 0);  // its last member quit
  CallAs(kBob);
  // The first three give no number at all: 0 is below the lowest allowed, an empty line counts as
  // 0, and 123 is longer than two characters. They return to the menu without a word. The last two
  // show that the password is compared exactly: neither letter case nor a trailing space is
  // forgiven.
  const struct {
    std::vector<std::string> typed;
    std::vector<std::string> said;  // after the question
  } refused[] = {
      {{"0"}, {}},
      {{""}, {}},
      {{"123"}, {}},
      {{"4"}, {"Invalid Team number!"}},
      {{"3"}, {"Invalid Team number!"}},
      {{"2"}, {"The Team you picked has a maximum amount of members!"}},
      {{"1", "abcd"}, {"Please enter Password to Join Team # 1 ? abcd", "Invalid Password entered!"}},
      {{"1", "AbCd "}, {"Please enter Password to Join Team # 1 ? AbCd ", "Invalid Password entered!"}},
  };
  for (const auto& r : refused) {
    u.kit.pieces.clear();
    u.kit.Type("3");
    for (const std::string& t : r.typed) u.kit.Type(t);
    u.kit.Type("1");
    TeamMenu(game);
    std::vector<std::string> said = Said();
    // Stops the test here, since front() and begin() below need at least one line.
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "What Team number do you wish to join (0=quit)? " + r.typed.front());
    said.erase(said.begin());
    EXPECT_EQ(said, r.said) << r.typed.front();
    EXPECT_EQ(Player(kBob).on_team(), 0);
  }
  EXPECT_EQ(Team(1).members(), 3);

  Menu({"3", "1", "AbCd"});
  // The gap in "# 1" comes from Num, which puts a space before the number; Create's "[1]" is built
  // with std::to_string and has none.
  EXPECT_THAT(Said(), ElementsAre("What Team number do you wish to join (0=quit)? 1",
                                  "Please enter Password to Join Team # 1 ? AbCd",
                                  "Your Team info has been recorded!  Have fun!"));
  ExpectLooks({{"Your Team info", {}, kBold}});
  EXPECT_EQ(Team(1).members(), 4);
  EXPECT_EQ(Player(kBob).on_team(), 1);
  EXPECT_EQ(Player(kBob).team(), 1);
  EXPECT_EQ(game.MyTeam, 1);
  EXPECT_THAT(ReadTextLines(kSysopLogName), Contains("Bob Jones Joined Team 1"));

  Menu({"3"});
  EXPECT_THAT(Said(), ElementsAre("You already belong to a Team! ", "You must quit one team to join another Team."));
}

// The fourth member joins on another node while the caller types the
// password: the room is checked again as the join is written.
TEST_F(TeamMenuTest, AJoinThatNoLongerFitsIsRefused) {
  MakeTeam(1, "AbCd", {kAlice, kDan});
  CallAs(kBob);
  // The order of queueing is the point: the hook has to fire after the team number is read and
  // before the password. Join's first look then sees two members and goes on to ask, and only the
  // second look, inside the update of both records, sees four.
  u.kit.Type({"3", "1"});
  u.kit.Meanwhile([&] {
    Node other;
    other.game.Data().UpdateTeam(1, [](TeamRecord& t) { t.set_members(4); });
  });
  Menu({"AbCd"});
  EXPECT_THAT(Said(), Contains("The Team you picked has a maximum amount of members!"));
  EXPECT_EQ(Team(1).members(), 4);
  EXPECT_EQ(Player(kBob).on_team(), 0);
}

TEST_F(TeamMenuTest, QuittingLeavesTheTeamAndTheLastMemberDissolvesIt) {
  Menu({"4"});
  EXPECT_THAT(Said(), ElementsAre("You don't belong to a Team!"));

  MakeTeam(1, "AbCd", {kAlice, kBob});
  CallAs(kAlice);
  // Both answers fall back to the question's default, which is no.
  Menu({"4", "", "4", "X"});  // Enter and any key but Y keep him on it
  EXPECT_EQ(Player(kAlice).team(), 1);

  // The keys 5, 6 and 7 after the quit add no lines, which shows that the team commands are closed
  // at once, without a new log-on.
  Menu({"4", "Y", "5", "6", "7"});
  EXPECT_THAT(Said(), ElementsAre("Are you sure you wish to quit your Team [N]? ", "You have been removed from Team play"));
  ExpectLooks({{"You have been removed from Team play", {}, kBold}});
  EXPECT_EQ(Player(kAlice).on_team(), 0);
  EXPECT_EQ(Player(kAlice).team(), 0);
  EXPECT_EQ(Team(1).members(), 1);
  EXPECT_EQ(Team(1).active(), 1);
  EXPECT_EQ(Team(1).password(), "AbCd");

  CallAs(kBob);
  // Bob's leaving takes the count from 1 to 0, so the record is dissolved: inactive, with a
  // password of four blanks. The record itself stays in the file and TeamCount stays 1, leaving
  // the number free for the next team formed.
  Menu({"4", "Y"});
  EXPECT_EQ(Team(1).members(), 0);
  EXPECT_EQ(Team(1).active(), 0);
  EXPECT_EQ(Team(1).password(), "    ");
  EXPECT_EQ(TeamCount(), 1);

  // A team number beyond the team records: the player alone leaves it.
  SetPlayer(kCarol, [](PlayerRecord& r) {
    // Team 5 with only one team record: LeaveTeam must not look for a record there, so it clears
    // the caller's two fields and nothing else.
    r.set_on_team(1);
    r.set_team(5);
  });
  CallAs(kCarol);
  Menu({"4", "Y"});
  EXPECT_EQ(Player(kCarol).on_team(), 0);
  EXPECT_EQ(Player(kCarol).team(), 0);
}

TEST_F(TeamMenuTest, ATransferNeedsATeamMateInTheSector) {
  // The two members are in different sectors, 10 and 12. Alice has company in hers, but Bob and
  // Carol are not on her team.
  MakeTeam(1, "AbCd", {kAlice, kDan});
  CallAs(kAlice);
  const struct {
    const char* what;
    int key;
    std::vector<std::string> typed;
    std::vector<std::string> said;
  } cases[] = {
      {"Enter", '5', {""}, {"Transfer Credits to another Team member [N]? "}},
      {"no", '6', {"N"}, {"Transfer Fighters to another Team member [N]? "}},
      {"only strangers", '5', {"Y"},
       {"Transfer Credits to another Team member [N]? ", "There is no one else in this sector"}},
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    u.kit.Type(std::string(1, static_cast<char>(c.key)));
    for (const std::string& t : c.typed) u.kit.Type(t);
    u.kit.Type("1");
    TeamMenu(game);
    EXPECT_EQ(Said(), c.said) << c.what;
  }

  // Alone with Dan, who has gone: nobody at all.
  CallAs(kDan);
  // Dan is the only ship in sector 12, so ChooseMate stops at the count of ships. That message
  // ends in a full stop; the one after a search through the ships does not, so the exact text
  // tells which path was taken.
  Menu({"5", "Y"});
  EXPECT_THAT(Said(), ElementsAre("Transfer Credits to another Team member [N]? ", "There is no one else in this sector."));

  // Bob joins: offered, and refused.
  MakeTeam(1, "AbCd", {kAlice, kBob, kDan});
  CallAs(kAlice);
  // Bob is the one team mate present, so refusing him runs the list out and gives the same message
  // as finding no mate. Carol is not offered.
  Menu({"6", "Y", "N"});
  EXPECT_THAT(Said(), ElementsAre("Transfer Fighters to another Team member [N]? ",
                                  "Transfer Fighters to Bob Jones (y/n) [N]? ", "There is no one else in this sector"));
  // Anything below 1 counts as having none, and this is checked before a mate is offered, so only
  // the opening question needs an answer.
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_credits(0.5f); });
  Menu({"5", "Y"});
  EXPECT_THAT(Said(), ElementsAre("Transfer Credits to another Team member [N]? ", "You don't have any Credits."));
}

TEST_F(TeamMenuTest, ACreditTransferAboveTheTaxLineIsConfirmed) {
  MakeTeam(1, "AbCd", {kAlice, kBob});
  CallAs(kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_credits(1000); });
  SetPlayer(kBob, [](PlayerRecord& r) { r.set_credits(74500); });
  // 2000 is more than Alice has; 123456 is over five characters and is asked again without a
  // message; 600 would bring Bob to 74500 + 600 = 75100, so it needs confirming. N and Enter both
  // decline. X goes through: at this question only those two mean no, unlike the other yes/no
  // questions, where X declines. After each refusal both stocks are read and shown again.
  Menu({"5", "Y", "Y", "2000", "123456", "600", "N", "600", "", "600", "X"});
  EXPECT_THAT(Said(), ElementsAre("Transfer Credits to another Team member [N]? ",
                                  "Transfer Credits to Bob Jones (y/n)  [N]?", "You have 1000 credits.",
                                  "Bob Jones has 74500 credits.", "How many Credits do you wish to Transfer? 2000",
                                  "You don't have that many Credits!", "You have 1000 credits.",
                                  "Bob Jones has 74500 credits.", "How many Credits do you wish to Transfer? 123456",
                                  "You have 1000 credits.", "Bob Jones has 74500 credits.",
                                  "How many Credits do you wish to Transfer? 600",
                                  "You Team mate will have more than 75,000 credits",
                                  "Do you wish to complete the Transfer [N]? ", "You have 1000 credits.",
                                  "Bob Jones has 74500 credits.", "How many Credits do you wish to Transfer? 600",
                                  "You Team mate will have more than 75,000 credits",
                                  "Do you wish to complete the Transfer [N]? ", "You have 1000 credits.",
                                  "Bob Jones has 74500 credits.", "How many Credits do you wish to Transfer? 600",
                                  "You Team mate will have more than 75,000 credits",
                                  "Do you wish to complete the Transfer [N]? ", "Credits Transfered!"));
  EXPECT_EQ(Player(kAlice).credits(), 400);
  EXPECT_EQ(Player(kBob).credits(), 75100);

  Menu({"5", "Y", "Y", "0"});  // nothing given
  EXPECT_EQ(Player(kAlice).credits(), 400);
}

TEST_F(TeamMenuTest, AFighterTransferNeverLeavesAMateAbove9999) {
  MakeTeam(1, "AbCd", {kAlice, kBob});
  CallAs(kAlice);
  SetPlayer(kBob, [](PlayerRecord& r) { r.set_fighters(9990); });
  // 15 would make 9990 + 15 = 10005, which is refused outright with no question. 21 is over
  // Alice's own 20, and that is checked before the limit, so she hears about her stock. 12345 is
  // longer than four characters. 9 lands exactly on 9999, which is still allowed.
  Menu({"6", "Y", "Y", "15", "21", "12345", "9"});
  EXPECT_THAT(Said(), ElementsAre("Transfer Fighters to another Team member [N]? ",
                                  "Transfer Fighters to Bob Jones (y/n) [N]? ", "You have 20 Fighters.",
                                  "Bob Jones has 9990 fighters.", "How many Fighters do you wish to Transfer? 15",
                                  "Maximum amount of fighters per player is 9999", "You have 20 Fighters.",
                                  "Bob Jones has 9990 fighters.", "How many Fighters do you wish to Transfer? 21",
                                  "You don't have that many Fighters.", "You have 20 Fighters.",
                                  "Bob Jones has 9990 fighters.", "How many Fighters do you wish to Transfer? 12345",
                                  "You have 20 Fighters.", "Bob Jones has 9990 fighters.",
                                  "How many Fighters do you wish to Transfer? 9", "Fighters Transfered!"));
  EXPECT_EQ(Player(kAlice).fighters(), 11);
  EXPECT_EQ(Player(kBob).fighters(), 9999);
}

// Another node changes the giver or the mate while the caller types the
// amount: the transfer is checked again on the records as stored, and
// refused when it no longer fits.
TEST_F(TeamMenuTest, ATransferThatNoLongerFitsChangesNothing) {
  MakeTeam(1, "AbCd", {kAlice, kBob});
  CallAs(kAlice);
  // Every case hands over 10 from a start of 20 fighters and 200 credits on both sides; the last
  // four fields are what must be stored afterwards, including the other node's own change. The
  // case that moves Bob stands last because the loop restores stocks but not sectors.
  const struct {
    const char* what;
    char key;
    std::function<void(Game&)> meanwhile;
    const char* refusal;
    int alice_fighters, bob_fighters;
    float alice_credits, bob_credits;
  } cases[] = {
      {"Bob took on fighters", '6',
       [](Game& g) { g.Data().UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_fighters(9995); }); },
       "Maximum amount of fighters per player is 9999", 20, 9995, 200, 200},
      {"Alice lost fighters", '6',
       [](Game& g) { g.Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(5); }); },
       "You don't have that many Fighters.", 5, 20, 200, 200},
      {"Alice spent credits", '5',
       [](Game& g) { g.Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(5); }); },
       "You don't have that many Credits!", 20, 20, 5, 200},
      {"Bob moved on", '5', [](Game& g) { PutShip(g, kBob, 11); }, "There is no one else in this sector", 20, 20, 200, 200},
  };
  for (const auto& c : cases) {
    for (int p : {kAlice, kBob}) {
      SetPlayer(p, [](PlayerRecord& r) {
        r.set_fighters(20);
        r.set_credits(200);
      });
    }
    u.kit.pieces.clear();
    u.kit.Type({std::string(1, c.key), "Y", "Y"});
    // Runs once Bob is chosen and the stocks are on screen, just before the amount is read. The
    // first checks in Hand therefore pass on the old figures, and the refusal has to come from
    // inside the two-player update.
    u.kit.Meanwhile([&] {
      Node other;
      c.meanwhile(other.game);
    });
    u.kit.Type("10");
    // A missing mate ends the transfer and returns to the menu. The other refusals ask for an
    // amount again, so they need one more answer, or the closing 1 would be taken as an amount.
    // Comparing with a std::string compares the text, not the pointers.
    const bool gone = c.refusal == std::string("There is no one else in this sector");
    if (!gone) u.kit.Type("0");  // asked again: gives up
    u.kit.Type("1");
    TeamMenu(game);

    const std::vector<std::string> said = Said();
    const auto at = std::find(said.begin(), said.end(), c.refusal);
    ASSERT_NE(at, said.end()) << c.what;
    // The line just before the refusal has to be the question answered with 10, so the refusal
    // belongs to that amount and not to a later one.
    EXPECT_THAT(at[-1], HasSubstr("do you wish to Transfer? 10")) << c.what;
    EXPECT_THAT(said, Not(Contains(HasSubstr("Transfered!")))) << c.what;
    EXPECT_EQ(Player(kAlice).fighters(), c.alice_fighters) << c.what;
    EXPECT_EQ(Player(kBob).fighters(), c.bob_fighters) << c.what;
    EXPECT_EQ(Player(kAlice).credits(), c.alice_credits) << c.what;
    EXPECT_EQ(Player(kBob).credits(), c.bob_credits) << c.what;
    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
  }
}

// Alice's ship is destroyed on another node while she types the amount:
// nothing leaves the dead ship for her mate, and the menu goes to Arrive
// (which tells her and ends the call).
TEST_F(TeamMenuTest, AShipDestroyedMeanwhileSendsNoTransfer) {
  MakeTeam(1, "AbCd", {kAlice, kBob});
  CallAs(kAlice);
  for (const char key : {'5', '6'}) {
    // The round before destroyed the ship, so it is made anew and put back beside Bob before the
    // stocks are set.
    InitialiseShip(game, game.Today, kAlice);
    PutShip(game, kAlice, 10);
    for (int p : {kAlice, kBob}) {
      SetPlayer(p, [](PlayerRecord& r) {
        r.set_fighters(20);
        r.set_credits(5000);
      });
    }
    u.kit.pieces.clear();
    u.kit.Type({std::string(1, key), "Y", "Y"});
    u.kit.Meanwhile([] {
      Node other;
      KillPlayer(other.game, 1, kAlice, kCarol);
    });
    // No closing 1 is queued here, unlike in the other tests. Key 1 also returns Arrive, so with
    // it the result below could not tell a menu that left by itself from one that carried on.
    u.kit.Type("10");

    EXPECT_EQ(TeamMenu(game), EntryPoint::Arrive) << key;

    EXPECT_EQ(u.kit.unread(), 0u) << key;
    EXPECT_THAT(Said(), Not(Contains(HasSubstr("Transfered!")))) << key;
    EXPECT_EQ(Player(kAlice).fighters(), 20) << key;
    EXPECT_EQ(Player(kBob).fighters(), 20) << key;
    EXPECT_EQ(Player(kAlice).credits(), 5000) << key;
    EXPECT_EQ(Player(kBob).credits(), 5000) << key;
  }
}

TEST_F(TeamMenuTest, TheSearchListsTheOtherMembersAndTheDead) {
  Menu({"7"});  // not on a team: nothing
  EXPECT_THAT(Said(), ElementsAre());

  MakeTeam(1, "AbCd", {kAlice});
  CallAs(kAlice);
  Menu({"7"});
  EXPECT_THAT(Said(), ElementsAre("Locating Other Team members.", "Name                                   Sector",
                                  "====================                   ======", "None Found"));

  MakeTeam(1, "AbCd", {kAlice, kBob, kDan});
  MakeTeam(2, "wxyz", {kCarol});
  // Dan keeps his team after dying, so he is still listed, with "Dead!" where a sector number
  // would stand. Carol is left out because her team is 2, and Alice because she is the caller.
  KillPlayer(game, 1, kDan, kCabal);
  Menu({"7"});
  EXPECT_THAT(Said(), ElementsAre("Locating Other Team members.", "Name                                   Sector",
                                  "====================                   ======",
                                  "Bob Jones" + std::string(31, ' ') + " 10",
                                  "Dan Brown" + std::string(31, ' ') + "Dead!"));
  const auto lines = Lines();
  const auto dead = std::find(lines.begin(), lines.end(), "Dan Brown" + std::string(31, ' ') + "Dead!");
  ASSERT_NE(dead, lines.end());
  // The blank line that closes the list is checked through Lines(), because Said() drops empty
  // lines.
  EXPECT_EQ(dead[1], "");
}

// Four nodes make and leave teams over and over at the same time, and end
// on a team each: no two ever share a number, and no more numbers are made
// than there are players at once.
TEST_F(TeamMenuTest, NodesCreatingAndQuittingAtOnceNeverShareATeam) {
  constexpr int kRounds = 100;
  const std::vector<int> players = {kAlice, kBob, kCarol, kDan};
  RunNodesAtOnce(static_cast<int>(players.size()), [&](int i) {
    Node n;
    // CallAs works on the fixture's own game, so each node gets its player set here by hand.
    n.game.PlayerRec = players[i];
    n.game.PlayerName = n.game.Data().ReadPlayer(players[i]).name();
    for (int round = 0; round < kRounds; ++round) {
      // One round creates a team and quits it, which dissolves it as its only member leaves. The
      // final team uses another password, so a leftover from any round can be told from it.
      n.kit.Type({"2", "pass", "4", "Y"});
    }
    n.kit.Type({"2", "last", "1"});
    return TeamMenu(n.game) == EntryPoint::Arrive && n.kit.unread() == 0 ? 0 : 2;
  });

  const int count = TeamCount();
  EXPECT_GE(count, 1);
  // While one player forms a team, at most three others hold one. A fifth record would mean that a
  // free number was passed over.
  EXPECT_LE(count, static_cast<int>(players.size()));
  std::vector<int> on(count + 1, 0);
  for (int p : players) {
    const PlayerRecord r = Player(p);
    // These must stop the test rather than just report, because the team number is used as an
    // index into on, whose slot 0 stays unused.
    ASSERT_EQ(r.on_team(), 1) << p;
    ASSERT_GE(r.team(), 1) << p;
    ASSERT_LE(r.team(), count) << p;
    ++on[r.team()];
  }
  for (int t = 1; t <= count; ++t) {
    // Four players on separate teams, with at most four numbers, leave one outcome: teams 1 to 4
    // with one member each. As a team here has one member or none, the same 0 or 1 is right for
    // both the member count and the active flag.
    EXPECT_LE(on[t], 1) << "team " << t;
    EXPECT_EQ(Team(t).members(), on[t]) << "team " << t;
    EXPECT_EQ(Team(t).active(), on[t]) << "team " << t;
    EXPECT_EQ(Team(t).password(), on[t] == 1 ? "last" : "    ") << "team " << t;
  }
}

}  // namespace
}  // namespace dh::testing
