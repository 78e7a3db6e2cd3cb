#pragma once
// Every program's options come from one CLI11 table (CLI::App) that the
// program builds; this is the one rule for what then happens: --help prints
// the table's help on standard output (status 0), and a command line the
// table refuses prints one line naming the program and the fault, and a
// hint of --help, on standard error (status 2).
#include <CLI/CLI.hpp>

#include <optional>

namespace dh {

// Parses argv by app. Returns the status to exit with when the program
// should stop here (help shown, or a usage error reported), else nothing.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv);

}  // namespace dh
