#include "DHHOST/ssh.h"

#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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
  ssh_session session = nullptr;
  ssh_channel channel = nullptr;
  ssh_channel_callbacks_struct callbacks{};
  bool authenticated = false, shell = false, closed = false;
  int relay = -1;  // this side of the socket pair
  Telnet gateway;  // the host's side speaks telnet: its commands stay there
};

int AuthNone(ssh_session, const char*, void* data) {
  static_cast<Channel*>(data)->authenticated = true;
  return SSH_AUTH_SUCCESS;
}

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

// What the caller types goes to the host's side as it comes, 0xFF doubled.
int FromCaller(ssh_session, ssh_channel, void* bytes, uint32_t length, int, void* data) {
  auto* c = static_cast<Channel*>(data);
  if (!c->shell) return static_cast<int>(length);
  const std::string out = Telnet::Output(std::string_view(static_cast<const char*>(bytes), length));
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = ::write(c->relay, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      c->closed = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int>(length);
}

void Closed(ssh_session, ssh_channel, void* data) { static_cast<Channel*>(data)->closed = true; }

// What the host's side sends goes to the caller as it comes, without telnet commands.
int FromHost(socket_t fd, int revents, void* data) {
  auto* c = static_cast<Channel*>(data);
  if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return 0;
  if (n <= 0) {
    c->closed = true;
    return 0;
  }
  std::string ignored;
  const std::string out = c->gateway.Input(std::string_view(buffer, static_cast<std::size_t>(n)), ignored);
  if (!out.empty() && ::ssh_channel_write(c->channel, out.data(), static_cast<uint32_t>(out.size())) == SSH_ERROR) {
    c->closed = true;
  }
  return 0;
}

ssh_channel OpenSession(ssh_session session, void* data) {
  auto* c = static_cast<Channel*>(data);
  if (c->channel != nullptr) return nullptr;  // one session channel a connection
  c->channel = ::ssh_channel_new(session);
  c->callbacks.userdata = c;
  c->callbacks.channel_data_function = FromCaller;
  c->callbacks.channel_eof_function = Closed;
  c->callbacks.channel_close_function = Closed;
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
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    const std::string address = socket.remote_endpoint(ec).address().to_string();
    auto ticket = host_.addresses().Admit(address);
    if (!ticket) {
      host_.Log("ssh " + address + ": refused: too many connections");
      continue;  // closed: SSH has no way to say why before its key exchange
    }
    ssh_session session = ::ssh_new();
    if (session == nullptr || ::ssh_bind_accept_fd(bind_, session, socket.release()) != SSH_OK) {
      if (session != nullptr) ::ssh_free(session);
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    std::thread(&SshServer::Connection, this, static_cast<void*>(session), std::move(*ticket)).detach();
  }
}

void SshServer::Connection(void* raw_session, AddressBook::Ticket ticket) {
  // The host runs until this thread has handed its caller over and ended.
  auto work = asio::make_work_guard(host_.io());
  Channel c;
  c.session = static_cast<ssh_session>(raw_session);
  const auto deadline = std::chrono::steady_clock::now() + kSshSetUpTime;
  long timeout = std::chrono::duration_cast<std::chrono::seconds>(kSshSetUpTime).count();
  ::ssh_options_set(c.session, SSH_OPTIONS_TIMEOUT, &timeout);
  ssh_server_callbacks_struct server{};
  server.userdata = &c;
  server.auth_none_function = AuthNone;
  server.channel_open_request_session_function = OpenSession;
  ssh_callbacks_init(&server);
  ::ssh_set_server_callbacks(c.session, &server);
  ::ssh_set_auth_methods(c.session, SSH_AUTH_METHOD_NONE);
  int pair[2] = {-1, -1};
  ssh_event event = nullptr;
  if (::ssh_handle_key_exchange(c.session) == SSH_OK &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0 && (event = ::ssh_event_new()) != nullptr &&
      ::ssh_event_add_session(event, c.session) == SSH_OK) {
    c.relay = pair[0];
    while (!c.shell && !c.closed && !host_.stopping() && std::chrono::steady_clock::now() < deadline) {
      if (::ssh_event_dopoll(event, 250) == SSH_ERROR) c.closed = true;
    }
    if (c.shell && !c.closed && !host_.stopping()) {
      const int theirs = pair[1];
      pair[1] = -1;
      asio::post(host_.io(), [this, theirs, t = std::move(ticket)]() mutable {
        host_.Serve(Stream(host_.io(), asio::generic::stream_protocol(AF_UNIX, 0), theirs), "ssh", std::move(t));
      });
      ::ssh_event_add_fd(event, c.relay, POLLIN, FromHost, &c);
      while (!c.closed && ::ssh_event_dopoll(event, 1000) != SSH_ERROR) {
      }
      ::ssh_event_remove_fd(event, c.relay);
    }
  }
  if (pair[0] >= 0) ::close(pair[0]);
  if (pair[1] >= 0) ::close(pair[1]);
  if (c.channel != nullptr) {
    ::ssh_channel_send_eof(c.channel);
    ::ssh_channel_close(c.channel);
    ::ssh_channel_free(c.channel);
  }
  if (event != nullptr) ::ssh_event_free(event);
  ::ssh_disconnect(c.session);
  ::ssh_free(c.session);
  std::lock_guard lock(mutex_);
  if (--connections_ == 0) ended_.notify_all();
}

}  // namespace dh::host
