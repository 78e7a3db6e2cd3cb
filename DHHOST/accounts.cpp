/*
 * Keeps the host's accounts in a text file and makes and checks their password hashes. Every
 * operation on the file starts with ReadAll, which splits it into lines and notes on each one why
 * it gives no usable account; Find and Problems only read those notes. Add and SetHash hold a
 * NamesLock from before the read until WriteAll is done, so no other holder of the lock can change
 * the file in between. ReadHash is shared by both halves: ReadAll uses it to judge a line, and
 * PasswordMatches to get the limits, salt and hash it computes with.
 */
#include "DHHOST/accounts.h"

#include <argon2.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "DHHOST/limits.h"
#include "DHHOST/links.h"
#include "store/fault.h"
#include "store/replace_file.h"

namespace dh::host {

// The lock has a file of its own because each change puts a new account file in place of the old:
// a lock on the old one would not keep out a process that opens the new one. A thread that already
// holds a NamesLock must not make another for the same directory, since flock on a second
// descriptor would wait for the first without end.
NamesLock::NamesLock(const std::string& dir) {
  const std::string path = dir + "/" + kAccountLockName;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw AccountError(path + ": cannot be opened: " + std::strerror(errno));
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Kept before close, which may change errno. The descriptor is closed by hand because the
    // destructor does not run when the constructor throws.
    const int error = errno;
    ::close(fd_);
    throw AccountError(path + ": cannot be locked: " + std::strerror(error));
  }
}

// Closing the descriptor lets go of the flock as well.
NamesLock::~NamesLock() { ::close(fd_); }

// sodium_init gives 0 the first time, 1 when it has run already and -1 on failure, so a repeated
// call counts as success.
bool StartSodium() { return ::sodium_init() >= 0; }

std::string HashPassword(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  if (::crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw AccountError("no memory left to hash a password");
  }
  return hash;
}

namespace {

// HostLimits compares with our constant while HashPassword uses libsodium's. Were they to differ,
// the host's own hashes would no longer be checked on the region.
static_assert(kHashMemoryPerCheck == crypto_pwhash_MEMLIMIT_INTERACTIVE);

// A hash as crypto_pwhash_str writes it, decoded.
struct StoredHash {
  static constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES, kHashBytes = 32;  // as libsodium writes them
  std::uint32_t memory_kib = 0, passes = 0, lanes = 0;
  std::uint8_t salt[kSaltBytes] = {}, hash[kHashBytes] = {};

  // The memory stands in the hash in KiB and in our constant in bytes: m=65536 is 67108864 bytes.
  bool HostLimits() const {
    return memory_kib == kHashMemoryPerCheck / 1024 && passes == crypto_pwhash_OPSLIMIT_INTERACTIVE && lanes == 1;
  }
};

bool Take(std::string_view& text, std::string_view part) {
  if (!text.starts_with(part)) return false;
  text.remove_prefix(part.size());
  return true;
}

// A decimal number from 1 up, without sign or leading zero, and the
// character after it.
bool TakeNumber(std::string_view& text, char after, std::uint32_t& n) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // An empty text fails in from_chars, so text[0] is not read then; a number beyond 32 bits fails
  // there too. With ',' as the character after, "65536,t=2" gives 65536 and leaves "t=2", while
  // "065536,t=2" is refused.
  if (error != std::errc() || n == 0 || text[0] == '0' || end == text.data() + text.size() || *end != after) {
    return false;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

// Exactly size bytes in unpadded standard base64.
bool DecodeBase64(std::string_view field, std::uint8_t* bytes, std::size_t size) {
  std::size_t decoded = 0;
  // With no characters to ignore and no end pointer, libsodium refuses any character left over,
  // padding included. The size check catches a field that is too short: 16 bytes take 22
  // characters, 32 bytes take 43.
  return ::sodium_base642bin(bytes, size, field.data(), field.size(), nullptr, &decoded, nullptr,
                             sodium_base64_VARIANT_ORIGINAL_NO_PADDING) == 0 &&
         decoded == size;
}

// The hash as the host writes it, decoded; none for any other text (a cut
// line loses part of the last field).
std::optional<StoredHash> ReadHash(std::string_view text) {
  StoredHash h;
  if (!Take(text, "$argon2id$v=19$m=") || !TakeNumber(text, ',', h.memory_kib) || !Take(text, "t=") ||
      !TakeNumber(text, ',', h.passes) || !Take(text, "p=") || !TakeNumber(text, '$', h.lanes)) {
    return std::nullopt;
  }
  // Only the first '$' ends the salt. A further one falls into the hash field, where it is no
  // base64 digit and so fails the decoding.
  const auto salt_end = text.find('$');
  if (salt_end == std::string_view::npos || !DecodeBase64(text.substr(0, salt_end), h.salt, sizeof h.salt) ||
      !DecodeBase64(text.substr(salt_end + 1), h.hash, sizeof h.hash)) {
    return std::nullopt;
  }
  return h;
}

// The region of the check running on this thread, which libargon2 asks for
// through its allocation callbacks; it stays the caller's after the check.
thread_local CheckRegion* t_region = nullptr;

// Must not throw, as it is called from C code; hence the nothrow new. An error here makes
// argon2id_ctx fail, and PasswordMatches then answers false.
int LendRegion(std::uint8_t** memory, std::size_t bytes) {
  if (bytes > kHashMemoryPerCheck) return ARGON2_MEMORY_ALLOCATION_ERROR;
  if (!*t_region) t_region->reset(new (std::nothrow) std::uint8_t[kHashMemoryPerCheck]);
  *memory = t_region->get();
  return *memory != nullptr ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

// Does nothing, since the memory belongs to the caller's CheckRegion; freeing it here would leave
// that pointer dangling.
void KeepRegion(std::uint8_t*, std::size_t) {}

}  // namespace

bool PasswordMatches(const Account& account, const std::string& password, CheckRegion& region) {
  std::optional<StoredHash> stored = ReadHash(account.hash);
  if (!stored) return false;
  if (!stored->HostLimits()) {
    region.reset();  // libsodium maps the memory of the limits the hash names
    return ::crypto_pwhash_str_verify(account.hash.c_str(), password.data(), password.size()) == 0;
  }
  std::uint8_t out[StoredHash::kHashBytes];
  // Zeroed, so there is no secret, no associated data and no flag that asks for the password to be
  // cleared.
  argon2_context c{};
  c.out = out;
  c.outlen = sizeof out;
  // libargon2 writes to the password only when it is asked to clear it.
  c.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
  c.pwdlen = static_cast<std::uint32_t>(password.size());
  c.salt = stored->salt;
  c.saltlen = sizeof stored->salt;
  c.t_cost = stored->passes;
  c.m_cost = stored->memory_kib;
  c.lanes = c.threads = stored->lanes;
  c.version = ARGON2_VERSION_13;
  c.allocate_cbk = LendRegion;
  c.free_cbk = KeepRegion;
  // The callbacks take no argument of ours, so the region reaches LendRegion through this
  // variable, set for the length of the call only.
  t_region = &region;
  // sodium_memcmp takes the same time wherever the bytes differ, so the time does not tell how
  // much of the hash was right.
  const bool right = ::argon2id_ctx(&c) == ARGON2_OK && ::sodium_memcmp(out, stored->hash, sizeof out) == 0;
  t_region = nullptr;
  ::sodium_memzero(out, sizeof out);
  return right;
}

namespace {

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
    // The line joins the list before it is judged, so the search by name below finds at least the
    // line itself. The reference holds only until the next emplace_back.
    Line& line = lines.emplace_back(Line{n, text, {}, {}});
    if (IsBlank(text)) continue;
    const auto tab1 = text.find('\t');
    const auto tab2 = tab1 == std::string::npos ? tab1 : text.find('\t', tab1 + 1);
    // The name is left empty here, so a line such as "1<TAB>Eve Adams" does not keep that name
    // from a new account.
    if (tab2 == std::string::npos) {
      line.problem = "it is not a colour flag, a name and a password hash, apart by tabs";
      continue;
    }
    Account& a = line.account;
    a.name = text.substr(tab1 + 1, tab2 - tab1 - 1);
    a.hash = text.substr(tab2 + 1);
    // Any flag but "0" reads as colour, even a wrong one: when SetHash mends a line with the flag
    // "yes", it is written back as 1.
    a.ansi = text.substr(0, tab1) != "0";
    if (a.name.empty()) {
      line.problem = "it has no name";
    } else if (const Line* first = Named(lines, a.name); first != &line) {
      line.problem = "it repeats the account of \"" + a.name + "\" on line " + std::to_string(first->number) +
                     ", which counts";
    } else if (tab1 != 1 || (text[0] != '0' && text[0] != '1')) {
      line.problem = "its colour flag is not 0 or 1";
    } else if (!ReadHash(a.hash)) {
      line.problem = "its password hash is damaged";
    }
  }
  // A read error ends the loop just as the end of the file does. Without this check, Add or
  // SetHash would write back only the lines read so far and lose the rest.
  if (in.bad()) throw AccountError(path + ": cannot be read");
  return lines;
}

// The caller must hold the NamesLock. Each line gets a plain LF, so CR LF ends and a last line
// without an end are evened out by any change.
void AccountFile::WriteAll(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.text + '\n';
  try {
    ReplaceFile(Path(kAccountFileName), text, 0600);  // readable by its owner alone
  } catch (const RunTimeError& e) {
    throw AccountError(e.what());
  }
}

// A template so that it gives a Line* for a list SetHash may change and a const Line* for a const
// one. The name must not be empty: blank lines carry an empty name and would match.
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
  // The linked players are looked up while the lock is held, so HasPlayer must not take a
  // NamesLock itself.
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
    // Only this line's text is made anew, from its account; the other lines go back with the text
    // they were read with.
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
