#pragma once
// SSH callers (libssh): the host's own key, made on first start; an
// interactive shell channel and nothing else (no commands, no forwarding, no
// subsystems). The SSH log-in itself asks nothing: the caller logs in with the
// host's own dialogue inside the encrypted channel, as every caller does, and
// the channel is relayed to a socket pair whose other end the host serves as
// a telnet stream. Each connection has a thread of its own, which never
// blocks: it polls the connection and the relay, so the host's stop reaches
// it in any state.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "DHHOST/addresses.h"
#include "DHHOST/asio.h"

struct ssh_bind_struct;
struct ssh_key_struct;

namespace dh::host {

class Host;

class SshServer {
 public:
  // Loads the host key from key_file, or makes it there (readable by its
  // owner alone); StartError when it cannot.
  SshServer(Host& host, asio::ip::tcp::acceptor acceptor, const std::string& key_file);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  asio::ip::tcp::endpoint where() const { return acceptor_.local_endpoint(); }
  std::string Fingerprint() const { return fingerprint_; }
  void Start();
  // Takes no more callers; connections not yet in their shell end (the
  // others end when the host hangs up their calls).
  void Stop();
  // Waits until every connection's thread has ended.
  void Join();

 private:
  Task<void> Accept();
  // A connection with no ticket is refused, with the reason, once its key
  // exchange lets the host say it.
  void Connection(void* session, std::string address, std::optional<AddressBook::Ticket> ticket);

  Host& host_;
  asio::ip::tcp::acceptor acceptor_;
  ssh_bind_struct* bind_ = nullptr;
  std::string fingerprint_;
  std::mutex mutex_;
  std::condition_variable ended_;
  int connections_ = 0;
  std::atomic<int> refusing_ = 0;  // refused connections being told so
};

}  // namespace dh::host
