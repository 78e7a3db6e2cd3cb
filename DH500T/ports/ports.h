#pragma once
// Trading ports: docking, the haggle over each good, and the Sol store.
#include <optional>

#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"
#include "DH2SUB/port_stock.h"

namespace dh {

// The P command: takes a turn, brings the port's stock up to date and
// haggles over every good it buys, then every good it sells; in sector 1
// the Sol store instead. Ends at Arrive, or at TaxCheck for a rich caller.
EntryPoint DockAtPort(Game& game);

// The quantity question and the haggle over one good. Nothing when the
// visit goes on; TaxCheck when the caller holds more than 75,000 credits.
std::optional<EntryPoint> NegotiateCommodity(Game& game, int port, PortState& state, Commodity c, bool& offer_made);

// The port's stock of c as stored now, less quantity, never below 0; its
// fraction is kept.
void TakeFromPortStock(PortRecord& port, Commodity c, int quantity);

// Sol's store: holds, fighters, turns and ground troops, each bought from
// the record as stored at that moment. Ends at Arrive.
EntryPoint SolStore(Game& game);

}  // namespace dh
