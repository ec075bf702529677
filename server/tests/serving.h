#pragma once

#include <httplib.h>

namespace kovani::server {

// Waits until the server bound to `port` on loopback answers a request: its connection waits
// in the listening queue until the server thread takes it, so the first answer says the server
// runs (and can be stopped). Answers false when none came within a generous bound.
inline bool answersOnLoopback(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(30);
  client.set_read_timeout(30);
  return static_cast<bool>(client.Get("/"));
}

}  // namespace kovani::server
