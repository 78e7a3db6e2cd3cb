#include "store/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/fault.h"

namespace dh {
namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw RunTimeError(ErrorNumberFromErrno(err), path + ": " + what + ": " + std::strerror(err));
}

// A name no other process or thread uses at the same moment: the process
// and a count of this process's replacements. A file of that name left by a
// killed process whose number came round again is removed and made anew.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned long> made{0};
  return path + ".new" + std::to_string(::getpid()) + "-" + std::to_string(made++);
}

bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode, const Replacing& how) {
  const std::string temp = TemporaryName(path);
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kCreate, mode);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) fd = ::open(temp.c_str(), kCreate, mode);
  if (fd < 0) Fail(path, "create", errno);
  const auto stamped = [&] {
    if (!how.modified) return true;
    const timespec times[2] = {{0, UTIME_OMIT}, *how.modified};
    return ::futimens(fd, times) == 0;
  };
  const bool written = WriteWhole(fd, bytes) && stamped() && (!how.flushed || ::fsync(fd) == 0);
  const int err = errno;
  if (::close(fd) != 0 && written) {
    const int close_err = errno;
    ::unlink(temp.c_str());
    Fail(path, "write", close_err);
  }
  if (!written) {
    ::unlink(temp.c_str());
    Fail(path, "write", err);
  }
  bool wanted = true;
  try {
    if (how.before_rename) wanted = how.before_rename();
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (!wanted) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int rename_err = errno;
    ::unlink(temp.c_str());
    Fail(path, "replace", rename_err);
  }
  if (how.after_rename) how.after_rename();
  if (!how.flushed) return true;
  // The new name reaches the disk with its folder.
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace dh
