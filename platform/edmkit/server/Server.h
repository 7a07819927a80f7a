// The server's connection loop: one listening socket on 127.0.0.1, connections served side by side (one
// thread each, bounded), each logged in, answered once and closed. Requests reach the model store one at a
// time; uploads and downloads travel concurrently.
#pragma once

#include "ModelStore.h"
#include "ServerOptions.h"

namespace edmserver {

// Limits of the connection handling, against clients that connect and say nothing.
inline constexpr int kMaxConnections = 32;   // served at the same time; further clients wait in the backlog
inline constexpr int kMaxPendingLogins = 8;  // connections without a hello yet before the oldest silent one goes
inline constexpr int kSilentGraceMs = 500;   // silence of a new connection that never costs it its place
inline constexpr int kLoginTimeoutMs = 2000; // time a connection has to send its hello (at most --timeout)
inline constexpr int kListenBacklog = 1024;  // connections the system holds until they are accepted

// Refused logins: every login is checked at once, and a right one is served at once. A refusal of a peer that
// had refusals is answered only after a wait, from --login-delay (ServerOptions::loginDelayMs) and twice as
// long after each further refusal up to kMaxLoginDelayMs, until the peer has been quiet for kLoginBurstQuietMs;
// and the refusals of one peer are answered at most kMaxWaitingRefusals per kMaxLoginDelayMs. Refused
// connections wait off the connection places, without a thread each, at most kMaxHeldRefusals of them. Log
// lines about a peer's connections are bounded: one when a burst starts, one with the count when it ends.
inline constexpr int kMaxLoginDelayMs = 2000;     // below the clients' time limit, so a waiting login still goes through
inline constexpr int kLoginBurstQuietMs = 10000;  // quiet time that ends a burst of refusals and its delay
inline constexpr int kMaxThrottledPeers = 64;     // peers remembered one by one; the rest share one entry
inline constexpr int kMaxWaitingRefusals = 16;    // refusals of one peer answered per kMaxLoginDelayMs at most
inline constexpr int kMaxHeldRefusals = 256;      // refused connections waiting for their answer; beyond, answered at once

// Binds, prints the port on stdout and serves until SIGINT or SIGTERM. Answers the process exit code.
int Serve(const ServerOptions& options, ModelStore& store);

} // namespace edmserver
