/*
 * Runs the initialisation for the 500 sector universe; only the values in edition differ from the
 * smaller one.
 */
#include <iostream>

#include "DHINT/initialise.h"
#include "DHINT/tables.h"

int main() {
  const dh::Edition edition{"Drifthaul (v.ii) initialization program (500 sector version)",
                            500, 160, 500, " DH 500 initialized", dh::Tables500Text()};
  return dh::RunInitialisation(edition, std::cin, std::cout, std::cerr);
}
