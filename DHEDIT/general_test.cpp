// The general-info editor: the display, each setting with its warning, the
// last maintenance as days ago, the Cabal's regeneration, the password
// change and the number of team records.
#include "DHEDIT/editor_fixture.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Calls GeneralEditor directly instead of going through the main menu, so the tests queue no rolls
// for menu prompts.
class GeneralEditorTest : public EditorTest {
 protected:
  // The editor with these answers, then Enter to leave it.
  void Run(std::initializer_list<std::string> answers) {
    // Clears the screen so that Lines() and Count() see this run alone.
    ClearScreen();
    Type(answers);
    Type({""});
    EXPECT_EQ(GeneralEditor(ed), std::nullopt);
    // An answer left over would mean that the editor ended early or skipped a question.
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  GameSettings Settings() { return Data().ReadSettings(); }
  // The display line that starts with the label (the last one shown).
  std::string Shown(const std::string& label) const {
    // Searched from the end because the editor shows its settings on entry and again at each "?",
    // and the later display is the one wanted. A label that is not found gives an empty string,
    // which fails the comparison.
    const auto lines = Lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      // rfind with position 0 tests for a prefix only, so a label in the middle of a line does not
      // count.
      if (it->rfind(label, 0) == 0) return *it;
    }
    return "";
  }
};

// Turns per day, the Cabal's regeneration and the sizes are not set here; they are the test
// universe's own values. The last line is the prompt answered by Run's closing Enter.
TEST_F(GeneralEditorTest, TheDisplay) {
  Data().UpdateSettings([&](GameSettings& s) {
    s.set_initial_fighters(20);
    s.set_initial_credits(200);
    s.set_initial_holds(20);
    s.set_days_until_deletion(30);
    s.set_last_maintenance_day(game.Today);
    s.set_sysop_messages_off(0);
  });
  u.AddTeams(2);
  Run({});
  EXPECT_THAT(Lines(), ElementsAre("", "<A> Change editor password", "<B> Turns per day: 30", "<C> Initial fighters: 20",
                                   "<D> Initial credits: 200", "<E> Initial cargo holds: 20",
                                   "<F> Days until an inactive player is deleted: 30",
                                   "<G> Last day maintence run: Today", "    Maximum number of players: 10",
                                   "    Number of sectors: 90", "    Number of ports: 2",
                                   "<H> Cabal regeneration: 200 ftrs/day", "<I> Messages to DH sysop: On",
                                   "<J> Number of Team Records: 2", "", "Command (?=help)? "));
  // Values 2 and -1 for the message switch show that only 1 reads as "Off".
  const struct {
    int days_ago;
    int messages_off;
    const char* maintenance;
    const char* messages;
  } cases[] = {
      {1, 1, "<G> Last day maintence run: Yesterday", "<I> Messages to DH sysop: Off"},
      {12, 2, "<G> Last day maintence run: 12 days ago", "<I> Messages to DH sysop: On"},
      {-4, -1, "<G> Last day maintence run:-4 days ago", "<I> Messages to DH sysop: On"},
  };
  for (const auto& c : cases) {
    Data().UpdateSettings([&](GameSettings& s) {
      // Subtracting -4 puts the day four days after today, which the display must turn back into
      // -4.
      s.set_last_maintenance_day(game.Today - c.days_ago);
      s.set_sysop_messages_off(c.messages_off);
    });
    Run({"?"});
    EXPECT_EQ(Shown("<G>"), c.maintenance);
    EXPECT_EQ(Shown("<I>"), c.messages);
  }
  // Two unknown keys give two complaints, each after an empty line, and the editor stays at its
  // prompt.
  Run({"x", "!"});
  EXPECT_EQ(After("Command (?=help)? x"), "");
  EXPECT_EQ(Count("Invalid command.  Enter ? for help"), 2);
}

// The values sit on both sides of the limits: 9999 and 50 pass quietly, 10000 and 51 warn, and the
// stored value must equal the typed one either way. The message switch takes a 7 without a warning
// because it has no limits.
TEST_F(GeneralEditorTest, EachSettingIsStoredBeforeItsWarning) {
  const struct {
    std::string command, prompt, answer;
    // The getter of the setting under test, so that one loop can check every command.
    int (GameSettings::*field)() const;
    int stored;
    const char* warning;  // "" for none
  } cases[] = {
      {"B", "Turns/day? ", "0", &GameSettings::turns_per_day, 0, "*** Warning ***  Must be > 0"},
      {"b", "Turns/day? ", "45", &GameSettings::turns_per_day, 45, ""},
      {"C", "# of ftrs? ", "10000", &GameSettings::initial_fighters, 10000, "*** Warning ***  Range  = 0..9999"},
      {"C", "# of ftrs? ", "-1", &GameSettings::initial_fighters, -1, "*** Warning ***  Range  = 0..9999"},
      {"C", "# of ftrs? ", "9999", &GameSettings::initial_fighters, 9999, ""},
      {"D", "# of credits? ", "0", &GameSettings::initial_credits, 0, ""},
      {"D", "# of credits? ", "-5", &GameSettings::initial_credits, -5, "*** Warning ***  Must be > 0"},
      {"E", "# of holds? ", "51", &GameSettings::initial_holds, 51, "*** Warning ***  Range = 0..50"},
      {"E", "# of holds? ", "50", &GameSettings::initial_holds, 50, ""},
      {"F", "Days until deleted? ", "0", &GameSettings::days_until_deletion, 0, "*** Warning ***  Must be > 0"},
      {"I", "Enter a 1 to turn them off, a 0 to turn them on: ", "7", &GameSettings::sysop_messages_off, 7, ""},
  };
  for (const auto& c : cases) {
    Run({c.command, c.answer});
    EXPECT_EQ((Settings().*c.field)(), c.stored) << c.command << " " << c.answer;
    const auto lines = Lines();
    auto typed = std::find(lines.begin(), lines.end(), c.prompt + c.answer);
    ASSERT_NE(typed, lines.end()) << c.command;
    // Makes sure that two lines follow the answer before they are copied below.
    ASSERT_GE(lines.end() - typed, 3);
    // An empty line follows in both cases, so the second line decides: either the warning, or the
    // next command prompt at once.
    EXPECT_THAT(std::vector<std::string>(typed + 1, typed + 3),
                *c.warning ? ElementsAre("", c.warning) : ElementsAre("", "Command (?=help)? "))
        << c.command << " " << c.answer;
  }
  // Enter stores nothing; a number beyond 16 bits is refused and asked again.
  Run({"B", "", "B", "40000", "-40000", "12"});
  EXPECT_EQ(Count("Must be from -32768 to 32767."), 2);
  EXPECT_EQ(Settings().turns_per_day(), 12);
}

// "?" shows the help and asks the same question again, so -4 answers the second prompt. The day is
// stored as today plus 4 and must come back as -4 in the display.
TEST_F(GeneralEditorTest, LastMaintenanceIsTypedAsDaysAgo) {
  Run({"G", "?", "-4"});
  EXPECT_THAT(Lines(), Contains("Enter how many days ago it was run. 0=Today, 1=Yesterday, -4=won't be run for"));
  EXPECT_THAT(Lines(), Contains("another 4 days."));
  EXPECT_EQ(Settings().last_maintenance_day(), game.Today + 4);
  Run({"?"});
  EXPECT_THAT(Lines(), Contains("<G> Last day maintence run:-4 days ago"));
  Run({"G", "2"});
  EXPECT_EQ(Settings().last_maintenance_day(), game.Today - 2);
}

// -1 and -20 are refused and 0 ends the loop, hence two complaints from three answers.
TEST_F(GeneralEditorTest, CabalRegenerationMustBePositive) {
  Run({"H", "-1", "-20", "0"});
  EXPECT_EQ(Count("Must be positive!"), 2);
  // Each repeat of the question begins with an empty line, which is what follows the complaint.
  EXPECT_EQ(After("Must be positive!"), "");
  EXPECT_EQ(Settings().cabal_regeneration(), 0);
  // Enter at the question leaves without storing anything.
  Run({"h", ""});
  EXPECT_EQ(Settings().cabal_regeneration(), 0);
}

TEST_F(GeneralEditorTest, ThePasswordChangeAsksForTheCurrentOne) {
  // No password set: an empty answer passes.
  Data().UpdateSettings([](GameSettings& s) { s.set_editor_password(""); });
  Run({"A", "", "Secret"});
  EXPECT_EQ(Settings().editor_password(), "Secret");
  // The length is kept beside the text, which is stored padded with blanks.
  EXPECT_EQ(Settings().password_length(), 6);
  // The wrong case, a trailing blank: refused.
  for (const char* wrong : {"secret", "Secret ", ""}) {
    Run({"A", wrong});
    // A wrong answer is not followed by the question for a new password, so Run needs no further
    // answer for it.
    EXPECT_EQ(After("For security, please enter the current editor password: " + std::string(wrong)), "Invalid.");
    EXPECT_EQ(Settings().editor_password(), "Secret");
  }
  // Enter keeps the old one; 41 characters are refused and asked again.
  Run({"A", "Secret", ""});
  EXPECT_EQ(Settings().editor_password(), "Secret");
  // The limit is inclusive: 41 characters are refused, and 40 are taken at the second try.
  Run({"A", "Secret", std::string(41, 'x'), std::string(40, 'y')});
  EXPECT_THAT(Lines(), Contains("You are limited to 40 characters."));
  EXPECT_EQ(Settings().editor_password(), std::string(40, 'y'));
  EXPECT_EQ(Data().Read(1).Text(), std::string(40, 'y'));
  Run({"A", std::string(40, 'y'), "ab"});
  // The new password is padded over the full 40 characters, 2 typed and 38 blanks, so nothing of
  // the longer old one stays behind in the record.
  EXPECT_EQ(Data().Read(1).Text(), "ab" + std::string(38, ' '));
}

// Team 1 gets a password first so that the test can tell that growing the file left its record
// alone.
TEST_F(GeneralEditorTest, MoreTeamRecordsGrowTheFileFirst) {
  u.AddTeams(1);
  Data().UpdateTeam(1, [](TeamRecord& t) {
    t.set_active(1);
    t.set_members(2);
    t.set_password("abcd");
  });
  Run({"J", "3"});
  EXPECT_EQ(Settings().team_record_count(), 3);
  // Another node opens the file and finds free teams 2 and 3.
  Node other;
  EXPECT_EQ(other.game.Data().ReadTeam(3).active(), 0);
  EXPECT_EQ(other.game.Data().ReadTeam(3).password(), "    ");
  EXPECT_EQ(other.game.Data().ReadTeam(1).password(), "abcd");
  // Fewer records are only counted; none below 0.
  Run({"J", "-1", "1"});
  // -1 is refused and the question repeated, so the 1 that follows is the count stored.
  EXPECT_EQ(After("Enter new High Team Record number: -1"), "Must be from 0 to 32767.");
  EXPECT_EQ(Settings().team_record_count(), 1);
  // The count went down to 1, but the file still has room for the three teams it was grown to.
  EXPECT_EQ(Data().file().Count(), Data().map().last_planet_record + 3);
  // 0 is the lowest count accepted.
  Run({"J", "0"});
  EXPECT_EQ(Settings().team_record_count(), 0);
}

}  // namespace
}  // namespace dh::testing
