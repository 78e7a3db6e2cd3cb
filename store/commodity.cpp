/*
 * Looks up the fixed facts about each commodity and checks that a value is a commodity, or one
 * that ports trade, throwing std::out_of_range otherwise.
 */
#include "store/commodity.h"

#include <stdexcept>

namespace dh {

const CommodityInfo& InfoOf(Commodity c) {
  static const CommodityInfo kInfo[] = {{"Ore.......", 10, "<ore>"},
                                        {"Organics..", 20, "<organics>"},
                                        {"Equipment.", 35, "<equipment>"},
                                        {"Quarks....", 0, "<quarks>"}};
  if (c < kOre || c > kQuarks) throw std::out_of_range("no commodity " + std::to_string(static_cast<int>(c)));
  // Commodities count from 1, so the rows must stay in enum order.
  return kInfo[c - 1];
}

Commodity TradeGood(Commodity c) {
  // Stops at equipment, so quarks are refused here though InfoOf accepts them.
  if (c < kOre || c > kEquipment) throw std::out_of_range("no trade good " + std::to_string(static_cast<int>(c)));
  return c;
}

}  // namespace dh
