/*
 * Turns the command line into a HostOptions, or throws a UsageError that says what was wrong.
 * ParseHostOptions walks the arguments once, handing listening addresses to ParseListen and
 * numbers to ParseNumber. Rules that span several options are checked after the loop, so the order
 * of options does not matter, and a repeated option replaces its earlier value.
 */
#include "DHHOST/options.h"

#include <charconv>

namespace dh::host {

const char* const kHostUsage =
    "usage: DHHOST [--dir GAMEDIR] [--ssh ADDR:PORT|off] [--telnet ADDR:PORT|off] [--web ADDR:PORT|off]\n"
    "              [--tls-cert FILE --tls-key FILE] [--nodes N] [--minutes M] [--hash-memory MIB]\n"
    "       DHHOST [--dir GAMEDIR] --reset \"First Last\"";

namespace {

constexpr int kMostNodes = 250;

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "30x" fails on at != end, and an overflow fails on ec. A number out of range is still written to
// value, so value counts only when the result is true.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && at == end && value >= low && value <= high;
}

std::optional<Listen> ParseListen(const std::string& option, const std::string& text) {
  if (text == "off") return std::nullopt;
  // The last colon is the one before the port, as an IPv6 address has colons of its own:
  // "[::1]:22" splits into "[::1]" and "22".
  const auto colon = text.rfind(':');
  int port = 0;
  if (colon == std::string::npos || !ParseNumber(text.substr(colon + 1), 0, 65535, port)) {
    throw UsageError(option + " needs ADDRESS:PORT or off, not \"" + text + "\"");
  }
  std::string address = text.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  // Tested after the brackets are gone, so "[]:22" is refused as well as ":22".
  if (address.empty()) throw UsageError(option + " needs an address before the port: \"" + text + "\"");
  return Listen{address, static_cast<unsigned short>(port)};
}

}  // namespace

std::string Listen::Text() const {
  // Puts back the brackets that ParseListen took off, without which the port would run into an
  // IPv6 address.
  const std::string host = address.find(':') == std::string::npos ? address : "[" + address + "]";
  return host + ":" + std::to_string(port);
}

HostOptions ParseHostOptions(int argc, char** argv) {
  HostOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves the loop's own i on, so the value is not read again as an option. The next argument is
    // taken whatever it looks like: "--dir --ssh" sets the folder to "--ssh".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--dir") {
      o.dir = value();
      if (o.dir.empty()) throw UsageError("--dir needs a folder");
    } else if (arg == "--ssh") {
      o.ssh = ParseListen(arg, value());
    } else if (arg == "--telnet") {
      o.telnet = ParseListen(arg, value());
    } else if (arg == "--web") {
      o.web = ParseListen(arg, value());
    } else if (arg == "--tls-cert") {
      o.tls_cert = value();
    } else if (arg == "--tls-key") {
      o.tls_key = value();
    } else if (arg == "--nodes") {
      if (!ParseNumber(value(), 1, kMostNodes, o.nodes)) {
        throw UsageError("--nodes needs a number from 1 to " + std::to_string(kMostNodes));
      }
    } else if (arg == "--minutes") {
      if (!ParseNumber(value(), 1, 24 * 60, o.minutes)) throw UsageError("--minutes needs a number from 1 to 1440");
    } else if (arg == "--hash-memory") {
      if (!ParseNumber(value(), 64, 1024 * 1024, o.hash_memory)) {
        throw UsageError("--hash-memory needs a number of MiB from 64 to 1048576");
      }
    } else if (arg == "--reset") {
      o.reset = value();
      if (o.reset.empty()) throw UsageError("--reset needs the player's name");
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  if (o.tls_cert.empty() != o.tls_key.empty()) throw UsageError("--tls-cert and --tls-key go together");
  if (!o.tls_cert.empty() && !o.web) throw UsageError("--tls-cert is for the page, and --web is off");
  if (!o.ssh && !o.telnet && !o.web) throw UsageError("every way in is off");
  return o;
}

}  // namespace dh::host
