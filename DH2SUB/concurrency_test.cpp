// Several board nodes, each a process of its own, playing on one universe.
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "DH2SUB/events.h"
#include "DH2SUB/radio.h"
#include "DH2SUB/scoreboard.h"
#include "DH2SUB/ships.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

constexpr int kNodes = 4;
constexpr int kRounds = 200;
constexpr int kActor = 9;

int PlayerOfNode(int node) { return 2 + node; }
std::string RadioTextOf(int from, int round) { return "from " + std::to_string(from) + " #" + std::to_string(round); }
std::string DeliveredFile(int player) { return "delivered-" + std::to_string(player) + ".txt"; }

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One node's play: moves between three shared sectors, events in runs of
// two, a radio message every round and a look at its own now and then.
// Writes the texts delivered to it to its file; returns the exit status.
int PlayAsNode(int node) {
  try {
    Node n;
    Game& game = n.game;
    const int me = PlayerOfNode(node);
    for (int round = 0; round < kRounds; ++round) {
      RemoveShip(game, me);
      game.Data().UpdatePlayer(me, [&](PlayerRecord& r) { r.set_sector(1 + (node + round) % 3); });
      if (PlaceShip(game, me)) return 2;
      WriteEvent(game, 1, me, kActor, 10 + round / 2 % 2, 1);
      SendRadio(game, PlayerOfNode((node + 1) % kNodes), me, RadioTextOf(me, round));
      if (round % 25 == 24) DeliverRadio(game, me);
    }
    std::vector<std::string> delivered;
    const std::vector<std::string> lines = n.kit.Lines();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].starts_with("Message From ")) delivered.push_back(Trimmed(lines[i + 1]));
    }
    WriteTextFile(DeliveredFile(me), delivered);
    return 0;
  } catch (...) {
    return 3;
  }
}

TEST(Concurrency, NodesWritingEventsMovingShipsAndSendingRadioLoseNothing) {
  Universe u;
  for (int node = 0; node < kNodes; ++node) u.AddPlayer(PlayerOfNode(node), "Node" + std::to_string(node), 1);
  u.AddPlayer(kActor, "Watcher", 2);  // stays put in a list the nodes share

  RunNodesAtOnce(kNodes, PlayAsNode);

  // Every ship in the list of the sector it is in, once; no other cell in use.
  DataFile& data = u.game.Data();
  const int P = data.map().last_player_record;
  std::map<int, int> listed_in;  // player -> sector
  std::set<int> cells;
  for (int s = 1; s <= data.map().sectors(); ++s) {
    for (int c = data.ReadSector(s).occupants(); c != 0; c = data.ReadPlayer(c).occupant_next()) {
      ASSERT_TRUE(cells.insert(c).second) << "cell " << c << " listed twice";
      const int player = data.ReadPlayer(c).occupant_player();
      ASSERT_TRUE(listed_in.emplace(player, s).second) << "player " << player << " listed twice";
    }
  }
  std::map<int, int> in_space;
  for (int p = 2; p <= P; ++p) {
    if (data.ReadPlayer(p).sector() != 0) in_space[p] = data.ReadPlayer(p).sector();
  }
  EXPECT_EQ(listed_in, in_space);
  int cells_in_use = 0;
  for (int p = 2; p <= P; ++p) cells_in_use += data.ReadPlayer(p).occupant_player() != 0;
  EXPECT_EQ(cells_in_use, kNodes + 1);
  EXPECT_EQ(static_cast<int>(cells.size()), kNodes + 1);

  // Every event counted once, in the records the header covers.
  EventFile events(u.retry, u.clock);
  const EventMessage header = events.Read(1);
  EXPECT_GE(header.recipient, 1 + 2 * kNodes);
  EXPECT_LE(header.recipient, 1 + kNodes * kRounds);
  EXPECT_GE(header.type, 2);
  EXPECT_LE(header.type, header.recipient);
  std::map<int, int> destroyed;
  for (int r = 2; r <= header.recipient; ++r) {
    const EventMessage m = events.Read(r);
    EXPECT_EQ(m.type, 1) << "record " << r;
    EXPECT_EQ(m.var_a, kActor) << "record " << r;
    destroyed[m.recipient] += m.var_b;
  }
  for (int r = header.recipient + 1; r <= events.file().Count(); ++r) EXPECT_EQ(events.Read(r).type, 0);
  for (int node = 0; node < kNodes; ++node) EXPECT_EQ(destroyed[PlayerOfNode(node)], kRounds) << "node " << node;

  // Every radio message either delivered or waiting, exactly once.
  std::multiset<std::string> sent, received;
  for (int node = 0; node < kNodes; ++node) {
    for (int round = 0; round < kRounds; ++round) sent.insert(RadioTextOf(PlayerOfNode(node), round));
    for (const std::string& text : ReadTextLines(DeliveredFile(PlayerOfNode(node)))) received.insert(text);
  }
  RadioFile radio(u.retry, u.clock);
  const int last_radio = radio.Read(1).active;
  for (int r = 2; r <= last_radio; ++r) {
    const RadioMessage m = radio.Read(r);
    if (m.active != 1) continue;
    EXPECT_EQ(m.to, PlayerOfNode((m.from - 2 + 1) % kNodes));
    received.insert(Trimmed(m.text));
  }
  for (int r = last_radio + 1; r <= radio.file().Count(); ++r) EXPECT_EQ(radio.Read(r).active, 0);
  EXPECT_EQ(received, sent);
  EXPECT_LT(last_radio, 1 + kNodes * kRounds);  // delivered records were reused
}

// A ranking pass on one node while another node changes every player's
// fighters and credits over and over: the ranking writes only its own
// fields, so not one change is lost.
TEST(Concurrency, RankingWhileAnotherNodeChangesFightersAndCreditsLosesNothing) {
  constexpr int kPlayers = 1500;  // more than one lot of records
  constexpr int kChanges = 30;
  UniverseShape shape;
  shape.max_players = kPlayers;
  Universe u(shape);
  DataFile& data = u.game.Data();
  const int P = data.map().last_player_record;
  for (int p = 2; p <= P; ++p) {
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      r.set_name("P" + std::to_string(p));
      r.set_fighters(p % 7);
      r.set_credits(static_cast<float>(p % 11));
    });
  }

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      Node n;
      for (int round = 0; round < kChanges; ++round) {
        for (int p = 2; p <= P; ++p) {
          n.game.Data().UpdatePlayer(p, [](PlayerRecord& r) {
            r.set_fighters(r.fighters() + 1);
            r.set_credits(r.credits() + 1);
          });
        }
      }
      ::_exit(0);
    } catch (...) {
      ::_exit(3);
    }
  }
  u.game.RankingQuiet = true;
  int rankings = 0, status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    RankPlayers(u.game);
    ++rankings;
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(rankings, 1);

  for (int p = 2; p <= P; ++p) {
    const PlayerRecord r = data.ReadPlayer(p);
    ASSERT_EQ(r.fighters(), p % 7 + kChanges) << "player " << p;
    ASSERT_EQ(r.credits(), static_cast<float>(p % 11 + kChanges)) << "player " << p;
  }
  // Ranked afresh, everyone is listed once, the best first.
  std::set<int> listed;
  float last = std::numeric_limits<float>::infinity();
  for (int c = RankPlayers(u.game); c != -1; c = data.ReadPlayer(c).rank_next()) {
    ASSERT_TRUE(listed.insert(c).second) << "player " << c << " listed twice";
    const float value = data.ReadPlayer(c).rank_value();
    EXPECT_LE(value, last);
    last = value;
  }
  EXPECT_EQ(static_cast<int>(listed.size()), kPlayers);
}

}  // namespace
}  // namespace dh::testing
