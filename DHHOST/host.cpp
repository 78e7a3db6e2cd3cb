/*
 * Takes callers in by SSH, telnet, browser and RLogin, logs them in and runs the game for each on
 * a node of a universe. Telnet callers go through Call and boards' links through RLoginLink, a
 * relay and LinkCall; both end in Play, which leases a node, starts the door on the caller's
 * socket and sleeps until ReapDoors reports its exit. The constructor takes locks and ports, Run
 * drives the coroutines on one io_context, and Stop wakes whatever is waiting. Each wait therefore
 * checks stopping_ afterwards, and ReapDoors must outlast the last call.
 */
#include "DHHOST/host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "DHHOST/door.h"
#include "DHHOST/limits.h"
#include "DHHOST/rlogin.h"
#include "DHHOST/ssh.h"
#include "DHHOST/web.h"
#include "store/clock.h"
#include "store/data_file.h"
#include "store/fault.h"
#include "store/options.h"
#include "door/telnet.h"

namespace dh::host {
namespace fs = std::filesystem;
namespace {

// A refusal's line as the caller's terminal shows it.
std::string Said(const char* line) { return std::string("\r\n") + line + "\r\n"; }

// localtime_r fills a buffer of the caller's own, so threads do not share a result. The text is 19
// characters for a four-digit year and fits the buffer.
std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Whole seconds, with the fraction dropped: 3725 seconds give 3725 / 3600 = 1, 3725 / 60 % 60 = 2
// and 3725 % 60 = 5, so "01:02:05". Hours past 99 take more digits and do not wrap into days.
std::string Length(std::chrono::steady_clock::duration d) {
  const long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// The caller's side of the socket has ended (a hang-up, or a reset), even
// with keys of his that the game never read.
bool CallerGone(int fd) {
  // POLLRDHUP has to be asked for, while POLLHUP and POLLERR are reported unasked. The zero
  // timeout makes this a look at the present state, and unread input does not hide the hang-up as
  // it would from a read.
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// A signal is tested for first, because WEXITSTATUS means something only for a process that
// exited. Whether the caller has gone matters only for status 0, which the game also returns when
// he hangs up.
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
  asio::steady_timer limit(stream.get_executor(), kFarewellTime);
  // When the time is over, the pending write or read is cancelled and ends with an error. A
  // cancelled timer arrives here with e set and leaves the stream alone.
  limit.async_wait([&stream](const boost::system::error_code& e) {
    if (!e) stream.cancel();
  });
  if (!text.empty())
    co_await asio::async_write(stream, asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
  // Only the sending side ends here. The caller sees the end after the text, while his own input
  // can still be read below.
  stream.shutdown(Stream::shutdown_send, ec);
  // Input is read and dropped until his side closes or an error comes. Closing a TCP socket with
  // unread input sends a reset, which can destroy text the caller has not yet received.
  char drain[1024];
  while (!ec) co_await stream.async_read_some(asio::buffer(drain), asio::redirect_error(asio::use_awaitable, ec));
  limit.cancel();
  stream.close(ec);
}

// The lock that makes this the game directory's one host, or StartError
// naming the host that holds it.
int HoldGameDir(const std::string& game_dir) {
  // The lock belongs to the open descriptor, so the one returned must stay open as long as the
  // host runs; ~Host closes it. The kernel drops the lock when the process ends, so a file left
  // behind by a crash does not block the next start. O_CLOEXEC keeps the descriptor out of the
  // doors.
  const int fd = ::open((fs::path(game_dir) / kHostRunName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw StartError(std::string(kHostRunName) + " cannot be opened: " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The holder's process id is only for the message. The buffer is one byte larger than the
    // read, and an empty or unreadable file just leaves the id out.
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    throw StartError("another DHHOST" + (pid.empty() ? "" : " (process " + pid + ")") + " is running on " +
                     game_dir);
  }
  // Written only once the lock is held. The file is emptied first, or a shorter id would leave
  // digits of a longer one behind: "123" over "98765" would read as "123", a newline and "5".
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    ::close(fd);
    throw StartError(std::string(kHostRunName) + " cannot be written: " + std::strerror(errno));
  }
  return fd;
}

// Password checks at once: one a core, as far as the memory budget goes.
int HashThreads(int budget_mib) {
  // The product is computed in size_t, as bytes for a budget of 2048 MiB or more would overflow an
  // int. With 8 cores and memory for 3 checks the result is 3; a budget below one check still
  // gives 1, and so does an unknown core count, which is reported as 0.
  const auto by_memory = static_cast<int>(static_cast<std::size_t>(budget_mib) * 1024 * 1024 / kHashMemoryPerCheck);
  return std::max(1, std::min(static_cast<int>(std::max(1U, std::thread::hardware_concurrency())), by_memory));
}

// DH500T beside this program (installed), or in the build tree's own folder.
std::string DoorProgram() {
  // /proc/self/exe names the running program whatever the working directory is. For
  // build/DHHOST/DHHOST the places tried are build/DHHOST/DH500T and then build/DH500T/DH500T; the
  // first that may be executed wins.
  const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
  for (const fs::path& p : {self / "DH500T", self.parent_path() / "DH500T" / "DH500T"}) {
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  throw StartError("the game program DH500T is neither beside DHHOST nor in " +
                   (self.parent_path() / "DH500T").string());
}

// A board's RLogin connection relayed to the host's end of a socket pair,
// which speaks telnet as every caller's stream does. Each way holds one
// piece at most and waits for its own side only.
struct RLoginRelay {
  // Both relay coroutines share this through a shared_ptr, so the sockets live until the later of
  // the two ends. door_done is set by whichever notices first that the door's side is over.
  Stream caller, mine;
  bool door_done = false;
};

// The caller's keys, window-size messages taken out and 0xFF doubled, to the
// door; when the caller goes, the door sees its end. Once the door has ended,
// what the caller still sends is read and dropped until his side closes.
Task<void> KeysToDoor(std::shared_ptr<RLoginRelay> r, std::string first) {
  // The decoder lives as long as the connection. It is given first the bytes that arrived behind
  // the opening, which would otherwise be lost to the door.
  RLoginInput input;
  std::string keys;
  input.Take(first, keys);
  char bytes[4096];
  boost::system::error_code ec;
  for (;;) {
    if (!keys.empty() && !r->door_done) {
      // The buffer only refers to this string, so it has to stay alive until the write completes.
      const std::string out = Telnet::Output(keys);
      co_await asio::async_write(r->mine, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
      // A failed write does not end the loop: the caller is still read, so that his input is
      // drained until he closes.
      if (ec) r->door_done = true;
    }
    keys.clear();
    const std::size_t n =
        co_await r->caller.async_read_some(asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    input.Take(std::string_view(bytes, n), keys);
  }
  // Ends the door's input and also the read DoorToCaller has pending on this socket, so that
  // coroutine finishes too.
  r->mine.shutdown(Stream::shutdown_both, ec);
}

// What the door sends, without telnet commands, to the caller; at its end the
// caller's side is closed, after at most kFarewellTime for the last bytes.
Task<void> DoorToCaller(std::shared_ptr<RLoginRelay> r) {
  // One decoder for the whole connection, since a telnet command may be split between two reads.
  Telnet gateway;
  char bytes[4096];
  boost::system::error_code ec;
  asio::steady_timer limit(r->caller.get_executor());
  for (;;) {
    const std::size_t n =
        co_await r->mine.async_read_some(asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    std::string ignored;
    const std::string out = gateway.Input(std::string_view(bytes, n), ignored);
    co_await asio::async_write(r->caller, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
  }
  // From here KeysToDoor drops keys instead of writing them. The caller is told the end by the
  // shutdown of the sending side, which leaves his input readable for that coroutine.
  r->door_done = true;
  r->caller.shutdown(Stream::shutdown_send, ec);
  limit.expires_after(kFarewellTime);
  co_await limit.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  // Closing also ends a read that KeysToDoor may still have pending, so it lets go of its share of
  // the relay.
  r->caller.close(ec);
}

}  // namespace

// Finds callers whose connection died silently: keepalive probes cover an idle line, and the user
// timeout covers sent data that is never acknowledged. The settings belong to the socket, not to
// this process's descriptor, so they still hold while the door uses it.
void SetUpCallerSocket(int fd) {
  const int yes = 1;
  // The keepalive times are whole seconds in an int, while TCP_USER_TIMEOUT below takes
  // milliseconds in an unsigned int.
  const int idle = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(kKeepAliveIdle).count());
  const int interval = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(kKeepAliveInterval).count());
  const int probes = kKeepAliveProbes;
  const auto unacknowledged =
      static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(kUnacknowledgedTime).count());
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &yes, sizeof yes);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledged, sizeof unacknowledged);
}

// Takes the stream by value, so a detached coroutine owns it and it outlives the accept loop's
// variables.
Task<void> SendAway(Stream stream, std::string line) { co_await Farewell(stream, Said(line.c_str())); }

// Each step runs only while ec is clear, so the first failure is the one reported. The address
// must be a literal one, as no name is looked up; `what` only names the service in messages.
asio::ip::tcp::acceptor OpenListener(asio::io_context& io, const Listen& where, const std::string& what) {
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(where.address, ec);
  if (ec) throw StartError(what + ": \"" + where.address + "\" is not an IP address");
  asio::ip::tcp::acceptor acceptor(io);
  const asio::ip::tcp::endpoint endpoint(address, where.port);
  acceptor.open(endpoint.protocol(), ec);
  // Has to come before the bind: without it a restart could fail while connections of the last run
  // linger in TIME_WAIT.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec == asio::error::address_in_use) throw StartError(what + " port " + where.Text() + " is taken");
  if (ec) throw StartError(what + " cannot listen on " + where.Text() + ": " + ec.message());
  ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
  return acceptor;
}

void RequireUniverse(const std::string& game_dir) {
  if (!fs::exists(fs::path(game_dir) / kDataFileName)) {
    throw StartError(game_dir + " holds no universe (no " + kDataFileName + "): make one with DHINT500 first");
  }
}

// Opens the data file anew on each call and compares names exactly. Records with an empty name are
// passed over, so an empty name matches none of them.
bool UniverseHasPlayer(const std::string& game_dir, const std::string& name) {
  RetryState retry;
  SystemClock clock;
  DataFile data(retry, clock, (fs::path(game_dir) / kDataFileName).string());
  return data.ScanPlayers(2, [&](int, const PlayerRecord& p) { return p.name_length() >= 1 && p.name() == name; }) != 0;
}

// A log-in's watch over its caller's first bytes and its place in line; the
// call drops it (live false) when the log-in ends first.
struct Host::Waiting {
  // Holds references into Call's frame, while Watch may run on after Call has gone on. Watch keeps
  // this object through a shared_ptr, but may touch stream and ticket only while live is true.
  Waiting(Stream& s, AddressBook::Ticket& t) : stream(s), ticket(t), line(s.get_executor()) {}
  Stream& stream;
  AddressBook::Ticket& ticket;
  asio::steady_timer line;
  bool live = true, turned_away = false;
};

// Throws StartError when a lock, the game program, a port or the log cannot be had. The locks come
// before the listeners, so a second host on the same directory learns who holds it rather than
// that a port is taken.
Host::Host(asio::io_context& io, const HostOptions& options, const std::string& game_dir)
    : io_(io),
      options_(options),
      hash_threads_(HashThreads(options.hash_memory)),
      addresses_(hash_threads_ * kLogInsPerHashThread),
      checks_(hash_threads_),
      context_{checks_, files_, accounts_, addresses_, links_,
               [this](const std::string& name) { return AnyUniverseHasPlayer(name); }},
      stop_signals_(io, SIGTERM, SIGINT, SIGQUIT),
      reread_signals_(io, SIGHUP),
      child_signals_(io, SIGCHLD) {
  // The main universe is first and has the empty code; Call falls back on the front one when there
  // is no choice. The list is complete before any call starts, since calls keep references to its
  // elements.
  universes_.emplace_back("", game_dir, options.nodes);
  for (const UniverseDir& u : options.universes) universes_.emplace_back(u.code, u.dir, options.nodes);
  for (const Universe& u : universes_) run_locks_.push_back(HoldGameDir(u.dir));
  door_program_ = DoorProgram();
  if (options_.ssh) ssh_ = std::make_unique<SshServer>(*this, OpenListener(io_, *options_.ssh, "SSH"), kHostKeyName);
  if (options_.telnet) telnet_.emplace(OpenListener(io_, *options_.telnet, "telnet"));
  if (options_.web) web_ = std::make_unique<WebServer>(*this, OpenListener(io_, *options_.web, "web"), options_);
  if (options_.rlogin) rlogin_.emplace(OpenListener(io_, *options_.rlogin, "RLogin"));
  // Opened before the boards are read, because ReadBoardsFile writes its findings to the log.
  log_fd_ = ::open(kHostLogName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (log_fd_ < 0) throw StartError(std::string(kHostLogName) + " cannot be opened: " + std::strerror(errno));
  ReadBoardsFile();
  ::signal(SIGPIPE, SIG_IGN);
  // A freed log-in place goes to whoever waits in line for one.
  addresses_.OnLogInPlaceFreed([this] {
    // Posted, so the timers are cancelled from the io_context's loop and not inside the call that
    // freed the place. All who wait are woken, and each one asks for the place again in Watch.
    asio::post(io_, [this] {
      for (Waiting* w : in_line_) w->line.cancel();
    });
  });
}

// The worker threads are joined first, so no work of theirs is running when the log and the run
// locks are closed.
Host::~Host() {
  checks_.Join();
  files_.join();
  if (log_fd_ >= 0) ::close(log_fd_);
  for (const int fd : run_locks_) ::close(fd);
}

// Returns a pointer into universes_, or null for a code not served. The empty code finds the main
// universe.
Host::Universe* Host::Find(const std::string& code) {
  for (Universe& u : universes_) {
    if (u.code == code) return &u;
  }
  return nullptr;
}

// Scans one universe after another and stops at the first that has the name.
bool Host::AnyUniverseHasPlayer(const std::string& name) const {
  return std::any_of(universes_.begin(), universes_.end(),
                     [&](const Universe& u) { return UniverseHasPlayer(u.dir, name); });
}

std::string LogLine(const std::string& text) { return LocalTime() + " " + text + "\n"; }

// The whole line goes out in one write to a descriptor opened with O_APPEND, so lines from
// different threads do not mix. A failed write is ignored: a full disk must not end calls.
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
    // The address is asked of the open socket rather than the options, so with port 0 the port the
    // system chose is shown.
    const auto e = telnet_->local_endpoint();
    std::cout << "Telnet callers: telnet " << e.address().to_string() << " " << e.port() << "\n";
    asio::co_spawn(io_, AcceptTelnet(), asio::detached);
  }
  if (web_) {
    std::cout << "Browser callers: " << web_->Address() << "\n";
    web_->Start();
  }
  if (rlogin_) {
    const auto e = rlogin_->local_endpoint();
    std::cout << "Boards' RLogin links: " << Listen{e.address().to_string(), e.port()}.Text() << "\n";
    asio::co_spawn(io_, AcceptRLogin(), asio::detached);
  }
  // run() below blocks for the host's whole life, so buffered lines would stay unseen when the
  // output is a pipe or a file.
  std::cout.flush();
  for (const Universe& u : universes_) {
    if (!u.code.empty()) Log(u.Mark() + "universe in " + u.dir);
  }
  Log("host started with " + std::to_string(options_.nodes) + " nodes" +
      (universes_.size() > 1 ? " in each of " + std::to_string(universes_.size()) + " universes" : "") + ", " +
      std::to_string(hash_threads_) + " password checks at once");
  asio::co_spawn(io_, WaitForSignals(), asio::detached);
  asio::co_spawn(io_, WaitForReread(), asio::detached);
  asio::co_spawn(io_, ReapDoors(), asio::detached);
  // Returns when no work is left. ReapDoors waits for signals all the time, so that happens only
  // after CheckDone has cancelled its wait.
  io_.run();
  if (ssh_) ssh_->Join();
  Log("host stopped");
}

Task<void> Host::WaitForSignals() {
  // An error here means that the wait was cancelled, as Stop does; only a real signal may start
  // the stop.
  boost::system::error_code ec;
  co_await stop_signals_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  if (!ec) Stop();
}

Task<void> Host::WaitForReread() {
  for (;;) {
    boost::system::error_code ec;
    co_await reread_signals_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    ReadBoardsFile();
  }
}

void Host::ReadBoardsFile() {
  // The codes tell the reader which universes a board may name, so a board naming another is
  // reported and left out.
  std::set<std::string> codes;
  for (const Universe& u : universes_) codes.insert(u.code);
  BoardsRead read = ReadBoards(kBoardsFileName, codes);
  for (const BoardsProblem& p : read.problems) {
    const std::string line = p.Message(kBoardsFileName);
    std::cerr << "DHHOST: " << line << std::endl;
    Log(line);
  }
  // An unreadable file must not cut off boards that link now, so the former list stays. At the
  // start there is none yet, and an empty list is set instead; Boards() is therefore not null once
  // the constructor is done.
  if (!read.readable && boards_) {
    Log(std::string(kBoardsFileName) + ": the boards read before still serve");
    return;
  }
  Log(std::string(kBoardsFileName) + ": " + std::to_string(read.boards.size()) + " boards");
  // The new list is built complete and never changed afterwards; only the pointer is exchanged
  // under the lock. A link that took the old list goes on with it.
  auto boards = std::make_shared<const std::vector<Board>>(std::move(read.boards));
  const std::lock_guard lock(boards_mutex_);
  boards_ = std::move(boards);
}

// The caller must keep the returned pointer for as long as he uses a Board in the list, as a
// reread may drop the host's own reference at once.
std::shared_ptr<const std::vector<Board>> Host::Boards() const {
  const std::lock_guard lock(boards_mutex_);
  return boards_;
}

void Host::Stop() {
  // Set before anything is cancelled, so that a coroutine woken below sees why it was woken.
  stopping_ = true;
  boost::system::error_code ec;
  stop_signals_.cancel();
  reread_signals_.cancel();
  if (telnet_) telnet_->close(ec);
  if (rlogin_) rlogin_->close(ec);
  // Ends the pending read of each RLogin opening; RLoginLink then finds stopping_ set and says
  // that the host is going down.
  for (asio::ip::tcp::socket* s : openings_) s->cancel(ec);
  if (ssh_) ssh_->Stop();
  if (web_) web_->Stop();
  // A log-in reads no more (now or after a password check it waits for), and
  // says why it ends; one waiting in line gives up.
  for (Stream* s : logging_in_) s->shutdown(Stream::shutdown_receive, ec);
  for (Waiting* w : in_line_) w->line.cancel();
  // Every door sees its caller hang up, and the caller is told why.
  const std::string going = Said(kGoingDown);
  for (Universe& u : universes_) {
    for (const NodePool::Node& n : u.nodes.nodes()) {
      // Nodes without a running call have no socket here.
      if (n.socket < 0) continue;
      // MSG_DONTWAIT keeps a caller who is not reading from holding up the stop; he may miss the
      // text. The shutdown that follows acts on the connection itself, so the door sees it through
      // its own descriptor.
      [[maybe_unused]] const ssize_t sent =
          ::send(n.socket, going.data(), going.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      ::shutdown(n.socket, SHUT_RDWR);
    }
  }
  // With no call under way nobody else would end ReapDoors, and run() would not return.
  CheckDone();
}

// ReapDoors has to last while any call does, since Play waits for the `ended` that it sets. Its
// wait is cancelled only when the host is stopping and the last call has gone.
void Host::CheckDone() {
  if (stopping_ && calls_ == 0) child_signals_.cancel();
}

Task<void> Host::ReapDoors() {
  for (;;) {
    boost::system::error_code ec;
    co_await child_signals_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // Several exits can arrive as one SIGCHLD, so each signal leads to a look at every node.
    // Waiting for each door's own id, with WNOHANG, neither blocks nor takes the status of some
    // other child.
    for (Universe& u : universes_) {
      for (std::size_t i = 0; i < u.nodes.nodes().size(); ++i) {
        NodePool::Node& n = u.nodes.nodes()[i];
        int status = 0;
        if (n.pid > 0 && ::waitpid(n.pid, &status, WNOHANG) == n.pid) {
          // The id is forgotten as soon as it is reaped, because the system may give it to another
          // process. `ended` and the status are set before Play is woken, as it reads them then.
          n.pid = -1;
          n.ended = true;
          n.status = status;
          if (u.door_ended[i] != nullptr) u.door_ended[i]->cancel();
        }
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
    // Fails when the caller has already gone, and then there is nobody to serve.
    const std::string address = socket.remote_endpoint(ec).address().to_string();
    if (ec) continue;
    SetUpCallerSocket(socket.native_handle());
    // The address is counted before a call exists, so a refused connection costs no log-in.
    auto ticket = addresses_.Admit(address);
    if (!ticket) {
      Log("telnet " + address + ": refused: too many connections");
      // Runs detached, so a refused caller who is slow to close does not hold up the next accept.
      asio::co_spawn(io_, SendAway(Stream(std::move(socket)), kTooManyConnections), asio::detached);
      continue;
    }
    Serve(Stream(std::move(socket)), "telnet", std::move(*ticket));
  }
}

Task<void> Host::AcceptRLogin() {
  for (;;) {
    boost::system::error_code ec;
    asio::ip::tcp::socket socket = co_await rlogin_->async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted || stopping_) co_return;
    if (ec) continue;
    SetUpCallerSocket(socket.native_handle());
    // Each link gets its own coroutine, so one slow opening does not delay the others.
    asio::co_spawn(io_, RLoginLink(std::move(socket)), asio::detached);
  }
}

Task<void> Host::RLoginLink(asio::ip::tcp::socket socket) {
  // Counts the link among the calls, so that a stopping host waits for it.
  const Counted counted(this);
  boost::system::error_code ec;
  const asio::ip::address address = socket.remote_endpoint(ec).address();
  if (ec) co_return;
  const std::string who = "rlogin " + address.to_string();
  // The link's one line and its close, and the log's line of why.
  const auto refuse = [&](const std::string& reason, const char* line) {
    // The socket is moved away here, so a refusal must be the link's last act. SendAway keeps its
    // own copy of the line and does not depend on this lambda's captures.
    Log(who + ": refused: " + reason);
    return SendAway(Stream(std::move(socket)), line);
  };
  // Held until this coroutine ends: `board` below points into this list, and a reread meanwhile
  // must not free it.
  const std::shared_ptr<const std::vector<Board>> boards = Boards();
  // Checked before a byte is read, so an address that no board has cannot occupy an opening.
  if (std::none_of(boards->begin(), boards->end(), [&](const Board& b) { return b.MayLinkFrom(address); })) {
    co_return co_await refuse("no board links from this address", kNotLinked);
  }
  if (stopping_) co_return co_await refuse("the host is going down", kGoingDown);
  // The cap limits how many sockets sit waiting for an opening. Past it the link is closed without
  // a line, which would itself take time to deliver.
  if (openings_.size() >= static_cast<std::size_t>(kRLoginOpeningsAtOnce)) {
    Log(who + ": closed: " + std::to_string(kRLoginOpeningsAtOnce) + " openings under way");
    co_return;
  }
  // The opening, within its time.
  RLoginOpeningDecoder opening;
  RLoginOpeningDecoder::Step step = RLoginOpeningDecoder::Step::kNeedMore;
  {
    // The set holds the address of this local socket, so the entry is taken out again before the
    // socket is moved or destroyed.
    openings_.insert(&socket);
    bool late = false;
    asio::steady_timer limit(io_, kRLoginOpeningTime);
    limit.async_wait([&](const boost::system::error_code& e) {
      if (e) return;
      // Stop cancels the same read, so `late` is what tells a timeout from the host going down.
      late = true;
      socket.cancel();
    });
    char bytes[512];
    while (step == RLoginOpeningDecoder::Step::kNeedMore && !stopping_) {
      const std::size_t n =
          co_await socket.async_read_some(asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      // The opening may come in any number of pieces; the decoder keeps its state and asks for
      // more until it is whole or bad.
      step = opening.Feed(std::string_view(bytes, n));
    }
    limit.cancel();
    openings_.erase(&socket);
    if (late) co_return co_await refuse("no opening within the time", kBadOpening);
  }
  // Tested before the step: Stop's cancel also leaves it at kNeedMore, and would be logged as a
  // caller who went.
  if (stopping_) co_return co_await refuse("the host is going down", kGoingDown);
  if (step == RLoginOpeningDecoder::Step::kNeedMore) {
    Log(who + ": went during the opening");
    co_return;
  }
  if (step == RLoginOpeningDecoder::Step::kBad) co_return co_await refuse(opening.why(), kBadOpening);
  // The opening's NUL in answer; what follows is the link's text, a refusal's
  // line or the call.
  const char received = 0;
  co_await asio::async_write(socket, asio::buffer(&received, 1), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  // The opening's fields have their own use here: client_user carries the board's secret,
  // server_user the caller's name, and terminal may pick a universe.
  const Board* board = BoardForLink(*boards, address, opening.opening().client_user);
  if (board == nullptr) co_return co_await refuse("not the secret of a board that links from here", kNotLinked);
  const std::string board_who = who + " (" + board->tag + ")";
  LinkedCaller caller{board->tag, LinkedCallerName(opening.opening().server_user, board->tag)};
  if (caller.name.empty()) {
    Log(board_who + ": refused: no caller's name");
    co_return co_await SendAway(Stream(std::move(socket)), kNoName);
  }
  const std::optional<std::string> universe = UniverseOfLink(*board, opening.opening().terminal);
  // ServeLink dereferences the result of Find without a test, so a universe that is not served has
  // to be turned away here.
  if (!universe || !Serves(*universe)) {
    Log(board_who + ": refused: its terminal type names a universe the board may not pick");
    co_return co_await SendAway(Stream(std::move(socket)), kNoUniverse);
  }
  BoardShares::Refusal why{};
  // Asked for last, so a link refused for its name or universe takes no part of the board's share.
  // The ticket travels with the call and holds the place.
  std::optional<BoardShares::Ticket> ticket = shares_.Admit(board->tag, board->nodes, why);
  if (!ticket) {
    const bool full = why == BoardShares::Refusal::kShareFull;
    Log(board_who + ": refused: " + (full ? "all of the board's nodes are busy" : "too many links in a minute"));
    co_return co_await SendAway(Stream(std::move(socket)), full ? kBoardBusy : kBoardTooFast);
  }
  // Accepted: the request for the window size (an urgent byte), which the
  // relay takes out of the caller's keys.
  const char window = '\x80';
  socket.send(asio::buffer(&window, 1), asio::socket_base::message_out_of_band, ec);
  if (ec) co_return;
  // Shared, because two coroutines are to use it. The host's end starts as an empty stream and
  // gets its socket below, once the pair is connected.
  auto relay = std::make_shared<RLoginRelay>(RLoginRelay{Stream(std::move(socket)), Stream(io_)});
  asio::local::stream_protocol::socket mine(io_), theirs(io_);
  // The door is handed the other end of this pair as if it were the caller's socket, while the
  // relay translates between the pair and the board.
  asio::local::connect_pair(mine, theirs, ec);
  if (ec) {
    Log(board_who + ": no socket pair: " + ec.message());
    co_return co_await Farewell(relay->caller, Said(kAllBusy));
  }
  relay->mine = Stream(std::move(mine));
  // Bytes that came behind the opening are the caller's first keys, so they are passed on ahead of
  // later reads.
  asio::co_spawn(io_, KeysToDoor(relay, opening.after()), asio::detached);
  asio::co_spawn(io_, DoorToCaller(relay), asio::detached);
  ServeLink(Stream(std::move(theirs)), "rlogin " + address.to_string(), *board, *universe, std::move(caller),
            std::move(*ticket));
}

// Everything is moved into the coroutine's own frame, so the call owns its stream and its ticket
// to the end.
void Host::Serve(Stream stream, std::string way, AddressBook::Ticket ticket) {
  asio::co_spawn(io_, Call(std::move(stream), std::move(way), std::move(ticket)), asio::detached);
}

Task<void> Host::Watch(std::shared_ptr<Waiting> w) {
  boost::system::error_code ec;
  // Waits until there is something to read without taking it, so the log-in still gets the first
  // byte.
  co_await w->stream.async_wait(Stream::wait_read, asio::redirect_error(asio::use_awaitable, ec));
  // The order matters: when the log-in has ended, the ticket may be gone, so live is tested before
  // Heard.
  if (ec || !w->live || w->ticket.Heard()) co_return;
  // Set once for the whole wait. Cancelling the timer wakes the loop but leaves the expiry as it
  // was, so being woken in vain does not lengthen a caller's time in line.
  w->line.expires_after(kLogInLineWait);
  in_line_.insert(w.get());
  for (;;) {
    co_await w->line.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // Woken (a place came free, or the host stops), or the wait is over.
    if (!w->live || w->ticket.Heard()) break;
    // No error means the time ran out. Shutting the receiving side ends the log-in's read, and
    // Call then finds turned_away and tells the caller.
    if (!ec || stopping_) {
      w->turned_away = true;
      w->stream.shutdown(Stream::shutdown_receive, ec);
      break;
    }
  }
  // The set holds plain pointers, so the entry must go before this coroutine gives up its share of
  // the object.
  in_line_.erase(w.get());
}

Task<void> Host::Call(Stream stream, std::string way, AddressBook::Ticket ticket) {
  const Counted counted(this);
  const std::string who = way + " " + ticket.address();
  if (stopping_) co_return co_await Farewell(stream, Said(kGoingDown));
  // Spares a caller the log-in when no universe has a free node. It reserves nothing: Play takes
  // the node later and can still find them all busy.
  if (std::all_of(universes_.begin(), universes_.end(), [](Universe& u) { return u.nodes.Free() == 0; })) {
    Log(who + ": all nodes busy");
    co_return co_await Farewell(stream, Said(kAllBusy));
  }
  LogInResult in;
  Universe* universe = &universes_.front();
  {
    auto waiting = std::make_shared<Waiting>(stream, ticket);
    asio::co_spawn(io_, Watch(waiting), asio::detached);
    LogInLink link(stream);
    // Lets Stop end the log-in's read. The address is that of Call's own parameter, so it is
    // erased as soon as the log-in is over.
    logging_in_.insert(&stream);
    in = co_await LogIn(link, context_, ticket.address());
    if (in.account && universes_.size() > 1 && !stopping_) {
      std::vector<std::string> codes;
      // Built in the order of universes_, so the index chosen is valid for both lists.
      for (const Universe& u : universes_) codes.push_back(u.code);
      const std::optional<std::size_t> chosen = co_await ChooseUniverse(link, codes);
      if (chosen) {
        universe = &universes_[*chosen];
      } else {
        in.outcome = "no universe chosen";
        // Without an account the call takes the same way out below as a failed log-in, with this
        // outcome in the log.
        in.account.reset();
      }
    }
    logging_in_.erase(&stream);
    // live goes first: Watch, woken by the cancel, then leaves without touching the stream or the
    // ticket.
    waiting->live = false;
    waiting->line.cancel();
    // Tested before the outcome of the log-in, which has failed only because its input was shut.
    if (waiting->turned_away) {
      Log(who + ": refused: too many callers logging in");
      co_return co_await Farewell(stream, Said(kTooManyLoggingIn));
    }
  }
  const std::string caller = "\"" + in.name + "\" " + who;
  if (in.made) Log(caller + ": new account");
  if (stopping_) co_return co_await Farewell(stream, Said(kGoingDown));
  if (!in.account) {
    Log(caller + ": not logged in: " + in.outcome);
    co_return co_await Farewell(stream, "");
  }
  ticket.Playing();
  // The node is filled in by Play, and the board keeps its default, since this caller came to the
  // host directly.
  const DoorCaller door{in.account->name, in.account->ansi, options_.minutes};
  co_await Play(stream, *universe, caller, door);
}

void Host::ServeLink(Stream stream, std::string way, const Board& board, const std::string& universe,
                     LinkedCaller caller, BoardShares::Ticket ticket) {
  Universe& u = *Find(universe);  // a board's, or a link's checked by Serves
  // Only the board's name is passed on, as a copy; the list that `board` points into need not
  // outlive this call.
  asio::co_spawn(io_,
                 LinkCall(std::move(stream), std::move(way), board.name, u, std::move(caller), std::move(ticket)),
                 asio::detached);
}

Task<void> Host::LinkCall(Stream stream, std::string way, std::string board, Universe& universe, LinkedCaller caller,
                          BoardShares::Ticket ticket) {
  const Counted counted(this);
  const BoardShares::Ticket held = std::move(ticket);  // the board's place, for the whole call
  const std::string who = "\"" + caller.name + "\" of " + caller.tag + " " + way;
  if (stopping_) co_return co_await Farewell(stream, Said(kGoingDown));
  LinkLogInResult in;
  {
    LogInLink link(stream);
    // As in Call, this lets Stop end the read; the entry goes before the stream can.
    logging_in_.insert(&stream);
    in = co_await LinkLogIn(link, context_, caller);
    logging_in_.erase(&stream);
  }
  if (stopping_) co_return co_await Farewell(stream, Said(kGoingDown));
  if (!in.player) {
    Log(who + ": no player: " + in.outcome);
    co_return co_await Farewell(stream, "");
  }
  // The player may have another name than the caller brought, and the log then shows both.
  const std::string as = *in.player == caller.name ? who : who + " as \"" + *in.player + "\"";
  if (in.claimed) Log(as + ": new linked caller");
  DoorCaller door{*in.player, true, options_.minutes};
  door.board = board;
  co_await Play(stream, universe, as, door);
}

Task<void> Host::Play(Stream& stream, Universe& universe, const std::string& caller_alone, DoorCaller door) {
  const std::string caller = universe.Mark() + caller_alone;
  NodePool::Refusal why{};
  // Taken before the drop file is written, as the file lies in the node's folder and only the
  // holder of the node may write there. The lease is kept until Play returns, so the node stays
  // taken while the door runs.
  std::optional<NodePool::Lease> lease = universe.nodes.Take(door.name, why);
  if (!lease && why == NodePool::Refusal::kPlaying) {
    Log(caller + ": refused: playing on another node already");
    co_return co_await Farewell(stream, "\r\nYou are playing on another node already.\r\n");
  }
  if (!lease) {
    Log(caller + ": all nodes busy");
    co_return co_await Farewell(stream, Said(kAllBusy));
  }
  const int number = lease->number();
  NodePool::Node& node = lease->node();
  const auto start = std::chrono::steady_clock::now();
  door.node = number;
  try {
    const std::string drop = WriteDropFile(universe.dir, door);
    // StartDoor makes the socket blocking for both processes, so the host starts no read on it
    // from here until the door has ended.
    node.pid = StartDoor(door_program_, universe.dir, drop, stream.native_handle(), lease->lock());
  } catch (const std::exception& e) {
    Log(caller + ": node " + std::to_string(number) + ": " + e.what());
    // A drop file that could not be written ends in the same refusal as a door that did not start.
    node.pid = -1;
  }
  if (node.pid < 0) {
    Log(caller + ": node " + std::to_string(number) + ": the game could not be started");
    co_return co_await Farewell(stream, "\r\nThe game cannot be started just now; please call again later.\r\n");
  }
  // Makes the call visible to Stop, which hangs up every node that has a socket.
  node.socket = stream.native_handle();
  const std::string node_line = universe.Mark() + "node " + std::to_string(number) + " " + caller_alone;
  Log(node_line + ": call started");
  // Used as an event, not as a clock: it never expires by itself, and ReapDoors cancels it when
  // the door has ended.
  asio::steady_timer ended(io_, asio::steady_timer::time_point::max());
  universe.door_ended[static_cast<std::size_t>(number - 1)] = &ended;
  // The flag decides and not the wake-up, so an exit noted before the wait is not missed.
  while (!node.ended) {
    boost::system::error_code ec;
    co_await ended.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  // The timer is local to this call, so the pointer to it is cleared before it goes.
  universe.door_ended[static_cast<std::size_t>(number - 1)] = nullptr;
  // Has to be asked while the socket is still open. Stop's shutdown also looks like a hang-up,
  // which is why the log line adds that the host was going down.
  const bool gone = CallerGone(stream.native_handle());
  Log(node_line + ": " + HowItEnded(node.status, gone) +
      (stopping_ ? " (host going down)" : "") + ", after " + Length(std::chrono::steady_clock::now() - start));
  boost::system::error_code ec;
  // For an RLogin link this drops the host's copy of the door's end; with the door's own gone too,
  // DoorToCaller reads the end and closes the board's side.
  stream.close(ec);
  if (web_) web_->CallEnded();
}

// Gives an empty text for an unknown universe, unreadable options or a missing file, so the one
// asking has no error to handle.
std::string Host::Scoreboard(const std::string& universe) {
  const Universe* u = Find(universe);
  if (u == nullptr) return "";
  fs::path name;
  try {
    name = fs::path(u->dir) / ReadOptions(u->dir).scoreboard_file;
  } catch (const std::exception&) {
    return "";
  }
  std::ifstream in(name, std::ios::binary);
  std::string text;
  // At most kScoreboardLimit bytes are read, so a huge file is cut short. gcount then trims the
  // text to what came, which is nothing when the file could not be opened.
  text.resize(kScoreboardLimit);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // Each player's board: a linked caller's by its name (its tag, when the
  // board is no longer listed), the host's own callers' none.
  std::map<std::string, std::string> tags;
  try {
    tags = links_.TagsByPlayer();
  } catch (const std::exception&) {
    return text;  // a damaged links file costs the column only
  }
  // Held here because the lambda below looks boards up in this list while the text is built.
  const std::shared_ptr<const std::vector<Board>> boards = Boards();
  return ScoreboardWithBoards(text, [&](const std::string& player) -> std::string {
    const auto tag = tags.find(player);
    if (tag == tags.end()) return "";
    const Board* board = BoardForTag(*boards, tag->second);
    return board != nullptr ? board->name : tag->second;
  });
}

}  // namespace dh::host
