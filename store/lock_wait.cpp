#include "store/lock_wait.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "store/fault.h"

// Older C libraries name the thread of a SIGEV_THREAD_ID event only so.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace dh {
namespace {

// The signal that ends a wait in the kernel. Its handler does nothing and is
// installed without SA_RESTART, so the interrupted call returns EINTR.
int WaitSignal() {
  static const int signal = [] {
    const int s = SIGRTMIN;
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(s, &action, nullptr);
    return s;
  }();
  return signal;
}

// While it lives, a timer of this thread's own sends it WaitSignal once
// `seconds` have passed, and again every millisecond after, in case the first
// came before the call had begun to block. Only this thread is interrupted:
// a node's other threads and the kit's own signals are left alone.
class WaitTimer {
 public:
  explicit WaitTimer(double seconds) {
    const int signal = WaitSignal();
    sigset_t ours;
    sigemptyset(&ours);
    sigaddset(&ours, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &ours, &mask_);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event.sigev_notify_thread_id = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) Fail("create");
    const itimerspec when{.it_interval = Timespec(0.001), .it_value = Timespec(seconds)};
    if (::timer_settime(timer_, 0, &when, nullptr) != 0) {
      ::timer_delete(timer_);
      Fail("set");
    }
  }
  ~WaitTimer() {
    ::timer_delete(timer_);
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  WaitTimer(const WaitTimer&) = delete;
  WaitTimer& operator=(const WaitTimer&) = delete;

 private:
  [[noreturn]] void Fail(const char* what) {
    const int err = errno;
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    throw RunTimeError(ErrorNumberFromErrno(err), std::string("lock wait timer: ") + what + ": " + std::strerror(err));
  }
  static timespec Timespec(double seconds) {
    const auto whole = static_cast<time_t>(seconds);
    return timespec{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
  }

  timer_t timer_{};
  sigset_t mask_{};
};

}  // namespace

bool WaitInKernelFor(double seconds, const std::function<bool()>& wait) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const WaitTimer timer(seconds);
  for (;;) {
    if (wait()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace dh
