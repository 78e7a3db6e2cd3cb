// The port editor: a port's stock brought up to date and shown with its
// prices; its name, class, stock, productivity and price swing.
#include "DH2SUB/menu.h"
#include "DH2SUB/port_stock.h"
#include "DH2SUB/utility.h"
#include "DHEDIT/editor.h"
#include "store/num.h"

namespace dh {
namespace {

// The port's command prompt ends with Enter: another port.
struct AnotherPort {};
using Command = std::optional<AnotherPort>;

// A port on the screen, and its values as the last display showed them.
struct PortScreen {
  Editor& ed;
  int port;
  // Filled by ShowPortScreen and unchanged until the next display; the stock commands take their
  // upper limit from it.
  PortState shown{};
};

// The stock brought up to date, as a visit would; Sol's only on the screen
// (unless the clock went back, when its stamps are rewritten as any port's).
PortState UpToDate(Editor& ed, int port) {
  const DateTime now = ed.game.clock.Now();
  const int today = DayNumber(ed.game);
  const int minute = MinuteOfDay(now);
  if (port == kSol) {
    // Sol is worked out on a local copy, so its stored record stays as it was.
    PortRecord copy = ed.Data().ReadPort(port);
    // A negative result means the stamps lie in the future; the code then falls through to the
    // ordinary update, which writes.
    if (ElapsedDays(today, minute, copy.last_update_day(), copy.last_update_minute()) >= 0) {
      PortState state = BringPortUpToDate(copy, today, minute);
      // Sol's prices are blanked here, so each of its goods is listed at price 0.
      state.price = {};
      return state;
    }
  }
  return UpdatePort(ed.game, port);
}

void ShowPortScreen(PortScreen& s) {
  Editor& ed = s.ed;
  // This comes before the record is read below, because it may write the port. Stock, prices and
  // rates are then taken from the state, name and class from the record.
  s.shown = UpToDate(ed, s.port);
  const PortState& p = s.shown;
  const PortRecord r = ed.Data().ReadPort(s.port);
  EditorShowLine(ed, "");
  EditorShowLine(ed, "<A> Name: " + r.name() + " (#" + Num(s.port) + ")");
  EditorShowLine(ed, "<B> Class:" + Num(r.port_class()));
  // Indexed by commodity, whose trade goods start at 1, hence the empty first entry.
  const char* labels[] = {"", "<C> Ore:", "<D> Org:", "<E> Eqp:"};
  for (const Commodity c : kTradeGoods) {
    EditorShowText(ed, labels[c] + Num(p.amount[c]) + "  (Price =" + Num(p.price[c]) + ")");
    // The sign of the price swing decides the mark: above 0 the port sells the good, otherwise
    // nothing is added.
    EditorShowLine(ed, p.max_change[c] > 0 ? "  <-- Selling" : "");
  }
  EditorShowLine(ed, "<F> Productivity (units/day)");
  EditorShowLine(ed, "      Ore:" + Num(p.productivity[kOre]) + "   Org:" + Num(p.productivity[kOrganics]) +
                         "   Eqp:" + Num(p.productivity[kEquipment]));
  EditorShowLine(ed, "<G> Max change in cost (percent)");
  EditorShowLine(ed, "      Ore:" + Num(p.max_change[kOre]) + "   Org:" + Num(p.max_change[kOrganics]) +
                         "   Eqp:" + Num(p.max_change[kEquipment]));
  EditorShowLine(ed, "[ENTER] - Edit another port/Return to main menu");
}

Command Name(PortScreen& s) {
  const std::optional<std::string> name = AskName(s.ed, "New name? ", "Too long.  40 Chars. max");
  if (name) s.ed.Data().UpdatePort(s.port, [&](PortRecord& r) { r.set_name(*name); });
  return std::nullopt;
}

// Any whole number the question accepts is stored without a range check, and Enter keeps the old
// class.
Command Class(PortScreen& s) {
  const std::optional<int> port_class = AskWhole(s.ed, "New class? ");
  if (port_class) s.ed.Data().UpdatePort(s.port, [&](PortRecord& r) { r.set_port_class(*port_class); });
  return std::nullopt;
}

// The whole units of a good; its fraction stays.
std::function<Command(PortScreen&)> Amount(Commodity c, const char* prompt) {
  return [c, prompt](PortScreen& s) -> Command {
    const std::optional<int> amount = AskWhole(s.ed, prompt);
    if (!amount) return std::nullopt;
    // Stored before the limit is worked out, so an amount outside the range stays in the record
    // and the warning is only advice.
    s.ed.Data().UpdatePort(s.port, [&](PortRecord& r) { r.set_amount(c, *amount); });
    // Uses the productivity last displayed, so a rate changed with F counts here only after "?"
    // has shown the port again. At a productivity of 0 the limit is 0, and any amount but 0 brings
    // the warning.
    const float most = kMostStockDays * s.shown.productivity[c];
    if (static_cast<float>(*amount) > most || *amount < 0) {
      EditorShowLine(s.ed, "");
      EditorShowLine(s.ed, "*** Warning ***  The range is between 0 and" + Num(most));
    }
    return std::nullopt;
  };
}

// F and G: after the warning and the heading, a value for each good in turn;
// a number other than 0 is stored with set.
std::function<Command(PortScreen&)> PerGood(const char* warning, const char* heading,
                                            void (PortRecord::*set)(Commodity, int)) {
  // Taking the setter as a member pointer lets productivity and price swing share this one
  // dialogue.
  return [warning, heading, set](PortScreen& s) -> Command {
    EditorShowLine(s.ed, "");
    EditorShowLine(s.ed, warning);
    EditorShowLine(s.ed, heading);
    const char* prompts[] = {"", "  Ore? ", "  Organics? ", "  Equipment? "};
    for (const Commodity c : kTradeGoods) {
      const std::optional<int> value = AskWhole(s.ed, prompts[c]);
      // Enter and 0 both keep the old value and move on to the next good. Answering 5, Enter, -3
      // sets ore to 5, leaves organics alone and sets equipment to -3. Each good is written
      // separately, so earlier answers are already stored when the next question appears.
      if (value && *value != 0) s.ed.Data().UpdatePort(s.port, [&](PortRecord& r) { (r.*set)(c, *value); });
    }
    return std::nullopt;
  };
}

void EditPort(Editor& ed, int port) {
  PortScreen s{ed, port};
  // The commands hold a reference to the local s, which is sound because the menu runs to its end
  // before EditPort returns.
  auto command = [&s](std::function<Command(PortScreen&)> run) {
    return [&s, run](Game&) -> Command { return run(s); };
  };
  const Menu<AnotherPort> commands{
      .rows =
          {
              {'\r', "", kAlways, Goto(AnotherPort{})},
              {'?', "", kAlways, command([](PortScreen& screen) -> Command {
                 ShowPortScreen(screen);
                 return std::nullopt;
               })},
              {'A', "", kAlways, command(Name)},
              {'B', "", kAlways, command(Class)},
              {'C', "", kAlways, command(Amount(kOre, "Enter amount of ore? "))},
              {'D', "", kAlways, command(Amount(kOrganics, "Enter amount of organics? "))},
              {'E', "", kAlways, command(Amount(kEquipment, "Enter amount of equipment? "))},
              {'F', "", kAlways,
               command(PerGood("*** Warning ***  I don't recommend changing these values", "Productivity in units/day",
                               &PortRecord::set_productivity))},
              {'G', "", kAlways,
               command(PerGood("***  Warning ***  I don't recommend changing these values", "Max change in cost:",
                               &PortRecord::set_max_change))},
          },
      .prompt = CommandPrompt(ed, "Command (?=help)? "),
      .read_key = [&ed](Game&) { return EditorKey(ed); },
      .on_other = [&ed](Game&) { EditorShowLine(ed, "Invalid command.  Enter ? for help"); },
  };
  // Has to precede the menu: until it has run, s.shown is empty and the stock commands would
  // compare against a limit of 0.
  ShowPortScreen(s);
  RunMenu(ed.game, commands);
}

}  // namespace

ScreenEnd PortEditor(Editor& ed) {
  for (;;) {
    EditorShowText(ed, "Enter port number or search string ([ENTER] quits)? ");
    EditorAskLine(ed);
    if (ed.EditorLine.empty()) return std::nullopt;
    const int port = FindPort(ed, ed.EditorLine);
    // The search result is checked before any record is touched; whatever lies outside 1 to the
    // number of ports gets the message and the question again.
    if (port < 1 || port > ed.Map().ports()) {
      EditorShowLine(ed, "Invalid port number");
      continue;
    }
    EditPort(ed, port);
  }
}

}  // namespace dh
