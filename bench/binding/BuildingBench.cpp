// Timed run of the typed binding on a building of one storey with many walls: creation through the factory,
// the STEP write, the read back, and a walk of the products through collectors, downcasts and accessors.
//
//   binding_building_bench [--walls N]
#include "binding/SampleBuilding.h"

#include "edm/EdmFiles.h"
#include "edm/EdmFolders.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "support/HostedAddOn.h"
#include "win/Credentials.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;
// The clock is monotonic, so an adjustment of the system time during a run cannot distort or
// negate a duration.
double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

} // namespace

int main(int argc, char** argv) {
    int walls = 2000;
    // Stopping at i + 1 < argc guarantees that a value follows the option; a trailing --walls
    // without one is ignored and the default stays.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--walls") == 0)
            walls = std::atoi(argv[++i]);
    // The process id keeps runs at the same time from sharing a folder. Data, preferences and
    // credentials all go below this root, so one removal at the end clears them.
    const auto root = std::filesystem::temp_directory_path() / ("binding_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    SetEdmAddOnDataFolder(root / "data");
    SetEdmPreferencesFolder(root / "prefs");
    win::SetCredentialFolder(root / "credentials");
    int status = 0;
    {
        // The enclosing block makes the host and the factory go out of scope before the folder
        // they work in is deleted.
        HostedAddOn host;
        EdmParameters record;
        record.Init();
        SetDefaultEdmParams(record);
        const std::string file = (root / "building.ifc").string();

        IfcFactory factory;
        if (!factory.OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, false)) {
            std::fprintf(stderr, "cannot create the database\n");
            return 1;
        }
        auto t0 = Clock::now();
        binding_sample::SampleBuilder builder(factory);
        binding_sample::SampleBuilding building = builder.Build(5.0, 0.3, 2.7);
        // Starts at 1 because the built storey counts as having its first wall: 2000 walls take
        // 1999 calls. The first argument cycles through 4.0 to 10.0, so i = 1 gives 5.0 and i = 7
        // gives 4.0.
        for (int i = 1; i < walls; ++i)
            builder.AddWall(building.storey, 4.0 + i % 7, 0.25, 2.7);
        // Taken before Close, and the clock restarts after it, so closing the database counts
        // towards neither creation nor writing.
        double create = Since(t0);
        factory.Close();
        t0 = Clock::now();
        StepHeaderInfo header{};
        header.description1 = "ViewDefinition [CoordinationView]";
        bool written = factory.WriteStepFile(record, file.c_str(), &header);
        double write = Since(t0);

        // The new model name keeps the read back apart from the model that was just created and
        // written.
        std::strcpy(record.modelName, "ReadBack");
        t0 = Clock::now();
        bool read = factory.OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, true);
        factory.Close();
        StepHeaderInfo readHeader{};
        // The chain stops at the first step that fails, and read then stays false. The time covers
        // opening and closing the database as well as the file read and the opening of the model.
        read = read && factory.ReadStepFile(record, file.c_str(), &readHeader) && factory.OpenModel(record);
        double readTime = Since(t0);

        t0 = Clock::now();
        IfcTypedAggregate<IfcProduct_Hnd> products;
        GetAllIfcProduct(factory, products);
        int found = 0;
        double volume = 0;
        for (IfcTypedIterator<IfcProduct_Hnd> it(products); it.IsValid(); it.Next()) {
            IfcProduct_Hnd product = *it;
            if (!IsIfcWall(product))
                continue;
            ++found;
            // Follows one wall down to its geometry: first representation, first item, extruded
            // solid, rectangular profile. This relies on the shape the sample builder gives its
            // walls; a wall shaped otherwise would need its own branch here.
            IfcTypedAggregate<IfcRepresentation_Hnd> shapes = product.GetRepresentation().GetRepresentations();
            IfcTypedIterator<IfcRepresentationItem_Hnd> item(shapes[0].GetItems());
            IfcExtrudedAreaSolid_Hnd solid = AsIfcExtrudedAreaSolid(*item);
            IfcRectangleProfileDef_Hnd profile = AsIfcRectangleProfileDef(solid.GetSweptArea());
            volume += profile.GetXDim().GetReal() * profile.GetYDim().GetReal() * solid.GetDepth().GetReal();
        }
        double walk = Since(t0);
        std::printf("walls %d: create %.3f s (%.1f us/wall), write %.3f s (%s), read %.3f s (%s), walk %.3f s "
                    "(%d walls, %.1f m3)\n",
                    walls, create, 1e6 * create / walls, write, written ? "ok" : "failed", readTime,
                    read ? "ok" : "failed", walk, found, volume);
        // The wall count must match the request exactly, so a wall lost or duplicated on the way
        // through the file fails the run. The volume is only printed.
        status = written && read && found == walls ? 0 : 1;
    }
    std::error_code ec;
    // With the error code overload a failed removal does not throw, so the status of the run is
    // still returned.
    std::filesystem::remove_all(root, ec);
    return status;
}
