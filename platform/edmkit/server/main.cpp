// edmserver: the model server of the data manager, holding repositories and models for clients on this
// machine. See docs/edmkit-server-protocol.md.
#include "ModelStore.h"
#include "Server.h"
#include "ServerOptions.h"

#include <cstdio>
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
    std::error_code ec;
    auto perms = std::filesystem::status(options.dataFolder, ec).permissions();
    if (!ec && (perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)) !=
                   std::filesystem::perms::none)
        std::fprintf(stderr, "edmserver: warning: others may reach the data folder %s (chmod 700)\n",
                     options.dataFolder.c_str());
    edmserver::ModelStore store;
    if (EdmiError e = store.Open(options.dataFolder, error)) {
        std::fprintf(stderr, "edmserver: %s (code %d)\n", error.c_str(), int(e));
        return 1;
    }
    int rc = edmserver::Serve(options, store);
    store.Close();
    return rc;
}
