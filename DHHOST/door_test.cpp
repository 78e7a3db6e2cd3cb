#include "DHHOST/door.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "store/test_dir.h"

namespace dh::host {
namespace {

namespace fs = std::filesystem;

TEST(DropFileTest, ANodesFileIsTheCallersAndAShorterOneLeavesNothingOfTheLast) {
  TestDir dir;
  const std::string game = dir.path().string();
  const std::string path = WriteDropFile(game, {"Alexandra Worthington", true, 60, 2});
  EXPECT_EQ(path, game + "/node-2/DOOR32.SYS");
  EXPECT_EQ(fs::status(dir.path() / "node-2").permissions(), fs::perms::owner_all);
  EXPECT_EQ(FileBytes(path),
            "2\r\n3\r\n115200\r\nDrifthaul host\r\n1\r\nAlexandra Worthington\r\nAlexandra Worthington\r\n10\r\n60\r\n"
            "1\r\n2\r\n");
  WriteDropFile(game, {"Al Bo", false, 5, 2});
  EXPECT_EQ(FileBytes(path), "2\r\n3\r\n115200\r\nDrifthaul host\r\n1\r\nAl Bo\r\nAl Bo\r\n10\r\n5\r\n0\r\n2\r\n");
}

}  // namespace
}  // namespace dh::host
