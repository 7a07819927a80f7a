// Timed benchmark of the instance store on a model read from a generated IFC 2x2 file (about 100 MB by
// default): the bytes per instance, saving the model to its database file, loading it back, and building
// the reference index that inverse attributes and deletion use.
//
//   edmkit_model_bench [--size MB]
#include "StepGenerator.h"

#include "model/Bytes.h"
#include "model/Model.h"
#include "model/ModelFile.h"
#include "schema/Schema.h"
#include "step/StepFile.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace edmkit;
using Clock = std::chrono::steady_clock;

namespace {

// The second field of statm is the resident size in pages. It is scaled to kB by the page size:
// with 4096-byte pages, 1000 pages give 1000 * 4 = 4000. An unreadable file gives 0.
long CurrentRssKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2)
            rss = 0;
        std::fclose(f);
    }
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

} // namespace

int main(int argc, char** argv) {
    double sizeMb = 100;
    // The bound leaves room for the value after the option, and the inner ++i steps over that
    // value so that it is not taken for an option.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size") == 0)
            sizeMb = std::atof(argv[++i]);
    const auto dir = std::filesystem::temp_directory_path() / ("edmkit_model_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string ifc = (dir / "in.ifc").string();
    const std::string stored = (dir / "model.edmm").string();
    uint64_t bytes = 0;
    // The size is in decimal megabytes, so 100 asks for 100,000,000 bytes. The count returned in
    // bytes, not the request, is what the report uses.
    if (!bench::GenerateIfcFile(ifc.c_str(), uint64_t(sizeMb * 1e6), &bytes)) {
        std::fprintf(stderr, "cannot write %s\n", ifc.c_str());
        return 1;
    }
    CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
    if (!r.ok()) {
        std::fprintf(stderr, "schema: %s\n", r.error.message.c_str());
        return 1;
    }
    // Valid only after the ok() check above. Both the model that is read and the one loaded later
    // are built on this same schema.
    const SchemaDef& schema = *r.schemas.front();
    int status = 0;
    {
        Model header(0, "bench_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
        // Held by pointer so that it can be destroyed before the load is measured, while the block
        // is still running.
        auto model = std::make_unique<Model>(0, "bench", nullptr, schema);
        step::StepError err;
        // Sampled after the schema is compiled and the empty models exist, so the growth reported
        // later leaves their memory out.
        const long before = CurrentRssKb();
        // The callback ignores the schema names it is handed and directs the data to the one
        // model; the header goes to its own.
        if (!step::ReadStepFile(ifc, header, [&](const std::vector<std::string>&, step::StepError&) { return model.get(); },
                                err, nullptr)) {
            std::fprintf(stderr, "read: %s\n", err.Message().c_str());
            return 1;
        }
        const size_t n = model->InstanceCount();
        std::printf("model: %zu instances from %.1f MB; arena %.1f MB (%.0f bytes/instance), RSS +%.1f MB\n", n,
                    double(bytes) / 1e6, double(model->BytesReserved()) / 1e6,
                    double(model->BytesReserved()) / double(n), double(CurrentRssKb() - before) / 1024);

        // What the arena holds: attribute slots, aggregates and their members.
        size_t slots = 0, aggregates = 0, members = 0;
        // Counts aggregates recursively through references to the two counters outside. A word
        // does not tell its own kind, so w.aggr may be read only when the code beside it says
        // Aggregate. A nested aggregate counts both as a member of its parent and as an aggregate:
        // ((1,2),(3)) adds 3 aggregates and 2 + 2 + 1 = 5 members.
        struct Walk {
            size_t& aggregates;
            size_t& members;
            void Run(const Word& w, uint8_t c) {
                if (c != code::Aggregate)
                    return;
                ++aggregates;
                members += w.aggr->size;
                for (uint32_t i = 0; i < w.aggr->size; ++i)
                    Run(w.aggr->Words()[i], w.aggr->Codes()[i]);
            }
        } walk{aggregates, members};
        for (const Instance* inst : model->Instances()) {
            slots += inst->AttrCount();
            for (uint32_t i = 0; i < inst->AttrCount(); ++i)
                walk.Run(inst->Words()[i], inst->Codes()[i]);
        }
        // A model without aggregates prints 0.0 instead of dividing by zero.
        std::printf("       %.1f slots per instance, %zu aggregates with %.1f members each\n", double(slots) / double(n),
                    aggregates, aggregates ? double(members) / double(aggregates) : 0.0);

        auto t0 = Clock::now();
        // The first question about references builds the index in one pass.
        size_t referenced = 0;
        // Stops at the first instance that something refers to. Instances without references are
        // passed over, and their queries are part of the measured time, but the index build falls
        // in the first query. The cast is there because ReferencesTo takes a non-const instance.
        for (const Instance* inst : model->Instances())
            if (inst && !model->ReferencesTo(*const_cast<Instance*>(inst)).empty() && ++referenced >= 1)
                break;
        const double indexS = Since(t0);
        std::printf("index: %.3f s (first query, one pass over the model), RSS +%.1f MB\n", indexS,
                    double(CurrentRssKb() - before) / 1024);

        t0 = Clock::now();
        if (!ModelFile::Save(*model, stored)) {
            std::fprintf(stderr, "cannot save %s\n", stored.c_str());
            return 1;
        }
        const double saveS = Since(t0);
        // The size on disk serves as the base for both the save rate and the load rate, so the two
        // figures compare directly.
        const double storedMb = double(std::filesystem::file_size(stored)) / 1e6;
        std::printf("save:  %.3f s, %.1f MB stored (%.0f MB/s)\n", saveS, storedMb, storedMb / saveS);
        // Frees the first model before the next memory baseline, so that two full models are never
        // resident together. Pages the allocator keeps may be reused by the load, so the growth
        // shown can be smaller than the arena.
        model.reset();

        const long beforeLoad = CurrentRssKb();
        t0 = Clock::now();
        // Constructed after the clock starts, so the load time includes setting up the empty
        // model.
        Model loaded(0, "bench", nullptr, schema);
        if (ModelFile::Load(stored, loaded) != edmiOK) {
            std::fprintf(stderr, "cannot load %s\n", stored.c_str());
            // Only records the failure, so control still reaches the removal of the folder below.
            status = 1;
        } else {
            const double loadS = Since(t0);
            std::printf("load:  %.3f s, %zu instances (%.0f MB/s), RSS +%.1f MB for an arena of %.1f MB\n", loadS,
                        loaded.InstanceCount(), storedMb / loadS, double(CurrentRssKb() - beforeLoad) / 1024,
                        double(loaded.BytesReserved()) / 1e6);
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
