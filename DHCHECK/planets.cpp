// The planets' records: owner, stock, productivity and troops.
#include "DHCHECK/checker.h"

namespace dh::checker {
namespace {

// The owner is cleared only while he is still the one found, so a planet that has changed hands
// before the mend runs stays with its new owner.
void GiveToNobody(Universe& u, int k, int owner) {
  u.data->UpdatePlanet(k, [owner](PlanetRecord& rec) {
    if (rec.owner() == owner) rec.set_owner(0);
  });
}

}  // namespace

void CheckPlanets(Universe& u, Findings& found) {
  const std::vector<Field> fractions = FieldsOf(PlanetRecord::Slots(), {"amount_fraction"});
  const Counts counts(PlanetRecord::Slots(), {"troops", "productivity", "amount", "amount_fraction"});
  for (int k = 1; k <= u.Map().planets(); ++k) {
    const PlanetRecord& r = u.planets[k];
    // A name length of 0 marks a free planet record.
    if (r.name_length() == 0) continue;
    const std::string who = "planet " + N(k) + " (" + r.name() + ")";
    const int owner = r.owner();
    // The range test comes first because the next branch uses the owner as an index into the
    // players. An owner of 0 or less gets no finding here.
    if (owner > 0 && !u.Map().IsPlayer(owner)) {
      found.Mend(who + ": owned by record " + N(owner) + ", which is no player", "gave " + who + " to nobody",
                 [&u, k, owner] { GiveToNobody(u, k, owner); });
    } else if (owner > 0 && u.players[owner].empty()) {
      found.Mend(who + ": owned by player " + N(owner) + ", whose record is free: the next new player given it takes "
                       "the planet and its " + N(r.troops()) + " troops",
                 "gave " + who + " to nobody", [&u, k, owner] { GiveToNobody(u, k, owner); });
    }
    const Name name = [&who] { return who; };
    Fractions(found, name, r.raw, fractions);
    // Negatives is given the record number in the data file, which the map works out from planet
    // number k.
    Negatives(u, found, name, u.Map().Planet(k), r.raw, counts);
  }
}

}  // namespace dh::checker
