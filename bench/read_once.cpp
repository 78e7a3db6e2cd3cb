// The floor of the visit's system calls: a process that reads the file
// named on its command line once, in one read, and ends.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::vector<char> bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
  return ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) ? 0 : 1;
}
