#pragma once
// Raw keys on a terminal: no echo, no line editing, no signals from keys. The
// terminal's own settings come back when the object goes, and on a crash.
namespace dh {

class RawConsole {
 public:
  // Does nothing when fd is not a terminal.
  explicit RawConsole(int fd);
  ~RawConsole();
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;
};

}  // namespace dh
