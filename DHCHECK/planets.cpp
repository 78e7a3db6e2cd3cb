// The planets' records: owner, stock, productivity and troops.
#include "DHCHECK/checker.h"

namespace dh::checker {

void CheckPlanets(Universe& u, Findings& found) {
  const std::vector<Field> fractions = FieldsOf(PlanetRecord::Slots(), {"amount_fraction"});
  const std::vector<Field> counts =
      FieldsOf(PlanetRecord::Slots(), {"troops", "productivity", "amount", "amount_fraction"});
  for (int k = 1; k <= u.Map().planets(); ++k) {
    const PlanetRecord& r = u.planets[k];
    if (r.name_length() == 0) continue;
    const std::string who = "planet " + N(k) + " (" + r.name() + ")";
    const int owner = r.owner();
    if (owner > 0 && !u.Map().IsPlayer(owner)) {
      found.Mend(who + ": owned by record " + N(owner) + ", which is no player", "gave " + who + " to nobody",
                 [&u, k, owner] {
                   u.data->UpdatePlanet(k, [owner](PlanetRecord& rec) {
                     if (rec.owner() == owner) rec.set_owner(0);
                   });
                 });
    }
    Fractions(found, who, r.raw, fractions);
    Negatives(u, found, who, u.Map().Planet(k), r.raw, counts);
  }
}

}  // namespace dh::checker
