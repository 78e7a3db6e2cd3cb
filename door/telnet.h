#pragma once
// Telnet on the caller's socket: the options the game offers, the commands
// taken out of what the client sends, and 0xFF doubled in what is sent.
#include <string>
#include <string_view>

namespace dh {

class Telnet {
 public:
  // IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD: sent once at the start.
  std::string Offer();
  // The caller's data in bytes, without any telnet command or subnegotiation;
  // answers to the client's option requests are added to reply. A command
  // split across reads is taken out whole.
  std::string Input(std::string_view bytes, std::string& reply);
  // Text with every 0xFF doubled.
  static std::string Output(std::string_view text);

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubCommand };
  void Negotiate(unsigned char verb, unsigned char option, std::string& reply);

  State state_ = State::kData;
  unsigned char verb_ = 0;
  bool we_echo_ = false, we_sga_ = false, they_sga_ = false;
};

}  // namespace dh
