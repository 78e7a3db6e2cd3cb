/*
 * Runs the initialisation for the 200 sector universe with its own title, sizes, log text and
 * built-in tables.
 */
#include <iostream>

#include "DHINT/initialise.h"
#include "DHINT/tables.h"

int main() {
  const dh::Edition edition{"Drifthaul (v.ii) initialization program (200 sector version)",
                            200, 73, 200, " DH 200 initialized", dh::Tables200Text()};
  return dh::RunInitialisation(edition, std::cin, std::cout, std::cerr);
}
