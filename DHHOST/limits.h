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
// together, silent, logging in or playing).
inline constexpr int kCallersPerAddress = 4;
// Connections that have said nothing yet, from everywhere, counted apart from
// the callers answering the log-in: a flood of them keeps nobody out. A
// telnet or page caller must say something within the log-in's idle time, an
// SSH caller finish his key exchange within kSshKeyExchangeTime.
inline constexpr int kSilentAtOnce = 256;
// Password checks run on as many threads as there are cores, as far as the
// memory for them goes (a check at libsodium's interactive limits takes 64
// MiB; --hash-memory sets the budget). The callers answering the log-in at
// once are so many per thread; one over the limit waits in line up to
// kLogInLineWait for a place before he is refused.
inline constexpr std::size_t kHashMemoryPerCheck = 64 * 1024 * 1024;
inline constexpr int kDefaultHashMemoryMiB = 1024;
inline constexpr int kLogInsPerHashThread = 8;
inline constexpr auto kLogInLineWait = 5s;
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
// The SSH key exchange, and from there the opening of the shell channel;
// refused SSH connections told why at once, beyond which they are closed
// without a word.
inline constexpr auto kSshKeyExchangeTime = 10s;
inline constexpr auto kSshSetUpTime = 1min;
inline constexpr int kSshRefusalsAtOnce = 16;
// Bytes held each way between a caller's SSH channel or WebSocket and his
// door; past them the relay stops reading that way until the other side has
// taken some.
inline constexpr std::size_t kRelayBuffer = 64 * 1024;
// The longest a goodbye (a refusal, the last screen) may take to reach a
// caller who does not read it.
inline constexpr auto kFarewellTime = 2s;
// A caller's connection that goes silent is probed after kKeepAliveIdle, every
// kKeepAliveInterval, and given up (the call ends as a hang-up) after
// kKeepAliveProbes probes unanswered or kUnacknowledgedTime of data unacknowledged.
inline constexpr auto kKeepAliveIdle = 30s;
inline constexpr auto kKeepAliveInterval = 10s;
inline constexpr int kKeepAliveProbes = 3;
inline constexpr auto kUnacknowledgedTime = 60s;

// A board's RLogin link: its opening (at most kRLoginOpeningLimit bytes)
// must have come within kRLoginOpeningTime; openings under way at once from
// the boards' addresses beyond kRLoginOpeningsAtOnce are closed unread.
inline constexpr auto kRLoginOpeningTime = 5s;
inline constexpr int kRLoginOpeningsAtOnce = 64;
// The links one board may open in any kBoardLinkWindow (RLogin and SSH
// together); its share of nodes is its entry's.
inline constexpr int kBoardLinksPerWindow = 60;
inline constexpr auto kBoardLinkWindow = 1min;

}  // namespace dh::host
