#pragma once
// Browser callers (Boost.Beast): one page with a terminal and the scoreboard,
// over HTTPS and WSS when a certificate is given. The terminal's WebSocket is
// relayed to a socket pair whose other end the host serves as a telnet
// stream; the scoreboard is fetched again whenever a call ends.
#include <boost/asio/ssl.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "DHHOST/addresses.h"
#include "DHHOST/asio.h"
#include "DHHOST/host_options.h"

namespace dh::host {

class Host;

class WebServer {
 public:
  // Reads the page's files from the web folder beside the program and, with
  // --tls-cert, the certificate and key; StartError when one is missing.
  WebServer(Host& host, asio::ip::tcp::acceptor acceptor, const HostOptions& options);
  ~WebServer();

  std::string Address() const;  // the page's address, such as "http://127.0.0.1:8023/"
  void Start();
  // Takes no more requests and ends the connections it has.
  void Stop();
  // Pages waiting for the scoreboard fetch it now.
  void CallEnded();

 private:
  struct File {
    std::string type, bytes, tag;  // tag: its entity tag, a validator
  };
  template <class S>
  Task<void> Session(S stream, AddressBook::Ticket ticket);
  template <class S, class Request>
  Task<void> Terminal(S stream, std::string address, Request request);
  Task<void> Accept();
  Task<std::string> ScoreboardAfter(const std::string& target, const std::string& universe);

  Host& host_;
  asio::ip::tcp::acceptor acceptor_;
  std::optional<asio::ssl::context> tls_;
  std::map<std::string, File> files_;
  std::set<asio::ip::tcp::socket*> open_;
  std::set<asio::steady_timer*> waiting_;
  long long calls_ended_ = 0;
  bool stopped_ = false;
};

}  // namespace dh::host
