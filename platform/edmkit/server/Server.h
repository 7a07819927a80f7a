// The server's connection loop: one listening socket on 127.0.0.1, connections served side by side (one
// thread each, bounded), each logged in, answered once and closed. Requests reach the model store one at a
// time; uploads and downloads travel concurrently.
#pragma once

#include "ModelStore.h"
#include "ServerOptions.h"

namespace edmserver {

// Limits of the connection handling, against clients that connect and say nothing.
inline constexpr int kMaxConnections = 32;   // served at the same time; further clients wait in the backlog
inline constexpr int kMaxPendingLogins = 8;  // connections without a login yet; one more closes the oldest
inline constexpr int kLoginTimeoutMs = 2000; // time a connection has to send its hello (at most --timeout)
inline constexpr int kListenBacklog = 64;    // connections the system holds until they are accepted

// Refused logins: a login is checked at once; a refusal of a peer that had refusals is answered only after a
// wait, from --login-delay (ServerOptions::loginDelayMs) and twice as long after each further refusal up to
// kMaxLoginDelayMs, until the peer has been quiet for kLoginBurstQuietMs. The waits run on the connection's own
// thread, never in the accept loop; at most kMaxWaitingRefusals of one peer wait at a time, and while that many
// wait the peer's logins are turned away unchecked. Log lines about a peer's connections are bounded the same
// way: one when a burst starts, one with the count when it ends.
inline constexpr int kMaxLoginDelayMs = 2000;     // below the clients' time limit, so a waiting login still goes through
inline constexpr int kLoginBurstQuietMs = 10000;  // quiet time that ends a burst of refusals and its delay
inline constexpr int kMaxThrottledPeers = 64;     // peers remembered one by one; the rest share one entry
inline constexpr int kMaxWaitingRefusals = 16;    // refusals of one peer waiting out their delay at a time

// Binds, prints the port on stdout and serves until SIGINT or SIGTERM. Answers the process exit code.
int Serve(const ServerOptions& options, ModelStore& store);

} // namespace edmserver
