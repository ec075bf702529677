#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kovani::server {

// How long and how much one connection may take. Every wait has an end, so a client that
// sends slowly, or opens a connection and sends nothing, gives its thread back.
struct ConnectionLimits {
  // Wait for the first byte of a request, the first one included (the keep-alive idle time).
  std::chrono::milliseconds idleBeforeRequest{5000};
  // From the first byte of a request to the end of its headers.
  std::chrono::milliseconds headDeadline{10000};
  size_t maxHeadBytes = 64 * 1024;
  // From the end of the headers to the end of the body.
  std::chrono::milliseconds bodyDeadline{30000};
  // Each wait for the peer to take part of an answer.
  std::chrono::milliseconds writeTimeout{10000};
  size_t maxRequestsPerConnection = 1000;
  // A body refused unread: how much of it may be read and dropped, before the answer (a
  // length that is announced and no larger) or after it (for up to lingerTime). Closing on
  // unread bytes resets the connection, and a client still sending its body may then lose
  // the answer; some clients fail on any answer that comes before their body is sent.
  // Dropped bytes are never kept.
  std::chrono::milliseconds lingerTime{2000};
  size_t lingerBytes = 8 * 1024 * 1024;
};

// One accepted connection as the HTTP layer reads it, with the limits of ConnectionLimits.
// It counts the bytes the HTTP layer takes for the request head and, once the body starts,
// for the body as it travels (chunk framing included), and fails a read past either budget
// or deadline, so no request can hold its thread or grow the service's memory without end.
class Connection : public httplib::Stream {
 public:
  Connection(socket_t socket, const ConnectionLimits& limits);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The connection the calling thread is serving, or nullptr outside one.
  static Connection* current();

  // Waits for the next request to begin; false when the peer closed or stayed idle too long.
  bool awaitRequest();
  // The head is read: the body, if any, may now take `wireBudget` bytes until its deadline.
  // `pending` tells whether the request carries a body at all.
  void beginBody(bool pending, uint64_t wireBudget);
  // The request's body was read to its end.
  void bodyConsumed() { bodyPending_ = false; }
  // The connection closes after the answer in progress.
  void closeAfterReply() { closeAfterReply_ = true; }
  // Reads and drops the `length` bytes of a body that will not be used, when they are no more
  // than lingerBytes and come before the body's deadline; true when they all did.
  bool dropBody(uint64_t length);

  // Whether the last request reached routing (its head was accepted).
  bool reachedBody() const { return phase_ != Phase::head; }
  bool bodyPending() const { return bodyPending_; }
  bool mustClose() const { return closeAfterReply_ || bodyPending_ || failed_; }
  // Whether a read failed because the body passed its budget.
  bool bodyOverBudget() const { return bodyOverBudget_; }

  // Closes the socket; when a body is left unread, after lingering (see ConnectionLimits).
  void close();

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* data, size_t size) override;
  ssize_t write(const char* data, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  enum class Phase { head, body };
  using Clock = std::chrono::steady_clock;

  // Waits until the socket is readable or the phase's deadline passes.
  bool waitReadable() const;

  socket_t socket_;
  const ConnectionLimits& limits_;
  Phase phase_ = Phase::head;
  Clock::time_point deadline_;
  uint64_t taken_ = 0;   // bytes handed to the HTTP layer in this phase
  uint64_t budget_ = 0;  // bytes it may take in this phase
  bool bodyPending_ = false;
  bool bodyOverBudget_ = false;
  bool closeAfterReply_ = false;
  bool failed_ = false;
  bool closed_ = false;
  char buffer_[4096];
  size_t bufferStart_ = 0;
  size_t bufferEnd_ = 0;
  Connection* outer_;  // the thread's previous current connection
};

// The service's HTTP server: cpp-httplib's request handling over connections that follow
// ConnectionLimits, served by a GrowingTaskQueue of up to `maxThreads` threads.
class ServiceHttpServer : public httplib::Server {
 public:
  explicit ServiceHttpServer(ConnectionLimits limits = {}, size_t maxThreads = 1024);

  const ConnectionLimits& limits() const { return limits_; }

  // Binds and listens like bind_to_port, with a queue of connections waiting to be accepted
  // as long as the system allows (the HTTP layer's own is 5: a burst of clients beyond it
  // waits on retransmitted handshakes for seconds).
  bool bindToPort(const std::string& host, int port);

 private:
  bool process_and_close_socket(socket_t socket) override;

  ConnectionLimits limits_;
};

}  // namespace kovani::server
