/*
 * Parses the arguments and returns the exit code to stop with, or nothing when the program should
 * carry on.
 */
#include "store/command_line.h"

#include <iostream>

namespace dh {

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler has to come first.
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << app.get_name() << ": " << e.what() << " (" << app.get_name() << " --help lists the options)\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace dh
