#pragma once
// The goods of the game: ore, organics and equipment are traded at ports and
// carried in holds; planets also make quarks.
#include <array>
#include <string>

namespace dh {

enum Commodity : int { kOre = 1, kOrganics = 2, kEquipment = 3, kQuarks = 4 };

// The goods ports trade and ships carry, in their order.
inline constexpr std::array<Commodity, 3> kTradeGoods = {kOre, kOrganics, kEquipment};
// The goods planets make, in their order.
inline constexpr std::array<Commodity, 4> kPlanetGoods = {kOre, kOrganics, kEquipment, kQuarks};

struct CommodityInfo {
  const char* display_name;  // 10 characters, as the reports show it
  float base_price;          // credits a unit; 0 for quarks, which are not sold
  const char* prompt_word;   // the word of the quantity questions
};

// Throws std::out_of_range for a value that is no commodity.
const CommodityInfo& InfoOf(Commodity c);
// Throws std::out_of_range unless c is one of kTradeGoods.
Commodity TradeGood(Commodity c);

}  // namespace dh
