/*
 * Turns the command line into HostOptions through one CLI11 table, in which an option either
 * writes straight into the caller's struct or goes through a callback that parses its text first.
 * Forms such as ADDRESS:PORT and CODE=GAMEDIR are checked as they are read, while rules that join
 * several options wait for the final callback, when the values are in place. A broken rule is
 * thrown as CLI::ValidationError, and ParseCommandLine gives the status to return. The struct must
 * arrive with its defaults, because the help text is built from them.
 */
#include "DHHOST/host_options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "DHHOST/boards.h"

#include "store/command_line.h"

namespace dh::host {
namespace {

constexpr int kMostNodes = 250;
constexpr int kMostMinutes = 24 * 60;

// ADDRESS:PORT ([ADDRESS]:PORT for IPv6), or off; where loopback may go
// without saying, a port alone.
std::optional<Listen> ParseListen(const std::string& option, const std::string& text, bool port_alone = false) {
  if (text == "off") return std::nullopt;
  if (port_alone && text.find(':') == std::string::npos) return ParseListen(option, "127.0.0.1:" + text);
  // The last colon parts off the port, since an IPv6 address has colons of its own.
  const auto colon = text.rfind(':');
  int port = -1;
  if (colon != std::string::npos) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data() + colon + 1, end, port);
    // from_chars stops at the first character that is no digit and reports no error, so "22x"
    // would leave 22 in port; comparing with the end refuses it.
    if (ec != std::errc() || at != end || colon + 1 == text.size()) port = -1;
  }
  // 70000 fits an int and is caught here; the cast below would wrap it to 4464.
  if (port < 0 || port > 65535) throw CLI::ValidationError(option + " needs ADDRESS:PORT or off, not \"" + text + "\"");
  std::string address = text.substr(0, colon);
  // The struct keeps the bare address, "::1" for "[::1]"; Text puts the brackets back.
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  if (address.empty()) throw CLI::ValidationError(option + " needs an address before the port: \"" + text + "\"");
  return Listen{address, static_cast<unsigned short>(port)};
}

// CODE=GAMEDIR.
UniverseDir ParseUniverse(const std::string& text) {
  const auto equals = text.find('=');
  UniverseDir u;
  // The first '=' divides the text, so a folder may hold another. Without one both fields stay
  // empty and meet the same error as a code that CodeOf refuses.
  if (equals != std::string::npos) u = {CodeOf(text.substr(0, equals)), text.substr(equals + 1)};
  if (u.code.empty() || u.dir.empty()) {
    throw CLI::ValidationError("--universe needs CODE=GAMEDIR, the code 1 to 8 letters and digits, not \"" + text +
                               "\"");
  }
  return u;
}

// The same folder however it is written.
std::string SameFolder(const std::string& dir) {
  std::error_code ec;
  // Works for a folder that does not exist yet: the part that exists is resolved, the rest only
  // tidied.
  std::filesystem::path p = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return dir;
  if (!p.has_filename()) p = p.parent_path();  // "/srv/blue/" as "/srv/blue"
  return p.string();
}

}  // namespace

std::string Listen::Text() const {
  const std::string host = address.find(':') == std::string::npos ? address : "[" + address + "]";
  return host + ":" + std::to_string(port);
}

std::optional<int> ParseHostOptions(int argc, const char* const* argv, HostOptions& o) {
  CLI::App app("Lets callers without a board play Drifthaul over SSH, telnet and a web page, until SIGTERM.",
               "DHHOST");
  // Options copy these defaults when they are added, so this must come before the first
  // add_option.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // the last one counts
  CLI::Option* dir =
      app.add_option("--dir", o.dir, "the game directory, which must hold a universe (default: the current one)")
          ->type_name("GAMEDIR");
  // TakeAll overrides the default set above, which would keep only the last universe. Without
  // allow_extra_args(false) a vector option would also swallow the plain words after its value.
  CLI::Option* universes =
      app.add_option_function<std::vector<std::string>>(
             "--universe",
             [&o](const std::vector<std::string>& texts) {
               for (const std::string& text : texts) o.universes.push_back(ParseUniverse(text));
             },
             "another universe to serve, as often as wanted; its callers choose it from a menu, boards name it by "
             "its code (needs --dir, which holds the host's own files)")
          ->type_name("CODE=GAMEDIR")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->allow_extra_args(false);
  // The field must hold an address already, as its default is read for the help; --rlogin starts
  // empty and so is added separately. The callback runs after this lambda has returned, hence name
  // is copied.
  const auto listen = [&](const char* name, std::optional<Listen>& where, const char* what) {
    app.add_option_function<std::string>(
           name, [&where, name](const std::string& text) { where = ParseListen(name, text); },
           std::string(what) + " (default: " + where->Text() + ")")
        ->type_name("ADDR:PORT|off");
  };
  listen("--ssh", o.ssh, "where SSH callers connect; off for none");
  listen("--telnet", o.telnet, "where telnet callers connect; off for none");
  listen("--web", o.web, "where the page is served; off for none");
  app.add_option_function<std::string>(
         "--rlogin", [&o](const std::string& text) { o.rlogin = ParseListen("--rlogin", text, true); },
         "where boards' RLogin links connect; a port alone is on 127.0.0.1 (default: off)")
      ->type_name("[ADDR:]PORT|off");
  CLI::Option* cert =
      app.add_option("--tls-cert", o.tls_cert, "a certificate chain (PEM): the page over HTTPS and WSS")
          ->type_name("FILE");
  CLI::Option* key = app.add_option("--tls-key", o.tls_key, "the certificate's private key (PEM)")->type_name("FILE");
  cert->needs(key);
  key->needs(cert);
  app.add_option("--nodes", o.nodes, "callers playing at once, in each universe")->check(CLI::Range(1, kMostNodes))->capture_default_str();
  app.add_option("--minutes", o.minutes, "minutes a call may last")
      ->check(CLI::Range(1, kMostMinutes))
      ->capture_default_str();
  // The lower bound is the memory of a single check, so the budget has room for at least one.
  app.add_option("--hash-memory", o.hash_memory, "MiB for the password checks at once, 64 MiB each")
      ->type_name("MIB")
      ->check(CLI::Range(64, 1024 * 1024))
      ->capture_default_str();
  CLI::Option* reset =
      app.add_option("--reset", o.reset, "set the password of a player's account (or give one to a player without)")
          ->type_name("\"First Last\"");
  CLI::Option* add =
      app.add_option("--add", o.add, "make an account for a name nobody has yet")->type_name("\"First Last\"");
  reset->excludes(add);
  app.callback([&] {
    // Only count() tells an empty --dir from none at all, and an empty o.dir otherwise means the
    // current directory.
    if (dir->count() > 0 && o.dir.empty()) throw CLI::ValidationError("--dir needs a folder");
    if (universes->count() > 0 && dir->count() == 0) {
      throw CLI::ValidationError("--universe needs --dir, the default universe, which holds the host's own files");
    }
    // The default folder is in the list from the start, so "/srv/x/../main" is refused beside
    // --dir /srv/main.
    std::vector<std::string> codes, dirs{SameFolder(o.dir)};
    for (const UniverseDir& u : o.universes) {
      if (std::find(codes.begin(), codes.end(), u.code) != codes.end()) {
        throw CLI::ValidationError("--universe " + u.code + " is given twice");
      }
      if (std::find(dirs.begin(), dirs.end(), SameFolder(u.dir)) != dirs.end()) {
        throw CLI::ValidationError("--universe " + u.code + ": " + u.dir + " is served as another universe already");
      }
      codes.push_back(u.code);
      dirs.push_back(SameFolder(u.dir));
    }
    // Testing the certificate is enough, since neither TLS option is accepted without the other.
    if (!o.tls_cert.empty() && !o.web) throw CLI::ValidationError("--tls-cert is for the page, and --web is off");
    if (!o.ssh && !o.telnet && !o.web && !o.rlogin) throw CLI::ValidationError("every way in is off");
    if ((reset->count() > 0 && o.reset.empty()) || (add->count() > 0 && o.add.empty())) {
      throw CLI::ValidationError("--reset and --add need the player's name");
    }
  });
  return ParseCommandLine(app, argc, argv);
}

}  // namespace dh::host
