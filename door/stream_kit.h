#pragma once
// The kit over a byte stream to the caller: the local console, standard input
// and output, or a telnet socket. Colours go out as ANSI SGR to ANSI callers
// and not at all to plain ones; lines end in CR LF. What the game sends is
// gathered and written in one write when the game next waits for the caller
// (a key, a line, a pause, a timed wait, the end of the call), when the
// gathered bytes reach kGatherLimit, or at Flush: a long answer, such as the
// ranking of every player, goes out in a few large writes. While the call is
// held (the maintenance) each output goes at once, so that its progress shows.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "door/console.h"
#include "door/drop_file.h"
#include "door/keys.h"
#include "door/kit.h"
#include "door/telnet.h"
#include "store/clock.h"

namespace dh {

class StreamKit : public Kit {
 public:
  enum class Link {
    kConsole,  // the sysop at this terminal: raw keys, local text on the same screen
    kStdio,    // the board's caller on the given descriptors (raw keys on a terminal), local text on stderr
    kTelnet,   // the board's caller on a telnet socket, local text on stderr
  };
  static constexpr std::size_t kLineLimit = 80;
  static constexpr std::size_t kGatherLimit = 256 * 1024;

  // For kConsole an empty caller name is asked for at KitStart. On kTelnet the
  // kit answers the client's requests and, with offer_telnet, also offers
  // echo and suppress-go-ahead at KitStart (a board's telnet server has
  // negotiated them before it hands the socket over).
  StreamKit(RetryState& retry, Clock& clock, Link link, int in_fd, int out_fd, CallerInfo caller,
            bool offer_telnet = false);
  // What is still gathered goes out, however the program ends.
  ~StreamKit() override;
  StreamKit(const StreamKit&) = delete;
  StreamKit& operator=(const StreamKit&) = delete;

  void KitStart() override;
  void KitClearScreen() override;
  void KitNewLine() override;
  void KitSendLine() override;
  void KitSendText() override;
  void KitReadLine() override;
  void KitReadKey() override;
  void KitPause() override;
  void KitPagePause() override;
  void KitShowFile(const std::string& file_name) override;
  void KitWait() override;
  [[noreturn]] void KitLeave() override;
  void ShowLocal(const std::string& text) override;
  void ShowLocalText(const std::string& text) override;
  void SetTimeLimits(int idle_minutes, int max_minutes) override;
  void HoldCall(bool hold) override;
  void Flush() override;

 private:
  struct Deadline {
    long long at = 0;  // seconds on the clock; 0: none
    const char* notice = nullptr;
  };

  enum class Next { kOutput, kWait };
  long long NowSeconds();
  // Ends the call if the caller hung up or the time of the call is over. The
  // clock is read before a wait and for the first output after a write, not
  // for every line.
  void Check(Next next);
  // The first limit to come; the idle limit counts only while reading.
  Deadline Nearest(bool reading);
  [[noreturn]] void EndCall(const char* reason, const std::string& notice);
  [[noreturn]] void CarrierLost();
  // The caller is gone (a hang-up, a closed or stalled link): the call ends,
  // or, while it is held, this is noted and nothing more is sent.
  void LinkGone();
  // When a write that cannot go on ends the call: at the nearest time limit,
  // after the idle time, and after three minutes at the most.
  long long WriteDeadline();
  void Send(bool ends_line);
  // Gathers text for the caller (on telnet with 0xFF doubled).
  void Put(std::string_view bytes);
  // Gathers bytes as they are (telnet commands).
  void PutRaw(std::string_view bytes);
  // Writes to the caller, waiting for a slow link up to WriteDeadline.
  void WriteOut(std::string_view bytes);
  // One write that does not wait, whatever mode the board left the link in
  // (but a link that could not be opened again: see own_fd_).
  ssize_t WriteNow(const char* data, std::size_t size);
  std::string Attributes() const;
  unsigned char NextByte();
  KeyDecoder::Key NextKey(char& c);
  std::string ReadLineText();
  char ReadKeyChar();
  void Prompt(const std::string& text);
  void Unprompt(const std::string& text);

  Clock& clock_;
  Link link_;
  int in_fd_, out_fd_;
  CallerInfo caller_;
  bool offer_telnet_;
  std::optional<RawConsole> console_;
  Telnet telnet_;
  bool ansi_ = false;
  bool ended_ = false;      // the call is over
  bool held_ = false;       // HoldCall: ending the call waits
  bool link_gone_ = false;  // the caller was found gone
  // How WriteNow writes: a socket with send(MSG_DONTWAIT); a pipe or a
  // terminal on a non-blocking open file description of the kit's own
  // (own_fd_, opened once), since the board's description must keep its
  // mode; a regular file, or a link that cannot be opened again, as it is.
  bool socket_ = false;
  int own_fd_ = -1;
  std::string gathered_;  // for the caller, not yet written
  std::string shown_attributes_;
  std::string pending_;  // caller's bytes read but not yet used
  KeyDecoder keys_;
  long long start_ = 0, last_input_ = 0;
  long long idle_seconds_ = 0;
  Deadline max_time_, time_left_;
};

}  // namespace dh
