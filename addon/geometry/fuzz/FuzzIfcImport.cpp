// libFuzzer target of the geometry's readers of IFC files: any bytes that the data manager reads as an IFC 2x2
// model are handed to the placement, curve, profile, extrusion, brep and product readers, instance by instance.
// Every reader comes back (recursion over file data is bounded, loops in the file are cut) with finite
// coordinates and lists whose indices stay inside their vertex lists.
#include "edm/EdmFiles.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "edmkit/sdai.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/CurveImport.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductIfc.h"
#include "support/HostedAddOn.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace geo;

namespace {

// Aborts instead of returning an error, because libFuzzer takes the abort as a crash and keeps the
// input that led to it. Unlike assert, it still works in a build with NDEBUG.
void Check(bool cond, const char* what) {
    if (!cond) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The hosted add-on and a database with the IFC 2x2 schema, made once per run.
struct Session {
    // Declared first and so destroyed last: the destructor body closes the database while the
    // add-on still exists.
    HostedAddOn addOn;
    std::filesystem::path folder;
    int32_t reads = 0;
    Session() {
        // The process id keeps fuzz jobs running side by side out of each other's database; a
        // folder left by an earlier process with the same id is removed next.
        folder = std::filesystem::temp_directory_path() / ("ifc2x2-fuzz-geometry-" + std::to_string(::getpid()));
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
    // Runs at normal exit, as the session is a function-local static; an abort skips it and leaves
    // the folder behind. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    ~Session() {
        EdmCloseDatabase("pw");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Copies the instances out first, so that the readers run over a plain vector and not over the
// live aggregate. A null extent gives an empty list.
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

// Coordinates must be finite only in a brep marked valid, but loop entries are checked either way.
// With 8 vertices, entries from -3 to 7 pass and 8 aborts.
void CheckBrep(const CXBrep& brep) {
    for (int32_t k = 0; k < brep.vertices.GetCount(); ++k)
        Check(Finite(brep.vertices.At(k)) || !brep.valid, "brep vertices are finite");
    for (int32_t k = 0; k < brep.loops.GetCount(); ++k) {
        const int32_t entry = brep.loops.At(k);
        Check(entry >= -3 && entry < brep.vertices.GetCount(), "loop entries are markers or vertex indices");
    }
}

void ReadEverything(SdaiModel model) {
    for (SdaiInstance id : Extent(model, "IfcObjectPlacement")) {
        LocalTran t;
        GetProductLocalTran(t, IfcObjectPlacement_Hnd(id), 1000.0);
    }
    for (SdaiInstance id : Extent(model, "IfcBoundedCurve")) {
        // Both calls fill the same contour, so the second starts from whatever the first left in
        // it.
        CurveEvaluator contour(kCurveOpen, 1000.0);
        ReadBoundedCurve(contour, IfcAnyHandle(id), 0, true);
        ReadBoundedCurve(contour, IfcAnyHandle(id), 0, false);
    }
    for (SdaiInstance id : Extent(model, "IfcRepresentation")) {
        const IfcRepresentation_Hnd rep(id);
        CXBrep brep;
        // The result can be ignored: ReadIfc also stores it in brep.valid, which CheckBrep
        // consults.
        ReadIfc(brep, rep);
        CheckBrep(brep);
        CXExtruded extruded;
        ReadIfc(extruded, rep, LocalTran(), true);
        CXShapeRep(rep).GetBodyClass();
    }
    for (SdaiInstance id : Extent(model, "IfcProduct")) {
        CXProduct product{IfcProduct_Hnd(id)};
        IfcRepresentation_Hnd body;
        product.FindBodyRepresentation(&body);
        IfcRepresentationItem_Hnd item;
        product.FindBodyItem(&item);
        LocalTran t;
        if (product.GetTransform(&t))
            Check(Finite(t.origin), "product origins are finite");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first call and kept, so the schema is compiled once and not for each input.
    static Session session;
    const std::filesystem::path file = session.folder / "input.ifc";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        // Closing flushes the buffered bytes, which must be on disk before the step reader opens
        // the file by its path.
        std::fclose(f);
    }
    // A new model name for each input: F1 with header F1_HDR, then F2 with F2_HDR.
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
    ReadEverything(model);
    // Cleared before the delete, so that the global never names a deleted model.
    EdmCurrentModel = 0;
    EdmDeleteModel(model);
    return 0;
}
