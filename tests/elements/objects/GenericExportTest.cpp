// The generic element export and the element type objects on a write model: the factory callback that makes
// nothing, requests that are not the generic export's, type objects shared by equal elements, an object of a
// profiled-extrusion part written as its extrusion (objects of extrusions equal in their own axes mapping one
// body), and an object whose part names a root type written as that entity; and the common property sets an
// imported element keeps.
#include "elements/objects/BeamColumnExport.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ElementTypeObjects.h"
#include "elements/objects/GenericElementExport.h"

#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBeam.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcProperty.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcRelDefinesByProperties.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcElementType.h"
#include "binding/generated/entities/IfcFurnishingElement.h"
#include "binding/generated/entities/IfcFurnitureType.h"
#include "binding/generated/entities/IfcLightFixtureType.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcMember.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "export/ExportOwnerHistory.h"
#include "export/ExportTestSupport.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "binding/generated/entities/IfcRailing.h"
#include "libparts/ElementParamsService.h"
#include "libparts/ExtrudedInstance.h"
#include "libparts/IfcRootTypeParams.h"
#include "libparts/LibPartConstants.h"
#include "libparts/TypeObjectParams.h"
#include "psets/config/PsetSideFile.h"
#include "support/CommandLine.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace elements;

namespace {

constexpr int32_t kObjectPartKind = 4; // library-part kind of objects
// A part's kind and an element's type are separate codes, so a test that places a lamp passes this
// one to AddPart and hostkit::kElemLamp to Place.
constexpr int32_t kLampPartKind = 5;

// The type relations of an object; every other relation defining it must relate a property set (the element
// property steps relate the draughting set and the extended properties beside the type).
std::vector<IfcRelDefinesByType_Hnd> TypeRelationsOf(const IfcObject_Hnd& object) {
    // Keeps the order in which the object lists its relations, and comes back empty for an object
    // without a type, so callers check the size before they take element 0.
    std::vector<IfcRelDefinesByType_Hnd> types;
    const IfcTypedAggregate<IfcRelDefines_Hnd> relations = object.GetIsDefinedBy();
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k) {
        const IfcRelDefines_Hnd relation = relations.GetAt(k);
        // Other relations are checked with EXPECT rather than ASSERT: the function returns a
        // value, where a fatal assertion does not compile, and the scan should still gather the
        // remaining types after a failure.
        if (IsIfcRelDefinesByType(relation))
            types.push_back(AsIfcRelDefinesByType(relation));
        else
            EXPECT_TRUE(IsIfcRelDefinesByProperties(relation));
    }
    return types;
}

// Stands in for a factory callback, so the parameter list must match the callback type even though
// just the result is touched. Both the out parameter and the returned reference give an invalid
// handle, so the exporter finds nothing whichever of the two it looks at.
IfcObject_Hnd MakesNothing(IfcObject_Hnd& result, CXIfcExporter&, const IfcGloballyUniqueId&,
                           const IfcOwnerHistory_Hnd&, const IfcLabel&, const IfcText&, const IfcLabel&,
                           const IfcObjectPlacement_Hnd&, const IfcProductRepresentation_Hnd&, const IfcIdentifier&) {
    result = IfcObject_Hnd();
    return result;
}

// Joins a write model from the base class with a hosted add-on that holds the library and the
// project. A test adds a part, places an element of it in record 0 of a table, exports that record
// and then looks at the model or at the written file. Placed elements pile up in the host's
// project during a test, while the table's record is reused for the next one.
class GenericExportTest : public export_test::WriteModelTest {
protected:
    void SetUp() override {
        // The base class comes first because the exporter is built on its factory_. The report is
        // cleared last, so what a test reads from it was written after the set-up.
        WriteModelTest::SetUp();
        exporter_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
        addOn_.Host().ClearReport();
    }
    void TearDown() override {
        // The exporter holds a bare pointer to the factory, so it goes before the base class takes
        // the write model down.
        exporter_.reset();
        WriteModelTest::TearDown();
    }
    // Returns the library index that Place and PlaceWithParams store in the element. An empty
    // parent leaves the part derived from nothing; a standard part's identifier there makes it a
    // derivative of that part. The script gives the part a body, a unit block, so there is
    // geometry to export.
    int32_t AddPart(int32_t kind, const std::string& name, const std::string& unId, const std::string& parent) {
        host::LibPart part;
        part.kind = kind;
        part.name = name;
        part.unId = unId;
        part.parentUnId = parent;
        part.sections.push_back({hostkit::MakeCode("3DSC"), 0, "BLOCK 1, 1, 1\n"});
        return addOn_.Host().Library().Add(part);
    }
    // Record 0 of the table: a new object (or lamp) of the part.
    void Place(ElemTable& table, int32_t type, int32_t libIndex, double x) {
        // Starts from the host's defaults for the type, then sets the type id, layer, part and x
        // position over them. The GUID is later read from the stored element, since e has been
        // moved from by then.
        host::Element e;
        e.Record() = host::BuiltInDefault(type);
        e.Record().header.typeId = type;
        e.Record().header.layer = 1;
        e.Record().object.libIndex = libIndex;
        e.Record().object.position[0] = x;
        const host::Element& stored = addOn_.Host().CurrentProject().AddElement(std::move(e));
        // Record 0 may still hold the object of an earlier call, so it is released before it is
        // given the new type and GUID. Both must be set before FetchElem, which has nothing else
        // to tell it which element to load.
        table.ReleaseRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, type);
        table.SetGuid(kFirstRecord, stored.RecordCopy().header.guid);
        // A failed ASSERT leaves this helper but not the test that called it: the test is marked
        // as failed and still runs on with a record that was not loaded.
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
    }
    // Record 0: a new object whose memo holds the IFC parameters of the root type, with some of their texts.
    void PlaceOfRootType(ElemTable& table, const char* rootType,
                         const std::vector<std::pair<const char*, const char*>>& texts, int32_t libIndex = 0) {
        // The exporter's root conversion is dereferenced here, so a test has to call
        // PrepareExportRootConversion before it uses this helper. The parameters of the root type
        // go into a descriptor, and PlaceWithParams turns that into the memo of the element.
        libparts::IfcRootTypeParams params;
        ASSERT_TRUE(params.LoadRootType(rootType, *exporter_->GetRootConversion()));
        libparts::LibPartDescriptor descriptor;
        CXString valueList;
        params.AddLibPartParams(&descriptor, &valueList);
        PlaceWithParams(table, descriptor, texts, libIndex);
    }
    // Record 0: a new object of the part whose memo holds the parameters, with some of their texts.
    void PlaceWithParams(ElemTable& table, const libparts::LibPartDescriptor& descriptor,
                         const std::vector<std::pair<const char*, const char*>>& texts, int32_t libIndex) {
        // Does the same as Place for an object that carries parameters: they are put into the
        // element's memo before it is stored, and the record then has to load the memo as well as
        // the element.
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemObject);
        e.Record().header.typeId = hostkit::kElemObject;
        // Tells that the element has a memo; without the flag the parameters added below would not
        // be announced by the header.
        e.Record().header.hasMemo = 1;
        e.Record().object.libIndex = libIndex;
        for (int32_t k = 0; k < descriptor.GetCount(); ++k) {
            // Zeroed first, because strncpy copies at most one character less than the array holds
            // and writes no terminator when it is cut short. The last character stays zero, so a
            // name that is too long is shortened but still ends.
            hostkit::HostLibPartParam item{};
            item.type = descriptor.At(k).type;
            std::strncpy(item.name, descriptor.At(k).name.GetText(), sizeof item.name - 1);
            // The descriptor's own value stands unless the given texts name this parameter. Names
            // are compared exactly, including case, and a text for a name the descriptor lacks has
            // no effect. An empty text is a real override: it is how a test blanks Ifc2xRootType.
            std::string value = descriptor.At(k).value.GetText();
            for (const auto& [name, text] : texts)
                if (std::strcmp(descriptor.At(k).name.GetText(), name) == 0)
                    value = text;
            // Values are carried over for text parameters alone; a parameter of another type keeps
            // zero, even if a text was given for it. Each char is widened by itself, which is
            // right for plain ASCII, and at most 255 characters are taken so that the text keeps
            // its terminating zero.
            if (item.type == ::kParamText)
                for (size_t c = 0; c < value.size() && c < 255; ++c)
                    item.text[c] = char16_t(value[c]);
            e.memo.params.emplace_back(item);
        }
        const host::Element& stored = addOn_.Host().CurrentProject().AddElement(std::move(e));
        // The same order as in Place: release, type, GUID, fetch. The memo is loaded last, for an
        // element that has already been fetched.
        table.ReleaseRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, hostkit::kElemObject);
        table.SetGuid(kFirstRecord, stored.RecordCopy().header.guid);
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
        ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    }
    // Mostly streamed into an assertion, where gtest evaluates it just on failure, so a passing
    // run does not touch the log. The test of the failing callback calls it directly, since the
    // report's text is what it checks.
    std::string Report() {
        gMessageLog.Append("\n");
        return addOn_.Host().ReportText();
    }

    // Declared before the exporter and so destroyed after it, which keeps the host there for as
    // long as an exporter may be using it.
    HostedAddOn addOn_;
    std::unique_ptr<CXIfcExporter> exporter_;
};

} // namespace

// The record and its part are in order here, so the failure can come from the callback alone. It
// has to show in three places: the return value, the invalid result handle and a message in the
// host's report.
TEST_F(GenericExportTest, ACallbackThatMakesNothingIsAFailureAndReported) {
    ElemTable table(1);
    Place(table, hostkit::kElemObject, AddPart(kObjectPartKind, "Thing", "{E2000001-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}", ""), 1.0);
    GenericExportRequest request;
    request.factory = MakesNothing;
    EXPECT_EQ(GenericElementExport(*exporter_, table, request), kNotExported);
    EXPECT_FALSE(request.result.IsValid());
    EXPECT_NE(Report().find("could not be written"), std::string::npos);
}

// Three refusals on one record: a request without a factory, a record whose type is a wall, and
// the structural export of that same wall record. Here kNotExported means that the request was not
// taken up, so no report is checked.
TEST_F(GenericExportTest, RequestsThatAreNotTheGenericExports) {
    ElemTable table(1);
    Place(table, hostkit::kElemObject, AddPart(kObjectPartKind, "Thing", "{E2000002-0000-4000-8000-000000000002}-{00000000-0000-0000-0000-000000000000}", ""), 1.0);
    GenericExportRequest request;
    EXPECT_EQ(GenericElementExport(*exporter_, table, request), kNotExported); // no callback
    request.factory = NewIfcFurnishingElement;
    // Just the type in the table's record changes; the element stored in the host is still an
    // object. The refusal therefore follows from what the record says, and the next call relies on
    // the record staying a wall.
    table.SetTypeId(kFirstRecord, hostkit::kElemWall);
    EXPECT_EQ(GenericElementExport(*exporter_, table, request), kNotExported);
    EXPECT_EQ(ExportStructuralObject(*exporter_, table, kFirstRecord, IfcObjectPlacement_Hnd(), nullptr, kind::kFurniture),
              kNotExported);
}

TEST_F(GenericExportTest, TwoChairsShareOneTypeObject) {
    // A part derived from the standard chair: its type object is named "Chair".
    const int32_t chair = AddPart(kObjectPartKind, "Office Chair", "{E2000003-0000-4000-8000-000000000003}-{00000000-0000-0000-0000-000000000000}",
                                  standardparts::kChair);
    ElemTable table(1);
    IfcObject_Hnd first, second;
    // Both chairs pass through the same record, one after the other at x = 1 and x = 3. The IFC
    // handles are kept outside the loop because they outlive the record's contents.
    for (IfcObject_Hnd* made : {&first, &second}) {
        Place(table, hostkit::kElemObject, chair, made == &first ? 1.0 : 3.0);
        GenericExportRequest request;
        request.factory = NewIfcFurnishingElement;
        ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0);
        ASSERT_TRUE(request.result.IsValid());
        *made = request.result;
    }
    // Read after both exports and from the first chair alone: two related objects in its single
    // relation show that the second chair was added to the relation the first one made, rather
    // than given a type of its own.
    const std::vector<IfcRelDefinesByType_Hnd> relations = TypeRelationsOf(first);
    ASSERT_EQ(relations.size(), 1u);
    IfcRelDefinesByType_Hnd relation = relations[0];
    ASSERT_TRUE(relation.IsValid());
    EXPECT_EQ(relation.GetRelatedObjects().GetMemberCount(), 2);
    CXString entity;
    ASSERT_TRUE(relation.GetRelatingType().GetEntityName(entity));
    EXPECT_STRCASEEQ(entity.GetText(), "IfcFurnitureType");
    IfcElementType_Hnd type = AsIfcElementType(relation.GetRelatingType());
    ASSERT_TRUE(type.IsValid());
    // The two texts come from different parts: Name is that of the standard part it derives from,
    // ElementType is the name of the chair's own part.
    EXPECT_STREQ(type.GetName().GetText(), "Chair");
    EXPECT_STREQ(type.GetElementType().GetText(), "Office Chair");
}

// Two sides of one rule. The lamp's part has no parent among the standard parts and still gets a
// type object, because the element is a lamp; the second object has a part without identity, which
// leaves nothing to tie a type to.
TEST_F(GenericExportTest, LampsAlwaysAndNullPartsNeverGetATypeObject) {
    ElemTable table(1);
    Place(table, hostkit::kElemLamp, AddPart(kLampPartKind, "Spot", "{E2000004-0000-4000-8000-000000000004}-{00000000-0000-0000-0000-000000000000}", ""), 1.0);
    GenericExportRequest request;
    request.factory = FactoryOfKind(kind::kFlowTerminal);
    ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0);
    const std::vector<IfcRelDefinesByType_Hnd> relations = TypeRelationsOf(request.result);
    ASSERT_EQ(relations.size(), 1u);
    // The request asked for a flow terminal, yet its type object is a light fixture type: the kind
    // of the type follows the lamp and not the factory alone.
    EXPECT_TRUE(IsIfcLightFixtureType(relations[0].GetRelatingType()));

    // A furnishing object whose part has the null identifier gets none.
    Place(table, hostkit::kElemObject,
          AddPart(kObjectPartKind, "Anonymous", "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}", ""), 3.0);
    // A request of its own, so the lamp's result cannot be mistaken for this object's.
    GenericExportRequest plain;
    plain.factory = NewIfcFurnishingElement;
    ASSERT_EQ(GenericElementExport(*exporter_, table, plain), 0);
    EXPECT_TRUE(TypeRelationsOf(plain.result).empty());
}

TEST_F(GenericExportTest, AProfiledExtrusionPartGoesOutAsItsExtrusion) {
    std::string error;
    ASSERT_TRUE(addOn_.Host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
    // A 0.2 x 0.3 section, 4 long, its corner at the element's origin, as a member and as a beam object.
    libparts::ExtrudedShape section;
    // Four corners without repeating the first. They span 0 to 0.2 and 0 to 0.3 with z = 0, which
    // makes the corner coordinates checked in the file plain to predict: the second one must
    // appear as (0.2, 0).
    section.profileKind = libparts::kProfileArbitrary;
    section.outer = {{0, 0, 0}, {0.2, 0, 0}, {0.2, 0.3, 0}, {0, 0.3, 0}};
    section.depth = 4;
    const struct {
        const char* part;
        const char* file;
        bool (*is)(const IfcAnyHandle&);
        bool beam; // written by the beam export, else by the generic export as a member
    } cases[] = {{"Ifc2x2_MemberExtruded", "member.ifc", IsIfcMember, false},
                 {"Ifc2x2_BeamExtruded", "beam.ifc", IsIfcBeam, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        ElemTable table(1);
        Place(table, hostkit::kElemObject, addOn_.Host().Library().FindByName(kObjectPartKind, c.part), 1.0);
        // Writes the section's parameters into the record that Place has just loaded, so it must
        // come after Place and before the export. The placement that follows replaces the x
        // position given to Place.
        ASSERT_TRUE(libparts::GetExtrudedLibPart(section, table, kFirstRecord, c.part));
        // The x axis points along y, a quarter turn, and the origin lies at (1, 2, 0.5). Neither
        // agrees with the section's own axes, so the file shows whether turn and place went into
        // the placement or were worked into the profile's points.
        ASSERT_TRUE(table.SetPlacement(kFirstRecord, Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(1, 2, 0.5), false));
        // IFC demands an owner history on its rooted entities, so the tests that write a file for
        // the checker create one before they export. Those that only look at the model in memory
        // leave it out.
        exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
        IfcObject_Hnd written;
        if (!c.beam) {
            GenericExportRequest request;
            request.factory = FactoryOfKind(kind::kStandardMember);
            ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0) << Report();
            written = request.result;
        } else {
            // The beam is picked up from the list of contained elements that the request points
            // to. The count is asserted first, because the iterator is dereferenced without a
            // check of its own.
            IfcTypedAggregate<IfcProduct_Hnd> contained(true);
            MemberExportRequest request;
            request.containedElements = &contained;
            ASSERT_EQ(ExportBeam(*exporter_, table, request), 0) << Report();
            ASSERT_EQ(contained.GetMemberCount(), 1);
            written = AsIfcObject(*IfcTypedIterator<IfcProduct_Hnd>(contained));
        }
        ASSERT_TRUE(c.is(written));
        // An empty string means the checker had nothing to say. The file has to be written before
        // the stream below opens it.
        EXPECT_EQ(WriteAndCheck(c.file), "");
        std::ifstream in(folder_ / c.file);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(std::regex_search(file, std::regex("'Body','SweptSolid'"))) << file;
        EXPECT_FALSE(std::regex_search(file, std::regex("IFCFACETEDBREP"))) << "the host's body was written";
        // Lengths in the file's unit, the section's included; the element's place and turn in its placement.
        const double unit = CXAnyHandle::lengthFactor;
        // Gives the regex for a length as a STEP real without decimals. With a factor of 1000, 0.2
        // becomes int(200 + 0.5) = 200 and the text "200\\.", its dot escaped. The added half
        // guards against a product just under the whole number; it suits lengths that are not
        // negative and are whole in the file's unit.
        auto number = [unit](double metres) { return std::to_string(int(metres * unit + 0.5)) + "\\."; };
        EXPECT_TRUE(std::regex_search(file, std::regex("IFCEXTRUDEDAREASOLID\\([^;]*," + number(4) + "\\)"))) << file;
        EXPECT_TRUE(std::regex_search(file, std::regex("IFCCARTESIANPOINT\\(\\(" + number(0.2) + ",0\\.\\)\\)"))) << file;
        EXPECT_TRUE(std::regex_search(file, std::regex("IFCCARTESIANPOINT\\(\\(" + number(1) + "," + number(2) + "," +
                                                       number(0.5) + "\\)\\)")))
            << file;
        // This is the x axis handed to SetPlacement. Finding it beside the unturned corner (0.2,
        // 0) shows that the turn is kept in the placement and the profile stays in its own axes.
        EXPECT_TRUE(std::regex_search(file, std::regex("IFCDIRECTION\\(\\(0\\.,1\\.,0\\.\\)\\)"))) << file;
    }
}

TEST_F(GenericExportTest, ProfiledExtrusionsEqualInTheirOwnAxesMapOneBody) {
    std::string error;
    ASSERT_TRUE(addOn_.Host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
    // Members of a 0.2 x 0.3 rectangle section kept by its sizes: two 4 long standing apart and turned
    // differently, one 3 long, and one whose section is the same rectangle given as an outline.
    libparts::ExtrudedShape rectangle;
    // The profile position is the rectangle's centre: 0.1 ± 0.1 gives 0 to 0.2 and 0.15 ± 0.15
    // gives 0 to 0.3, the same area as the outline below. Here profileDepth is the section's
    // second side, whereas depth is the length of the extrusion.
    rectangle.profileKind = libparts::kProfileRectangle;
    rectangle.width = 0.2;
    rectangle.profileDepth = 0.3;
    rectangle.profilePosition = Vec3(0.1, 0.15, 0);
    rectangle.depth = 4;
    libparts::ExtrudedShape shorter = rectangle;
    shorter.depth = 3;
    libparts::ExtrudedShape outline;
    outline.profileKind = libparts::kProfileArbitrary;
    outline.outer = {{0, 0, 0}, {0.2, 0, 0}, {0.2, 0.3, 0}, {0, 0.3, 0}};
    outline.depth = 4;
    // The order counts: the first member writes the body, the second can map it, and the last two
    // must not. Place and x axis differ between the first two, so a comparison made in world
    // coordinates would miss that they are equal.
    const struct {
        const libparts::ExtrudedShape* section;
        Vec3 place, xAxis;
    } members[] = {{&rectangle, Vec3(1, 2, 0), Vec3(1, 0, 0)},
                   {&rectangle, Vec3(5, 2, 0), Vec3(0, 1, 0)},
                   {&shorter, Vec3(9, 2, 0), Vec3(1, 0, 0)},
                   {&outline, Vec3(13, 2, 0), Vec3(1, 0, 0)}};
    exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
    std::vector<IfcProduct_Hnd> written;
    for (const auto& m : members) {
        ElemTable table(1);
        Place(table, hostkit::kElemObject,
              addOn_.Host().Library().FindByName(kObjectPartKind, "Ifc2x2_MemberExtruded"), 0);
        // Fills the record from the section before the placement is set, as in the test of a
        // single extrusion. Since each member has a table of its own, nothing of the previous
        // section can linger in the record.
        ASSERT_TRUE(libparts::GetExtrudedLibPart(*m.section, table, kFirstRecord, "Ifc2x2_MemberExtruded"));
        ASSERT_TRUE(table.SetPlacement(kFirstRecord, Vec3(0, 0, 1), m.xAxis, m.place, false));
        GenericExportRequest request;
        request.factory = FactoryOfKind(kind::kStandardMember);
        ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0) << Report();
        written.push_back(AsIfcProduct(request.result));
    }
    // The body of each product: the type of its "Body" and, for a mapped one, the representation it maps.
    auto body = [](const IfcProduct_Hnd& product) {
        // A product without a shape gives an invalid handle instead of failing inside the lambda;
        // the loop below asserts validity for each product before the representation types are
        // read.
        const IfcProductRepresentation_Hnd shape = product.GetRepresentation();
        return shape.IsValid() ? shape.GetRepresentations().GetAt(0) : IfcRepresentation_Hnd();
    };
    ASSERT_EQ(written.size(), 4u);
    for (const IfcProduct_Hnd& product : written)
        ASSERT_TRUE(body(product).IsValid());
    EXPECT_STREQ(body(written[0]).GetRepresentationType().GetText(), "SweptSolid");
    EXPECT_STREQ(body(written[1]).GetRepresentationType().GetText(), "MappedRepresentation");
    // Follows the mapping from the second member back to its source. Equal step ids mean that it
    // maps the very representation the first member uses, not a copy with the same content.
    const IfcMappedItem_Hnd item = AsIfcMappedItem(body(written[1]).GetItems().GetAt(0));
    ASSERT_TRUE(item.IsValid());
    EXPECT_EQ(item.GetMappingSource().GetMappedRepresentation().GetStepId(), body(written[0]).GetStepId());
    // A member of length 3 is another body than one of length 4, even with an equal section. The
    // last member has the same length and covers the same area, but an outline does not count as
    // equal to a rectangle given by its sizes.
    EXPECT_STREQ(body(written[2]).GetRepresentationType().GetText(), "SweptSolid");
    EXPECT_STREQ(body(written[3]).GetRepresentationType().GetText(), "SweptSolid");

    EXPECT_EQ(WriteAndCheck("shared-members.ifc"), "");
    std::ifstream in(folder_ / "shared-members.ifc");
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four members need one map and three solids: the first solid serves members one and two, the
    // shorter member and the outline add one each. A second map would mean that a body nobody
    // shares was mapped as well.
    EXPECT_EQ(test_support::CountOf(file, "=IFCREPRESENTATIONMAP\\("), 1u) << file;
    EXPECT_EQ(test_support::CountOf(file, "=IFCEXTRUDEDAREASOLID\\("), 3u) << file;
    // The rectangle kept by its sizes goes out as one rectangle profile, which the mapped body and the shorter
    // member share; the outline stays the polyline it was given as.
    const double unit = CXAnyHandle::lengthFactor;
    auto number = [unit](double metres) { return std::to_string(int(metres * unit + 0.5)) + "\\."; };
    EXPECT_EQ(test_support::CountOf(file, "=IFCRECTANGLEPROFILEDEF\\("), 1u) << file;
    EXPECT_TRUE(std::regex_search(file, std::regex("IFCRECTANGLEPROFILEDEF\\(\\.AREA\\.,\\$,#[0-9]+," + number(0.2) +
                                                   "," + number(0.3) + "\\)")))
        << file;
    EXPECT_EQ(test_support::CountOf(file, "=IFCARBITRARYCLOSEDPROFILEDEF\\("), 1u) << file;
}

TEST_F(GenericExportTest, ATrimmedProfiledExtrusionPartGoesOutAsItsBody) {
    std::string error;
    ASSERT_TRUE(addOn_.Host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error)) << error;
    libparts::ExtrudedShape section;
    section.profileKind = libparts::kProfileArbitrary;
    section.outer = {{0, 0, 0}, {0.2, 0, 0}, {0.2, 0.3, 0}, {0, 0.3, 0}};
    section.depth = 4;
    ElemTable table(1);
    // No part is placed beforehand in this test: the call fills the empty record, and
    // CreateHostElem then makes the host element from it. The cut has to wait until that element
    // exists in the project.
    ASSERT_TRUE(libparts::GetExtrudedLibPart(section, table, kFirstRecord, "Ifc2x2_MemberExtruded"));
    ASSERT_EQ(table.CreateHostElem(kFirstRecord), 0);
    // A cut plane of the element itself takes the top off: the extrusion of the part alone would be whole.
    const hostkit::HostGuid guid = *table.GetGuid(kFirstRecord);
    host::Element* stored = addOn_.Host().CurrentProject().FindElement(guid);
    ASSERT_NE(stored, nullptr);
    // The plane faces along z at 3, so of the extrusion of length 4 the part above 3 goes. The
    // remaining values stay zero through the braces.
    hostkit::HostMemoItem cut{};
    cut.value[2] = 1;
    cut.value[3] = 3;
    // The slot holds the item's raw bytes. The length is passed explicitly because the bytes
    // contain zeros, at which a string built from a plain pointer would stop.
    stored->memo.slots[hostkit::kMemoItems] = std::string(reinterpret_cast<const char*>(&cut), sizeof cut);
    stored->Record().header.hasMemo = 1;
    // The record still shows the element as it was before the cut. Releasing it and fetching
    // element and memo again under the same GUID is what makes the cut visible to the export.
    table.ReleaseRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, hostkit::kElemObject);
    table.SetGuid(kFirstRecord, guid);
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    ASSERT_TRUE(table.LoadMemo(kFirstRecord));
    exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
    GenericExportRequest request;
    request.factory = FactoryOfKind(kind::kStandardMember);
    ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0) << Report();
    ASSERT_TRUE(IsIfcMember(request.result));
    EXPECT_EQ(WriteAndCheck("trimmed-member.ifc"), "");
    std::ifstream in(folder_ / "trimmed-member.ifc");
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both checks are needed: the extrusion must be gone, since it would show the member at its
    // full length, and a faceted body must have taken its place, so the member does not go out
    // without a shape.
    EXPECT_FALSE(std::regex_search(file, std::regex("IFCEXTRUDEDAREASOLID"))) << file;
    EXPECT_TRUE(std::regex_search(file, std::regex("IFCFACETEDBREP"))) << file;
}

TEST_F(GenericExportTest, APartOfARootTypeGoesOutAsThatEntityWithTheTypeObjectOfItsPart) {
    // Comes first because PlaceOfRootType reads the conversion that this call sets up on the
    // exporter.
    ASSERT_TRUE(libparts::TheElementParamsService().PrepareExportRootConversion(*exporter_));
    ElemTable table(1);
    // A part an import made for a railing: the railing gets an IfcRailingType of the part, as any railing object.
    const int32_t part = AddPart(kObjectPartKind, "IFC2XRA1234",
                                 "{E2000005-0000-4000-8000-000000000005}-{00000000-0000-0000-0000-000000000000}", "");
    PlaceOfRootType(table, "IfcRailing", {{"IFC2X2AName", "Balustrade"}}, part);
    GenericExportRequest request;
    // The factory would make a furnishing element. That a railing comes out shows that the root
    // type in the object's parameters wins over the callback, and the name given in those
    // parameters reaches the entity too.
    request.factory = NewIfcFurnishingElement;
    ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0) << Report();
    ASSERT_TRUE(IsIfcRailing(request.result));
    EXPECT_STREQ(AsIfcRailing(request.result).GetName().GetText(), "Balustrade");
    const std::vector<IfcRelDefinesByType_Hnd> relations = TypeRelationsOf(request.result);
    ASSERT_EQ(relations.size(), 1u);
    const IfcAnyHandle type = relations[0].GetRelatingType();
    CXString entity;
    ASSERT_TRUE(type.GetEntityName(entity));
    EXPECT_STRCASEEQ(entity.GetText(), "IfcRailingType");
    EXPECT_STREQ(AsIfcElementType(type).GetElementType().GetText(), "IFC2XRA1234");

    // A part without root type is the callback's entity.
    PlaceOfRootType(table, "IfcRailing", {{"Ifc2xRootType", ""}});
    GenericExportRequest plain;
    plain.factory = NewIfcFurnishingElement;
    ASSERT_EQ(GenericElementExport(*exporter_, table, plain), 0) << Report();
    EXPECT_TRUE(IsIfcFurnishingElement(plain.result));
}

TEST_F(GenericExportTest, ATypeObjectCarriedFromAnImportIsWrittenWhereItsEntityBelongs) {
    // Parts an import generated: none of the standard parts, so only the carried type object can give one.
    struct Case {
        const char* what;
        ElementFactoryCallback factory;
        // Filled in the order entity, name, element type, predefined type. For the WC this puts
        // 'Wall WC' in the Name position of the written line, 'WC 40' in that of ElementType and
        // WCSEAT in the enumeration at the end.
        libparts::CarriedTypeObject carried;
        const char* written; // the type object's line in the written file; null: the element gets none
    } cases[] = {
        {"a WC", FactoryOfKind(kind::kFlowTerminal),
         {CXString("IfcSanitaryTerminalType"), CXString("Wall WC"), CXString("WC 40"), CXString("WCSEAT")},
         "=IFCSANITARYTERMINALTYPE\\('[^']*',#\\d+,'Wall WC',\\$,\\$,\\$,\\$,\\$,'WC 40',\\.WCSEAT\\.\\);"},
        // Unset names give the part's name, an unknown literal NOTDEFINED.
        {"a chair", NewIfcFurnishingElement,
         {CXString("IfcFurnitureType"), CXString(), CXString(), CXString("SOMEWHERE")},
         "=IFCFURNITURETYPE\\('[^']*',#\\d+,'IFC2XFUTYPED',\\$,\\$,\\$,\\$,\\$,'IFC2XFUTYPED',\\.NOTDEFINED\\.\\);"},
        // A terminal is given no pump type.
        {"a pump type on a terminal", FactoryOfKind(kind::kFlowTerminal),
         {CXString("IfcPumpType"), CXString("Circulator"), CXString("P-200"), CXString("CIRCULATOR")}, nullptr},
    };
    exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
    ElemTable table(1);
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running number gives each case a part of its own: the first ends its leading
        // identifier in 000000000001, the next in 000000000002. The parts share one name, so the
        // identifier is what keeps them apart. The text takes 77 characters and a terminator,
        // which fits the buffer.
        char unId[96];
        std::snprintf(unId, sizeof unId, "{E2000100-0000-4000-8000-%012d}-{00000000-0000-0000-0000-000000000000}",
                      int(++n));
        libparts::LibPartDescriptor descriptor;
        libparts::AddTypeObjectParams(c.carried, descriptor);
        PlaceWithParams(table, descriptor, {}, AddPart(kObjectPartKind, "IFC2XFUTYPED", unId, ""));
        GenericExportRequest request;
        request.factory = c.factory;
        ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0) << Report();
        // The count is checked for each case as it is exported; how the type object reads is
        // checked later, in the one file that holds the objects of these cases.
        EXPECT_EQ(TypeRelationsOf(request.result).size(), c.written ? 1u : 0u);
    }
    ASSERT_EQ(WriteAndCheck("carried-types.ifc"), "");
    const std::string step = test_support::ReadText(folder_ / "carried-types.ifc");
    for (const Case& c : cases)
        if (c.written)
            EXPECT_TRUE(std::regex_search(step, std::regex(c.written))) << c.what;
    // The refused pump type must be missing from the file altogether. A missing relation alone
    // would still allow a type object that nothing refers to.
    EXPECT_EQ(step.find("IFCPUMPTYPE"), std::string::npos);
}

TEST_F(GenericExportTest, CarriedTypeObjectsOfOnePartJoinOnlyWithTheSamePredefinedType) {
    // Three chairs of one generated part whose unnamed type objects differ in their predefined type only: the
    // first and the third share one type object, the second keeps its own.
    exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
    const int32_t part = AddPart(kObjectPartKind, "IFC2XFUTYPED",
                                 "{E2000200-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}", "");
    ElemTable table(1);
    std::vector<IfcRelDefinesByType_Hnd> relations;
    // The repeated value comes after a different one, so sharing has to work across the type
    // object made in between and not just with the latest one.
    for (const char* place : {"SITE", "FACTORY", "SITE"}) {
        SCOPED_TRACE(place);
        libparts::LibPartDescriptor descriptor;
        libparts::AddTypeObjectParams({CXString("IfcFurnitureType"), CXString(), CXString(), CXString(place)},
                                      descriptor);
        // The same library index each time, so part, part name and entity agree and the predefined
        // type is the sole difference between the three objects.
        PlaceWithParams(table, descriptor, {}, part);
        GenericExportRequest request;
        request.factory = NewIfcFurnishingElement;
        ASSERT_EQ(GenericElementExport(*exporter_, table, request), 0) << Report();
        const std::vector<IfcRelDefinesByType_Hnd> types = TypeRelationsOf(request.result);
        ASSERT_EQ(types.size(), 1u);
        relations.push_back(types[0]);
    }
    // Comparing the relations is enough: if the first and third chair sit in the same relation,
    // they share its relating type as well. The second chair's relation must be another one.
    EXPECT_EQ(relations[0].GetInstanceId(), relations[2].GetInstanceId());
    EXPECT_NE(relations[0].GetInstanceId(), relations[1].GetInstanceId());
    ASSERT_EQ(WriteAndCheck("carried-predefined.ifc"), "");
    const std::string step = test_support::ReadText(folder_ / "carried-predefined.ifc");
    for (const char* place : {"SITE", "FACTORY"})
        EXPECT_NE(step.find(std::string("'IFC2XFUTYPED',.") + place + ".);"), std::string::npos) << place;
}

// Each case builds a new element with one property set in the model, runs the import step on it
// and then inspects the global list of recorded sets. Whether a set is recorded depends on the
// pair of element kind and set name, as "Pset_WallCommon" shows: kept for a wall, dropped for a
// slab.
TEST_F(GenericExportTest, AnImportedElementKeepsTheCommonPropertySetsOfItsKindOnly) {
    // Each element gets one property set; the import records it for the host element when the set's name is
    // one of the common sets of the element's kind.
    IfcFactory& factory = *factory_;
    // The creators wrap their different handle types in IfcAnyHandle, so one std::function type
    // can hold each of them in the table of cases. They are called inside the loop, which gives
    // every case an element that carries no set from an earlier one.
    const auto door = [&] {
        return IfcAnyHandle(CreateIfcDoor(
            factory, IfcGloballyUniqueId(NewGlobalIdString().GetText()), IfcOwnerHistory_Hnd(), IfcLabel(),
            IfcText(), IfcLabel(), IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(), IfcIdentifier(),
            IfcPositiveLengthMeasure(), IfcPositiveLengthMeasure()));
    };
    const auto wall = [&] {
        return IfcAnyHandle(CreateIfcWall(factory, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                          IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(), IfcLabel(),
                                          IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(),
                                          IfcIdentifier()));
    };
    const auto slab = [&] {
        // A floor slab on purpose or not, its predefined type does not matter to the outcome:
        // "Pset_SlabRoof" is recorded for it, as the kind of the element decides.
        return IfcAnyHandle(CreateIfcSlab(factory, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                          IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(), IfcLabel(),
                                          IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(),
                                          IfcIdentifier(), IfcSlabTypeEnum(IfcSlabTypeEnum::FLOOR)));
    };
    const auto railing = [&] {
        return IfcAnyHandle(CreateIfcRailing(
            factory, IfcGloballyUniqueId(NewGlobalIdString().GetText()), IfcOwnerHistory_Hnd(), IfcLabel(),
            IfcText(), IfcLabel(), IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(), IfcIdentifier(),
            IfcRailingTypeEnum(IfcRailingTypeEnum::HANDRAIL)));
    };
    struct Case {
        const char* what;
        std::function<IfcAnyHandle()> make;
        const char* set; // null: a set without name
        // Independent of the count below: a wall with a door's set still returns true while
        // nothing is recorded. The railing alone gives false.
        bool known;      // the element is of a kind with common sets
        int32_t recorded;
    } cases[] = {
        {"door, hardware", door, "Pset_HardwareGroup", true, 1},
        {"wall, hardware", wall, "Pset_HardwareGroup", true, 0},
        {"wall, its own", wall, "Pset_WallCommon", true, 1},
        {"slab, a wall's", slab, "Pset_WallCommon", true, 0},
        {"slab, its own", slab, "Pset_SlabRoof", true, 1},
        {"slab, no name", slab, nullptr, true, 0},
        {"railing", railing, "Pset_WallCommon", false, 0},
    };
    const hostkit::HostGuid guid{1, 2, 3, {4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded sets live in globals, so they are emptied before each case; otherwise the
        // set of the first door would be counted again for the wall after it.
        FreePsetGlobals();
        const IfcAnyHandle element = c.make();
        ASSERT_TRUE(element.IsValid());
        // The set is left without properties, which shows that its name is enough for it to be
        // recorded.
        IfcTypedAggregate<IfcProperty_Hnd> none(true);
        IfcPropertySet_Hnd set = CreateIfcPropertySet(
            factory, IfcGloballyUniqueId(NewGlobalIdString().GetText()), IfcOwnerHistory_Hnd(),
            c.set ? IfcLabel(c.set) : IfcLabel(), IfcText(), none);
        // Element and set know each other just through this relation, so it has to exist before
        // the import step looks for the element's sets.
        IfcTypedAggregate<IfcObject_Hnd> related(true);
        related.AddHandle(AsIfcObject(element));
        ASSERT_TRUE(
            CreateIfcRelDefinesByProperties(factory, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                            IfcOwnerHistory_Hnd(), IfcLabel(), IfcText(), related, set)
                .IsValid());
        ElemTable table(1);
        // The record is typed as a door in each case, also for walls and slabs. The kind is
        // therefore judged from the IFC element, while type and GUID of the record are what the
        // entry must carry, as checked below.
        table.SetTypeId(kFirstRecord, hostkit::kElemDoor);
        table.SetGuid(kFirstRecord, guid);
        EXPECT_EQ(ImportCommonPsets(element, table, kFirstRecord), c.known);
        const CXPagedArray<SideFilePsetEntry>* recorded = RecordedPsets();
        // The list may be null when nothing has been recorded, which counts as zero here.
        EXPECT_EQ(recorded ? recorded->GetCount() : 0, c.recorded);
        if (recorded && recorded->GetCount() == 1) {
            EXPECT_EQ(recorded->At(0).elemType, hostkit::kElemDoor);
            EXPECT_EQ(std::memcmp(&recorded->At(0).guid, &guid, sizeof guid), 0);
        }
    }
    // Leaves the globals empty for whichever test runs next in the same process.
    FreePsetGlobals();
}
