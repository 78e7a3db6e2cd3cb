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

#include "testing/test_dir.h"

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

// What a started door has, read from /proc once its program has become
// `sleep` (which the stand-in door execs after noting its arguments) and
// sleeps: the system call it waits in is the clock's.
struct Seen {
  std::set<int> fds;
  std::map<int, std::string> targets;  // fd -> what it names
  std::string status, stat, fd3_info;
};

std::string Link(const std::string& path) {
  std::error_code ec;
  return fs::read_symlink(path, ec).string();
}

bool Sleeping(const std::string& proc) {
  if (fs::path(Link(proc + "/exe")).filename() != "sleep") return false;
  std::istringstream in(FileBytes(proc + "/syscall"));
  long call = -1;
  in >> call;
  return call == SYS_clock_nanosleep || call == SYS_nanosleep;
}

Seen Look(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Sleeping(proc) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Seen seen;
  for (const auto& entry : fs::directory_iterator(proc + "/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    seen.fds.insert(fd);
    seen.targets[fd] = Link(entry.path().string());
  }
  seen.status = FileBytes(proc + "/status");
  seen.stat = FileBytes(proc + "/stat");
  seen.fd3_info = FileBytes(proc + "/fdinfo/3");
  return seen;
}

// "flags:\t0100002" in fdinfo, as a number.
int Flags(const std::string& fdinfo) {
  std::istringstream in(fdinfo.substr(fdinfo.find("flags:") + 6));
  int flags = 0;
  in >> std::oct >> flags;
  return flags;
}

std::string StatusLine(const std::string& status, const std::string& key) {
  const auto at = status.find(key + ":\t");
  return status.substr(at + key.size() + 2, status.find('\n', at) - at - key.size() - 2);
}

// The door gets its socket on descriptor 3, blocking, its node's lock on 4,
// /dev/null for its input
// and output, the host's standard error and nothing else of the host's, a
// session of its own, no blocked signals and SIGPIPE as the default; whichever
// descriptor the host's socket had, 3 included.
TEST(StartDoorTest, TheDoorHasItsSocketOnThreeAndNothingElseOfTheHosts) {
  TestDir dir;
  const std::string program = (dir.path() / "door").string();
  PutFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexec sleep 30\n");
  ::chmod(program.c_str(), 0700);
  // Things the host has that the door must not: an ignored SIGPIPE, a blocked
  // signal, a descriptor left open across exec.
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t blocked, old;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
  const int leak = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(leak, 0);
  const std::string lock_file = (dir.path() / "NODE.LCK").string();
  for (const int where : {40, kDoorSocket}) {
    SCOPED_TRACE("the host's socket on " + std::to_string(where));
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    // What the test has on `where` is kept aside meanwhile.
    const int kept = ::fcntl(where, F_DUPFD_CLOEXEC, 100);
    ASSERT_EQ(::dup3(pair[1], where, O_CLOEXEC), where);
    const std::string socket = Link("/proc/self/fd/" + std::to_string(pair[1]));
    const int lock = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    const pid_t pid = StartDoor(program, dir.path().string(), "node-1/DOOR32.SYS", where, lock);
    ASSERT_GT(pid, 0);
    const Seen seen = Look(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (kept >= 0) {
      ::dup3(kept, where, 0);
      ::close(kept);
    } else {
      ::close(where);
    }
    ::close(pair[0]);
    ::close(pair[1]);
    ::close(lock);

    EXPECT_EQ(seen.fds, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen.targets.at(0), "/dev/null");
    EXPECT_EQ(seen.targets.at(1), "/dev/null");
    EXPECT_EQ(seen.targets.at(2), Link("/proc/self/fd/2"));
    EXPECT_EQ(seen.targets.at(3), socket);
    EXPECT_EQ(seen.targets.at(4), lock_file);
    EXPECT_EQ(Flags(seen.fd3_info) & O_NONBLOCK, 0);
    // stat's sixth field, the session, is the door's own process id.
    std::istringstream stat(seen.stat.substr(seen.stat.rfind(')') + 2));
    std::string state;
    pid_t parent = 0, group = 0, session = 0;
    stat >> state >> parent >> group >> session;
    EXPECT_EQ(session, pid);
    EXPECT_EQ(StatusLine(seen.status, "SigBlk"), "0000000000000000");
    EXPECT_EQ(std::stoull(StatusLine(seen.status, "SigIgn"), nullptr, 16) & (1ULL << (SIGPIPE - 1)), 0u);
    EXPECT_EQ(FileBytes(program + ".args"), "--dir\n" + dir.path().string() + "\nnode-1/DOOR32.SYS\n");
  }
  ::close(leak);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
}

TEST(StartDoorTest, AProgramThatCannotBeRunIsNoDoor) {
  TestDir dir;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  EXPECT_EQ(StartDoor((dir.path() / "missing").string(), dir.path().string(), "DOOR32.SYS", pair[1], pair[0]), -1);
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace dh::host
