// The port editor: the display brought up to date as a visit would (Sol's
// only on the screen), and every field command.
#include "DHEDIT/editor_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class PortEditorTest : public EditorTest {
 protected:
  static constexpr int kPort = 2;

  // Port 2, "Wolf 359", last looked at three days ago: ore bought, organics
  // sold, equipment not traded.
  void SetUp() override {
    EditorTest::SetUp();
    Data().UpdatePort(kPort, [&](PortRecord& r) {
      r.set_name("Wolf 359");
      r.set_port_class(2);
      r.set_last_update_day(game.Today - 3);
      r.set_last_update_minute(MinuteOfDay(u.clock.Now()));
      Good(r, kOre, 50, 20, -30);
      Good(r, kOrganics, 100, 10, 30);
      Good(r, kEquipment, 0, 0, 0);
      r.set_amount_fraction(kOre, 2500);
    });
  }
  static void Good(PortRecord& r, Commodity c, int amount, int productivity, int max_change) {
    r.set_amount(c, amount);
    r.set_productivity(c, productivity);
    r.set_max_change(c, max_change);
  }
  // The port editor on port p: the commands typed, then Enter twice.
  void Edit(const std::string& choice, std::initializer_list<std::string> commands) {
    ClearScreen();
    u.kit.Type(choice);
    Type(commands);
    Type({"", ""});
    EXPECT_EQ(PortEditor(ed), std::nullopt);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  PortRecord Port(int k = kPort) { return Data().ReadPort(k); }
  std::vector<std::string> Display() const {
    const auto lines = Lines();
    auto at = std::find(lines.begin(), lines.end(), "<A> Name: Wolf 359 (# 2)");
    return std::vector<std::string>(at, std::min(at + 10, lines.end()));
  }
};

TEST_F(PortEditorTest, ShowingAPortBringsItUpToDateAsAVisitWould) {
  Edit("2", {});
  // Ore: 50.25 + 3 days of 20 = 110.25 wanted, price 10 x (1 + 0.03 x 110.25 / 20);
  // organics: full at 100, price 20 x (1 - 0.3); equipment: no productivity,
  // base price.
  EXPECT_THAT(Display(), ElementsAre("<A> Name: Wolf 359 (# 2)", "<B> Class: 2", "<C> Ore: 110  (Price = 12)",
                                     "<D> Org: 100  (Price = 14)  <-- Selling", "<E> Eqp: 0  (Price = 35)",
                                     "<F> Productivity (units/day)", "      Ore: 20   Org: 10   Eqp: 0",
                                     "<G> Max change in cost (percent)", "      Ore:-30   Org: 30   Eqp: 0",
                                     "[ENTER] - Edit another port/Return to main menu"));
  const PortRecord p = Port();
  EXPECT_EQ(p.amount(kOre), 110);
  EXPECT_EQ(p.amount_fraction(kOre), 2500);
  EXPECT_EQ(p.last_update_day(), game.Today);

  // Sol's screen shows no prices and leaves the record as it was.
  Data().UpdatePort(1, [&](PortRecord& r) {
    r.set_amount(kOre, 7);
    r.set_last_update_day(game.Today - 3);
  });
  const RawRecord before = Port(1).raw;
  ClearScreen();
  Type({"Sol", "y", "", ""});
  PortEditor(ed);
  EXPECT_THAT(Lines(), Contains("<C> Ore: 7  (Price = 0)"));
  EXPECT_THAT(Lines(), Contains("<D> Org: 0  (Price = 0)"));
  EXPECT_EQ(Port(1).raw, before);
}

TEST_F(PortEditorTest, ChoosingAPort) {
  ClearScreen();
  Type({"3", "0", "Wolf", "n", "-1", ""});
  EXPECT_EQ(PortEditor(ed), std::nullopt);
  EXPECT_EQ(Count("Invalid port number"), 4);
  EXPECT_EQ(After("Wolf 359 (Y/N)[Y]? n"), "Not found.");
}

TEST_F(PortEditorTest, FieldCommands) {
  Edit("Wolf", {"", "a", std::string(41, 'x'), "Barnard", "B", "3", "c", "500", "D", "-5", "E", "0", "F", "0", "",
                "35", "g", "", "-15", "0", "x"});
  const PortRecord p = Port();
  EXPECT_EQ(p.name(), "Barnard");
  EXPECT_EQ(p.port_class(), 3);
  EXPECT_EQ(p.amount(kOre), 500);
  EXPECT_EQ(p.amount_fraction(kOre), 2500);
  EXPECT_EQ(p.amount(kOrganics), -5);
  EXPECT_EQ(p.amount(kEquipment), 0);
  EXPECT_EQ(p.productivity(kOre), 20);
  EXPECT_EQ(p.productivity(kOrganics), 10);
  EXPECT_EQ(p.productivity(kEquipment), 35);
  EXPECT_EQ(p.max_change(kOre), -30);
  EXPECT_EQ(p.max_change(kOrganics), -15);
  EXPECT_EQ(p.max_change(kEquipment), 0);
  EXPECT_EQ(After("New name? " + std::string(41, 'x')), "Too long.  40 Chars. max");
  // The limit is ten days of the productivity shown.
  EXPECT_EQ(After("Enter amount of ore? 500"), "");
  EXPECT_THAT(Lines(), Contains("*** Warning ***  The range is between 0 and 200"));
  EXPECT_THAT(Lines(), Contains("*** Warning ***  The range is between 0 and 100"));
  EXPECT_EQ(Count("*** Warning ***  The range is between 0 and 0"), 0);
  EXPECT_THAT(Lines(), Contains("*** Warning ***  I don't recommend changing these values"));
  EXPECT_EQ(After("***  Warning ***  I don't recommend changing these values"), "Max change in cost:");
  EXPECT_EQ(After("Command (?=help)? x"), "Invalid command.  Enter ? for help");
}

TEST_F(PortEditorTest, AskingForTheScreenAgainUpdatesThePortAgain) {
  ClearScreen();
  Type({"2"});
  u.kit.Meanwhile([&] { u.clock.Advance(24 * 3600); });  // a day passes at the command prompt
  Type({"?", "", ""});
  PortEditor(ed);
  EXPECT_THAT(Lines(), Contains("<C> Ore: 110  (Price = 12)"));
  EXPECT_THAT(Lines(), Contains("<C> Ore: 130  (Price = 12)"));
  EXPECT_EQ(Port().amount(kOre), 130);
}

}  // namespace
}  // namespace dh::testing
