// The ports' records: stock and productivity.
#include "DHCHECK/checker.h"

namespace dh::checker {

void CheckPorts(Universe& u, Findings& found) {
  const std::vector<Field> fractions = FieldsOf(PortRecord::Slots(), {"amount_fraction"});
  const std::vector<Field> counts = FieldsOf(PortRecord::Slots(), {"amount", "productivity", "amount_fraction"});
  for (int k = 1; k <= u.Map().ports(); ++k) {
    const PortRecord& r = u.ports[k];
    const std::string who = "port " + N(k) + " (" + r.name() + ")";
    Fractions(found, who, r.raw, fractions);
    for (const Commodity c : kTradeGoods) {
      if (r.max_change(c) != 0 && r.productivity(c) < 1) {
        found.Left(who + ": trades " + kCommodities[c] + " with productivity " + N(r.productivity(c)) +
                   ", but its price divides by the productivity (the game asks the base price)");
      }
    }
    Negatives(u, found, who, u.Map().Port(k), r.raw, counts);
  }
}

}  // namespace dh::checker
