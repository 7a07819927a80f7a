// libFuzzer target of the element importers of objects, proxies, beams and columns: any bytes that the data
// manager reads as an IFC 2x2 model are handed, instance by instance, to the importer of each entity and to the
// common property sets. Every importer comes back (it makes host elements or nothing) and the classification
// of what it made stays within the object kinds.
#include "edm/EdmFiles.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "elements/ObjectKind.h"
#include "elements/objects/MemberImport.h"
#include "elements/objects/ObjectImport.h"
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
        folder = std::filesystem::temp_directory_path() / ("ifc2x2-fuzz-elements-" + std::to_string(::getpid()));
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
        {"IfcBeam", elements::ImportIfcBeam},
        {"IfcColumn", elements::ImportIfcColumn},
        {"IfcProxy", elements::ImportProxy},
        {"IfcBuildingElementProxy", elements::ImportBuildingElementProxy},
        {"IfcDistributionElement", elements::ImportIfcDistributionElement},
        {"IfcFurnishingElement", elements::ImportIfcFurniture},
        {"IfcMember", elements::ImportIfcStructuralElement},
        {"IfcPlate", elements::ImportIfcStructuralElement},
    };
    for (const auto& entry : importers)
        for (SdaiInstance id : Extent(model, entry.entity))
            Check(entry.import(IfcAnyHandle(id), *importer), "the importer takes its entity");
    for (SdaiInstance id : Extent(model, "IfcRoot"))
        elements::ReportUnhandledEntity(IfcAnyHandle(id));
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
