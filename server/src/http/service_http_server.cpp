/*
 * Carries each accepted socket through cpp-httplib's request handling within the bounds of
 * ConnectionLimits. process_and_close_socket builds a Connection on the serving thread's stack and
 * registers it as that thread's current connection for code that runs while a request is handled.
 * Before each request, awaitRequest resets the byte budget and deadline for the head, and
 * beginBody moves the same counters to the body's budget and deadline. read hands the HTTP layer
 * bytes from a 4096-byte buffer and fails for good once the phase's budget or deadline is spent.
 * close first drains a body left unread, within the linger bounds, then shuts the socket.
 */
#include "http/service_http_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "http/growing_task_queue.h"

namespace kovani::server {

namespace {

// Connections on one thread form a chain: each saves the previous pointer in outer_ and restores
// it when destroyed, so they must be destroyed in reverse order of construction.
thread_local Connection* currentConnection = nullptr;

// Waits for `events` on `socket` for at most `timeout`; true when they came.
bool pollFor(socket_t socket, short events, std::chrono::milliseconds timeout) {
  pollfd entry{socket, events, 0};
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The remaining time is worked out again after each EINTR, so interrupted polls never stretch
    // the total wait past `timeout`; a spent timeout becomes one zero-wait check.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

// ip and port stay unchanged when getnameinfo fails; the numeric flags keep it from doing any name
// lookup.
void addressOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

}  // namespace

Connection::Connection(socket_t socket, const ConnectionLimits& limits)
    : socket_(socket), limits_(limits), outer_(currentConnection) {
  currentConnection = this;
}

Connection::~Connection() {
  close();
  currentConnection = outer_;
}

Connection* Connection::current() { return currentConnection; }

bool Connection::awaitRequest() {
  phase_ = Phase::head;
  taken_ = 0;
  budget_ = limits_.maxHeadBytes;
  bodyPending_ = false;
  bodyOverBudget_ = false;
  // Bytes left in the buffer by the previous read, such as a pipelined request, count as arrival
  // without polling. The head deadline starts only once the request has begun, so the idle wait
  // and the head deadline never add up.
  if (bufferStart_ == bufferEnd_ && !pollFor(socket_, POLLIN, limits_.idleBeforeRequest))
    return false;
  deadline_ = Clock::now() + limits_.headDeadline;
  return true;
}

void Connection::beginBody(bool pending, uint64_t wireBudget) {
  phase_ = Phase::body;
  taken_ = 0;
  budget_ = wireBudget;
  bodyPending_ = pending;
  deadline_ = Clock::now() + limits_.bodyDeadline;
}

bool Connection::waitReadable() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  return left.count() > 0 && pollFor(socket_, POLLIN, left);
}

bool Connection::is_readable() const { return bufferStart_ < bufferEnd_ || waitReadable(); }

bool Connection::is_writable() const { return pollFor(socket_, POLLOUT, limits_.writeTimeout); }

ssize_t Connection::read(char* data, size_t size) {
  if (failed_) return -1;
  if (taken_ >= budget_) {
    // Past the budget the read fails: the HTTP layer stops and the route answers.
    if (phase_ == Phase::body) bodyOverBudget_ = true;
    failed_ = true;
    return -1;
  }
  // For example, with a 65536-byte head budget and 65000 bytes taken, a 4096-byte read is cut to
  // 536.
  size = static_cast<size_t>(std::min<uint64_t>(size, budget_ - taken_));
  if (bufferStart_ == bufferEnd_) {
    if (!waitReadable()) {
      failed_ = true;
      return -1;
    }
    ssize_t got;
    do {
      // recv may fill the whole buffer even when `size` is smaller; the surplus stays buffered for
      // later reads, and those may belong to the next request.
      got = ::recv(socket_, buffer_, sizeof buffer_, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      failed_ = true;
      // A peer that closed gives 0, and a failed recv gives -1; either way failed_ makes every
      // later read return -1.
      return got;
    }
    bufferStart_ = 0;
    bufferEnd_ = static_cast<size_t>(got);
  }
  const size_t count = std::min(size, bufferEnd_ - bufferStart_);
  std::memcpy(data, buffer_ + bufferStart_, count);
  bufferStart_ += count;
  taken_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t Connection::write(const char* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    if (!is_writable()) return -1;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. Each wait for
    // room is bounded by writeTimeout, but the whole answer has no overall bound.
    const ssize_t wrote = ::send(socket_, data + sent, size - sent, MSG_NOSIGNAL);
    if (wrote < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    sent += static_cast<size_t>(wrote);
  }
  return static_cast<ssize_t>(size);
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    addressOf(address, length, ip, port);
}

void Connection::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    addressOf(address, length, ip, port);
}

bool Connection::dropBody(uint64_t length) {
  // A body longer than lingerBytes is refused at once, without reading any of it.
  if (length > limits_.lingerBytes) return false;
  uint64_t dropped = 0;
  char sink[16384];
  while (dropped < length) {
    if (bufferStart_ < bufferEnd_) {
      const auto count =
          static_cast<size_t>(std::min<uint64_t>(length - dropped, bufferEnd_ - bufferStart_));
      bufferStart_ += count;
      dropped += count;
      continue;
    }
    if (!waitReadable()) return false;
    const auto want = static_cast<size_t>(std::min<uint64_t>(length - dropped, sizeof sink));
    const ssize_t got = ::recv(socket_, sink, want, 0);
    if (got <= 0) return false;
    dropped += static_cast<uint64_t>(got);
  }
  bodyPending_ = false;
  return true;
}

void Connection::close() {
  if (closed_) return;
  closed_ = true;
  if (bodyPending_) {
    // Closing with unread bytes makes the kernel reset the connection, and a reset can reach
    // the peer before it has read the answer; so can our end of the stream reach a client
    // still sending, which some take for a failure. So: drop what still comes, within bounds,
    // and only then close.
    const auto until = Clock::now() + limits_.lingerTime;
    // Bytes already buffered count toward lingerBytes without being read again. The loop stops at
    // the time limit, the byte limit, end of stream or an error.
    size_t dropped = bufferEnd_ - bufferStart_;
    char sink[16384];
    while (dropped < limits_.lingerBytes) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0 || !pollFor(socket_, POLLIN, left)) break;
      const ssize_t got = ::recv(socket_, sink, sizeof sink, 0);
      if (got <= 0) break;
      dropped += static_cast<size_t>(got);
    }
  }
  ::shutdown(socket_, SHUT_RDWR);
  ::close(socket_);
}

ServiceHttpServer::ServiceHttpServer(ConnectionLimits limits, size_t maxThreads) : limits_(limits) {
  new_task_queue = [maxThreads] {
    return new GrowingTaskQueue(8, maxThreads, std::chrono::seconds(30));
  };
  // What the answers' Keep-Alive header tells the peer.
  set_keep_alive_max_count(limits_.maxRequestsPerConnection);
  // The timeout is sent in whole seconds and truncated, so 5000 ms becomes 5 and 5900 ms also
  // becomes 5.
  set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(limits_.idleBeforeRequest).count());
}

bool ServiceHttpServer::bindToPort(const std::string& host, int port) {
  if (!bind_to_port(host, port)) return false;
  // Listening again on a listening socket only changes its queue.
  return ::listen(svr_sock_, SOMAXCONN) == 0;
}

bool ServiceHttpServer::process_and_close_socket(socket_t socket) {
  Connection connection(socket, limits_);
  bool answered = true;
  for (size_t served = 0; served < limits_.maxRequestsPerConnection; ++served) {
    // An invalid listening socket means the server is stopping, so no further request is awaited.
    if (svr_sock_ == INVALID_SOCKET || !connection.awaitRequest()) break;
    // The last allowed request is marked so that its answer closes the connection.
    const bool last = served + 1 == limits_.maxRequestsPerConnection;
    bool peerClosing = false;
    answered = process_request(connection, last, peerClosing, nullptr);
    // A head the HTTP layer refused may be followed by anything: read no further.
    if (!answered || peerClosing || !connection.reachedBody() || connection.mustClose()) break;
  }
  connection.close();
  // The result tells whether the last request handled was answered.
  return answered;
}

}  // namespace kovani::server
