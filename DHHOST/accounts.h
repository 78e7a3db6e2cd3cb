#pragma once
// The host's accounts, DHHOST.ACC in the game directory: one line an account,
// "ANSI<TAB>name<TAB>password hash" (ANSI 1 or 0; an Argon2id hash of
// libsodium's crypto_pwhash_str). The file is readable by its owner alone and
// every change rewrites it whole under a new name, then puts it in place, so
// a reader sees the old file or the new one and never half of it. Changes
// from several processes (the host and DHHOST --reset) take turns on a lock
// of DHHOST.LCK.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dh::host {

inline constexpr const char* kAccountFileName = "DHHOST.ACC";
inline constexpr const char* kAccountLockName = "DHHOST.LCK";

struct Account {
  std::string name;
  std::string hash;
  bool ansi = true;
};

// A damaged account file, or one that cannot be read or written; the message
// names the file and what is wrong.
struct AccountError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Calls sodium_init once; true when libsodium is usable.
bool StartSodium();
// The password's Argon2id hash, with a fresh salt.
std::string HashPassword(const std::string& password);
bool PasswordMatches(const Account& account, const std::string& password);

class AccountFile {
 public:
  explicit AccountFile(std::string dir = ".") : dir_(std::move(dir)) {}

  std::optional<Account> Find(const std::string& name) const;
  // False, and the file unchanged, when the name has an account already.
  bool Add(const Account& account);
  // Sets the hash of name's account, or adds the account when there is none.
  void SetHash(const std::string& name, const std::string& hash);

 private:
  std::vector<Account> ReadAll() const;
  void WriteAll(const std::vector<Account>& accounts);
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
};

}  // namespace dh::host
