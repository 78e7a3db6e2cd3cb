// The ports' records: class, stock and productivity.
#include "DHCHECK/checker.h"

namespace dh::checker {

void CheckPorts(Universe& u, Findings& found) {
  const std::vector<Field> fractions = FieldsOf(PortRecord::Slots(), {"amount_fraction"});
  const Counts counts(PortRecord::Slots(), {"amount", "productivity", "amount_fraction"});
  for (int k = 1; k <= u.Map().ports(); ++k) {
    const PortRecord& r = u.ports[k];
    const std::string who = "port " + N(k) + " (" + r.name() + ")";
    // The class is only reported, and the checks below still run for the port.
    if (r.port_class() < 1 || r.port_class() > kPortClasses) {
      found.Left(who + ": class " + N(r.port_class()) + ", not one of the classes 1 to " + N(kPortClasses) +
                 " the game knows (the sector display and the reports show it as it stands; set the class in the "
                 "editor)");
    }
    const Name name = [&who] { return who; };
    Fractions(found, name, r.raw, fractions);
    for (const Commodity c : kTradeGoods) {
      // A commodity whose max_change is 0 is left out. With a max_change of 5, a productivity of 0
      // or -3 is reported, while 1 passes.
      if (r.max_change(c) != 0 && r.productivity(c) < 1) {
        found.Left(who + ": trades " + kCommodities[c] + " with productivity " + N(r.productivity(c)) +
                   ", but its price divides by the productivity (the game asks the base price)");
      }
    }
    // Productivity is among these counts as well, so a negative one is looked at here even for
    // goods the loop above left out.
    Negatives(u, found, name, u.Map().Port(k), r.raw, counts);
  }
}

}  // namespace dh::checker
