// Imported products: the search for the body representation and item, the item kinds behind styled items,
// and the product transform.
#include "geometry/ifc/ProductIfc.h"

#include "GeometryIfcFixture.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

// GetText can give null for an attribute that is not set, and building a std::string from null is
// undefined, so an unset identifier becomes "". The label is a named local that lives until the
// text has been copied.
std::string Identifier(const IfcRepresentation_Hnd& rep) {
    const IfcLabel label = rep.GetRepresentationIdentifier();
    return label.GetText() ? label.GetText() : "";
}
// Maps an unset type to "" in the same way, so the result compares directly with the C strings of
// the test table.
std::string Type(const IfcRepresentation_Hnd& rep) {
    const IfcLabel label = rep.GetRepresentationType();
    return label.GetText() ? label.GetText() : "";
}

class ProductIfcTest : public GeometryIfcTest {
protected:
    // The id is the instance number in the STEP file, so Load has to run before this; the error
    // report for product 30 names the same number.
    CXProduct Product(int32_t id) { return CXProduct(At<IfcProduct_Hnd>(id)); }
};

TEST_F(ProductIfcTest, TheBodyRepresentationIsTheOneOfTheHighestClass) {
    Load("products.ifc");
    struct Case {
        const char* what;
        int32_t product;
        // When false, identifier and type are not compared and stay empty in the row.
        bool found;
        const char* identifier;
        const char* type;
    };
    // Rows 23 to 25 belong together: geometric sets count as a body only under the exact name
    // "Body", so another name or another case finds nothing. Row 26 shows the fallback to the
    // first representation, which applies only when no representation has a known kind.
    const Case cases[] = {
        {"axis, body and box", 20, true, "Body", "SweptSolid"},
        {"a clipping result beats a brep", 21, true, "Body", "Clipping"},
        {"on equal classes the first stays", 22, true, "First", "Brep"},
        {"geometric sets named otherwise", 23, false, "", ""},
        {"geometric sets named Body", 24, true, "Body", "GeometricSet"},
        {"the name compares case-sensitively", 25, false, "", ""},
        {"nothing of a kind: the first representation", 26, true, "Axis", "Curve3D"},
        {"styled items unwrapped up to twenty levels", 27, true, "Body", "Brep"},
        {"a plain representation is not usable", 29, true, "Box", "BoundingBox"},
        {"a brep beside a box", 31, true, "Body", "Brep"},
    };
    for (const Case& c : cases) {
        IfcRepresentation_Hnd body;
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; c.what names the
        // row that failed.
        EXPECT_EQ(Product(c.product).FindBodyRepresentation(&body), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(Identifier(body), c.identifier) << c.what;
            EXPECT_EQ(Type(body), c.type) << c.what;
        }
    }
    // Product 20 has a body, as the first row shows, so this false comes from the null output
    // alone.
    EXPECT_FALSE(Product(20).FindBodyRepresentation(nullptr));
    // The plain representation of product 29 is left out of the count; only its box is counted.
    EXPECT_EQ(Product(29).CountShapeRepresentations(), 1);
    EXPECT_EQ(Product(20).CountShapeRepresentations(), 3);
    IfcRepresentation_Hnd none;
    // Indexes start at 0, so with three shape representations index 3 is the first one out of
    // range.
    EXPECT_FALSE(Product(20).GetShapeRepresentation(3, &none));
}

TEST_F(ProductIfcTest, ItemKindsAndTheBodyItem) {
    Load("products.ifc");
    IfcRepresentation_Hnd rep;
    // One handle serves every lookup here, so each fetch is an ASSERT: after a failed one the
    // following check could judge the representation of an earlier step.
    ASSERT_TRUE(Product(27).GetShapeRepresentation(1, &rep));
    EXPECT_FALSE(CXShapeRep(rep).HasExtrudedItems()); // wrapped in 21 styled items: no kind
    ASSERT_TRUE(Product(27).GetShapeRepresentation(0, &rep));
    EXPECT_TRUE(CXShapeRep(rep).HasBrepItems());
    ASSERT_TRUE(Product(28).GetShapeRepresentation(0, &rep));
    EXPECT_TRUE(CXShapeRep(rep).HasBrepItems()); // a faceted brep with voids
    ASSERT_TRUE(Product(31).GetShapeRepresentation(0, &rep));
    EXPECT_TRUE(CXShapeRep(rep).HasBoundingBoxItems());
    // This box stands first in product 31, yet the brep is chosen as the body in the table above,
    // so a brep must rank higher than 3.
    EXPECT_EQ(CXShapeRep(rep).GetBodyClass(), 3);

    // The plain representation of product 29 holds an extruded solid but is not a shape representation.
    const IfcProductRepresentation_Hnd shapes = At<IfcProduct_Hnd>(29).GetRepresentation();
    // Read from the product's raw aggregate, because the shape representation count passes over
    // the plain entry. The iterator starts on the first element, which is that entry.
    const IfcTypedAggregate<IfcRepresentation_Hnd> all = shapes.GetRepresentations();
    IfcTypedIterator<IfcRepresentation_Hnd> it(all);
    EXPECT_FALSE(CXShapeRep(it.Current()).HasExtrudedItems());

    const CXProduct clipped = Product(21);
    // With two items to choose from, FindBodyItem has to agree with FindBodyRepresentation, which
    // picks the Clipping representation for this product.
    EXPECT_EQ(clipped.CountRepresentationItems(), 2);
    IfcRepresentationItem_Hnd item;
    ASSERT_TRUE(clipped.FindBodyItem(&item));
    EXPECT_EQ(ClassifyItem(item), ItemKind::Clipping);
    EXPECT_FALSE(clipped.FindBodyItem(nullptr));
}

TEST_F(ProductIfcTest, TheProductTransformIsInHostUnits) {
    Load("products.ifc");
    LocalTran t;
    ASSERT_TRUE(Product(20).GetTransform(&t));
    EXPECT_NEAR(t.origin.x, 2, 1e-12);
    // The origin 7 differs both from 0 and from the 2 of product 20, so a reset to identity or a
    // stale result would show up below.
    LocalTran untouched = TranFromPlacement({7, 8, 9}, kZAxis, kXAxis);
    EXPECT_FALSE(Product(30).GetTransform(&untouched)); // no ObjectPlacement
    EXPECT_NEAR(untouched.origin.x, 7, 1e-12);
    EXPECT_FALSE(Product(20).GetTransform(nullptr));
}

TEST_F(ProductIfcTest, AProductIsPlacedInTheHostByItsTransform) {
    Load("products.ifc");
    ElemTable table(1);
    // The record is cleared and given its type before PlaceInHost writes a placement into it; the
    // second call below reuses it without clearing, because the old placement must survive.
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, 6);
    ASSERT_TRUE(Product(20).PlaceInHost(table, kFirstRecord, true));
    Vec3 origin, z, x;
    ASSERT_TRUE(table.GetPlacementAxes(kFirstRecord, &origin, &z, &x, nullptr));
    EXPECT_NEAR(origin.x, 2, 1e-12);
    EXPECT_NEAR(origin.y, 0, 1e-12);
    EXPECT_NEAR(x.x, 1, 1e-12);
    // Has to stand before product 30 is placed: that call adds an "Error" line to the same report.
    EXPECT_EQ(Report().find("Error"), std::string::npos);

    // Without a placement the element stays where it was, the import goes on, and the report says why.
    ASSERT_TRUE(Product(30).PlaceInHost(table, kFirstRecord, true));
    ASSERT_TRUE(table.GetPlacementAxes(kFirstRecord, &origin, &z, &x, nullptr));
    // The 2 is still the x that product 20 left in the record.
    EXPECT_NEAR(origin.x, 2, 1e-12);
    EXPECT_NE(Report().find("Error: Product has no object placement, InsNum:30"), std::string::npos);
}

} // namespace

#include "geometry/ifc/RepresentationReuse.h"

namespace {

TEST_F(ProductIfcTest, ConvertedRepresentationsAreFoundByTheirKey) {
    Load("products.ifc");
    auto rep = [&](int32_t id) { return CXShapeRep(At<IfcRepresentation_Hnd>(id)); };
    // Both mapped items name the same map: one key, the map's representation.
    IfcRepresentation_Hnd key40, key41, key43;
    // The key comes back through the first argument. For 40 and 41 it is the representation behind
    // the map, while 43 has no mapped item and is its own key.
    GetMappedSourceRepresentation(key40, At<IfcRepresentation_Hnd>(40));
    GetMappedSourceRepresentation(key41, At<IfcRepresentation_Hnd>(41));
    GetMappedSourceRepresentation(key43, At<IfcRepresentation_Hnd>(43));
    EXPECT_TRUE(key40.IsValid());
    EXPECT_EQ(key40.GetStepId(), key41.GetStepId());
    EXPECT_EQ(key43.GetStepId(), 43);

    // Starts as null: a search in it simply finds nothing, and the first registration creates the
    // list. The caller owns it from then on and releases it with DeleteMappableObjList.
    MappableObjList* list = nullptr;
    EXPECT_FALSE(FindConvertedRepresentation(rep(40), list, nullptr, nullptr, nullptr));
    ASSERT_TRUE(RegisterConvertedRepresentation(rep(40), list, 6, 12, Vec3{2, 3, 4}));
    ASSERT_NE(list, nullptr);
    // A refused duplicate leaves the first entry as it was, which is why the search through 41
    // below gives index 12 and scale 3 and not 13 and 1.
    EXPECT_FALSE(RegisterConvertedRepresentation(rep(41), list, 6, 13, Vec3{1, 1, 1})); // the same key
    int32_t type = 0, libIndex = 0;
    Vec3 scale;
    ASSERT_TRUE(FindConvertedRepresentation(rep(41), list, &type, &libIndex, &scale));
    EXPECT_EQ(type, 6);
    EXPECT_EQ(libIndex, 12);
    EXPECT_EQ(scale.y, 3);
    // Two representations that hold the same brep are still two geometries.
    ASSERT_TRUE(RegisterConvertedRepresentation(rep(43), list, 6, 14, Vec3{1, 1, 1}));
    EXPECT_FALSE(FindConvertedRepresentation(rep(44), list, nullptr, nullptr, nullptr));
    // Outputs that are not wanted may be null; here only the library index is asked for.
    ASSERT_TRUE(FindConvertedRepresentation(rep(43), list, nullptr, &libIndex, nullptr));
    EXPECT_EQ(libIndex, 14);
    // A styled representation is registered but never found again.
    EXPECT_TRUE(RegisterConvertedRepresentation(rep(42), list, 6, 15, Vec3{1, 1, 1}));
    EXPECT_FALSE(FindConvertedRepresentation(rep(42), list, nullptr, nullptr, nullptr));
    // Three of the four registrations count: 40, 43 and the styled 42. The refused 41 adds no
    // entry.
    EXPECT_EQ(list->GetCount(), 3);
    DeleteMappableObjList(list);
}

TEST_F(ProductIfcTest, MappedItemTransforms) {
    Load("products.ifc");
    Vec3 origin, a1, a2, a3, scale;
    LocalTran mappingOrigin;
    ASSERT_TRUE(GetMappedItemTransform(CXShapeRep(At<IfcRepresentation_Hnd>(41)), origin, a1, a2, a3, scale,
                                       mappingOrigin));
    EXPECT_NEAR(origin.x, 500, 1e-12);
    // The two given axes describe a quarter turn. With a1 = (0, 1, 0) and a2 = (-1, 0, 0), the z
    // of a1 x a2 is 0 * 0 - 1 * (-1) = 1, the a3 expected below.
    EXPECT_NEAR(a1.y, 1, 1e-12);
    EXPECT_NEAR(a2.x, -1, 1e-12);
    EXPECT_NEAR(a3.z, 1, 1e-12); // completed from the two given axes
    EXPECT_NEAR(scale.y, 2, 1e-12);
    EXPECT_NEAR(scale.z, 3, 1e-12);
    // The map's own origin is handed out apart from the target origin: 100 is not added to or
    // taken from the 500 above.
    EXPECT_NEAR(mappingOrigin.origin.x, 100, 1e-12);
    // Representation 43 holds a brep directly, so there is no mapped item to take a transform
    // from.
    EXPECT_FALSE(GetMappedItemTransform(CXShapeRep(At<IfcRepresentation_Hnd>(43)), origin, a1, a2, a3, scale,
                                        mappingOrigin));
}

} // namespace
