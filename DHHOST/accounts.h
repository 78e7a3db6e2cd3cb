#pragma once
// The host's accounts, DHHOST.ACC in the game directory: one line an account,
// "ANSI<TAB>name<TAB>password hash" (ANSI 1 or 0; an Argon2id hash of
// libsodium's crypto_pwhash_str). The file is readable by its owner alone and
// every change rewrites it whole under a new name, then puts it in place, so
// a reader sees the old file or the new one and never half of it. Changes
// from several processes (the host, DHHOST --reset and --add), and those of
// the linked callers' file, take turns on NamesLock: an account made and a
// linked caller's player never take the same name at once.
//
// A sysop edits the file by hand: blank lines and CR LF line ends are read
// as nothing, and a damaged line takes only its own account out of use (its
// name, when it can be read, cannot log in until --reset mends the line); a
// change of another account keeps the line as it stands.
#include <cstdint>
#include <memory>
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
// The line of the name looked for is damaged (the rest of the file is fine).
struct DamagedAccount : AccountError {
  using AccountError::AccountError;
};

// An exclusive lock of DHHOST.LCK in the game directory, for one change of
// the names the host gives out (accounts and linked callers' players).
class NamesLock {
 public:
  explicit NamesLock(const std::string& dir);  // AccountError when it cannot be had
  ~NamesLock();
  NamesLock(const NamesLock&) = delete;
  NamesLock& operator=(const NamesLock&) = delete;

 private:
  int fd_ = -1;
};

// Calls sodium_init once; true when libsodium is usable.
bool StartSodium();
// The password's Argon2id hash, with a fresh salt, at libsodium's interactive
// limits (the host's own).
std::string HashPassword(const std::string& password);

// The memory of one password check at the host's own limits
// (kHashMemoryPerCheck), made by the first check that needs it and kept for
// the next: a thread that checks one password after another does not map and
// unmap it for each (the threads of one process take turns at that).
using CheckRegion = std::unique_ptr<std::uint8_t[]>;
// A hash the host writes, "$argon2id$v=19$m=M,t=T,p=P$salt$hash" in unpadded
// standard base64 (a 16-byte salt, a 32-byte hash), is checked on the region
// when its limits are the host's own, and by libsodium by the limits it names
// otherwise (the region given back first); any other text matches nothing.
bool PasswordMatches(const Account& account, const std::string& password, CheckRegion& region);

class AccountFile {
 public:
  explicit AccountFile(std::string dir = ".") : dir_(std::move(dir)) {}

  // The name's account, or none. AccountError when the file cannot be read,
  // DamagedAccount when the line of that name is damaged.
  std::optional<Account> Find(const std::string& name) const;
  // False, and the file unchanged, when the name has an account already
  // (whole or damaged), or a linked caller plays as it.
  bool Add(const Account& account);
  // Sets the hash of name's account (a damaged line of the name is mended),
  // or adds the account when there is none.
  void SetHash(const std::string& name, const std::string& hash);
  // Each line that holds no usable account, with its number and why, in a
  // line for the sysop; AccountError when the file cannot be read.
  std::vector<std::string> Problems() const;

 private:
  struct Line {
    int number = 0;
    std::string text;     // as it stands in the file, without its line end
    Account account;      // its name, when that can be read; all of it when whole
    std::string problem;  // why it is no usable account; empty when whole
  };
  std::vector<Line> ReadAll() const;
  void WriteAll(const std::vector<Line>& lines);
  // The first line with an account of that name, whole or damaged; null when none.
  template <class Lines>
  static auto Named(Lines& lines, const std::string& name) -> decltype(lines.data());
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
};

}  // namespace dh::host
