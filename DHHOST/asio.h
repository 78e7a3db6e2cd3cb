#pragma once
// Boost.Asio as the host uses it: one thread runs every connection's
// coroutine; the SSH connections, the password hashes and the log-in's file
// work have threads of their own. (<utility> comes first: Boost 1.74's
// awaitable.hpp uses std::exchange without including it.)
#include <boost/asio.hpp>
#include <utility>

namespace dh::host {

namespace asio = boost::asio;
// A caller's byte stream: a TCP connection, or the host's end of a socket
// pair that an SSH or WebSocket connection is relayed to.
using Stream = asio::generic::stream_protocol::socket;
template <class T>
using Task = asio::awaitable<T>;

// Runs f on the pool and resumes the coroutine on its own executor with f's
// result (or its exception).
template <class F>
Task<std::invoke_result_t<F>> OffThread(asio::thread_pool& pool, F f) {
  using R = std::invoke_result_t<F>;
  co_return co_await asio::co_spawn(
      pool, [f = std::move(f)]() mutable -> Task<R> { co_return f(); }, asio::use_awaitable);
}

}  // namespace dh::host
