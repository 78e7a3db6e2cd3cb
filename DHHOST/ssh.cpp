#include "DHHOST/ssh.h"

#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "DHHOST/host.h"
#include "DHHOST/limits.h"
#include "door/telnet.h"
#include "store/fault.h"
#include "store/replace_file.h"

namespace dh::host {
namespace {

// The key in key_file, made there first when there is none.
ssh_key HostKey(const std::string& key_file) {
  ssh_key key = nullptr;
  struct stat st {};
  if (::stat(key_file.c_str(), &st) == 0) {
    if ((st.st_mode & 077) != 0) {
      throw StartError(key_file + " can be read by others than its owner: chmod 600 it");
    }
    if (::ssh_pki_import_privkey_file(key_file.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
      throw StartError(key_file + " is not an SSH private key");
    }
    return key;
  }
  char* text = nullptr;
  if (::ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK ||
      ::ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text) != SSH_OK) {
    throw StartError("no SSH host key could be made");
  }
  const std::string bytes = text;
  ::ssh_string_free_char(text);
  try {
    ReplaceFile(key_file, bytes, 0600);  // readable by its owner alone
  } catch (const RunTimeError& e) {
    ::ssh_key_free(key);
    throw StartError(key_file + ": the new SSH host key cannot be written (" + e.what() + ")");
  }
  return key;
}

std::string FingerprintOf(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (::ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) return "unknown";
  char* text = ::ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ::ssh_clean_pubkey_hash(&hash);
  std::string fingerprint = text == nullptr ? "unknown" : text;
  ::ssh_string_free_char(text);
  return fingerprint;
}

// One connection's state, shared with libssh's callbacks.
struct Channel {
  Host* host = nullptr;
  std::string who;  // "ssh ADDRESS", for the log
  ssh_session session = nullptr;
  ssh_channel channel = nullptr;
  ssh_channel_callbacks_struct callbacks{};
  bool shell = false;
  // A board's link: the board whose key admitted it, and its caller.
  std::optional<Board> board;
  std::optional<LinkedCaller> link;
};

// A caller logs in inside the channel; a user name of a board's link
// ("TAG/Caller Name") needs the board's key.
int AuthNone(ssh_session, const char* user, void*) {
  return SshLinkCaller(user) ? SSH_AUTH_DENIED : SSH_AUTH_SUCCESS;
}

// A board's link: a key that BoardForKey finds, of the board the user name's
// tag names. A key only offered is answered that it would do; the one signed
// admits the link.
int AuthKey(ssh_session, const char* user, ssh_key_struct* key, char state, void* data) {
  auto* c = static_cast<Channel*>(data);
  const std::optional<LinkedCaller> caller = SshLinkCaller(user);
  if (!caller) return SSH_AUTH_DENIED;
  const std::shared_ptr<const std::vector<Board>> boards = c->host->Boards();
  const Board* board = BoardForKey(*boards, key);
  if (board == nullptr || board->tag != caller->tag) {
    if (state == SSH_PUBLICKEY_STATE_NONE) {
      c->host->Log(c->who + ": refused: " + (board == nullptr ? "a key no board lists" : "a key of another board") +
                   " for " + caller->tag);
    }
    return SSH_AUTH_DENIED;
  }
  if (state == SSH_PUBLICKEY_STATE_NONE) return SSH_AUTH_SUCCESS;
  if (state != SSH_PUBLICKEY_STATE_VALID) return SSH_AUTH_DENIED;
  c->board = *board;
  c->link = *caller;
  return SSH_AUTH_SUCCESS;
}

// Whatever has no callback of its own (a password or a key offered, a
// keyboard-interactive log-in, a global request) gets libssh's refusal; for an
// authentication that is a failure that lists the one method there is, none.
int Default(ssh_session, ssh_message, void*) { return 1; }

int Allow(ssh_session, ssh_channel, const char*, int, int, int, int, void*) { return 0; }
int AllowSize(ssh_session, ssh_channel, int, int, int, int, void*) { return 0; }
int Deny(ssh_session, ssh_channel, const char*, void*) { return -1; }
int DenyEnv(ssh_session, ssh_channel, const char*, const char*, void*) { return -1; }

int Shell(ssh_session, ssh_channel, void* data) {
  auto* c = static_cast<Channel*>(data);
  if (c->shell) return -1;
  c->shell = true;
  return 0;
}

ssh_channel OpenSession(ssh_session session, void* data) {
  auto* c = static_cast<Channel*>(data);
  if (c->channel != nullptr) return nullptr;  // one session channel a connection
  c->channel = ::ssh_channel_new(session);
  c->callbacks.userdata = c;
  c->callbacks.channel_pty_request_function = Allow;
  c->callbacks.channel_pty_window_change_function = AllowSize;
  c->callbacks.channel_shell_request_function = Shell;
  c->callbacks.channel_exec_request_function = Deny;
  c->callbacks.channel_subsystem_request_function = Deny;
  c->callbacks.channel_env_request_function = DenyEnv;
  ssh_callbacks_init(&c->callbacks);
  ::ssh_set_channel_callbacks(c->channel, &c->callbacks);
  return c->channel;
}

using Clock = std::chrono::steady_clock;

// Waits up to ms for the session's socket (and the relay, when there is one)
// to have something for libssh or the relay to do.
void Wait(ssh_session session, int relay, short relay_events, int ms) {
  pollfd fds[2] = {{::ssh_get_fd(session), POLLIN, 0}, {relay, relay_events, 0}};
  if ((::ssh_get_poll_flags(session) & SSH_WRITE_PENDING) != 0) fds[0].events |= POLLOUT;
  ::poll(fds, relay >= 0 ? 2 : 1, ms);
}

bool SessionGone(ssh_session session) { return (::ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0; }

// Moves the caller's keys to the door and the door's output to the caller,
// each way through a bounded buffer, never waiting on one way for the other:
// a full buffer stops the reads that fill it (the SSH window, or the door's
// socket, then holds the sender back). Ends when the caller goes (the door
// then sees its end) or the door's side closes and its last bytes have gone
// to the caller (the channel then gets exit status 0 and is closed).
void Relay(Channel& c, ssh_event event, int relay) {
  std::string to_door, to_caller;
  Telnet gateway;  // the host's side speaks telnet: its commands stay there
  bool door_done = false;
  Clock::time_point last_bytes_by = Clock::time_point::max();
  char buffer[4096];
  for (;;) {
    // libssh reads what came (window changes, the channel's end) whether or
    // not the caller's keys are taken.
    bool caller_gone = ::ssh_event_dopoll(event, 0) == SSH_ERROR;
    while (to_door.size() < kRelayBuffer) {
      const int n = ::ssh_channel_read_nonblocking(c.channel, buffer, sizeof buffer, 0);
      if (n < 0 || (n == 0 && ::ssh_channel_is_eof(c.channel))) caller_gone = true;  // an error, or SSH_EOF
      if (n <= 0) break;
      to_door += Telnet::Output(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    while (!to_door.empty()) {
      const ssize_t n = ::send(relay, to_door.data(), to_door.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) door_done = true, to_door.clear();
        break;
      }
      to_door.erase(0, static_cast<std::size_t>(n));
    }
    while (!door_done && to_caller.size() < kRelayBuffer) {
      const ssize_t n = ::recv(relay, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      if (n <= 0) {
        door_done = true;
        last_bytes_by = Clock::now() + kFarewellTime;
        break;
      }
      std::string ignored;
      to_caller += gateway.Input(std::string_view(buffer, static_cast<std::size_t>(n)), ignored);
    }
    while (!to_caller.empty()) {
      const uint32_t room = std::min<uint32_t>(::ssh_channel_window_size(c.channel), 32 * 1024);
      if (room == 0) break;
      const int n = ::ssh_channel_write(c.channel, to_caller.data(),
                                        std::min<uint32_t>(room, static_cast<uint32_t>(to_caller.size())));
      if (n == SSH_ERROR) caller_gone = true;
      if (n <= 0) break;
      to_caller.erase(0, static_cast<std::size_t>(n));
    }
    if (caller_gone || SessionGone(c.session) || ::ssh_channel_is_closed(c.channel)) return;
    if (door_done && (to_caller.empty() || Clock::now() >= last_bytes_by)) {
      ::ssh_channel_request_send_exit_status(c.channel, 0);
      ::ssh_channel_send_eof(c.channel);
      ::ssh_channel_close(c.channel);
      return;
    }
    short events = 0;
    if (!door_done && to_caller.size() < kRelayBuffer) events |= POLLIN;
    if (!to_door.empty()) events |= POLLOUT;
    Wait(c.session, relay, events, 200);
  }
}

}  // namespace

SshServer::SshServer(Host& host, asio::ip::tcp::acceptor acceptor, const std::string& key_file)
    : host_(host), acceptor_(std::move(acceptor)) {
  if (::ssh_init() != SSH_OK) throw StartError("libssh cannot start");
  ssh_key key = HostKey(key_file);
  fingerprint_ = FingerprintOf(key);
  ::ssh_key_free(key);
  bind_ = ::ssh_bind_new();
  if (bind_ == nullptr || ::ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_HOSTKEY, key_file.c_str()) != SSH_OK) {
    throw StartError(key_file + ": the SSH server cannot use this key");
  }
}

SshServer::~SshServer() {
  if (bind_ != nullptr) ::ssh_bind_free(bind_);
  ::ssh_finalize();
}

void SshServer::Start() { asio::co_spawn(acceptor_.get_executor(), Accept(), asio::detached); }

void SshServer::Stop() {
  boost::system::error_code ec;
  acceptor_.close(ec);
}

void SshServer::Join() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return connections_ == 0; });
}

Task<void> SshServer::Accept() {
  for (;;) {
    boost::system::error_code ec;
    asio::ip::tcp::socket socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted || host_.stopping()) co_return;
    if (ec) continue;
    const std::string address = socket.remote_endpoint(ec).address().to_string();
    if (ec) continue;
    SetUpCallerSocket(socket.native_handle());
    auto ticket = host_.addresses().Admit(address);
    if (!ticket) {
      host_.Log("ssh " + address + ": refused: too many connections");
      // Said after the key exchange (SSH has no way to say it before), by a
      // few threads at most.
      if (refusing_ >= kSshRefusalsAtOnce) continue;
      ++refusing_;
    }
    ssh_session session = ::ssh_new();
    if (session == nullptr || ::ssh_bind_accept_fd(bind_, session, socket.release()) != SSH_OK) {
      if (session != nullptr) ::ssh_free(session);
      if (!ticket) --refusing_;
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    std::thread(&SshServer::Connection, this, static_cast<void*>(session), address, std::move(ticket)).detach();
  }
}

void SshServer::Connection(void* raw_session, std::string address, std::optional<AddressBook::Ticket> ticket) {
  // The host runs until this thread has handed its caller over and ended.
  auto work = asio::make_work_guard(host_.io());
  const bool refused = !ticket;
  Channel c;
  c.host = &host_;
  c.session = static_cast<ssh_session>(raw_session);
  const std::string who = "ssh " + address;
  c.who = who;
  ssh_server_callbacks_struct server{};
  server.userdata = &c;
  server.auth_none_function = AuthNone;
  server.auth_pubkey_function = AuthKey;
  server.channel_open_request_session_function = OpenSession;
  ssh_callbacks_init(&server);
  ::ssh_set_server_callbacks(c.session, &server);
  ::ssh_set_message_callback(c.session, Default, nullptr);
  ::ssh_set_auth_methods(c.session, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PUBLICKEY);
  ::ssh_set_blocking(c.session, 0);
  // The key exchange, within its own time: a connection that says nothing
  // (a port scanner's) ends then, and the host's stop ends it at once.
  const auto exchange_by = Clock::now() + kSshKeyExchangeTime;
  int rc = SSH_AGAIN;
  while ((rc = ::ssh_handle_key_exchange(c.session)) == SSH_AGAIN && !host_.stopping() &&
         Clock::now() < exchange_by) {
    Wait(c.session, -1, 0, 100);
  }
  int pair[2] = {-1, -1};
  ssh_event event = nullptr;
  if (rc == SSH_ERROR) {
    host_.Log(who + ": no SSH session: " + ::ssh_get_error(c.session));
  } else if (rc == SSH_AGAIN && !host_.stopping()) {
    host_.Log(who + ": no SSH session: the key exchange took longer than " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kSshKeyExchangeTime).count()) + " s");
  } else if (rc == SSH_OK && refused) {
    ::ssh_session_set_disconnect_message(c.session, kTooManyConnections);
  } else if (rc == SSH_OK && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0 &&
             (event = ::ssh_event_new()) != nullptr && ::ssh_event_add_session(event, c.session) == SSH_OK) {
    const auto set_up_by = Clock::now() + kSshSetUpTime;
    while (!c.shell && !host_.stopping() && Clock::now() < set_up_by && !SessionGone(c.session)) {
      if (::ssh_event_dopoll(event, 100) == SSH_ERROR) break;
    }
    // A board's caller holds a place in its share, not among his address's.
    BoardShares::Refusal why{};
    std::optional<BoardShares::Ticket> share =
        c.shell && c.link ? host_.shares().Admit(c.board->tag, c.board->nodes, why) : std::nullopt;
    if (c.shell && c.link && !share && !host_.stopping()) {
      const bool full = why == BoardShares::Refusal::kShareFull;
      host_.Log(who + " (" + c.board->tag + "): refused: " +
                (full ? "all of the board's nodes are busy" : "too many links in a minute"));
      const std::string line = std::string("\r\n") + (full ? kBoardBusy : kBoardTooFast) + "\r\n";
      ::ssh_channel_write(c.channel, line.data(), static_cast<uint32_t>(line.size()));
      ::ssh_channel_send_eof(c.channel);
      ::ssh_channel_close(c.channel);
    } else if (c.shell && !host_.stopping()) {
      ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
      const int theirs = std::exchange(pair[1], -1);
      if (c.link) {
        asio::post(host_.io(), [this, theirs, way = who, board = *c.board, caller = *c.link,
                                t = std::move(*share)]() mutable {
          host_.ServeLink(Stream(host_.io(), asio::generic::stream_protocol(AF_UNIX, 0), theirs), way, board,
                          board.universe, std::move(caller), std::move(t));
        });
      } else {
        asio::post(host_.io(), [this, theirs, t = std::move(*ticket)]() mutable {
          host_.Serve(Stream(host_.io(), asio::generic::stream_protocol(AF_UNIX, 0), theirs), "ssh", std::move(t));
        });
      }
      ticket.reset();
      Relay(c, event, pair[0]);
      // What is still to go (the channel's end) goes, and the client closes.
      const auto close_by = Clock::now() + kFarewellTime;
      while (!SessionGone(c.session) && Clock::now() < close_by && ::ssh_event_dopoll(event, 100) != SSH_ERROR) {
      }
    }
  }
  if (pair[0] >= 0) ::close(pair[0]);
  if (pair[1] >= 0) ::close(pair[1]);
  if (c.channel != nullptr) ::ssh_channel_free(c.channel);
  if (event != nullptr) ::ssh_event_free(event);
  if (rc == SSH_OK && host_.stopping()) ::ssh_session_set_disconnect_message(c.session, kGoingDown);
  // The goodbye goes out whole, within its time.
  long farewell = std::chrono::duration_cast<std::chrono::seconds>(kFarewellTime).count();
  ::ssh_options_set(c.session, SSH_OPTIONS_TIMEOUT, &farewell);
  ::ssh_set_blocking(c.session, 1);
  ::ssh_disconnect(c.session);
  ::ssh_free(c.session);
  if (refused) --refusing_;
  ticket.reset();  // before the host may end, which it does once the count is 0
  std::lock_guard lock(mutex_);
  if (--connections_ == 0) ended_.notify_all();
}

}  // namespace dh::host
