#include "DHHOST/accounts.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dh::host {
namespace {

// An exclusive lock on DHHOST.LCK for one change of the account file.
class ChangeLock {
 public:
  explicit ChangeLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) throw AccountError(path + ": cannot be opened: " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) throw AccountError(path + ": cannot be locked: " + std::strerror(errno));
    }
  }
  ~ChangeLock() { ::close(fd_); }
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  int fd_;
};

void WriteWhole(int fd, const std::string& bytes, const std::string& path) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw AccountError(path + ": cannot be written: " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool StartSodium() { return ::sodium_init() >= 0; }

std::string HashPassword(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  if (::crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw AccountError("no memory left to hash a password");
  }
  return hash;
}

bool PasswordMatches(const Account& account, const std::string& password) {
  return ::crypto_pwhash_str_verify(account.hash.c_str(), password.data(), password.size()) == 0;
}

std::vector<Account> AccountFile::ReadAll() const {
  const std::string path = Path(kAccountFileName);
  std::vector<Account> accounts;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return accounts;  // no account made yet
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AccountError(path + ": cannot be read: " + std::strerror(errno));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const auto tab1 = line.find('\t');
    const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos || tab1 != 1 || (line[0] != '0' && line[0] != '1') || tab2 == tab1 + 1) {
      throw AccountError(path + ": line " + std::to_string(n) + " is damaged");
    }
    accounts.push_back({line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1), line[0] == '1'});
  }
  if (in.bad()) throw AccountError(path + ": cannot be read");
  return accounts;
}

void AccountFile::WriteAll(const std::vector<Account>& accounts) {
  const std::string path = Path(kAccountFileName);
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // made readable by its owner alone
  if (fd < 0) throw AccountError(temp + ": cannot be made: " + std::strerror(errno));
  std::ostringstream text;
  for (const Account& a : accounts) text << (a.ansi ? '1' : '0') << '\t' << a.name << '\t' << a.hash << '\n';
  try {
    WriteWhole(fd, text.str(), temp);
    if (::fsync(fd) != 0) throw AccountError(temp + ": cannot be written: " + std::strerror(errno));
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw AccountError(path + ": cannot be replaced: " + std::strerror(error));
  }
  // The new name itself reaches the disk with the folder.
  const int dir = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::optional<Account> AccountFile::Find(const std::string& name) const {
  for (Account& a : ReadAll()) {
    if (a.name == name) return a;
  }
  return std::nullopt;
}

bool AccountFile::Add(const Account& account) {
  ChangeLock lock(Path(kAccountLockName));
  std::vector<Account> accounts = ReadAll();
  for (const Account& a : accounts) {
    if (a.name == account.name) return false;
  }
  accounts.push_back(account);
  WriteAll(accounts);
  return true;
}

void AccountFile::SetHash(const std::string& name, const std::string& hash) {
  ChangeLock lock(Path(kAccountLockName));
  std::vector<Account> accounts = ReadAll();
  bool found = false;
  for (Account& a : accounts) {
    if (a.name == name) {
      a.hash = hash;
      found = true;
    }
  }
  if (!found) accounts.push_back({name, hash, true});
  WriteAll(accounts);
}

}  // namespace dh::host
