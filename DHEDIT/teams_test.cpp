// The team editor: the list, choosing a team, and its three fields.
#include "DHEDIT/editor_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class TeamEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    u.AddTeams(2);
    Data().UpdateTeam(1, [](TeamRecord& t) {
      t.set_active(1);
      t.set_members(2);
      t.set_password("abcd");
    });
  }
  // The team editor on team t: the field answers, then Enter twice.
  void Edit(int t, std::initializer_list<std::string> answers) {
    ClearScreen();
    u.kit.Type(std::to_string(t));
    Type(answers);
    Type({"", ""});
    EXPECT_EQ(TeamEditor(ed), std::nullopt);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  TeamRecord Team(int t) { return Data().ReadTeam(t); }
};

TEST_F(TeamEditorTest, ListingAndChoosingATeam) {
  ClearScreen();
  Type({"l", "0", "-2", "x", "3", "1", "", ""});
  TeamEditor(ed);
  EXPECT_EQ(u.kit.unread(), 0u);
  const std::string prompt = "Enter Team number you wish to edit - [L]ist, [ENTER]=end? ";
  EXPECT_THAT(Lines(), ElementsAre(prompt + "l", "   Team [1]", "Team Active?      Yes", "Team Password:    abcd",
                                   "Players on Team:   2", "   Team [2]", "Team Active?      NO",
                                   "Team Password:    " + Team(2).password(), "Players on Team:   0", prompt + "0",
                                   prompt + "-2", prompt + "x", prompt + "3", "Invalid Team Number!", prompt + "1",
                                   "Record # = " + std::to_string(Data().map().last_planet_record + 1), "    Team [1]",
                                   "1. Team Active?      Yes", "2. Team Password:    abcd", "3. Players on Team:   2", "",
                                   "Field to edit (1,2,3) [ENTER] quits? ", prompt));
  // A team made on another node meanwhile can be chosen at once.
  ClearScreen();
  u.kit.Meanwhile([&] { u.AddTeams(1); });
  Type({"3", "", ""});
  TeamEditor(ed);
  EXPECT_THAT(Lines(), Contains("    Team [3]"));
}

TEST_F(TeamEditorTest, TheFields) {
  const struct {
    std::vector<std::string> answers;
    int active, members;
    std::string password;
  } cases[] = {
      {{"1", "2"}, 1, 2, "abcd"},           // out of range: nothing
      {{"1", ""}, 0, 2, "abcd"},            // Enter counts as 0
      {{"1", "1"}, 1, 2, "abcd"},
      {{"2", "abc"}, 1, 2, "abcd"},         // only exactly four characters
      {{"2", "abcde"}, 1, 2, "abcd"},
      {{"2", ""}, 1, 2, "abcd"},
      {{"2", "Wx Z"}, 1, 2, "Wx Z"},
      {{"3", "5"}, 1, 2, "Wx Z"},
      {{"3", "-1"}, 1, 2, "Wx Z"},
      {{"3", "4"}, 1, 4, "Wx Z"},
      {{"3", "0"}, 0, 0, "Wx Z"},           // no players: the team ends
      {{"1", "1", "3", ""}, 0, 0, "Wx Z"},  // Enter counts as 0 players
      {{"13", "a"}, 0, 0, "Wx Z"},          // the answer counts as a whole: nothing
  };
  for (const auto& c : cases) {
    ClearScreen();
    u.kit.Type("1");
    for (const auto& a : c.answers) u.kit.Type(a);
    Type({"", ""});
    TeamEditor(ed);
    EXPECT_EQ(u.kit.unread(), 0u) << c.answers[0];
    const TeamRecord t = Team(1);
    EXPECT_EQ(t.active(), c.active) << c.answers[0] << " " << c.answers[1];
    EXPECT_EQ(t.members(), c.members) << c.answers[0] << " " << c.answers[1];
    EXPECT_EQ(t.password(), c.password) << c.answers[0] << " " << c.answers[1];
  }
  // Each answer shows the team screen again.
  Edit(1, {"3", "2"});
  EXPECT_EQ(Count("    Team [1]"), 2);
  EXPECT_THAT(Lines(), Contains("3. Players on Team:   2"));
}

}  // namespace
}  // namespace dh::testing
