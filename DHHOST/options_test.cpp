/*
 * Runs ParseHostOptions on argument lists built by Parse, which supplies the program name that the
 * parser skips. One test reads back defaults and changed values, the other expects a UsageError
 * for each bad list.
 */
#include "DHHOST/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace dh::host {
namespace {

HostOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "DHHOST");
  std::vector<char*> argv;
  // The pointers are taken after the insert, which may move the strings, and stay good through the
  // call because args is this function's own copy.
  for (std::string& a : args) argv.push_back(a.data());
  return ParseHostOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(HostOptions, LoopbackByDefaultAndEachWayInMovedOrOff) {
  const HostOptions plain = Parse({});
  EXPECT_EQ(plain.ssh->Text(), "127.0.0.1:2222");
  EXPECT_EQ(plain.telnet->Text(), "127.0.0.1:2323");
  EXPECT_EQ(plain.web->Text(), "127.0.0.1:8023");
  EXPECT_EQ(plain.nodes, 4);
  EXPECT_EQ(plain.minutes, 60);
  const HostOptions moved = Parse({"--ssh", "[::1]:22", "--telnet", "off", "--web", "0.0.0.0:443", "--nodes", "30"});
  EXPECT_EQ(moved.ssh->address, "::1");
  EXPECT_EQ(moved.ssh->Text(), "[::1]:22");
  EXPECT_FALSE(moved.telnet);
  EXPECT_EQ(moved.web->port, 443);
  EXPECT_EQ(moved.nodes, 30);
}

TEST(HostOptions, WhatItCannotUseIsAUsageError) {
  // These cover bad values (251 is one node too many), a missing value, an unknown option, and
  // options that are wrong only in combination.
  const std::vector<std::vector<std::string>> wrong = {
      {"--ssh", "2222"},
      {"--ssh", "127.0.0.1:70000"},
      {"--telnet", ":23"},
      {"--nodes", "0"},
      {"--nodes", "251"},
      {"--minutes", "x"},
      {"--tls-cert", "c.pem"},
      {"--web", "off", "--tls-cert", "c", "--tls-key", "k"},
      {"--ssh", "off", "--telnet", "off", "--web", "off"},
      {"--reset"},
      {"--what"},
  };
  for (const auto& args : wrong) EXPECT_THROW(Parse(args), UsageError) << args[0];
}

}  // namespace
}  // namespace dh::host
