// DH5.DAT and DHNAME.DAT: that the game can read them.
#include "DHCHECK/checker.h"
#include "store/options.h"
#include "store/text_file.h"

namespace dh::checker {

void CheckOptions(Findings& found) {
  // Stays 0 when the options cannot be read, so a missing alias file is then not reported on top
  // of that error.
  int aliases = 0;
  try {
    aliases = ReadOptions().aliases;
  } catch (const RunTimeError& e) {
    found.Left(e.what());
  }
  if (FileExists(kAliasFileName)) {
    try {
      // Read only to see whether it throws; the result is dropped.
      ReadAllAliases();
    } catch (const RunTimeError& e) {
      found.Left(e.what());
    }
  } else if (aliases == 1) {
    found.Left(std::string(kAliasFileName) + " is missing, but " + kOptionsFileName + " turns aliases on");
  }
}

}  // namespace dh::checker
