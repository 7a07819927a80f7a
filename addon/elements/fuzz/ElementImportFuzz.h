// The frame of the element-importer fuzz targets: a hosted add-on with a database holding the IFC 2x2 schema,
// made once per run; each input is read as a model, handed to the target's importers and deleted again.
#pragma once

#include "edm/EdmFiles.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "import/CXIfcImporter.h"
#include "libparts/ElementParamsService.h"
#include "support/HostedAddOn.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace elementfuzz {

inline void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

struct Session {
    HostedAddOn addOn;
    std::filesystem::path folder;
    int32_t reads = 0;
    explicit Session(const char* tag) {
        folder = std::filesystem::temp_directory_path() / (std::string("ifc2x2-fuzz-") + tag + "-" +
                                                           std::to_string(::getpid()));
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

inline std::vector<SdaiInstance> Extent(SdaiModel model, const char* entity) {
    std::vector<SdaiInstance> out;
    SdaiAggr extent = sdaiGetEntityExtentBN(model, entity);
    for (SdaiInteger i = 0; extent && i < sdaiGetMemberCount(extent); ++i) {
        SdaiInstance member = 0;
        sdaiGetAggrByIndex(extent, i, sdaiINSTANCE, &member);
        out.push_back(member);
    }
    return out;
}

struct EntityImporter {
    const char* entity;
    bool (*import)(const IfcAnyHandle&, CXIfcImporter&);
};

// Hands every instance of each entity to its importer, which must come back.
inline void ImportEach(SdaiModel model, CXIfcImporter& importer, std::initializer_list<EntityImporter> importers) {
    for (const EntityImporter& entry : importers)
        for (SdaiInstance id : Extent(model, entry.entity))
            Check(entry.import(IfcAnyHandle(id), importer), "the importer takes its entity");
}

// One fuzz input: the bytes read as a model (inputs the data manager refuses end here), then importAll on it
// with an import context prepared as an import run prepares it before its elements (the root-type table,
// which the context then owns).
inline int RunOnInput(const uint8_t* data, size_t size, const char* tag,
                      void (*importAll)(SdaiModel, CXIfcImporter&)) {
    static Session session(tag);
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
    {
        CXIfcImporter::Scope scope;
        CXIfcImporter* importer = CXIfcImporter::Get();
        Check(importer != nullptr, "an import context");
        libparts::TheElementParamsService().PrepareImportRootConversion(*importer);
        importAll(model, *importer);
    }
    EdmCurrentModel = 0;
    EdmDeleteModel(model);
    return 0;
}

} // namespace elementfuzz
