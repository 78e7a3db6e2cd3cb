#include "DHHOST/account_commands.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "DHHOST/accounts.h"
#include "DHHOST/host.h"
#include "DHHOST/limits.h"
#include "DHHOST/names.h"

namespace dh::host {
namespace {

// A line from standard input; at a terminal, asked without echo.
bool AskPassword(const std::string& prompt, std::string& line) {
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::cout << prompt << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cout << "\n";
  }
  return read;
}

// The new password, asked twice; empty (and the reason told) when it is not
// given or not good.
std::string NewPassword(const std::string& name) {
  std::string password, again;
  if (!AskPassword("New password for " + name + ": ", password) || !AskPassword("The same again: ", again)) {
    std::cerr << "DHHOST: no password given; nothing changed\n";
    return "";
  }
  if (password != again || password.size() < kShortestPassword || password.size() > kLogInLineLimit) {
    std::cerr << "DHHOST: the passwords differ, or are not " << kShortestPassword << " to " << kLogInLineLimit
              << " characters long; nothing changed\n";
    return "";
  }
  return password;
}

// Appends a line to the host's log (which a running host writes too).
void Log(const std::string& text) {
  const int fd = ::open(kHostLogName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string line = LogLine(text);
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

// The name as the game keeps it; empty (and the reason told) when it cannot.
std::string KeptName(const char* option, const std::string& typed) {
  if (const std::string problem = NameProblem(typed); !problem.empty()) {
    std::cerr << "DHHOST: " << option << " \"" << typed << "\": " << problem << "\n";
    return "";
  }
  return GameName(typed);
}

// True when the name has an account, whole or damaged.
bool HasAccount(const AccountFile& accounts, const std::string& name) {
  try {
    return accounts.Find(name).has_value();
  } catch (const DamagedAccount&) {
    return true;
  }
}

}  // namespace

int ResetAccount(const std::string& typed, const std::function<bool(const std::string&)>& exists) {
  const std::string name = KeptName("--reset", typed);
  if (name.empty()) return 2;
  AccountFile accounts;
  // (A damaged line of the name is mended by the new password.)
  if (!HasAccount(accounts, name) && !exists(name)) {
    std::cerr << "DHHOST: nobody called \"" << name << "\" has an account or plays in a universe of this host\n";
    return 2;
  }
  const std::string password = NewPassword(name);
  if (password.empty()) return 2;
  accounts.SetHash(name, HashPassword(password));
  Log("\"" + name + "\": password set by DHHOST --reset");
  std::cout << "The password of " << name << " is set.\n";
  return 0;
}

int AddAccount(const std::string& typed) {
  const std::string name = KeptName("--add", typed);
  if (name.empty()) return 2;
  AccountFile accounts;
  if (HasAccount(accounts, name)) {
    std::cerr << "DHHOST: \"" << name << "\" has an account already (DHHOST --reset sets its password)\n";
    return 2;
  }
  const std::string password = NewPassword(name);
  if (password.empty()) return 2;
  if (!accounts.Add({name, HashPassword(password), true})) {
    std::cerr << "DHHOST: \"" << name << "\" was given an account a moment ago; nothing changed\n";
    return 2;
  }
  Log("\"" + name + "\": new account by DHHOST --add");
  std::cout << "The account of " << name << " is made.\n";
  return 0;
}

void ReportAccountProblems(Host& host) {
  std::vector<std::string> problems;
  try {
    problems = AccountFile().Problems();
  } catch (const AccountError& e) {
    problems = {e.what()};
  }
  for (const std::string& p : problems) {
    std::cerr << "DHHOST: " << p << "\n";
    host.Log(p);
  }
}

}  // namespace dh::host
