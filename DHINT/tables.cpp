/*
 * Turns the built-in table text into warp rows and port rows. Values flattens all lines into one
 * list of fields, and ParseTables walks that list with a single running index, so rows need not
 * match lines.
 */
#include "DHINT/tables.h"

#include <stdexcept>

#include "store/text_file.h"

namespace dh {
namespace {

// The values of the text in order, across lines.
std::vector<std::string> Values(const std::string& text) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) {
      for (auto& v : SplitFields(line)) values.push_back(v);
    }
    start = end + 1;
  }
  return values;
}

int Number(const std::string& v) {
  std::size_t used = 0;
  // stoi stops at the first character that isn't part of the number: "12x" gives 12 with used at
  // 2, and the size of 3 exposes it.
  const int n = std::stoi(v, &used);
  if (used != v.size()) throw std::invalid_argument("not a number in the tables: " + v);
  return n;
}

}  // namespace

UniverseTables ParseTables(const std::string& text, int sectors, int ports) {
  const auto values = Values(text);
  // A port takes nine values: name, sector, class, three productivities and three changes.
  // Checking the total here keeps every values[i++] below within the list; surplus values are
  // ignored.
  const std::size_t needed = static_cast<std::size_t>(sectors) * kWarps + static_cast<std::size_t>(ports) * 9;
  if (values.size() < needed) throw std::invalid_argument("the tables are too short");
  UniverseTables t;
  std::size_t i = 0;
  for (int s = 0; s < sectors; ++s) {
    std::array<int, kWarps> w{};
    for (auto& x : w) x = Number(values[i++]);
    t.warps.push_back(w);
  }
  for (int k = 0; k < ports; ++k) {
    PortRow row;
    row.name = values[i++];
    row.sector = Number(values[i++]);
    row.port_class = Number(values[i++]);
    for (auto& x : row.productivity) x = Number(values[i++]);
    for (auto& x : row.max_change) x = Number(values[i++]);
    t.ports.push_back(row);
  }
  return t;
}

}  // namespace dh
