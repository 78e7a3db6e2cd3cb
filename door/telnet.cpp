/*
 * Splits the client's byte stream into plain data and telnet commands with a state machine that
 * takes one byte at a time. Offer produces the opening requests and marks both options as on.
 * Input then walks each read, returns the data and passes option commands to Negotiate, which
 * appends its answers to reply. Parser state and option flags live in the object, so each
 * connection needs its own Telnet. Output keeps no state.
 */
#include "door/telnet.h"

namespace dh {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr unsigned char kEcho = 1, kSuppressGoAhead = 3;

void Say(std::string& reply, unsigned char verb, unsigned char option) {
  reply += static_cast<char>(kIac);
  reply += static_cast<char>(verb);
  reply += static_cast<char>(option);
}

}  // namespace

std::string Telnet::Offer() {
  std::string out;
  Say(out, kWill, kEcho);
  Say(out, kWill, kSuppressGoAhead);
  // Counted as on from the offer itself, so the client's confirming DO finds no change and gets no
  // answer.
  we_echo_ = we_sga_ = true;
  return out;
}

// Each side's state changes only on a real change of mode, so answers never
// loop: a request for the mode already in force is not answered.
void Telnet::Negotiate(unsigned char verb, unsigned char option, std::string& reply) {
  // Null stands for an option we never perform: DO for it is refused with WONT, DONT is ignored.
  bool* ours = option == kEcho ? &we_echo_ : option == kSuppressGoAhead ? &we_sga_ : nullptr;
  switch (verb) {
    case kDo:
      if (ours == nullptr) {
        Say(reply, kWont, option);
      } else if (!*ours) {
        *ours = true;
        Say(reply, kWill, option);
      }
      break;
    case kDont:
      if (ours != nullptr && *ours) {
        *ours = false;
        Say(reply, kWont, option);
      }
      break;
    case kWill:
      // The client may turn on suppress-go-ahead and nothing else; other offers get DONT each
      // time.
      if (option != kSuppressGoAhead) {
        Say(reply, kDont, option);
      } else if (!they_sga_) {
        they_sga_ = true;
        Say(reply, kDo, option);
      }
      break;
    case kWont:
      if (option == kSuppressGoAhead && they_sga_) {
        they_sga_ = false;
        Say(reply, kDont, option);
      }
      break;
  }
}

std::string Telnet::Input(std::string_view bytes, std::string& reply) {
  std::string data;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kCommand;
        } else {
          data += ch;
        }
        break;
      case State::kCommand:
        if (b == kIac) {
          // A doubled 0xFF is one data byte of that value.
          data += ch;
          state_ = State::kData;
        } else if (b >= kWill && b <= kDont) {
          // Kept in the object because the option byte may come with the next read.
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, GA, AYT and the like carry no data
        }
        break;
      case State::kOption:
        Negotiate(verb_, b, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) state_ = State::kSubCommand;
        break;
      case State::kSubCommand:
        // Only IAC SE ends a subnegotiation; after IAC, another byte, a doubled 0xFF included,
        // leads back to skipping.
        state_ = b == kSe ? State::kData : State::kSub;
        break;
    }
  }
  return data;
}

std::string Telnet::Output(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    out += ch;
    if (static_cast<unsigned char>(ch) == kIac) out += ch;
  }
  return out;
}

}  // namespace dh
