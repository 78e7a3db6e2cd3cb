#pragma once
// A hang-up (SIGHUP) or a request to stop (SIGTERM, SIGINT, SIGQUIT) only
// sets a flag; the kit ends the call at its next operation (or, while the
// call is held, after the hold), so the game is never stopped in the middle
// of writing a record.
namespace dh {

// Installs the handlers (blocking calls return early with EINTR), ignores
// SIGPIPE so a closed link is an error on write, and clears the flag.
void WatchForHangUp();
bool HangUpSeen();

}  // namespace dh
