#pragma once
// For tests: a fresh temporary directory that is the working directory while
// the object lives, removed with everything in it afterwards.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "store/fault.h"

namespace dh {

class TestDir {
 public:
  TestDir() : old_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "drifthaul-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~TestDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

// The whole file ("" when there is none), read in large pieces into a string
// of its size: the output of a long call is read in a fraction of a millisecond.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::error_code size_unknown;
  const std::uintmax_t size = std::filesystem::file_size(path, size_unknown);
  std::string bytes;
  bytes.reserve(size_unknown ? 0 : static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  char piece[1 << 16];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) bytes.append(piece, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void PutFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The error number of the run-time error that f raises, 0 when none.
inline int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace dh
