// A small building made through the factory in the current model: owner history, units and context, a
// project with site, building and storey, and one wall standing on the storey as an extruded rectangle.
#pragma once

#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/IfcFactorySession.h"
#include "binding/generated/entities/IfcActorRole.h"
#include "binding/generated/entities/IfcAddress.h"
#include "binding/generated/entities/IfcApplication.h"
#include "binding/generated/entities/IfcAxis2Placement2D.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcExtrudedAreaSolid.h"
#include "binding/generated/entities/IfcGeometricRepresentationContext.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcOrganization.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcPerson.h"
#include "binding/generated/entities/IfcPersonAndOrganization.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProductDefinitionShape.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRectangleProfileDef.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcRepresentationContext.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "binding/generated/entities/IfcSIUnit.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcSite.h"
#include "binding/generated/entities/IfcUnitAssignment.h"
#include "binding/generated/entities/IfcWallStandardCase.h"

#include <initializer_list>
#include <string>

namespace binding_sample {

// Makes an enumeration value from the literal's name in the schema, as in
// Literal<IfcProfileTypeEnum>("AREA"). E needs a default constructor and SetFromText; the text is
// handed on unchecked, so it must match the schema's spelling.
template <class E>
E Literal(const char* text) {
    E value;
    value.SetFromText(text);
    return value;
}

// Handles on the main instances that Build made. The relations, placements and shape are not
// listed, since they can be reached from these through the model.
struct SampleBuilding {
    IfcProject_Hnd project;
    IfcSite_Hnd site;
    IfcBuilding_Hnd building;
    IfcBuildingStorey_Hnd storey;
    IfcWallStandardCase_Hnd wall;
};

// Build makes the spatial structure from the top down and keeps the owner history, the context and
// the storey placement in fields; AddWall reads those fields, so Build has to run first. Each
// helper creates its instances through the same factory, and links between parts are separate
// relation instances rather than fields of the handles.
class SampleBuilder {
public:
    // Keeps only a reference, so the factory has to outlive the builder, and its model has to be
    // open before Build is called.
    explicit SampleBuilder(IfcFactory& factory) : f_(factory) {}

    SampleBuilding Build(double wallLength, double wallThickness, double wallHeight) {
        SampleBuilding s;
        // A reference to the field and not a local copy: the assignment below fills history_,
        // which AddWall uses later. The context and the storey placement are handled in the same
        // way.
        IfcOwnerHistory_Hnd& history = history_;
        history = OwnerHistory();
        IfcAxis2Placement3D_Hnd world = Placement3D(0, 0, 0);
        IfcGeometricRepresentationContext_Hnd& context = context_;
        // Three dimensions, a precision of 1e-5, the world origin as coordinate system and the y
        // axis as true north. The project lists this context and the wall's body refers to it, so
        // it is made before both.
        context = CreateIfcGeometricRepresentationContext(f_,
            IfcLabel(), IfcLabel("Model"), IfcDimensionCount(3), IfcReal(1e-5), IfcAxis2Placement(world),
            Direction({0, 1}));
        IfcTypedAggregate<IfcRepresentationContext_Hnd> contexts;
        contexts.AddHandle(context);
        s.project = CreateIfcProject(f_, Guid(), history, IfcLabel("Sample project"), IfcText(), IfcLabel(), IfcLabel(),
                                        IfcLabel(), contexts, Units());

        // An empty parent handle makes the site's placement absolute. Building, storey and wall
        // are then each placed relative to the level above, so moving the site would move
        // everything with it.
        IfcLocalPlacement_Hnd sitePlacement = Local(IfcLocalPlacement_Hnd(), 0);
        IfcTypedAggregate<IfcInt> latitude;
        // Degrees, minutes and seconds, in that order. The round trip test reads the element at
        // index 1 and expects the 31.
        for (int v : {52, 31, 7})
            latitude.Aggregate()->AppendInt(IfcInt(v));
        auto complex = Literal<IfcElementCompositionEnum>("ELEMENT");
        s.site = CreateIfcSite(f_, Guid(), history, IfcLabel("Site"), IfcText(), IfcLabel(), sitePlacement,
                                  IfcProductRepresentation_Hnd(), IfcLabel(), complex,
                                  IfcCompoundPlaneAngleMeasure(latitude), IfcCompoundPlaneAngleMeasure(),
                                  IfcLengthMeasure(0.0), IfcLabel(), IfcPostalAddress_Hnd());
        IfcLocalPlacement_Hnd buildingPlacement = Local(sitePlacement, 0);
        s.building = CreateIfcBuilding(f_, Guid(), history, IfcLabel("Building"), IfcText(), IfcLabel(),
                                          buildingPlacement, IfcProductRepresentation_Hnd(), IfcLabel(), complex,
                                          IfcLengthMeasure(), IfcLengthMeasure(), IfcPostalAddress_Hnd());
        IfcLocalPlacement_Hnd& storeyPlacement = storeyPlacement_;
        storeyPlacement = Local(buildingPlacement, 0);
        s.storey = CreateIfcBuildingStorey(f_, Guid(), history, IfcLabel("Ground floor"), IfcText(), IfcLabel(),
                                              storeyPlacement, IfcProductRepresentation_Hnd(), IfcLabel(), complex,
                                              IfcLengthMeasure(0.0));
        // One relation per level, with the whole first and the part second. Swapping them would
        // turn the tree upside down, and the walk from the project down to the storey would find
        // nothing.
        Aggregate(history, s.project, s.site);
        Aggregate(history, s.site, s.building);
        Aggregate(history, s.building, s.storey);

        // Comes last because AddWall needs the three fields filled above and a storey to contain
        // the wall.
        s.wall = AddWall(s.storey, wallLength, wallThickness, wallHeight);
        return s;
    }

    // A wall on the storey: a rectangle of length by thickness, centred on its axis, extruded upwards; the
    // storey gets one containment relation per wall.
    IfcWallStandardCase_Hnd AddWall(const IfcBuildingStorey_Hnd& storey, double wallLength, double wallThickness,
                                    double wallHeight) {
        // A rectangle profile is centred on its position, so shifting it by half the length makes
        // the wall start at its own origin. With length 5.0 and thickness 0.3 the centre is at
        // (2.5, 0), and the profile covers x from 0 to 5 and y from -0.15 to 0.15.
        IfcAxis2Placement2D_Hnd profilePlacement =
            CreateIfcAxis2Placement2D(f_, Point({wallLength / 2, 0}), IfcDirection_Hnd(gIfcNullMarker));
        IfcRectangleProfileDef_Hnd profile =
            CreateIfcRectangleProfileDef(f_, Literal<IfcProfileTypeEnum>("AREA"), IfcLabel(), profilePlacement,
                                            IfcPositiveLengthMeasure(wallLength), IfcPositiveLengthMeasure(wallThickness));
        // The solid's own placement stays at the origin and the direction is the z axis, so the
        // height is the extrusion depth: 2.7 gives a body from z 0 to 2.7.
        IfcExtrudedAreaSolid_Hnd solid = CreateIfcExtrudedAreaSolid(f_, profile, Placement3D(0, 0, 0),
                                                                       Direction({0, 0, 1}),
                                                                       IfcPositiveLengthMeasure(wallHeight));
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
        items.AddHandle(solid);
        IfcShapeRepresentation_Hnd body =
            CreateIfcShapeRepresentation(f_, context_, IfcLabel("Body"), IfcLabel("SweptSolid"), items);
        IfcTypedAggregate<IfcRepresentation_Hnd> representations;
        representations.AddHandle(body);
        IfcProductDefinitionShape_Hnd shape =
            CreateIfcProductDefinitionShape(f_, IfcLabel(), IfcText(), representations);
        // The placement is relative to storeyPlacement_ from Build and is not taken from the
        // storey argument, which only decides the containment. Further walls get the same name,
        // tag and position as the first, but a GlobalId of their own.
        IfcWallStandardCase_Hnd wall =
            CreateIfcWallStandardCase(f_, Guid(), history_, IfcLabel("Wall"), IfcText(), IfcLabel(),
                                         Local(storeyPlacement_, 0), shape, IfcIdentifier("W-1"));
        IfcTypedAggregate<IfcProduct_Hnd> contained;
        contained.AddHandle(wall);
        // The returned handle is not needed, because the relation stays in the model and the
        // storey finds it through GetContainsElements.
        CreateIfcRelContainedInSpatialStructure(f_, Guid(), history_, IfcLabel(), IfcText(), contained, storey);
        return wall;
    }

private:
    IfcGloballyUniqueId Guid() {
        // 22 characters of the GlobalId alphabet, distinct per call.
        static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
        // Writes the counter in base 64 from the right into a text of zeros: call 1 ends in "01",
        // call 10 in "0A" and call 64 in "10". The counter belongs to the builder, so two builders
        // working in one model would repeat each other's ids.
        std::string text(22, '0');
        int n = ++guids_;
        for (int i = 21; i >= 0 && n > 0; --i, n /= 64)
            text[size_t(i)] = kAlphabet[n % 64];
        // A GlobalId packs 128 bits into 22 characters of 6 bits, which leaves 2 bits for the
        // first one, so it may only be 0 to 3. An int fills six places at most, so this never
        // overwrites a digit of the counter.
        text[0] = '3';
        return IfcGloballyUniqueId(text.c_str());
    }

    // The number of values decides the dimension: two for the profile's plane, three for
    // placements in space. The coordinates are length measures, while Direction uses plain reals
    // because its ratios have no unit.
    IfcCartesianPoint_Hnd Point(std::initializer_list<double> values) {
        IfcTypedAggregate<IfcLengthMeasure> coordinates;
        for (double v : values)
            coordinates.Aggregate()->AppendReal(IfcLengthMeasure(v));
        return CreateIfcCartesianPoint(f_, coordinates);
    }
    IfcDirection_Hnd Direction(std::initializer_list<double> values) {
        IfcTypedAggregate<IfcReal> ratios;
        for (double v : values)
            ratios.Aggregate()->AppendReal(IfcReal(v));
        return CreateIfcDirection(f_, ratios);
    }
    IfcAxis2Placement3D_Hnd Placement3D(double x, double y, double z) {
        // Both directions are left out through the null marker. The schema then takes the z axis
        // as axis and the x axis as reference direction, so the placement only shifts and never
        // turns.
        return CreateIfcAxis2Placement3D(f_, Point({x, y, z}), IfcDirection_Hnd(gIfcNullMarker),
                                            IfcDirection_Hnd(gIfcNullMarker));
    }
    IfcLocalPlacement_Hnd Local(const IfcObjectPlacement_Hnd& relativeTo, double z) {
        return CreateIfcLocalPlacement(f_, relativeTo, IfcAxis2Placement(Placement3D(0, 0, z)));
    }
    void Aggregate(const IfcOwnerHistory_Hnd& history, const IfcObject_Hnd& whole, const IfcObject_Hnd& part) {
        IfcTypedAggregate<IfcObject_Hnd> parts;
        parts.AddHandle(part);
        CreateIfcRelAggregates(f_, Guid(), history, IfcLabel(), IfcText(), whole, parts);
    }
    IfcOwnerHistory_Hnd OwnerHistory() {
        // The optional lists are made from the null marker instead of being passed as empty lists,
        // because the schema asks for at least one member wherever such a list is present.
        IfcTypedAggregate<IfcLabel> noLabels(gIfcNullMarker);
        IfcTypedAggregate<IfcActorRole_Hnd> noRoles(gIfcNullMarker);
        IfcTypedAggregate<IfcAddress_Hnd> noAddresses(gIfcNullMarker);
        IfcPerson_Hnd person = CreateIfcPerson(f_, IfcIdentifier("p1"), IfcLabel("Builder"), IfcLabel("Bob"), noLabels,
                                                  noLabels, noLabels, noRoles, noAddresses);
        IfcOrganization_Hnd organization =
            CreateIfcOrganization(f_, IfcIdentifier("o1"), IfcLabel("Works"), IfcText(), noRoles, noAddresses);
        IfcPersonAndOrganization_Hnd user = CreateIfcPersonAndOrganization(f_, person, organization, noRoles);
        IfcApplication_Hnd application = CreateIfcApplication(f_, organization, IfcLabel("1.0"),
                                                                 IfcLabel("Sample builder"), IfcIdentifier("sample"));
        // The creation time is a constant, so it does not depend on the clock. State, last
        // modification and the modifying user and application are left unset.
        return CreateIfcOwnerHistory(f_, user, application, IfcStateEnum(gIfcNullMarker),
                                        Literal<IfcChangeActionEnum>("ADDED"), IfcTimeStamp(), IfcPersonAndOrganization_Hnd(),
                                        IfcApplication_Hnd(), IfcTimeStamp(1000000000));
    }
    IfcUnitAssignment_Hnd Units() {
        IfcTypedAggregate<IfcUnit> units;
        const char* kinds[][2] = {{"LENGTHUNIT", "METRE"}, {"AREAUNIT", "SQUARE_METRE"},
                                  {"VOLUMEUNIT", "CUBIC_METRE"}, {"PLANEANGLEUNIT", "RADIAN"}};
        // Each pair gives a unit type and its SI name, and the prefix is left out, so a length of
        // 5.0 means metres and not millimetres. The four pairs are the four units that the round
        // trip test counts in the project.
        for (auto& k : kinds)
            units.Aggregate()->AddSelectToSet(IfcUnit(CreateIfcSIUnit(f_,
                Literal<IfcUnitEnum>(k[0]), IfcSIPrefix(gIfcNullMarker), Literal<IfcSIUnitName>(k[1]))));
        return CreateIfcUnitAssignment(f_, units);
    }

    IfcFactory& f_;
    // Number of GlobalIds given out so far. It is raised before use, so the first id is built from
    // 1.
    int guids_ = 0;
    // This and the next two fields are empty until Build assigns them. Another Build replaces
    // them, and walls added afterwards then refer to the newer building's history, context and
    // storey placement.
    IfcOwnerHistory_Hnd history_;
    IfcGeometricRepresentationContext_Hnd context_;
    IfcLocalPlacement_Hnd storeyPlacement_;
};

} // namespace binding_sample
