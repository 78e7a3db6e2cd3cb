#pragma once
// The host's limits on callers who have not logged in yet, and on its page.
#include <chrono>
#include <cstddef>

namespace dh::host {

using namespace std::chrono_literals;

// Characters of one answer at the log-in (a name has at most 40).
inline constexpr std::size_t kLogInLineLimit = 64;
inline constexpr std::size_t kShortestPassword = 6;
// A log-in ends when the caller types nothing for this long, and in any case
// after kLogInLongest.
inline constexpr auto kLogInIdle = 1min;
inline constexpr auto kLogInLongest = 3min;
// Wrong passwords, or refused names and answers, before the connection ends.
inline constexpr int kLogInTries = 3;
// Connections from one address at once (SSH, telnet and the page's terminal
// together, logging in or playing), and log-ins in progress from everywhere.
inline constexpr int kCallersPerAddress = 4;
inline constexpr int kLogInsAtOnce = 32;
// Every failed log-in from an address makes its next password check wait:
// the first delay, doubled at each failure up to the longest, forgotten when
// the address has failed no log-in for kFailuresRemembered.
inline constexpr auto kFirstFailureDelay = 1s;
inline constexpr auto kLongestFailureDelay = 30s;
inline constexpr auto kFailuresRemembered = 15min;
// The page: connections from one address at once, the time a request may
// take, and the longest wait for the next call's end.
inline constexpr int kPageConnectionsPerAddress = 16;
inline constexpr auto kPageRequestTime = 30s;
inline constexpr auto kScoreboardWait = 50s;
inline constexpr std::size_t kScoreboardLimit = 64 * 1024;
// The SSH key exchange and the opening of the shell channel.
inline constexpr auto kSshSetUpTime = 1min;

}  // namespace dh::host
