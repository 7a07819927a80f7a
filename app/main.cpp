// ifc2x2: the command line that plays the CAD host for the IFC 2x2 add-on.
#include "host/AddOnLibrary.h"
#include "win/Resources.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kNameList = 32000;

void PrintUsage(FILE* out) {
    std::fputs("usage: ifc2x2 [--addon LIBRARY] COMMAND\n"
               "\n"
               "commands:\n"
               "  --version    print the add-on's name and description\n"
               "  --help       print this text\n",
               out);
}

int Version(const std::string& addonPath) {
    host::AddOnLibrary library;
    std::string error;
    if (!library.Load(addonPath, error)) {
        std::fprintf(stderr, "ifc2x2: %s\n", error.c_str());
        return 1;
    }
    std::string name, description;
    if (!win::LoadStringListItem(library.ResourceModule(), kNameList, 1, name) ||
        !win::LoadStringListItem(library.ResourceModule(), kNameList, 2, description)) {
        std::fprintf(stderr, "ifc2x2: the add-on library %s carries no name resource\n", library.Path().c_str());
        return 1;
    }
    std::printf("%s: %s\n", name.c_str(), description.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string addonPath = host::AddOnLibrary::DefaultPath();
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--addon") == 0) {
        addonPath = argv[i + 1];
        i += 2;
    }
    if (i >= argc) {
        PrintUsage(stderr);
        return 2;
    }
    std::string command = argv[i];
    if (command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "--version")
        return Version(addonPath);
    std::fprintf(stderr, "ifc2x2: unknown command '%s' (try --help)\n", command.c_str());
    return 2;
}
