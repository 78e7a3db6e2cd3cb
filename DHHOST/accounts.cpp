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

#include "store/fault.h"
#include "store/replace_file.h"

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
  std::ostringstream text;
  for (const Account& a : accounts) text << (a.ansi ? '1' : '0') << '\t' << a.name << '\t' << a.hash << '\n';
  try {
    ReplaceFile(Path(kAccountFileName), text.str(), 0600);  // readable by its owner alone
  } catch (const RunTimeError& e) {
    throw AccountError(e.what());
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
