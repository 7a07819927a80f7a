// A one-room project on the simulated host and an export context over a fresh write model, for the space
// boundaries written into IFC. The room is 4 x 3 x 2.5 m (0..4 x 0..3) between four 0.3 m walls centred on
// lines 0.15 outside it, with a door (0.9 x 2.1, centre 1.3 from the south wall's start, at x = 1.0) and a
// window (1.2 x 1.5 on a 0.9 sill, centre 2.3 from the north wall's start, at x = 2.0), on a 0.2 m slab whose
// top is the room's floor. The IfcSpace and the element instances are written by the fixture, as the element
// converters write them, and registered under the elements' GUIDs.
#pragma once

#include "binding/IfcFactorySession.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcValueFixture.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcWallStandardCase.h"
#include "binding/generated/entities/IfcWindow.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/Guid.h"
#include "geometry/GeometryIfcSupport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Project.h"
#include "host/ProjectFile.h"
#include "shell/ElemTable.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace spacebound_test {

using nlohmann::json;

inline json Wall(const char* guid, double x0, double y0, double x1, double y1, double arcAngle = 0.0) {
    return json{{"type", "wall"},   {"guid", guid},      {"story", 0},          {"layer", 1},
                {"begin", {x0, y0}}, {"end", {x1, y1}},   {"bottom", 0.0},       {"height", 2.5},
                {"thickness", 0.3},  {"refLine", 1},      {"arcAngle", arcAngle}};
}

inline json Rectangle(double x0, double y0, double x1, double y1) {
    return json{{"coords", {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}}, {"ends", {5}}};
}

inline json Zone(const char* guid, const char* name, const json& memo, int32_t points, int32_t arcs = 0) {
    return json{{"type", "zone"},   {"guid", guid},       {"story", 0},       {"layer", 1},
                {"name", name},     {"number", "1"},      {"bottom", 0.0},    {"height", 2.5},
                {"polyPoints", points}, {"polyContours", 1}, {"polyArcs", arcs}, {"memo", memo}};
}

inline json RoomElements() {
    json elements = json::array();
    elements.push_back(Wall("00000000-0000-4000-8000-000000000101", -0.3, -0.15, 4.3, -0.15));  // south
    elements.push_back(Wall("00000000-0000-4000-8000-000000000102", 4.15, -0.3, 4.15, 3.3));    // east
    elements.push_back(Wall("00000000-0000-4000-8000-000000000103", -0.3, 3.15, 4.3, 3.15));    // north
    elements.push_back(Wall("00000000-0000-4000-8000-000000000104", -0.15, -0.3, -0.15, 3.3));  // west
    elements.push_back(json{{"type", "door"}, {"guid", "00000000-0000-4000-8000-000000000201"},
                            {"ownerGuid", "00000000-0000-4000-8000-000000000101"}, {"width", 0.9},
                            {"height", 2.1}, {"centerPosition", 1.3}, {"sill", 0.0}});
    elements.push_back(json{{"type", "window"}, {"guid", "00000000-0000-4000-8000-000000000301"},
                            {"ownerGuid", "00000000-0000-4000-8000-000000000103"}, {"width", 1.2},
                            {"height", 1.5}, {"centerPosition", 2.3}, {"sill", 0.9}});
    json slab{{"type", "slab"}, {"guid", "00000000-0000-4000-8000-000000000401"}, {"story", 0}, {"layer", 1},
              {"level", 0.0}, {"thickness", 0.2}, {"polyPoints", 5}, {"polyContours", 1},
              {"memo", Rectangle(-0.3, -0.3, 4.3, 3.3)}};
    elements.push_back(slab);
    elements.push_back(Zone("00000000-0000-4000-8000-000000000501", "Room", Rectangle(0, 0, 4, 3), 5));
    return elements;
}

inline json Project(const json& elements) {
    return json{{"format", "ifc2x2-host-project"},
                {"version", 1},
                {"stories", {{{"index", 0}, {"id", 1}, {"name", "Ground"}, {"level", 0.0}, {"height", 3.0}}}},
                {"elements", elements}};
}

class SpaceBoundaryExportTest : public geoifc_test::ExportModelTest {
protected:
    // Loads the project into the host and makes the run's owner history.
    void LoadElements(const json& elements) {
        const std::filesystem::path file = folder_ / "room.json";
        std::filesystem::create_directories(folder_);
        std::ofstream(file) << Project(elements).dump();
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(file, project, error)) << error;
        addOn_.Host().SetProject(project);
        addOn_.Host().ClearReport();
        TheGuidRegistry().ClearAll();
        exportrun::CreateOwnerHistory(*exporter_, "test", "space boundaries");
    }

    template <typename Enum>
    static Enum EnumValue(const char* text) {
        Enum value;
        value.SetFromText(text);
        return value;
    }

    IfcLocalPlacement_Hnd Placement(const Vec3& origin) {
        return exporter_->CreateElementPlacement(IfcAnyHandle(), geo::TranFromPlacement(origin, Vec3(0, 0, 1),
                                                                                        Vec3(1, 0, 0)),
                                                 1000.0);
    }

    // The element's IFC instance, written and registered as its converter does.
    void ExportElement(int32_t type, int32_t index) {
        const hostkit::HostGuid guid = GetElemGuidByIndex(index, type);
        const IfcGloballyUniqueId id(NewGlobalIdString().GetText());
        IfcFactory& f = exporter_->Factory();
        const IfcOwnerHistory_Hnd history = exporter_->GetOwnerHistory();
        // An empty IfcAnyHandle takes no instance by assignment: each case registers its own.
        auto registered = [&](const IfcAnyHandle& instance) { TheGuidRegistry().AddToTable(guid, type, instance); };
        switch (type) {
        case hostkit::kElemWall:
            registered(CreateIfcWallStandardCase(f, id, history, IfcLabel("Wall"), IfcText(), IfcLabel(),
                                                 Placement(Vec3()), IfcProductRepresentation_Hnd(), IfcIdentifier()));
            break;
        case hostkit::kElemDoor:
            registered(CreateIfcDoor(f, id, history, IfcLabel("Door"), IfcText(), IfcLabel(), Placement(Vec3()),
                                     IfcProductRepresentation_Hnd(), IfcIdentifier(), IfcPositiveLengthMeasure(2100.0),
                                     IfcPositiveLengthMeasure(900.0)));
            break;
        case hostkit::kElemWindow:
            registered(CreateIfcWindow(f, id, history, IfcLabel("Window"), IfcText(), IfcLabel(), Placement(Vec3()),
                                       IfcProductRepresentation_Hnd(), IfcIdentifier(),
                                       IfcPositiveLengthMeasure(1500.0), IfcPositiveLengthMeasure(1200.0)));
            break;
        case hostkit::kElemSlab:
            registered(CreateIfcSlab(f, id, history, IfcLabel("Slab"), IfcText(), IfcLabel(), Placement(Vec3()),
                                     IfcProductRepresentation_Hnd(), IfcIdentifier(),
                                     EnumValue<IfcSlabTypeEnum>("FLOOR")));
            break;
        default:
            return;
        }
    }

    // The zone's IfcSpace and its space record, as the space export leaves them; with a site, the space is
    // placed in the site's placement (a site moved by the project offset), while its record stays in the model's
    // coordinates.
    IfcSpace_Hnd ExportZone(int32_t index, const IfcAnyHandle& site = IfcAnyHandle()) {
        const hostkit::HostGuid guid = GetElemGuidByIndex(index, hostkit::kElemZone);
        const geo::LocalTran tran = geo::TranFromPlacement(Vec3(), Vec3(0, 0, 1), Vec3(1, 0, 0));
        IfcSpace_Hnd space = CreateIfcSpace(
            exporter_->Factory(), IfcGloballyUniqueId(NewGlobalIdString().GetText()), exporter_->GetOwnerHistory(),
            IfcLabel("Room"), IfcText(), IfcLabel(), exporter_->CreateElementPlacement(site, tran, 1000.0),
            IfcProductRepresentation_Hnd(), IfcLabel(),
            EnumValue<IfcElementCompositionEnum>("ELEMENT"), EnumValue<IfcInternalOrExternalEnum>("INTERNAL"),
            IfcLengthMeasure());
        TheGuidRegistry().AddToTable(guid, hostkit::kElemZone, space);
        CXSpaceRec record;
        record.elemType = hostkit::kElemZone;
        record.elemIndex = index;
        record.guid = guid;
        record.space = space;
        record.tran = tran;
        exporter_->AddSpaceRecord(record);
        return space;
    }
};

} // namespace spacebound_test
