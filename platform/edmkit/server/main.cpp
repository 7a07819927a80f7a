// edmserver: the model server of the data manager, holding repositories and models for clients on this
// machine. See docs/edmkit-server-protocol.md.
#include "ModelStore.h"
#include "Server.h"
#include "ServerOptions.h"

#include <cstdio>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    edmserver::ServerOptions options;
    std::string error;
    if (!edmserver::ParseOptions(args, options, error)) {
        std::fprintf(stderr, "edmserver: %s\n%s", error.c_str(), edmserver::UsageText());
        return 2;
    }
    if (options.help) {
        std::fputs(edmserver::UsageText(), stdout);
        return 0;
    }
    // Everything the server writes is the users' models: owner-only from the start.
    ::umask(077);
    edmserver::ModelStore store;
    if (EdmiError e = store.Open(options.dataFolder, error)) {
        std::fprintf(stderr, "edmserver: %s (code %d)\n", error.c_str(), int(e));
        return 1;
    }
    int rc = edmserver::Serve(options, store);
    store.Close();
    return rc;
}
