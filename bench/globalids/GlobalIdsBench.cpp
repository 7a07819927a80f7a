// The GlobalId pass before a file is written (exportrun::MakeGlobalIdsUnique), timed on models of N building-element
// proxies, each with a property set of its own and, depending on the case, a copy of a set that all of them share:
//   unique   every GlobalId once (a project the host made: the pass only looks)
//   shared   each proxy also holds a copy of one common set under one GlobalId, with the same content (a file whose
//            set several elements share, imported and exported again): the copies merge into one set
//   differing  the copies of the common GlobalId say different things: every copy after the first gets a new GlobalId
// Per size and case it builds the model twice through the binding, writes the first as it is (the write without
// the pass) and runs the pass on the second before writing it, and prints the seconds of each step.
//
//   bench_globalids [--sizes 10000,50000] [--cases unique,shared,differing] [--work DIR]
#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "export/ExportGlobalIds.h"
#include "export/ExportOwnerHistory.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "psets/PsetIfc.h"
#include "support/HostedAddOn.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr const char* kPassword = "pw";
constexpr const char* kCommonId = "3Bg0000000000000000001";

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// A fresh database in folder with one open model of the schema, made current; false when any step fails.
bool OpenModel(const fs::path& folder) {
    fs::remove_all(folder);
    const std::string path = (folder / "db").string();
    SdaiInteger errors = 0, warnings = 0;
    SdaiRepository repository = 0;
    if (EdmCreateDatabase(path.c_str(), "db", kPassword) != 0 || EdmOpenDatabase(path.c_str(), "db", kPassword) != 0 ||
        EdmCompileFile(IFC2X2_SCHEMA_EXP, 0, &errors, &warnings) != 0 || errors != 0 ||
        EdmCreateRepository("Rep", &repository) != 0)
        return false;
    const SdaiModel model = EdmCreateModel(repository, "M", "IFC2X2_FINAL");
    if (model == 0 || EdmOpenModel(model, true) != model)
        return false;
    EdmCurrentModel = model;
    return true;
}

void CloseModel(const fs::path& folder) {
    EdmCurrentModel = 0;
    EdmCloseDatabase(kPassword);
    fs::remove_all(folder);
}

// N proxies, each with a set of its own and (but in the unique case) a copy of the common set.
void BuildModel(IfcFactory& factory, CXIfcExporter& context, int count, const std::string& kind) {
    const pset::ExportTarget target{&factory, context.GetOwnerHistory()};
    for (int k = 0; k < count; ++k) {
        const IfcBuildingElementProxy_Hnd proxy = CreateIfcBuildingElementProxy(
            factory, NewIfcGlobalId(), context.GetOwnerHistory(), IfcLabel("Proxy"), IfcText(), IfcLabel(),
            IfcLocalPlacement_Hnd(), IfcProductRepresentation_Hnd(), IfcIdentifier(), IfcElementCompositionEnum());
        const std::string number = std::to_string(k);
        IfcPropertySingleValue_Hnd own = pset::NewSingleValue(target, "Number", IfcValue(IfcLabel(number.c_str())));
        pset::RelateSet(target, proxy,
                        pset::NewPropertySet(target, NewIfcGlobalId().GetText(), "Proxy_Own", nullptr, {own}), nullptr,
                        nullptr);
        if (kind == "unique")
            continue;
        const std::string rating = kind == "shared" ? std::string("REI 90") : "REI " + number;
        IfcPropertySingleValue_Hnd common =
            pset::NewSingleValue(target, "FireRating", IfcValue(IfcLabel(rating.c_str())));
        pset::RelateSet(target, proxy, pset::NewPropertySet(target, kCommonId, "Pset_Common", nullptr, {common}),
                        nullptr, nullptr);
    }
}

struct Run {
    double build = 0, pass = 0, write = 0;
    exportrun::GlobalIdRepairs repairs;
    bool ok = false;
};

// One model of the size and case: built, passed (when withPass) and written.
Run RunOnce(const fs::path& work, int count, const std::string& kind, bool withPass) {
    Run run;
    const fs::path folder = work / ("db-" + std::to_string(::getpid()));
    if (!OpenModel(folder))
        return run;
    {
        const SdaiModel model = EdmCurrentModel;
        IfcFactory factory;
        EdmCurrentModel = model;
        CXIfcExporter context(&factory, nullptr, nullptr, nullptr);
        exportrun::CreateOwnerHistory(context, nullptr, nullptr);
        auto t0 = Clock::now();
        BuildModel(factory, context, count, kind);
        run.build = Since(t0);
        if (withPass) {
            t0 = Clock::now();
            run.repairs = exportrun::MakeGlobalIdsUnique(factory);
            run.pass = Since(t0);
        }
        const fs::path file = work / (std::to_string(count) + "-" + kind + (withPass ? "-pass" : "") + ".ifc");
        SdaiInteger written = 0, errors = 0;
        t0 = Clock::now();
        run.ok = EdmWriteStepFile("Rep", nullptr, "M", file.c_str(), nullptr, nullptr, 0, 0, &written, &errors,
                                  nullptr) == 0;
        run.write = Since(t0);
    }
    CloseModel(folder);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> sizes = {"10000", "50000"}, cases = {"unique", "shared", "differing"};
    fs::path work = fs::temp_directory_path() / "ifc2x2-bench-globalids";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sizes") == 0)
            sizes = Split(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cases") == 0)
            cases = Split(argv[i + 1]);
        else if (std::strcmp(argv[i], "--work") == 0)
            work = argv[i + 1];
    }
    fs::create_directories(work);
    HostedAddOn host;
    EdmInstallErrorHandler();
    std::printf("%9s %-9s %9s %14s %9s %11s %9s %8s %8s %11s\n", "elements", "case", "build s", "write alone s",
                "pass s", "write after", "pass/el", "merged", "renewed", "pass/write");
    int status = 0;
    for (const std::string& kind : cases) {
        double firstPerElement = 0;
        for (const std::string& size : sizes) {
            const int count = std::atoi(size.c_str());
            const Run alone = RunOnce(work, count, kind, false);
            const Run passed = RunOnce(work, count, kind, true);
            if (!alone.ok || !passed.ok)
                status = 1;
            const double perElement = passed.pass / count * 1e6;
            std::printf("%9d %-9s %9.3f %14.3f %9.3f %11.3f %6.2f us %8d %8d %10.1f%%\n", count, kind.c_str(),
                        passed.build, alone.write, passed.pass, passed.write, perElement,
                        int(passed.repairs.mergedSets), int(passed.repairs.renewed),
                        alone.write > 0 ? 100.0 * passed.pass / alone.write : 0.0);
            if (firstPerElement == 0)
                firstPerElement = perElement;
            else
                std::printf("%9s %-9s pass time per element against the first size: %.2f\n", "", kind.c_str(),
                            perElement / firstPerElement);
        }
    }
    return status;
}
