// Attribute services.
#include "HostFixture.h"

#include "hostkit/Attributes.h"

#include <cstring>
#include <limits>

using namespace hostkit;

namespace {

// Calls the host's attribute services through their numbered slots and compares the answers with
// what the project stores. A record serves as both request and answer: the caller sets the kind
// with an index or a name, and the service fills in the rest. Data of variable length, such as the
// skins of a composite, travels beside the record in an extra whose blocks the caller has to
// dispose of, whether it made them or received them.
class AttributeTest : public HostTest {
protected:
    // Zeroes the record first, so the index stays 0 and a lookup has to go by name. A name too
    // long for the field is cut and still terminated.
    HostAttributeRecord Named(int32_t kind, const char* name) {
        HostAttributeRecord r{};
        r.kind = kind;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        return r;
    }
};

TEST_F(AttributeTest, FreshHostHoldsTheBasicAttributes) {
    struct Case {
        int32_t kind;
        int32_t count;
        const char* first;
    };
    for (const Case& c : {Case{kAttrPen, 2, "Pen 1"}, Case{kAttrLayer, 1, "Default Layer"},
                          Case{kAttrLineType, 1, "Solid Line"}, Case{kAttrFill, 1, "Solid Fill"},
                          Case{kAttrComposite, 0, ""}, Case{kAttrMaterial, 1, "General"},
                          Case{kAttrZoneCategory, 0, ""}, Case{kAttrCity, 0, ""}}) {
        // Starts at -1 so that a call that writes no count cannot pass for one that found 0.
        int32_t count = -1;
        ASSERT_EQ(Call<GetAttributeCountFn>(kSlotGetAttributeCount, c.kind, &count), kOk);
        EXPECT_EQ(count, c.count) << c.kind;
        HostAttributeRecord r{};
        r.kind = c.kind;
        r.index = 1;
        HostResult result = Call<GetAttributeFn>(kSlotGetAttribute, &r);
        // Indices start at 1, so a kind with no entries has nothing at index 1 and answers
        // kErrNotFound.
        EXPECT_EQ(result, c.count ? kOk : kErrNotFound);
        if (c.count) {
            EXPECT_STREQ(r.name, c.first);
        }
    }
    int32_t count;
    // An unknown kind is an error, unlike a known kind without entries, which answers kOk and a
    // count of 0.
    EXPECT_EQ(Call<GetAttributeCountFn>(kSlotGetAttributeCount, int32_t(7), &count), kErrBadParameter);
}

TEST_F(AttributeTest, CreateFindByNameAndChange) {
    HostAttributeRecord layer = Named(kAttrLayer, "IFC");
    layer.layer.flags = kLayerHidden | kLayerLocked;
    ASSERT_EQ(Call<CreateAttributeFn>(kSlotCreateAttribute, &layer, static_cast<const HostAttributeExtra*>(nullptr)),
              kOk);
    // The service writes the new index back into the caller's record: 2, because the default layer
    // holds 1.
    EXPECT_EQ(layer.index, 2);
    HostAttributeRecord dup = Named(kAttrLayer, "IFC");
    EXPECT_EQ(Call<CreateAttributeFn>(kSlotCreateAttribute, &dup, static_cast<const HostAttributeExtra*>(nullptr)),
              kErrNameTaken);

    HostAttributeRecord found = Named(kAttrLayer, "IFC");
    ASSERT_EQ(Call<GetAttributeFn>(kSlotGetAttribute, &found), kOk);
    EXPECT_EQ(found.index, 2);
    found.layer.flags = 0;
    // The record keeps its own name "IFC" here, and that does not count as a clash; the name of
    // another layer, tried below, does.
    ASSERT_EQ(Call<ChangeAttributeFn>(kSlotChangeAttribute, static_cast<const HostAttributeRecord*>(&found),
                                      static_cast<const HostAttributeExtra*>(nullptr)),
              kOk);
    // Looks in the project itself, so the check does not depend on the service that reads
    // attributes.
    EXPECT_EQ(project().FindAttribute(kAttrLayer, 2)->record.layer.flags, 0);
    std::strcpy(found.name, "Default Layer");
    EXPECT_EQ(Call<ChangeAttributeFn>(kSlotChangeAttribute, static_cast<const HostAttributeRecord*>(&found),
                                      static_cast<const HostAttributeExtra*>(nullptr)),
              kErrNameTaken);
}

TEST_F(AttributeTest, CompositesCarryTheirSkins) {
    HostCompositeSkin skins[2]{};
    skins[0].fill = 1;
    skins[0].thickness = 0.2;
    skins[1].fill = 1;
    skins[1].thickness = 0.05;
    HostAttributeExtra extra{};
    extra.skins = host::NewBlockFrom(skins, sizeof skins);
    HostAttributeRecord comp = Named(kAttrComposite, "Brick 25");
    ASSERT_EQ(Call<CreateAttributeFn>(kSlotCreateAttribute, &comp, static_cast<const HostAttributeExtra*>(&extra)),
              kOk);
    // Disposed of before the composite is read back, so the host must hold skins of its own by
    // now.
    Call<DisposeAttributeExtraFn>(kSlotDisposeAttributeExtra, &extra);

    HostAttributeRecord back = Named(kAttrComposite, "Brick 25");
    HostAttributeExtra got{};
    ASSERT_EQ(Call<GetAttributeExtraFn>(kSlotGetAttributeExtra, &back, &got), kOk);
    // The test never set these two fields: the host derives them from the skins, two of them with
    // 0.2 + 0.05 = 0.25.
    EXPECT_EQ(back.composite.skinCount, 2);
    EXPECT_DOUBLE_EQ(back.composite.thickness, 0.25);
    EXPECT_EQ(host::BlockSize(got.skins), int32_t(sizeof skins));
    Call<DisposeAttributeExtraFn>(kSlotDisposeAttributeExtra, &got);
    // Both blocks, the one passed in and the one received, must be gone by here; leaving out
    // either dispose call would keep a handle alive.
    EXPECT_EQ(host.LiveHandleCount(), 0);

    // A skin whose thickness is not finite is refused, on creating and on changing.
    skins[1].thickness = std::numeric_limits<double>::infinity();
    // Needs a new block, since the earlier one is disposed of and the array has changed since.
    extra.skins = host::NewBlockFrom(skins, sizeof skins);
    HostAttributeRecord broken = Named(kAttrComposite, "Brick 30");
    EXPECT_EQ(Call<CreateAttributeFn>(kSlotCreateAttribute, &broken, static_cast<const HostAttributeExtra*>(&extra)),
              kErrNotFinite);
    EXPECT_EQ(Call<ChangeAttributeFn>(kSlotChangeAttribute, static_cast<const HostAttributeRecord*>(&back),
                                      static_cast<const HostAttributeExtra*>(&extra)),
              kErrNotFinite);
    // The caller still owns the block after a refusal.
    Call<DisposeAttributeExtraFn>(kSlotDisposeAttributeExtra, &extra);
    // Neither refusal leaves a trace: the existing composite keeps its thickness of 0.25, and no
    // "Brick 30" has been added.
    EXPECT_DOUBLE_EQ(project().FindAttribute(kAttrComposite, back.index)->record.composite.thickness, 0.25);
    EXPECT_EQ(project().FindAttributeByName(kAttrComposite, "Brick 30"), nullptr);
}

} // namespace
