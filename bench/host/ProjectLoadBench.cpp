// Loading projects with long lists (attributes, stories, elements): the time per item must stay flat as the
// lists grow, since every name, id and GUID is checked against the ones before it.
#include "host/ProjectFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Writes host project JSON as text and times how fast it is parsed into a project. Each generator
// opens the object with the shared head, adds one list of n entries and closes the object itself,
// so the head alone is not valid JSON. Load takes a generator as its template argument and runs it
// once per size, before the timed loop.
std::string Head() { return R"({"format": "ifc2x2-host-project", "version": 1)"; }

std::string Pens(int64_t n) {
    std::string text = Head() + R"(, "attributes": {"pens": [)";
    for (int64_t i = 0; i < n; ++i)
        text += (i ? ",{\"name\": \"Pen " : "{\"name\": \"Pen ") + std::to_string(i) + "\"}";
    return text + "]}}";
}

// Ids run one ahead of indexes: the first story is index 0 with id 1.
std::string Stories(int64_t n) {
    std::string text = Head() + R"(, "stories": [)";
    for (int64_t i = 0; i < n; ++i)
        text += (i ? ",{\"index\": " : "{\"index\": ") + std::to_string(i) + ", \"id\": " + std::to_string(i + 1) + "}";
    return text + "]}";
}

std::string Walls(int64_t n) {
    std::string text = Head() + R"(, "elements": [)";
    char guid[64];
    for (int64_t i = 0; i < n; ++i) {
        // The counter fills the last 12 hex digits, so each wall has its own GUID: i = 29999 ends
        // in 000000007530. The text is 36 characters, well within the buffer.
        std::snprintf(guid, sizeof guid, "00000001-0000-4000-8000-%012llX", static_cast<unsigned long long>(i + 1));
        text += std::string(i ? "," : "") + R"({"type": "wall", "guid": ")" + guid + "\"}";
    }
    return text + "]}";
}

template <std::string (*Make)(int64_t)>
void Load(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    for (auto _ : state) {
        // A new project each iteration, so no entry meets duplicates from the previous load; its
        // construction and destruction count in the time.
        host::Project project;
        std::string error;
        if (!host::ProjectFromJsonText(text, "bench.json", project, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(project);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_TEMPLATE(Load, Pens)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Load, Stories)->Arg(1000)->Arg(8000)->Arg(32766)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Load, Walls)->Arg(1000)->Arg(8000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
