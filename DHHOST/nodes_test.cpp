#include "DHHOST/nodes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testing/test_dir.h"

namespace dh::host {
namespace {

// A game that holds a node's lock on an open of its own, as a door of
// another host does, with the drop file naming its player; -1 when the node
// is held already.
int GameOnNode(const TestDir& dir, int number, const std::string& player) {
  const std::string folder = (dir.path() / ("node-" + std::to_string(number))).string();
  std::ofstream(folder + "/DOOR32.SYS") << "2\r\n3\r\n115200\r\nDrifthaul host\r\n1\r\n" << player << "\r\n";
  const int fd = ::open((folder + "/" + kNodeLockName).c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(NodePool, ALeaseIsTheFirstFreeNodeAndAPlayerHoldsOneAtMost) {
  TestDir dir;
  NodePool pool(dir.path().string(), 2);
  NodePool::Refusal why{};
  auto ann = pool.Take("Ann Able", why);
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->number(), 1);
  EXPECT_FALSE(pool.Take("Ann Able", why));
  EXPECT_EQ(why, NodePool::Refusal::kPlaying);
  auto bob = pool.Take("Bob Brown", why);
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->number(), 2);
  EXPECT_FALSE(pool.Take("Cy Cole", why));
  EXPECT_EQ(why, NodePool::Refusal::kAllBusy);
  EXPECT_EQ(pool.Free(), 0);
  ann.reset();
  EXPECT_EQ(pool.Free(), 1);
  auto cy = pool.Take("Cy Cole", why);
  ASSERT_TRUE(cy);
  EXPECT_EQ(cy->number(), 1);
}

// The pool holds the lock of every free node it has found, so another host
// on the same folders finds them busy; a node that another host's game holds
// is asked again at every lease, and is the pool's once that game has ended.
TEST(NodePool, FreeNodesStayHeldAndAnotherHostsGameIsAskedAgainUntilItEnds) {
  TestDir dir;
  {
    NodePool pool(dir.path().string(), 2);
    EXPECT_EQ(pool.Free(), 2);
    EXPECT_EQ(NodePool(dir.path().string(), 2).Free(), 0);
    EXPECT_EQ(GameOnNode(dir, 1, "Ann Able"), -1);
  }
  const int game = GameOnNode(dir, 1, "Ann Able");
  ASSERT_GE(game, 0);
  NodePool pool(dir.path().string(), 2);
  NodePool::Refusal why{};
  EXPECT_FALSE(pool.Take("Ann Able", why));
  EXPECT_EQ(why, NodePool::Refusal::kPlaying);
  EXPECT_EQ(pool.Free(), 1);
  {
    auto bob = pool.Take("Bob Brown", why);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->number(), 2);
  }
  ::close(game);
  auto ann = pool.Take("Ann Able", why);
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->number(), 1);
  EXPECT_EQ(pool.Free(), 1);
}

// The door holds the lease's lock too: while it runs, its node stays busy
// after the pool that leased it has gone (a host killed outright).
TEST(NodePool, ADoorKeepsItsNodeBusyAfterItsPoolHasGone) {
  TestDir dir;
  int door = -1;
  {
    NodePool pool(dir.path().string(), 1);
    NodePool::Refusal why{};
    auto lease = pool.Take("Ann Able", why);
    ASSERT_TRUE(lease);
    door = ::dup(lease->lock());
    std::ofstream(dir.path() / "node-1" / "DOOR32.SYS") << "2\r\n3\r\n115200\r\nDrifthaul host\r\n1\r\nAnn Able\r\n";
  }
  NodePool next(dir.path().string(), 1);
  NodePool::Refusal why{};
  EXPECT_FALSE(next.Take("Ann Able", why));
  EXPECT_EQ(why, NodePool::Refusal::kPlaying);
  EXPECT_EQ(next.Free(), 0);
  ::close(door);
  EXPECT_EQ(next.Free(), 1);
}

}  // namespace
}  // namespace dh::host
