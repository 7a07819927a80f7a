// libFuzzer target of the importers of railings, ramps, roofs, stairs, their flights, coverings and curtain walls
// (the object-part road, the railing's generic script parts and fixed extruded parts, the containers' parts):
// any bytes that the data manager reads as an IFC 2x2 model are handed, instance by instance, to the importer of
// each entity, then the covering relations of the model to their importer. Every importer comes back.
#include "edm/EdmFiles.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "elements/roofs/RoofFamily.h"
#include "import/CXIfcImporter.h"
#include "support/HostedAddOn.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The hosted add-on and a database with the IFC 2x2 schema, made once per run.
struct Session {
    HostedAddOn addOn;
    std::filesystem::path folder;
    int32_t reads = 0;
    Session() {
        folder = std::filesystem::temp_directory_path() / ("ifc2x2-fuzz-roofs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        const std::string path = (folder / "db").string();
        EdmInstallErrorHandler();
        Check(EdmCreateDatabase(path.c_str(), "db", "pw") == 0, "database created");
        Check(EdmOpenDatabase(path.c_str(), "db", "pw") == 0, "database opened");
        SdaiInteger errors = 0, warnings = 0;
        Check(EdmCompileFile(IFC2X2_SCHEMA_EXP, 0, &errors, &warnings) == 0 && errors == 0, "schema compiled");
        SdaiRepository repository = 0;
        Check(EdmCreateRepository("Rep", &repository) == 0, "repository created");
        EdmReportStepIds = true;
    }
    ~Session() {
        EdmCloseDatabase("pw");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

std::vector<SdaiInstance> Extent(SdaiModel model, const char* entity) {
    std::vector<SdaiInstance> out;
    SdaiAggr extent = sdaiGetEntityExtentBN(model, entity);
    for (SdaiInteger i = 0; extent && i < sdaiGetMemberCount(extent); ++i) {
        SdaiInstance member = 0;
        sdaiGetAggrByIndex(extent, i, sdaiINSTANCE, &member);
        out.push_back(member);
    }
    return out;
}

using Importer = bool (*)(const IfcAnyHandle&, CXIfcImporter&);

void ImportEverything(SdaiModel model) {
    CXIfcImporter::Scope scope;
    CXIfcImporter* importer = CXIfcImporter::Get();
    Check(importer != nullptr, "an import context");
    const struct {
        const char* entity;
        Importer import;
    } importers[] = {
        {"IfcRailing", elements::ImportRailing},
        {"IfcRamp", elements::ImportRamp},
        {"IfcRampFlight", elements::ImportRampFlight},
        {"IfcRoof", elements::ImportRoof},
        {"IfcStair", elements::ImportStair},
        {"IfcStairFlight", elements::ImportStairFlight},
        {"IfcCovering", elements::ImportIfcCovering},
        {"IfcCurtainWall", elements::ImportIfcCurtainWall},
    };
    for (const auto& entry : importers)
        for (SdaiInstance id : Extent(model, entry.entity))
            Check(entry.import(IfcAnyHandle(id), *importer), "the importer takes its entity");
    IfcTypedAggregate<IfcRelCoversBldgElements_Hnd> relations(true);
    for (SdaiInstance id : Extent(model, "IfcRelCoversBldgElements"))
        relations.AddHandle(IfcAnyHandle(id));
    elements::ImportCoveringRelations(relations);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    const std::filesystem::path file = session.folder / "input.ifc";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const std::string name = "F" + std::to_string(++session.reads);
    SdaiInteger read = 0;
    if (EdmReadStepFile(file.c_str(), nullptr, nullptr, "Rep", (name + "_HDR").c_str(), name.c_str(), "", "", 0,
                        kStepReadOptions, &read) != 0)
        return 0;
    SdaiRepository repository = 0;
    EdmOpenRepositoryByName("Rep", true, &repository);
    const SdaiModel model = EdmOpenModelByName(repository, name.c_str(), true);
    if (!model)
        return 0;
    EdmCurrentModel = model;
    ImportEverything(model);
    EdmCurrentModel = 0;
    EdmDeleteModel(model);
    return 0;
}
