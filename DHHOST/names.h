#pragma once
// The names callers log in with: a name is the game's own, so the door finds
// the caller's player by the very name of his account.
#include <string>

namespace dh::host {

// The name as the game keeps a board caller's name: printable characters
// only, split into first and last name at the first blank, each capitalised,
// at most 40 characters.
std::string GameName(const std::string& typed);

// Why the game could not keep a typed name, in a line for the caller; empty
// when it can, as GameName(typed) (which may differ from what was typed).
std::string NameProblem(const std::string& typed);

}  // namespace dh::host
