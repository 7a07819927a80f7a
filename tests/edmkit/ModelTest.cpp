// Instances and attribute values of every type code, extents, inverse attributes and deletion.
#include "EdmkitFixture.h"

#include <cstring>
#include <unistd.h>

using namespace edmkit_test;

namespace {

class ModelTest : public EdmkitTest {};

TEST_F(ModelTest, CreatesInstancesWithTypeAndKind) {
    SdaiInstance p = New("Point");
    ASSERT_NE(p, 0u);
    EXPECT_EQ(sdaiGetInstanceType(p), Entity("Point"));
    EXPECT_EQ(sdaiIsKindOf(p, Entity("Root")), sdaiTRUE);
    EXPECT_EQ(sdaiIsKindOf(p, Entity("Line")), sdaiFALSE);
    EXPECT_EQ(sdaiGetInstanceModel(p), model);
    // Abstract entities have no instances of their own.
    EXPECT_EQ(New("Root"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_ABSTRACT);
}

} // namespace
