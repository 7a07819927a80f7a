// Whole-file STEP reads from memory and from disk.
#include "step/StepFile.h"

#include "core/MappedFile.h"
#include "step/StepParts.h"
#include "step/StepReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace edmkit::step {
namespace {

// Maps the file at `path` for a read.
bool OpenMapped(MappedFile& file, const std::string& path, StepError& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err.code = StepErrorCode::FileOpen;
        err.detail = path + ": " + (fd < 0 || errno ? std::strerror(errno) : "not a file");
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (!file.Map(fd, st)) {
        err.code = StepErrorCode::FileOpen;
        err.detail = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

// Refuses a read whose file changed under it, whatever the reader made of the bytes it saw (a model it filled
// is emptied; one it failed on it has already left as it was).
bool RefuseIfChanged(const MappedFile& file, const std::string& path, bool read, Model& header, Model& model,
                     StepError& err) {
    if (!file.Changed()) return false;
    header.Clear();
    if (read) model.Clear();
    err = StepError{};
    err.code = StepErrorCode::FileChanged;
    err.detail = path;
    return true;
}

// Holds the first read of the process at the gate of kReadGateVariable, if one is named.
void PassReadGate() {
    static std::atomic<bool> passed{false};
    const char* gate = std::getenv(kReadGateVariable);
    if (!gate || !*gate || passed.exchange(true)) return;
    const int fd = ::open(gate, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char bytes[64];
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(fd);
}

} // namespace

bool ReadStepBuffer(const char* data, size_t size, Model& header, Model& model, StepError& err,
                    ReadReport* lenient) {
    StepReader reader(data, size);
    reader.SetLenient(lenient);
    if (!reader.ReadHeader(header, err)) {
        model.Clear();
        return false;
    }
    if (!reader.ReadData(model, err)) {
        header.Clear();
        return false;
    }
    return true;
}

bool ReadStepFile(const std::string& path, Model& header, const ModelChooser& choose, StepError& err,
                  StepReadStats* stats, ReadReport* lenient, const ReadProgress& progress,
                  const PartedReadSettings& settings) {
    PassReadGate();
    MappedFile file;
    if (!OpenMapped(file, path, err)) return false;
    StepReader reader(file.data(), file.size());
    reader.SetLenient(lenient);
    reader.SetReleaseHook([&file, &progress](uint64_t offset) {
        file.Release(offset);
        if (progress) progress(offset, file.size());
    });
    if (!reader.ReadHeader(header, err)) return false;
    Model* model = choose(reader.SchemaNames(), err);
    if (!model) {
        header.Clear();
        if (!err) {
            err.code = StepErrorCode::SchemaMismatch;
            err.detail = "no model for the file's schema";
        }
        return false;
    }
    // On several threads when the file is large enough; on one when it is not, or to report or repair what the
    // parts found wrong.
    uint64_t instances = 0;
    PartedReadHooks hooks;
    hooks.populate = [&file](uint64_t from, uint64_t to) { file.PopulateRange(from, to); };
    hooks.release = [&file](uint64_t from, uint64_t to) { file.ReleaseRange(from, to); };
    const uint64_t dataStart = reader.DataStart();
    if (progress)
        hooks.progress = [&](uint64_t done, uint64_t) { progress(dataStart + done, file.size()); };
    const unsigned parts = reader.NamesSchema(model->Schema())
                               ? ReadDataInParts(file.data(), file.size(), dataStart, *model, ReadThreads(settings),
                                                 settings.minPartBytes, hooks, instances,
                                                 stats ? &stats->times : nullptr)
                               : 0;
    const bool read = parts ? true : reader.ReadData(*model, err);
    if (!parts) instances = reader.InstancesRead();
    if (RefuseIfChanged(file, path, read, header, *model, err)) return false;
    if (!read) {
        header.Clear();
        return false;
    }
    if (stats) {
        stats->instances = instances;
        stats->bytes = file.size();
        stats->parts = std::max(parts, 1u);
    }
    return true;
}

} // namespace edmkit::step
