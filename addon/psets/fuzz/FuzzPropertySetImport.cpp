// libFuzzer target of the property-set readers of IFC files: any bytes that the data manager reads as an IFC 2x2
// model are handed, object by object, to the import of property sets, the listing tree's reader, the extended
// properties with their library-part parameters, the draughting set and the exterior flag. Every reader comes
// back (complex properties nested in a circle are cut) and writes only inside the element record.
#include "edm/EdmFiles.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "hostkit/Elements.h"
#include "psets/CXPropertySet.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "psets/PropertySetExchange.h"
#include "psets/listing/ListingExchange.h"
#include "shell/ElemTable.h"
#include "support/HostedAddOn.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
        folder = std::filesystem::temp_directory_path() / ("ifc2x2-fuzz-psets-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        const std::string path = (folder / "db").string();
        EdmInstallErrorHandler();
        Check(EdmCreateDatabase(path.c_str(), "db", "pw") == 0, "database created");
        Check(EdmOpenDatabase(path.c_str(), "db", "pw") == 0, "database opened");
        SdaiInteger errors = 0, warnings = 0;
        Check(EdmCompileFile(IFC2X2_SCHEMA_EXP, 0, &errors, &warnings) == 0 && errors == 0, "schema compiled");
        SdaiRepository repository = 0;
        Check(EdmCreateRepository("Rep", &repository) == 0, "repository created");
    }
    ~Session() {
        EdmCloseDatabase("pw");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void ReadObject(const IfcAnyHandle& object) {
    std::vector<std::unique_ptr<CXPropertySet>> sets;
    pset::ImportPropertySets(object, [&](const CXString& name) {
        sets.push_back(std::make_unique<CXPropertySet>(name.GetText()));
        return sets.back().get();
    });
    pset::ExtendedFind found;
    ElemTable table(1);
    if (pset::FindExtendedProperties(object, &found)) {
        table.SetTypeId(kFirstRecord, found.elemType);
        pset::ImportExtendedFieldValues(object, table, kFirstRecord);
    }
    for (int32_t type : {hostkit::kElemObject, hostkit::kElemWall}) {
        table.SetTypeId(kFirstRecord, type);
        pset::ImportExtendedProperties(object, table, kFirstRecord);
        pset::ImportDraughtingPset(table, kFirstRecord, object, false);
    }
    uint8_t flag = 0;
    pset::ImportWallCommonIsExternal(object, &flag);
    pset::ImportExtendedFlag(object, "REFLECTED", &flag);
    // The listing tree is read from the building of each object.
    CXListingExchange exchange;
    exchange.LoadFromModel(object);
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
    SdaiAggr extent = sdaiGetEntityExtentBN(model, "IfcObject");
    for (SdaiInteger i = 0; extent && i < sdaiGetMemberCount(extent); ++i) {
        SdaiInstance member = 0;
        sdaiGetAggrByIndex(extent, i, sdaiINSTANCE, &member);
        ReadObject(IfcAnyHandle(member));
    }
    EdmCurrentModel = 0;
    EdmDeleteModel(model);
    return 0;
}
