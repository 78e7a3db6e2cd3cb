// Nodes taking turns at one record: each of the nodes (a thread with a file
// description of its own) updates record 1 a number of times, holding it
// for a short computation and doing as much again between turns. The
// kernel's lock wait hands the record on the moment it is free, in turn;
// beside it, the millisecond polling it replaced. Besides the updates per
// second, the longest and the mean wait of one update for the record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "store/clock.h"
#include "store/record_file.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

constexpr int kTurns = 10;
constexpr const char* kPath = "LOCK.DAT";

using Clock = std::chrono::steady_clock;

// A computation of a millisecond.
void Work(RecordFile::Bytes& record) {
  const auto until = Clock::now() + std::chrono::milliseconds(1);
  while (Clock::now() < until) ++record[0];
}

// The waits of every update.
class Waits {
 public:
  void Add(Clock::duration wait) {
    const std::lock_guard<std::mutex> hold(mutex_);
    longest_ = std::max(longest_, wait);
    total_ += wait;
    ++count_;
  }
  void Report(benchmark::State& state) const {
    state.counters["longest_wait_ms"] = std::chrono::duration<double, std::milli>(longest_).count();
    state.counters["mean_wait_ms"] = std::chrono::duration<double, std::milli>(total_).count() / count_;
  }

 private:
  std::mutex mutex_;
  Clock::duration longest_{}, total_{};
  int count_ = 0;
};

// Runs `nodes` nodes at once, each taking kTurns turns through update(its
// file description, its change), and waits for them.
void RunNodes(int nodes, Waits& waits,
              const std::function<void(int fd, const std::function<void(RecordFile::Bytes&)>&)>& update) {
  std::vector<std::thread> threads;
  for (int i = 0; i < nodes; ++i) {
    threads.emplace_back([&] {
      const int fd = ::open(kPath, O_RDWR);
      RecordFile::Bytes between(1);
      for (int turn = 0; turn < kTurns; ++turn) {
        const auto asked = Clock::now();
        bool first = true;
        update(fd, [&](RecordFile::Bytes& record) {
          if (first) waits.Add(Clock::now() - asked);
          first = false;
          Work(record);
        });
        Work(between);
      }
      ::close(fd);
    });
  }
  for (std::thread& t : threads) t.join();
}

void Make() {
  SystemClock clock;
  RetryState retry;
  RecordFile(kPath, 90, retry, clock, true).Write(1, RecordFile::Bytes(90, 0));
}

void BM_TakeTurnsWaitingInTheKernel(benchmark::State& state) {
  TestDir dir;
  Make();
  const int nodes = static_cast<int>(state.range(0));
  Waits waits;
  std::atomic<int> retries = 0;
  for (auto _ : state) {
    RunNodes(nodes, waits, [&](int, const std::function<void(RecordFile::Bytes&)>& change) {
      thread_local SystemClock clock;
      thread_local RetryState retry;
      thread_local RecordFile file(kPath, 90, retry, clock);
      retry.retry_count = 0;
      file.Update(1, change);
      retries += retry.retry_count;
    });
  }
  waits.Report(state);
  state.counters["retries"] = retries.load();
  state.SetItemsProcessed(state.iterations() * nodes * kTurns);
}

// The wait that was replaced: a try every millisecond, and after 200 tries
// one every 3 seconds.
void BM_ReferenceTakeTurnsPolling(benchmark::State& state) {
  TestDir dir;
  Make();
  const int nodes = static_cast<int>(state.range(0));
  Waits waits;
  for (auto _ : state) {
    RunNodes(nodes, waits, [&](int fd, const std::function<void(RecordFile::Bytes&)>& change) {
      struct flock fl {};
      fl.l_whence = SEEK_SET;
      fl.l_len = 90;
      fl.l_type = F_WRLCK;
      for (int tries = 1; ::fcntl(fd, F_OFD_SETLK, &fl) != 0; ++tries) ::usleep(tries < 200 ? 1000 : 3000000);
      RecordFile::Bytes record(90);
      if (::pread(fd, record.data(), record.size(), 0) != 90) state.SkipWithError("read");
      change(record);
      if (::pwrite(fd, record.data(), record.size(), 0) != 90) state.SkipWithError("write");
      fl.l_type = F_UNLCK;
      ::fcntl(fd, F_OFD_SETLK, &fl);
    });
  }
  waits.Report(state);
  state.SetItemsProcessed(state.iterations() * nodes * kTurns);
}

BENCHMARK(BM_TakeTurnsWaitingInTheKernel)->Arg(2)->Arg(8)->Arg(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceTakeTurnsPolling)->Arg(2)->Arg(8)->Arg(30)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dh

BENCHMARK_MAIN();
