// libFuzzer target of the project file reader: any bytes either load into a project or fail with one line
// that names the file, leaving the project untouched. A project that loaded is written and must load again
// and write the same text (loading and saving are lossless).
#include "HostFuzz.h"
#include "host/ProjectFile.h"

#include <cstdint>
#include <string>

using hostfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::Project project;
    project.info.name = "untouched";
    std::string error;
    if (!host::ProjectFromJsonText(text, "f.json", project, error)) {
        Check(error.rfind("f.json: ", 0) == 0, "an error names the file");
        Check(error.find('\n') == std::string::npos, "an error is one line");
        Check(project.info.name == "untouched", "a failed load leaves the project");
        return 0;
    }
    const std::string saved = host::ProjectToJsonText(project);
    host::Project back;
    Check(host::ProjectFromJsonText(saved, "f.json", back, error), "a saved project loads again");
    Check(host::ProjectToJsonText(back) == saved, "a saved project saves to the same text");
    return 0;
}
