// Every member of the binding exercised against the toolkit: all creation functions, the value and list
// accessors of every bound entity, every type test and downcast, and every collector. The calls are written by
// the generator (IfcBindingChecks.cpp) from the same model as the binding, so no member is left out.
#include "binding/IfcFactorySession.h"
#include "binding/IfcValueFixture.h"

#include <string>
#include <vector>

void IfcCheckCreations(IfcFactory& factory, std::vector<SdaiInstance>& made, std::vector<std::string>& failures);
void IfcCheckAccessors(std::vector<SdaiInstance>& made, std::vector<std::string>& failures);
void IfcCheckKindTests(std::vector<SdaiInstance>& made, std::vector<std::string>& failures);
void IfcCheckCollectors(IfcFactory& factory, const std::vector<SdaiInstance>& made,
                        std::vector<std::string>& failures);

namespace {

using binding_test::IfcModelTest;

TEST_F(IfcModelTest, EveryGeneratedMemberWorksAgainstTheToolkit) {
    SdaiModel model = EdmCurrentModel;
    IfcFactory factory; // its new session leaves no model current
    EdmCurrentModel = model;
    std::vector<SdaiInstance> made;
    std::vector<std::string> failures;
    IfcCheckCreations(factory, made, failures);
    EXPECT_EQ(made.size(), 185u);
    IfcCheckAccessors(made, failures);
    IfcCheckKindTests(made, failures);
    IfcCheckCollectors(factory, made, failures);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

} // namespace
