#pragma once
// The names callers log in with: a name is the game's own, so the door finds
// the caller's player by the very name of his account.
#include <string>

namespace dh::host {

// The name as the game keeps a board caller's name: printable characters
// only, split into first and last name at the first blank, each capitalised,
// at most 40 characters.
std::string GameName(const std::string& typed);

// Why a typed name cannot be an account's name, in a line for the caller;
// empty when the game keeps it as typed.
std::string NameProblem(const std::string& typed);

}  // namespace dh::host
