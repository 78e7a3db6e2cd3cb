#include "DHHOST/web.h"

#include <sodium.h>
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DHHOST/host.h"
#include "DHHOST/limits.h"
#include "door/telnet.h"

namespace dh::host {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using Request = http::request<http::empty_body>;

// The page loads nothing but its own files and talks only to its host.
constexpr char kPolicy[] =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; object-src 'none'; frame-ancestors 'none'";

fs::path PageFolder() { return fs::read_symlink("/proc/self/exe").parent_path() / "web"; }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw StartError(path.string() + " is missing: run npm ci in web/ and build again (or use --web off)");
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class Body>
void Headers(http::response<Body>& r, const char* type) {
  r.set(http::field::server, "DHHOST");
  r.set(http::field::content_type, type);
  r.set(http::field::cache_control, "no-cache");
  r.set("X-Content-Type-Options", "nosniff");
  r.set("Content-Security-Policy", kPolicy);
}

http::response<http::string_body> Reply(const Request& req, http::status status, const char* type, std::string body) {
  http::response<http::string_body> r{status, req.version()};
  Headers(r, type);
  r.keep_alive(req.keep_alive());
  r.body() = std::move(body);
  r.prepare_payload();
  return r;
}

// A strong validator of a file's bytes: the host serves its page's files
// with it and answers 304 Not Modified to a browser that has them already.
std::string EntityTag(const std::string& bytes) {
  unsigned char digest[16];
  ::crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       nullptr, 0);
  char hex[2 * sizeof digest + 1];
  ::sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return "\"" + std::string(hex) + "\"";
}

// True when If-None-Match names the tag (or is "*").
bool HasIt(const Request& req, const std::string& tag) {
  const beast::string_view asked = req[http::field::if_none_match];
  return asked == "*" || asked.find(tag) != beast::string_view::npos;
}

// A WebSocket upgrade from the page itself, or from a program that is no
// browser (which sends no Origin): a browser's request from any other
// site's page could play as whoever uses that browser.
bool FromThePage(const Request& req, bool tls) {
  const beast::string_view origin = req[http::field::origin];
  return origin.empty() ||
         beast::iequals(origin, std::string(tls ? "https://" : "http://") + std::string(req[http::field::host]));
}

// The stream's TLS handshake, when it has TLS.
Task<bool> Handshake(beast::tcp_stream&) { co_return true; }
Task<bool> Handshake(beast::ssl_stream<beast::tcp_stream>& s) {
  boost::system::error_code ec;
  beast::get_lowest_layer(s).expires_after(kPageRequestTime);
  co_await s.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
  co_return !ec;
}

void Close(beast::tcp_stream& s) {
  boost::system::error_code ec;
  s.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
}
void Close(beast::ssl_stream<beast::tcp_stream>& s) { Close(beast::get_lowest_layer(s)); }

// A connection among the open ones, which the host's stop closes, for as long
// as it lives.
struct Open {
  std::set<asio::ip::tcp::socket*>& open;
  asio::ip::tcp::socket* socket;
  Open(std::set<asio::ip::tcp::socket*>& o, asio::ip::tcp::socket* s) : open(o), socket(s) { open.insert(socket); }
  ~Open() { open.erase(socket); }
};

}  // namespace

WebServer::WebServer(Host& host, asio::ip::tcp::acceptor acceptor, const HostOptions& options)
    : host_(host), acceptor_(std::move(acceptor)) {
  const fs::path page = PageFolder();
  const auto serve = [&](const std::string& path, const char* type, const char* name) {
    File& f = files_[path];
    f.type = type;
    f.bytes = ReadWhole(page / name);
    f.tag = EntityTag(f.bytes);
  };
  serve("/", "text/html; charset=utf-8", "index.html");
  serve("/page.js", "text/javascript; charset=utf-8", "page.js");
  serve("/xterm.js", "text/javascript; charset=utf-8", "xterm.js");
  serve("/addon-fit.js", "text/javascript; charset=utf-8", "addon-fit.js");
  serve("/xterm.css", "text/css; charset=utf-8", "xterm.css");
  if (!options.tls_cert.empty()) {
    tls_.emplace(asio::ssl::context::tls_server);
    tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    boost::system::error_code ec;
    tls_->use_certificate_chain_file(options.tls_cert, ec);
    if (ec) throw StartError(options.tls_cert + ": not a usable certificate: " + ec.message());
    tls_->use_private_key_file(options.tls_key, asio::ssl::context::pem, ec);
    if (ec) throw StartError(options.tls_key + ": not a usable private key for the certificate: " + ec.message());
  }
}

WebServer::~WebServer() = default;

std::string WebServer::Address() const {
  const auto e = acceptor_.local_endpoint();
  const std::string a = e.address().to_string();
  return std::string(tls_ ? "https" : "http") + "://" + (e.address().is_v6() ? "[" + a + "]" : a) + ":" +
         std::to_string(e.port()) + "/";
}

void WebServer::Start() { asio::co_spawn(acceptor_.get_executor(), Accept(), asio::detached); }

void WebServer::Stop() {
  stopped_ = true;
  boost::system::error_code ec;
  acceptor_.close(ec);
  for (asio::ip::tcp::socket* s : open_) s->close(ec);
  for (asio::steady_timer* t : waiting_) t->cancel();
}

void WebServer::CallEnded() {
  ++calls_ended_;
  for (asio::steady_timer* t : waiting_) t->cancel();
}

Task<void> WebServer::Accept() {
  for (;;) {
    boost::system::error_code ec;
    asio::ip::tcp::socket socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted || stopped_) co_return;
    if (ec) continue;
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    const std::string address = socket.remote_endpoint(ec).address().to_string();
    if (ec) continue;
    auto ticket = host_.addresses().AdmitPage(address);
    if (!ticket) continue;  // closed at once
    if (tls_) {
      asio::co_spawn(acceptor_.get_executor(),
                     Session(beast::ssl_stream<beast::tcp_stream>(std::move(socket), *tls_), std::move(*ticket)),
                     asio::detached);
    } else {
      asio::co_spawn(acceptor_.get_executor(), Session(beast::tcp_stream(std::move(socket)), std::move(*ticket)),
                     asio::detached);
    }
  }
}

// "/scoreboard?after=N": at once when N calls have not ended yet, else after
// the next call's end (or the longest wait). The first line is the number of
// calls ended so far, then the universe's scoreboard.
Task<std::string> WebServer::ScoreboardAfter(const std::string& target, const std::string& universe) {
  const auto at = target.find("after=");
  if (at != std::string::npos && target.substr(at + 6) == std::to_string(calls_ended_) && !stopped_) {
    asio::steady_timer wait(acceptor_.get_executor(), kScoreboardWait);
    waiting_.insert(&wait);
    boost::system::error_code ec;
    co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    waiting_.erase(&wait);
  }
  co_return std::to_string(calls_ended_) + "\n" + host_.Scoreboard(universe);
}

template <class S>
Task<void> WebServer::Session(S stream, AddressBook::Ticket ticket) {
  const std::string address = ticket.address();
  const Open open(open_, &beast::get_lowest_layer(stream).socket());
  if (!co_await Handshake(stream)) co_return;
  beast::flat_buffer buffer;
  for (;;) {
    boost::system::error_code ec;
    beast::get_lowest_layer(stream).expires_after(kPageRequestTime);
    http::request_parser<http::empty_body> parser;
    parser.header_limit(8 * 1024);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    Request req = parser.release();
    const std::string target(req.target());
    if (websocket::is_upgrade(req)) {
      if (target != "/terminal") break;
      if (FromThePage(req, tls_.has_value())) co_return co_await Terminal(std::move(stream), address, std::move(req));
      host_.Log("web " + address + ": refused: a terminal asked for by another site's page");
      auto refusal = Reply(req, http::status::forbidden, "text/plain; charset=utf-8",
                           "The terminal is for this host's own page.\n");
      refusal.keep_alive(false);
      co_await http::async_write(stream, refusal, asio::redirect_error(asio::use_awaitable, ec));
      break;
    }
    http::response<http::string_body> reply;
    std::string path = target.substr(0, target.find('?'));
    // "/CODE/..." is the page of the universe of that code; "/..." the default's.
    std::string universe;
    if (const auto slash = path.find('/', 1); slash != std::string::npos) {
      universe = CodeOf(path.substr(1, slash - 1));
      if (!universe.empty() && host_.Serves(universe)) path.erase(0, slash);
    }
    if (req.method() != http::verb::get) {
      reply = Reply(req, http::status::method_not_allowed, "text/plain; charset=utf-8", "Only GET.\n");
    } else if (path == "/scoreboard") {
      beast::get_lowest_layer(stream).expires_never();
      reply = Reply(req, http::status::ok, "text/plain; charset=utf-8", co_await ScoreboardAfter(target, universe));
      beast::get_lowest_layer(stream).expires_after(kPageRequestTime);
    } else if (const auto file = files_.find(path); file != files_.end()) {
      const File& f = file->second;
      reply = HasIt(req, f.tag) ? Reply(req, http::status::not_modified, f.type.c_str(), "")
                                : Reply(req, http::status::ok, f.type.c_str(), f.bytes);
      reply.set(http::field::etag, f.tag);
    } else {
      reply = Reply(req, http::status::not_found, "text/plain; charset=utf-8", "Not here.\n");
    }
    co_await http::async_write(stream, reply, asio::redirect_error(asio::use_awaitable, ec));
    if (ec || !reply.keep_alive() || stopped_) break;
  }
  Close(stream);
}

// The page's terminal: the WebSocket relayed to the host's side of a socket
// pair as the caller's telnet stream, or, when the host turns the caller
// away, his one line and the close.
template <class S, class R>
Task<void> WebServer::Terminal(S stream, std::string address, R req) {
  auto ticket = host_.addresses().Admit(address);
  if (!ticket) host_.Log("web " + address + ": refused: too many connections");
  struct Link {
    websocket::stream<S> ws;
    asio::local::stream_protocol::socket mine;
  };
  auto link = std::make_shared<Link>(
      Link{websocket::stream<S>(std::move(stream)), asio::local::stream_protocol::socket(acceptor_.get_executor())});
  beast::get_lowest_layer(link->ws).expires_never();
  asio::ip::tcp::socket* socket = &beast::get_lowest_layer(link->ws).socket();
  SetUpCallerSocket(socket->native_handle());
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  link->ws.set_option(timeouts);
  // The caller's keys are read in pieces of a bounded size, however long his
  // message (a paste is one).
  link->ws.read_message_max(0);
  link->ws.binary(true);
  boost::system::error_code ec;
  {
    const Open open(open_, socket);  // the host's stop ends the upgrade; after it, the call
    co_await link->ws.async_accept(req, asio::redirect_error(asio::use_awaitable, ec));
  }
  if (ec) co_return;
  asio::local::stream_protocol::socket theirs(acceptor_.get_executor());
  if (ticket) asio::local::connect_pair(link->mine, theirs, ec);
  if (ticket && !ec) {
    host_.Serve(Stream(std::move(theirs)), "web", std::move(*ticket));
    // The caller's keys go to the host's side as they come, 0xFF doubled; when
    // the caller goes, the host's side sees its end. Each way holds one piece
    // at most and waits for its own side only.
    asio::co_spawn(
        acceptor_.get_executor(),
        [link]() -> Task<void> {
          char keys[4096];
          boost::system::error_code e;
          for (;;) {
            const std::size_t n =
                co_await link->ws.async_read_some(asio::buffer(keys), asio::redirect_error(asio::use_awaitable, e));
            if (e) break;
            const std::string out = Telnet::Output(std::string_view(keys, n));
            co_await asio::async_write(link->mine, asio::buffer(out), asio::redirect_error(asio::use_awaitable, e));
            if (e) break;
          }
          link->mine.shutdown(asio::local::stream_protocol::socket::shutdown_both, e);
        },
        asio::detached);
    // What the host's side sends goes to the page as it comes, without telnet
    // commands; its end closes the WebSocket.
    Telnet gateway;
    char bytes[4096];
    for (;;) {
      const std::size_t n =
          co_await link->mine.async_read_some(asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      std::string ignored;
      const std::string out = gateway.Input(std::string_view(bytes, n), ignored);
      if (out.empty()) continue;
      co_await link->ws.async_write(asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
    }
  } else {
    const std::string line = std::string("\r\n") + kTooManyConnections + "\r\n";
    co_await link->ws.async_write(asio::buffer(line), asio::redirect_error(asio::use_awaitable, ec));
  }
  // The close waits for the caller's answer no longer than a goodbye may take.
  timeouts.handshake_timeout = kFarewellTime;
  link->ws.set_option(timeouts);
  co_await link->ws.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
}

}  // namespace dh::host
