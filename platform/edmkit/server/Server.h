// The server's connection loop: one listening socket on 127.0.0.1, connections served one after another,
// each logged in, answered once and closed.
#pragma once

#include "ModelStore.h"
#include "ServerOptions.h"

namespace edmserver {

// Binds, prints the port on stdout and serves until SIGINT or SIGTERM. Answers the process exit code.
int Serve(const ServerOptions& options, ModelStore& store);

} // namespace edmserver
