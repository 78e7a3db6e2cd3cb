/*
 * Turns stop signals into a flag that running code polls through HangUpSeen.
 */
#include "door/hang_up.h"

#include <signal.h>

#include <initializer_list>

namespace dh {
namespace {

// A handler may set this type while the main code reads it.
volatile sig_atomic_t hang_up_seen = 0;

void OnHangUp(int) { hang_up_seen = 1; }

}  // namespace

void WatchForHangUp() {
  hang_up_seen = 0;
  struct sigaction action {};
  action.sa_handler = OnHangUp;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) ::sigaction(sig, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool HangUpSeen() { return hang_up_seen != 0; }

}  // namespace dh
