#pragma once
// What the sysop does with the accounts from the command line, in the game
// directory (the current directory), and what he is told of them at start.
#include <functional>
#include <string>

namespace dh::host {

class Host;

// DHHOST --reset NAME: a new password for the name's account, or an account
// for a player of a universe (exists) who has none. DHHOST --add NAME: an account
// for a name nobody has yet. The password is asked twice (without echo at a
// terminal); the change goes into the host's log. The exit status: 0 when
// done, 2 when nothing changed (the reason on standard error).
int ResetAccount(const std::string& typed, const std::function<bool(const std::string&)>& exists);
int AddAccount(const std::string& typed);

// Each line of the accounts that holds no usable account, on standard error
// and in the host's log.
void ReportAccountProblems(Host& host);

}  // namespace dh::host
