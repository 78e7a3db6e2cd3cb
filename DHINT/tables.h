#pragma once
// The built-in universe tables: comma-separated values read in order, first
// six warps per sector, then nine values per port.
#include <array>
#include <string>
#include <vector>

#include "store/records.h"

namespace dh {

struct PortRow {
  std::string name;
  int sector = 0;
  int port_class = 0;
  std::array<int, 3> productivity{};  // ore, organics, equipment per day
  std::array<int, 3> max_change{};    // percent; > 0 sells, < 0 buys
};

struct UniverseTables {
  std::vector<std::array<int, kWarps>> warps;  // warps[s - 1] = warps A-F of sector s
  std::vector<PortRow> ports;             // ports[k - 1] = port k
};

// The tables as embedded in the programs at build time.
const char* Tables500Text();
const char* Tables200Text();

// Reads `sectors` warp rows, then `ports` port rows, value by value.
UniverseTables ParseTables(const std::string& text, int sectors, int ports);

}  // namespace dh
