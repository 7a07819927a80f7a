// The export run writes the space boundaries: the room between four walls saved as STEP through the export run,
// with fixture converters standing in for the element families (they write the walls, door, window, slab and
// the zone's IfcSpace with its space record, as the families do), and the zone tools' service as installed at
// load. The file passes the checker and holds one relation per face of the room.
#include "SpaceBoundaryExportFixture.h"

#include "edm/EdmFixture.h"
#include "export/ExportRun.h"
#include "services/LeastServices.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "support/ProjectTreeOwner.h"
#include "zones/ZoneToolsService.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace spacebound_test;

namespace {

// Builds the enum empty and then fills it from its schema name, so one helper serves the three
// enum types used below. The text must be a name of that enum, for example "FLOOR" for
// IfcSlabTypeEnum, because no result is checked here.
template <typename Enum>
Enum EnumValue(const char* text) {
    Enum value;
    value.SetFromText(text);
    return value;
}

// Writes bare products, without any shape, and enters each one in the GUID registry under its host
// element's guid and type. That entry is what ties an IFC handle back to the host element.
class FixtureConverters : public services::LeastElementCommands {
public:
    int32_t ExportElement(const services::ElementExportRequest& request) override {
        CXIfcExporter& context = *request.context;
        ElemTable& table = *request.table;
        const int32_t type = request.elemType;
        // Doors and windows asked for on their own end here as not converted. They are written by
        // the branch of the wall that holds them, so converting them here too would write them
        // twice.
        if (type != hostkit::kElemWall && type != hostkit::kElemSlab && type != hostkit::kElemZone)
            return services::kElementNotConverted;
        const hostkit::HostGuid guid = *table.GetGuid(request.record);
        IfcLocalPlacement_Hnd placement = Placement(context);
        // A space goes to the request's aggregated list, while slabs, walls and openings go to its
        // elements list.
        if (type == hostkit::kElemZone) {
            IfcSpace_Hnd space = CreateIfcSpace(
                context.Factory(), Id(), context.GetOwnerHistory(), IfcLabel("Room"), IfcText(), IfcLabel(), placement,
                IfcProductRepresentation_Hnd(), IfcLabel(), EnumValue<IfcElementCompositionEnum>("ELEMENT"),
                EnumValue<IfcInternalOrExternalEnum>("INTERNAL"), IfcLengthMeasure());
            request.aggregated->AddHandle(space);
            TheGuidRegistry().AddToTable(guid, type, space);
            // The space record carries the zone's type, index and guid together with its IFC
            // handle, so a later step can get from the host zone to the written space.
            CXSpaceRec record;
            record.elemType = type;
            record.elemIndex = table.GetElemIndex(request.record);
            record.guid = guid;
            record.space = space;
            // The transform only lifts to the storey: with z up and x along x, a level of 3 moves
            // the origin to (0, 0, 3) and turns nothing.
            const double level = GetStoryLevel(table.GetStoryIndex(request.record));
            record.tran = geo::TranFromPlacement(Vec3(0, 0, level), Vec3(0, 0, 1), Vec3(1, 0, 0));
            context.AddSpaceRecord(record);
            return 0;
        }
        if (type == hostkit::kElemSlab) {
            IfcSlab_Hnd slab = CreateIfcSlab(context.Factory(), Id(), context.GetOwnerHistory(), IfcLabel("Slab"),
                                             IfcText(), IfcLabel(), placement, IfcProductRepresentation_Hnd(),
                                             IfcIdentifier(), EnumValue<IfcSlabTypeEnum>("FLOOR"));
            request.elements->AddHandle(slab);
            TheGuidRegistry().AddToTable(guid, type, slab);
            return 0;
        }
        // Only walls reach this point, as the type test at the top lets three types through and
        // the two others have returned.
        IfcWallStandardCase_Hnd wall =
            CreateIfcWallStandardCase(context.Factory(), Id(), context.GetOwnerHistory(), IfcLabel("Wall"), IfcText(),
                                      IfcLabel(), placement, IfcProductRepresentation_Hnd(), IfcIdentifier());
        request.elements->AddHandle(wall);
        TheGuidRegistry().AddToTable(guid, type, wall);
        // The wall family writes the wall's windows and doors with it.
        CXPagedArray<hostkit::HostGuid> windows, doors;
        table.CollectWindowGuids(request.record, windows);
        table.CollectDoorGuids(request.record, doors);
        // Each window is registered under its own guid from the collected list, not under the
        // wall's, so it can be looked up separately from the wall.
        for (int32_t k = 0; k < windows.GetCount(); ++k) {
            IfcWindow_Hnd window = CreateIfcWindow(context.Factory(), Id(), context.GetOwnerHistory(),
                                                   IfcLabel("Window"), IfcText(), IfcLabel(), Placement(context),
                                                   IfcProductRepresentation_Hnd(), IfcIdentifier(),
                                                   IfcPositiveLengthMeasure(1500.0), IfcPositiveLengthMeasure(1200.0));
            request.elements->AddHandle(window);
            TheGuidRegistry().AddToTable(windows.At(k), hostkit::kElemWindow, window);
        }
        for (int32_t k = 0; k < doors.GetCount(); ++k) {
            IfcDoor_Hnd door = CreateIfcDoor(context.Factory(), Id(), context.GetOwnerHistory(), IfcLabel("Door"),
                                             IfcText(), IfcLabel(), Placement(context), IfcProductRepresentation_Hnd(),
                                             IfcIdentifier(), IfcPositiveLengthMeasure(2100.0),
                                             IfcPositiveLengthMeasure(900.0));
            request.elements->AddHandle(door);
            TheGuidRegistry().AddToTable(doors.At(k), hostkit::kElemDoor, door);
        }
        return 0;
    }

private:
    // Every call makes a new id that is not derived from the host guid, so the two can only be
    // matched through the registry.
    static IfcGloballyUniqueId Id() { return IfcGloballyUniqueId(NewGlobalIdString().GetText()); }
    // An unrotated placement at the origin with an empty parent handle. All products share this
    // position, so nothing can be read from their placements.
    static IfcLocalPlacement_Hnd Placement(CXIfcExporter& context) {
        return context.CreateElementPlacement(IfcAnyHandle(), geo::TranFromPlacement(Vec3(), Vec3(0, 0, 1),
                                                                                     Vec3(1, 0, 0)),
                                              1000.0);
    }
};

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". Callers include the opening parenthesis to keep longer entity names out of the
// count.
int32_t Occurrences(const std::string& text, const std::string& word) {
    int32_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

class SpaceBoundaryRun : public EdmFixture {
protected:
    // Loads the room and saves it as STEP through the export run; the file's text, or empty when that failed.
    std::string ExportRoom() {
        const fs::path project = root_ / "room.json";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream(project) << Project(RoomElements()).dump();
        return ExportProject(project);
    }
    // Loads the project, hands it to the hosted application and exports it to room.ifc in the
    // test's folder. A failed load or export is recorded as a test failure and gives empty text,
    // so callers need no check of their own.
    std::string ExportProject(const fs::path& project) {
        host::Project loaded;
        std::string error;
        if (!host::LoadProject(project, loaded, error)) {
            ADD_FAILURE() << error;
            return std::string();
        }
        hosted_->Host().SetProject(std::move(loaded));
        services::ExportRequest request;
        const fs::path file = root_ / "room.ifc";
        std::snprintf(request.target.path, sizeof request.target.path, "%s", file.c_str());
        std::snprintf(request.target.name, sizeof request.target.name, "%s", "room.ifc");
        request.silent = true;
        ScopedProjectTreeOwner treeOwner;
        if (exportrun::ExportIfcFile(request) != hostkit::kOk) {
            ADD_FAILURE() << "the export failed";
            return std::string();
        }
        // An empty verdict means the checker found nothing. A complaint fails the test but the
        // text is still returned, so the counts are reported as well.
        const std::string verdict = geoifc_test::CheckStepFile(file);
        EXPECT_EQ(verdict, "");
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A fixture member outlives the scoped services, which are locals of the test bodies, so the
    // converters exist for as long as they are installed.
    FixtureConverters converters_;
};

TEST_F(SpaceBoundaryRun, TheExportRunWritesTheRoomsBoundaries) {
    services::ScopedService<services::ElementCommands> elements(converters_);
    services::ScopedService<services::ZoneTools> zones(UsableAreaZoneTools());
    const std::string text = ExportRoom();
    // Four walls, the door, the window and the slab bound the room; nothing bounds its ceiling.
    EXPECT_EQ(Occurrences(text, "IFCRELSPACEBOUNDARY("), 8);
    // Seven physical relations and one virtual one make up the eight; the virtual one stands for
    // the open ceiling.
    EXPECT_EQ(Occurrences(text, ".PHYSICAL."), 7);
    EXPECT_EQ(Occurrences(text, ".VIRTUAL."), 1);
    EXPECT_EQ(Occurrences(text, "'Second Level'"), 8);
}

TEST_F(SpaceBoundaryRun, WithSpaceBoundariesSwitchedOffNoneAreWritten) {
    services::ScopedService<services::ElementCommands> elements(converters_);
    services::ScopedService<services::ZoneTools> zones(UsableAreaZoneTools());
    // The options object is reached through a global accessor, so the byte is put back right after
    // the export, before any expectation, and later tests in the process see the switch at 0.
    CXIfcOptions::Get()->SetByte(46, 1);
    const std::string text = ExportRoom();
    CXIfcOptions::Get()->SetByte(46, 0);
    // The space must be there, otherwise the empty text of a failed export would also satisfy the
    // zero count below.
    EXPECT_NE(Occurrences(text, "IFCSPACE("), 0);
    EXPECT_EQ(Occurrences(text, "IFCRELSPACEBOUNDARY("), 0);
}

TEST_F(SpaceBoundaryRun, EveryZoneOfTheExampleHouseGetsItsBoundaries) {
    services::ScopedService<services::ElementCommands> elements(converters_);
    services::ScopedService<services::ZoneTools> zones(UsableAreaZoneTools());
    const std::string text = ExportProject(fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json");
    // Every space is the relating space of some relation, and walls, doors and windows bound them.
    std::set<std::string> spaces, related;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The key is the instance name before the equals sign: "#12=IFCSPACE(" gives "#12". This
        // relies on each instance starting its own line.
        if (line.find("=IFCSPACE(") != std::string::npos)
            spaces.insert(line.substr(0, line.find('=')));
        if (line.find("=IFCRELSPACEBOUNDARY(") != std::string::npos) {
            // RelatingSpace is the fifth attribute.
            size_t at = line.find('(');
            // After four commas the position is just before the fifth attribute: in
            // ('g',#2,'n',$,#5,...) the text cut out is "#5". A comma inside one of the first four
            // attributes would shift the count.
            for (int k = 0; k < 4; ++k)
                at = line.find(',', at + 1);
            related.insert(line.substr(at + 1, line.find(',', at + 1) - at - 1));
        }
    }
    // Two empty sets would compare equal, so this has to hold for the next comparison to mean
    // anything.
    EXPECT_FALSE(spaces.empty());
    EXPECT_EQ(related, spaces);
    EXPECT_GT(Occurrences(text, ".PHYSICAL."), 0);
}

} // namespace
