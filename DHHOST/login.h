#pragma once
// The log-in dialogue, the same for every way in: it runs on the caller's
// telnet stream (an SSH or browser caller's is relayed to one), asks the name,
// then the password of a known name, or makes an account for a new one.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DHHOST/accounts.h"
#include "DHHOST/addresses.h"
#include "DHHOST/asio.h"
#include "DHHOST/limits.h"
#include "DHHOST/links.h"
#include "DHHOST/password_checks.h"
#include "door/keys.h"
#include "door/telnet.h"

namespace dh::host {

// The longest wait for the caller's next bytes, and for the whole log-in.
struct LogInTimes {
  std::chrono::steady_clock::duration idle = kLogInIdle, longest = kLogInLongest;
};

// The caller's stream during the log-in: telnet commands answered and taken
// out, answers read as lines and echoed (or not), every read bounded by the
// idle time and the whole log-in by its longest time.
class LogInLink {
 public:
  enum class Answer { kLine, kTooLong, kGone, kIdle, kTooSlow };
  explicit LogInLink(Stream& stream, LogInTimes times = {});
  ~LogInLink();
  LogInLink(const LogInLink&) = delete;
  LogInLink& operator=(const LogInLink&) = delete;

  // Offers echo and suppress-go-ahead, as a board does at connect.
  Task<void> Start();
  // Sends the bytes as they are (the log-in's texts are ASCII); false when
  // the caller is gone.
  Task<bool> Send(const std::string& text);
  // One answer, up to kLogInLineLimit printable characters; line holds it
  // when kLine is returned.
  Task<Answer> ReadLine(std::string& line, bool echo);

 private:
  Task<bool> ReadMore();

  Stream& stream_;
  const LogInTimes times_;
  Telnet telnet_;
  asio::steady_timer idle_, longest_;
  bool idle_out_ = false, too_slow_ = false;
  std::string pending_;
  KeyDecoder keys_;
};

// What the log-in needs of the host.
struct LogInContext {
  PasswordChecks& checks;     // for the password hashes
  asio::thread_pool& files;   // for the accounts and the universe
  AccountFile& accounts;
  AddressBook& addresses;
  LinkFile& links;
  // True when the universe has a player of that name (whose account, if he
  // has none, only the sysop can make).
  std::function<bool(const std::string&)> player_exists;
};

struct LogInResult {
  std::optional<Account> account;  // set when the caller logged in
  bool made = false;               // the account was made in this log-in
  std::string name;                // the last name typed, for the log
  std::string outcome;             // for the log when the caller did not log in
};

Task<LogInResult> LogIn(LogInLink& link, LogInContext& context, const std::string& address);

// After the log-in, when the host serves several universes: the caller
// picks one by its number or its code, Enter the first (the default, whose
// code is ""); its index among codes, or none when he went or gave
// kLogInTries wrong answers.
Task<std::optional<std::size_t>> ChooseUniverse(LogInLink& link, const std::vector<std::string>& codes);

struct LinkLogInResult {
  std::optional<std::string> player;  // set when the linked caller has his player
  bool claimed = false;               // the player became his in this log-in
  std::string outcome;                // for the log when he has none
};

// A board's caller, handed over without a password: the player he has, or
// his name on the board when he may take it, else a name he chooses with the
// log-in's rules (each made his by LinkFile::Claim).
Task<LinkLogInResult> LinkLogIn(LogInLink& link, LogInContext& context, const LinkedCaller& caller);

}  // namespace dh::host
