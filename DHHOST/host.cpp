#include "DHHOST/host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "DHHOST/door.h"
#include "DHHOST/limits.h"
#include "DHHOST/ssh.h"
#include "DHHOST/web.h"
#include "store/clock.h"
#include "store/data_file.h"
#include "store/fault.h"
#include "store/options.h"

namespace dh::host {
namespace fs = std::filesystem;
namespace {

constexpr char kAllBusy[] = "\r\nAll nodes are busy; please call again later.\r\n";
constexpr char kGoingDown[] = "\r\nThe host is going down; please call again later.\r\n";

std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string Length(std::chrono::steady_clock::duration d) {
  const long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// The caller's side of the socket is closed (a hang-up) when a peek finds its end.
bool CallerGone(int fd) {
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

std::string HowItEnded(int status, bool caller_gone) {
  if (WIFSIGNALED(status)) return "the game was killed by signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case 0:
      return caller_gone ? "the caller hung up" : "the game ended the call";
    case 1:
      return "a fault ended the game (its report is on the host's standard error)";
    case 2:
      return "the game could not start (the reason is on the host's standard error)";
    default:
      return "the game ended with status " + std::to_string(WEXITSTATUS(status));
  }
}

// Says goodbye and closes: the caller gets the text before the end, even if
// he is still sending.
Task<void> Farewell(Stream& stream, const std::string& text) {
  boost::system::error_code ec;
  asio::steady_timer limit(stream.get_executor(), std::chrono::seconds(2));
  limit.async_wait([&stream](const boost::system::error_code& e) {
    if (!e) stream.cancel();
  });
  if (!text.empty())
    co_await asio::async_write(stream, asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
  stream.shutdown(Stream::shutdown_send, ec);
  char drain[1024];
  while (!ec) co_await stream.async_read_some(asio::buffer(drain), asio::redirect_error(asio::use_awaitable, ec));
  limit.cancel();
  stream.close(ec);
}

Task<void> Refused(Stream stream) {
  co_await Farewell(stream, "\r\nToo many callers from your address or logging in; please call again later.\r\n");
}

// DH500T beside this program (installed), or in the build tree's own folder.
std::string DoorProgram() {
  const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
  for (const fs::path& p : {self / "DH500T", self.parent_path() / "DH500T" / "DH500T"}) {
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  throw StartError("the game program DH500T is neither beside DHHOST nor in " +
                   (self.parent_path() / "DH500T").string());
}

}  // namespace

asio::ip::tcp::acceptor OpenListener(asio::io_context& io, const Listen& where, const std::string& what) {
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(where.address, ec);
  if (ec) throw StartError(what + ": \"" + where.address + "\" is not an IP address");
  asio::ip::tcp::acceptor acceptor(io);
  const asio::ip::tcp::endpoint endpoint(address, where.port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec == asio::error::address_in_use) throw StartError(what + " port " + where.Text() + " is taken");
  if (ec) throw StartError(what + " cannot listen on " + where.Text() + ": " + ec.message());
  ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
  return acceptor;
}

void RequireUniverse(const std::string& game_dir) {
  if (!fs::exists(kDataFileName)) {
    throw StartError(game_dir + " holds no universe (no " + kDataFileName + "): make one with DHINT500 first");
  }
}

bool PlayerExists(const std::string& name) {
  RetryState retry;
  SystemClock clock;
  DataFile data(retry, clock);
  return data.ScanPlayers(2, [&](int, const PlayerRecord& p) { return p.name_length() >= 1 && p.name() == name; }) != 0;
}

Host::Host(asio::io_context& io, const HostOptions& options, const std::string& game_dir)
    : io_(io),
      options_(options),
      game_dir_(game_dir),
      context_{hashes_, files_, accounts_, addresses_, PlayerExists},
      stop_signals_(io, SIGTERM, SIGINT),
      child_signals_(io, SIGCHLD) {
  door_program_ = DoorProgram();
  if (options_.ssh) ssh_ = std::make_unique<SshServer>(*this, OpenListener(io_, *options_.ssh, "SSH"), kHostKeyName);
  if (options_.telnet) telnet_.emplace(OpenListener(io_, *options_.telnet, "telnet"));
  if (options_.web) web_ = std::make_unique<WebServer>(*this, OpenListener(io_, *options_.web, "web"), options_);
  nodes_.resize(static_cast<std::size_t>(options_.nodes));
  for (Node& n : nodes_) n.done = std::make_unique<asio::steady_timer>(io_);
  log_fd_ = ::open(kHostLogName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (log_fd_ < 0) throw StartError(std::string(kHostLogName) + " cannot be opened: " + std::strerror(errno));
  ::signal(SIGPIPE, SIG_IGN);
}

Host::~Host() {
  hashes_.join();
  files_.join();
  if (log_fd_ >= 0) ::close(log_fd_);
}

std::string LogLine(const std::string& text) { return LocalTime() + " " + text + "\n"; }

void Host::Log(const std::string& text) {
  const std::string line = LogLine(text);
  [[maybe_unused]] const ssize_t n = ::write(log_fd_, line.data(), line.size());
}

void Host::Run() {
  if (ssh_) {
    const auto e = ssh_->where();
    std::cout << "SSH callers: ssh -p " << e.port() << " " << e.address().to_string() << " (host key "
              << ssh_->Fingerprint() << ")\n";
    ssh_->Start();
  }
  if (telnet_) {
    const auto e = telnet_->local_endpoint();
    std::cout << "Telnet callers: telnet " << e.address().to_string() << " " << e.port() << "\n";
    asio::co_spawn(io_, AcceptTelnet(), asio::detached);
  }
  if (web_) {
    std::cout << "Browser callers: " << web_->Address() << "\n";
    web_->Start();
  }
  std::cout.flush();
  Log("host started with " + std::to_string(nodes_.size()) + " nodes");
  asio::co_spawn(io_, WaitForSignals(), asio::detached);
  asio::co_spawn(io_, ReapDoors(), asio::detached);
  io_.run();
  if (ssh_) ssh_->Join();
  Log("host stopped");
}

Task<void> Host::WaitForSignals() {
  boost::system::error_code ec;
  co_await stop_signals_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  if (!ec) Stop();
}

void Host::Stop() {
  stopping_ = true;
  boost::system::error_code ec;
  if (telnet_) telnet_->close(ec);
  if (ssh_) ssh_->Stop();
  if (web_) web_->Stop();
  // A log-in reads no more (now or after a password check it waits for), and
  // says why it ends.
  for (Stream* s : logging_in_) s->shutdown(Stream::shutdown_receive, ec);
  // Every door sees its caller hang up.
  for (Node& n : nodes_) {
    if (n.busy && n.socket != nullptr) ::shutdown(n.socket->native_handle(), SHUT_RDWR);
  }
  CheckDone();
}

void Host::CheckDone() {
  if (stopping_ && calls_ == 0) child_signals_.cancel();
}

Task<void> Host::ReapDoors() {
  for (;;) {
    boost::system::error_code ec;
    co_await child_signals_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    for (Node& n : nodes_) {
      int status = 0;
      if (n.pid > 0 && ::waitpid(n.pid, &status, WNOHANG) == n.pid) {
        n.pid = -1;
        n.ended = true;
        n.status = status;
        n.done->cancel();
      }
    }
  }
}

Task<void> Host::AcceptTelnet() {
  for (;;) {
    boost::system::error_code ec;
    asio::ip::tcp::socket socket = co_await telnet_->async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted || stopping_) co_return;
    if (ec) continue;  // a connection that went before it was taken
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    const std::string address = socket.remote_endpoint(ec).address().to_string();
    auto ticket = addresses_.Admit(address);
    if (!ticket) {
      Log("telnet " + address + ": refused: too many connections");
      asio::co_spawn(io_, Refused(Stream(std::move(socket))), asio::detached);
      continue;
    }
    Serve(Stream(std::move(socket)), "telnet", std::move(*ticket));
  }
}

void Host::Serve(Stream stream, std::string way, AddressBook::Ticket ticket) {
  asio::co_spawn(io_, Call(std::move(stream), std::move(way), std::move(ticket)), asio::detached);
}

int Host::FreeNodes() const {
  int free = 0;
  for (const Node& n : nodes_) free += !n.busy;
  return free;
}

Task<void> Host::Call(Stream stream, std::string way, AddressBook::Ticket ticket) {
  ++calls_;
  struct Done {
    Host* host;
    ~Done() {
      --host->calls_;
      host->CheckDone();
    }
  } done{this};
  const std::string who = way + " " + ticket.address();
  if (stopping_) co_return co_await Farewell(stream, kGoingDown);
  if (FreeNodes() == 0) {
    Log(who + ": all nodes busy");
    co_return co_await Farewell(stream, kAllBusy);
  }
  LogInResult in;
  {
    LogInLink link(stream);
    logging_in_.insert(&stream);
    in = co_await LogIn(link, context_, ticket.address());
    logging_in_.erase(&stream);
  }
  const std::string caller = "\"" + in.name + "\" " + who;
  if (in.made) Log(caller + ": new account");
  if (stopping_) co_return co_await Farewell(stream, kGoingDown);
  if (!in.account) {
    Log(caller + ": not logged in: " + in.outcome);
    co_return co_await Farewell(stream, "");
  }
  for (const Node& n : nodes_) {
    if (n.busy && n.name == in.account->name) {
      Log(caller + ": refused: playing on another node already");
      co_return co_await Farewell(stream, "\r\nYou are playing on another node already.\r\n");
    }
  }
  int number = 0;
  while (number < static_cast<int>(nodes_.size()) && nodes_[static_cast<std::size_t>(number)].busy) ++number;
  if (number == static_cast<int>(nodes_.size())) {
    Log(caller + ": all nodes busy");
    co_return co_await Farewell(stream, kAllBusy);
  }
  Node& node = nodes_[static_cast<std::size_t>(number)];
  ++number;
  node.busy = true;
  node.ended = false;
  node.name = in.account->name;
  node.socket = &stream;
  ticket.Playing();
  const auto start = std::chrono::steady_clock::now();
  try {
    const std::string drop = WriteDropFile(game_dir_, {in.account->name, in.account->ansi, options_.minutes, number});
    node.pid = StartDoor(door_program_, game_dir_, drop, stream.native_handle());
  } catch (const std::exception& e) {
    Log(caller + ": node " + std::to_string(number) + ": " + e.what());
    node.pid = -1;
  }
  if (node.pid < 0) {
    node.busy = false;
    node.socket = nullptr;
    Log(caller + ": node " + std::to_string(number) + ": the game could not be started");
    co_return co_await Farewell(stream, "\r\nThe game cannot be started just now; please call again later.\r\n");
  }
  Log("node " + std::to_string(number) + " " + caller + ": call started");
  if (!node.ended) {
    boost::system::error_code ec;
    node.done->expires_at(asio::steady_timer::time_point::max());
    co_await node.done->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  const bool gone = CallerGone(stream.native_handle());
  Log("node " + std::to_string(number) + " " + caller + ": " + HowItEnded(node.status, gone) +
      (stopping_ ? " (host going down)" : "") + ", after " + Length(std::chrono::steady_clock::now() - start));
  node.busy = false;
  node.socket = nullptr;
  node.name.clear();
  boost::system::error_code ec;
  stream.close(ec);
  if (web_) web_->CallEnded();
}

std::string Host::Scoreboard() const {
  std::string name;
  try {
    name = ReadOptions().scoreboard_file;
  } catch (const std::exception&) {
    return "";
  }
  std::ifstream in(name, std::ios::binary);
  std::string text;
  text.resize(kScoreboardLimit);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace dh::host
