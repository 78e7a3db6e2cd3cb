/*
 * Feeds whole command lines to ParseHostOptions and checks the status, the filled struct and the
 * captured output. Three tests take lines that must be accepted (the defaults and moved addresses,
 * universes, help), and the last takes lines that must each end in status 2 with one line of
 * error. Every Parse call begins with a fresh HostOptions, so no case sees the values of another.
 */
#include "DHHOST/host_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dh::host {
namespace {

// What one run leaves behind; status is empty when the host should start, which is not the same as
// the 0 that --help gives.
struct Parsed {
  std::optional<int> status;
  HostOptions options;
  std::string out, err;
};

Parsed Parse(std::vector<const char*> args) {
  // The parser takes the first argument for the program's name, so without this the first real
  // option would be lost.
  args.insert(args.begin(), "DHHOST");
  Parsed p;
  // GoogleTest allows one capture of a stream at a time, so both are ended again before Parse
  // returns.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  p.status = ParseHostOptions(static_cast<int>(args.size()), args.data(), p.options);
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(HostOptions, LoopbackByDefaultAndEachWayInMovedOrOff) {
  const Parsed plain = Parse({});
  // ASSERT ends the test here on a failure, with the error text shown, before the optionals below
  // are dereferenced.
  ASSERT_EQ(plain.status, std::nullopt) << plain.err;
  EXPECT_EQ(plain.options.ssh->Text(), "127.0.0.1:2222");
  EXPECT_EQ(plain.options.telnet->Text(), "127.0.0.1:2323");
  EXPECT_EQ(plain.options.web->Text(), "127.0.0.1:8023");
  EXPECT_EQ(plain.options.nodes, 4);
  EXPECT_EQ(plain.options.minutes, 60);
  EXPECT_FALSE(plain.options.rlogin);
  EXPECT_EQ(Parse({"--rlogin", "5513"}).options.rlogin->Text(), "127.0.0.1:5513");
  EXPECT_EQ(Parse({"--rlogin", "[::1]:513"}).options.rlogin->Text(), "[::1]:513");
  EXPECT_FALSE(Parse({"--rlogin", "5513", "--rlogin", "off"}).options.rlogin);
  // Both spellings, "--nodes=30" and "--nodes 30", have to work. --web is given three times with
  // off between, and the last address must stand.
  const Parsed moved =
      Parse({"--ssh", "[::1]:22", "--telnet=off", "--web", "0.0.0.0:443", "--nodes=30", "--dir", "/srv/game",
             "--web", "off", "--web", "0.0.0.0:443"});
  ASSERT_EQ(moved.status, std::nullopt) << moved.err;
  EXPECT_EQ(moved.options.ssh->address, "::1");
  EXPECT_EQ(moved.options.ssh->Text(), "[::1]:22");
  EXPECT_FALSE(moved.options.telnet);
  EXPECT_EQ(moved.options.web->port, 443);
  EXPECT_EQ(moved.options.nodes, 30);
  EXPECT_EQ(moved.options.dir, "/srv/game");
  EXPECT_EQ(Parse({"--add", "Alice Smith"}).options.add, "Alice Smith");
  EXPECT_EQ(Parse({"--reset=Alice Smith"}).options.reset, "Alice Smith");
}

TEST(HostOptions, UniversesByCodeBesideTheDefaultOne) {
  // A universe comes before --dir on purpose: the rule that it needs --dir is checked after the
  // whole line is read, so order does not matter. In "--universe=T2=/srv/t2" the first '=' ends
  // the option's name and the second divides code from folder.
  const Parsed p = Parse({"--universe", "blue=/srv/blue", "--dir", "/srv/main", "--universe=T2=/srv/t2", "--nodes=3"});
  ASSERT_EQ(p.status, std::nullopt) << p.err;
  EXPECT_EQ(p.options.dir, "/srv/main");
  ASSERT_EQ(p.options.universes.size(), 2U);
  EXPECT_EQ(p.options.universes[0].code, "BLUE");
  EXPECT_EQ(p.options.universes[0].dir, "/srv/blue");
  EXPECT_EQ(p.options.universes[1].code, "T2");
  EXPECT_EQ(p.options.universes[1].dir, "/srv/t2");
  EXPECT_EQ(p.options.nodes, 3);
}

TEST(HostOptions, HelpListsEveryOptionOnStandardOutput) {
  const Parsed help = Parse({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The last entry is no option but the default telnet address, which shows that the help takes
  // its defaults from the struct.
  for (const char* option : {"--dir", "--ssh", "--telnet", "--web", "--tls-cert", "--tls-key", "--nodes", "--minutes",
                             "--reset", "--add", "--rlogin", "--universe", "127.0.0.1:2323"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
  }
}

TEST(HostOptions, WhatItCannotUseIsAUsageErrorInOneLine) {
  // Some lines break a single value, such as port 70000 or 251 nodes; others hold good values that
  // clash, such as blue after BLUE, or "/srv/blue/" after "/srv/blue".
  const std::vector<std::vector<const char*>> wrong = {
      {"--ssh", "2222"},
      {"--ssh", "127.0.0.1:70000"},
      {"--ssh", "127.0.0.1:"},
      {"--telnet", ":23"},
      {"--nodes", "0"},
      {"--nodes", "251"},
      {"--minutes", "x"},
      {"--dir", ""},
      {"--tls-cert", "c.pem"},
      {"--web", "off", "--tls-cert", "c", "--tls-key", "k"},
      {"--ssh", "off", "--telnet", "off", "--web", "off"},
      {"--rlogin", "x"},
      {"--rlogin", "70000"},
      {"--rlogin", ":513"},
      {"--reset"},
      {"--add", ""},
      {"--reset", "Alice Smith", "--add", "Bob Jones"},
      {"--what"},
      {"stray"},
      {"--universe", "BLUE=/srv/blue"},
      {"--dir", "/srv/main", "--universe", "/srv/blue"},
      {"--dir", "/srv/main", "--universe", "=/srv/blue"},
      {"--dir", "/srv/main", "--universe", "BLUE="},
      {"--dir", "/srv/main", "--universe", "NINELETTR=/srv/blue"},
      {"--dir", "/srv/main", "--universe", "BL-UE=/srv/blue"},
      {"--dir", "/srv/main", "--universe", "BLUE=/srv/blue", "--universe", "blue=/srv/other"},
      {"--dir", "/srv/main", "--universe", "BLUE=/srv/blue", "--universe", "TEST=/srv/blue/"},
      {"--dir", "/srv/main", "--universe", "BLUE=/srv/x/../main"},
  };
  for (const auto& args : wrong) {
    const Parsed p = Parse(args);
    EXPECT_EQ(p.status, 2) << args[0];
    EXPECT_EQ(p.out, "") << args[0];
    // Exactly one newline means the message is a single finished line, without the help text after
    // it.
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    EXPECT_TRUE(p.err.starts_with("DHHOST: ")) << p.err;
  }
}

}  // namespace
}  // namespace dh::host
