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

#include "DHHOST/links.h"
#include "store/fault.h"
#include "store/replace_file.h"

namespace dh::host {

NamesLock::NamesLock(const std::string& dir) {
  const std::string path = dir + "/" + kAccountLockName;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw AccountError(path + ": cannot be opened: " + std::strerror(errno));
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd_);
    throw AccountError(path + ": cannot be locked: " + std::strerror(error));
  }
}

NamesLock::~NamesLock() { ::close(fd_); }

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

namespace {

// A hash as crypto_pwhash_str makes it: an Argon2id string whose last field
// is the 32-byte hash in base64 (43 characters), which a cut line loses.
bool HashIsWhole(const std::string& hash) {
  constexpr std::size_t kHashField = 43;
  return hash.starts_with("$argon2id$") && hash.size() < crypto_pwhash_STRBYTES &&
         ::crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1 &&
         hash.size() - hash.rfind('$') - 1 == kHashField;
}

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

std::string Text(const Account& a) { return std::string(a.ansi ? "1" : "0") + '\t' + a.name + '\t' + a.hash; }

}  // namespace

std::vector<AccountFile::Line> AccountFile::ReadAll() const {
  const std::string path = Path(kAccountFileName);
  std::vector<Line> lines;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return lines;  // no account made yet
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AccountError(path + ": cannot be read: " + std::strerror(errno));
  std::string text;
  for (int n = 1; std::getline(in, text); ++n) {
    if (text.ends_with('\r')) text.pop_back();
    Line& line = lines.emplace_back(Line{n, text, {}, {}});
    if (IsBlank(text)) continue;
    const auto tab1 = text.find('\t');
    const auto tab2 = tab1 == std::string::npos ? tab1 : text.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) {
      line.problem = "it is not a colour flag, a name and a password hash, apart by tabs";
      continue;
    }
    Account& a = line.account;
    a.name = text.substr(tab1 + 1, tab2 - tab1 - 1);
    a.hash = text.substr(tab2 + 1);
    a.ansi = text.substr(0, tab1) != "0";
    if (a.name.empty()) {
      line.problem = "it has no name";
    } else if (const Line* first = Named(lines, a.name); first != &line) {
      line.problem = "it repeats the account of \"" + a.name + "\" on line " + std::to_string(first->number) +
                     ", which counts";
    } else if (tab1 != 1 || (text[0] != '0' && text[0] != '1')) {
      line.problem = "its colour flag is not 0 or 1";
    } else if (!HashIsWhole(a.hash)) {
      line.problem = "its password hash is damaged";
    }
  }
  if (in.bad()) throw AccountError(path + ": cannot be read");
  return lines;
}

void AccountFile::WriteAll(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.text + '\n';
  try {
    ReplaceFile(Path(kAccountFileName), text, 0600);  // readable by its owner alone
  } catch (const RunTimeError& e) {
    throw AccountError(e.what());
  }
}

template <class Lines>
auto AccountFile::Named(Lines& lines, const std::string& name) -> decltype(lines.data()) {
  for (auto& line : lines) {
    if (line.account.name == name) return &line;
  }
  return nullptr;
}

std::optional<Account> AccountFile::Find(const std::string& name) const {
  const std::vector<Line> lines = ReadAll();
  const Line* line = Named(lines, name);
  if (line == nullptr) return std::nullopt;
  if (!line->problem.empty()) {
    throw DamagedAccount(Path(kAccountFileName) + ": line " + std::to_string(line->number) + ", the account of \"" +
                       name + "\", cannot be used: " + line->problem);
  }
  return line->account;
}

bool AccountFile::Add(const Account& account) {
  const NamesLock lock(dir_);
  std::vector<Line> lines = ReadAll();
  if (Named(lines, account.name) != nullptr || LinkFile(dir_).HasPlayer(account.name)) return false;
  lines.push_back({0, Text(account), account, {}});
  WriteAll(lines);
  return true;
}

void AccountFile::SetHash(const std::string& name, const std::string& hash) {
  const NamesLock lock(dir_);
  std::vector<Line> lines = ReadAll();
  Line* line = Named(lines, name);
  if (line == nullptr) {
    const Account made{name, hash, true};
    lines.push_back({0, Text(made), made, {}});
  } else {
    line->account.hash = hash;
    line->text = Text(line->account);
  }
  WriteAll(lines);
}

std::vector<std::string> AccountFile::Problems() const {
  const std::vector<Line> lines = ReadAll();
  std::vector<std::string> problems;
  for (const Line& line : lines) {
    if (line.problem.empty()) continue;
    const bool counts = !line.account.name.empty() && Named(lines, line.account.name) == &line;
    problems.push_back(std::string(kAccountFileName) + " line " + std::to_string(line.number) +
                       " cannot be read: " + line.problem +
                       (counts ? "; \"" + line.account.name + "\" cannot log in until DHHOST --reset gives a password"
                               : "; the line is passed over"));
  }
  return problems;
}

}  // namespace dh::host
