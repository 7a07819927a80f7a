// The model factory's session side: the neutral answers of a factory without implementation or session, the
// file drivers' IfcFile deleted through its base class, and what destroying a factory leaves behind.
#include "edm/EdmFixture.h"

#include "binding/IfcBinding.h"
#include "edm/EdmFiles.h"
#include "edm/EdmServer.h"
#include "edm/EdmSession.h"
#include "binding/IfcFactorySession.h"
#include "edmkit/sdai.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace fs = std::filesystem;

namespace {

// The file drivers delete an IfcFile through an IfcFactory pointer; it must not grow fields of its own.
static_assert(std::has_virtual_destructor_v<IfcFactory> && std::is_base_of_v<IfcFactory, IfcFile>);
static_assert(sizeof(IfcFile) == sizeof(IfcFactory));

// A factory in the state of a failed implementation allocation.
class FactoryWithoutImplementation : public IfcFactory {
public:
    FactoryWithoutImplementation() : IfcFactory(WithoutImplementation{}) {}
};

class IfcFactoryTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
    }

    // The record's database with its model holding one point, closed again.
    void MakeModelWithPoint() {
        IfcFactory factory;
        ASSERT_TRUE(factory.OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, false));
        ASSERT_NE(EdmCreateInstance(EdmGetEntityDefinition("IFCCARTESIANPOINT")), 0u);
    }

    static int32_t Points() {
        return EdmGetMemberCount(EdmGetEntityExtent(EdmGetEntityDefinition("IFCCARTESIANPOINT")));
    }

    // Whether the toolkit takes the model as its current one, which it does for open models only. Its error
    // handler, installed by the sessions, throws on the refusal.
    static bool ModelOpen(SdaiModel model) {
        bool open = false;
        try {
            open = edmiSetCurrentModel(model) == 0;
        } catch (...) {
        }
        sdaiErrorQuery();
        return open;
    }

    static bool Logged(const std::string& call) {
        for (int32_t i = 0; i < edmiGetCallLogCount(); ++i)
            if (call == edmiGetCallLogEntry(i))
                return true;
        return false;
    }

    EdmParameters record_{};
};

TEST_F(IfcFactoryTest, WithoutImplementationOrSessionEveryOperationAnswersNeutrallyWithoutToolkitCalls) {
    MakeModelWithPoint(); // so that with a session the operations below would succeed
    const fs::path step = root_ / "out.ifc";
    const fs::path xml = root_ / "out.ifcxml";
    std::ofstream(root_ / "in.ifc") << "ISO-10303-21;\n";

    struct Case {
        const char* name;
        std::function<std::unique_ptr<IfcFactory>()> make;
    };
    const Case cases[] = {
        {"no implementation", [] { return std::make_unique<FactoryWithoutImplementation>(); }},
        {"no session",
         [] {
             std::unique_ptr<IfcFactory> file(new IfcFile);
             file->Imp()->DeleteSession();
             return file;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IfcFactory> factory = c.make();
        edmiSetCallLog(sdaiTRUE);
        EXPECT_FALSE(factory->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, false));
        EXPECT_FALSE(factory->OpenModel(record_));
        int32_t toolkit = 7, version = 7;
        EXPECT_FALSE(factory->GetDatabaseVersion(record_, &toolkit, &version));
        EdmModelEntry* entries = nullptr;
        EXPECT_FALSE(factory->ListLocalModels(record_, &entries));
        EXPECT_FALSE(factory->RemoteListModels(record_, &entries));
        EXPECT_EQ(entries, nullptr);
        EXPECT_FALSE(factory->RemoteExportModel(record_));
        EXPECT_FALSE(factory->CloseAfterRemote(record_));
        StepHeaderInfo header{};
        EXPECT_FALSE(factory->WriteStepFile(record_, step.c_str(), &header));
        EXPECT_FALSE(factory->WriteXmlFile(record_, xml.c_str(), nullptr, ""));
        EXPECT_FALSE(factory->ReadStepFile(record_, (root_ / "in.ifc").c_str(), &header));
        EXPECT_FALSE(factory->ReadXmlFile(record_, xml.c_str(), nullptr));
        EXPECT_FALSE(factory->Close());
        EXPECT_EQ(factory->ErrorQuery(), -1);
        char text[32] = "stale";
        EXPECT_FALSE(factory->GetErrorText(kEdmCodeNotFound, text, sizeof text));
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(factory->GetErrorText(kEdmCodeNotFound, nullptr, 0));
        factory.reset();
        EXPECT_EQ(edmiGetCallLogCount(), 0) << edmiGetCallLogEntry(0);
        edmiSetCallLog(sdaiFALSE);
        EXPECT_FALSE(fs::exists(step));
        EXPECT_FALSE(fs::exists(xml));
    }

    // Creation without implementation gives the typed empty handle and leaves the model alone.
    IfcFactory reader;
    ASSERT_TRUE(reader.OpenModel(record_));
    FactoryWithoutImplementation bare;
    IfcTypedAggregate<IfcLengthMeasure> coordinates;
    coordinates.Aggregate()->AppendReal(IfcLengthMeasure(1.0));
    IfcCartesianPoint_Hnd point = CreateIfcCartesianPoint(bare, coordinates);
    EXPECT_FALSE(point.IsValid());
    EXPECT_EQ(point.GetEntityDefinition(), EdmGetEntityDefinition("IFCCARTESIANPOINT"));
    EXPECT_EQ(Points(), 1);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(IfcFactoryTest, DestroyingAFactoryClosesItsSessionAndLeavesNoModelCurrent) {
    struct Case {
        const char* name;
        bool asFile; // an IfcFile deleted through its base, or a plain factory at the end of a command
    };
    for (Case c : {Case{"IfcFile after OpenOrCreateDatabase", true}, Case{"IfcFactory after OpenModel", false}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IfcFactory> factory(c.asFile ? new IfcFile : new IfcFactory);
        if (c.asFile) {
            ASSERT_TRUE(factory->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, true));
            ASSERT_NE(EdmCreateInstance(EdmGetEntityDefinition("IFCCARTESIANPOINT")), 0u);
        } else {
            ASSERT_TRUE(factory->OpenModel(record_));
            EXPECT_EQ(Points(), 1); // what the file's session made was kept when it closed
        }
        SdaiModel model = EdmGetCurrentModel();
        ASSERT_NE(model, 0u);
        ASSERT_TRUE(ModelOpen(model));

        edmiSetCallLog(sdaiTRUE);
        factory.reset();
        EXPECT_TRUE(Logged("sdaiCloseModel"));
        EXPECT_TRUE(Logged("edmiCloseDatabase"));
        edmiSetCallLog(sdaiFALSE);
        EXPECT_EQ(EdmGetCurrentModel(), 0u);
        EXPECT_EQ(edmiGetCurrentModel(), 0u);
        EXPECT_FALSE(EdmDatabaseOpen);
        EXPECT_FALSE(ModelOpen(model));
        TakeLog();
    }
}

TEST_F(IfcFactoryTest, ListingIntoAnOutPointerThatHoldsAnArrayLeavesTheArray) {
    MakeModelWithPoint();
    IfcFactory factory;
    EdmModelEntry* held = new EdmModelEntry[2];
    EdmSetText(held[1].model, "mine");
    for (auto list : {&IfcFactory::ListLocalModels, &IfcFactory::RemoteListModels}) {
        EdmModelEntry* entries = held;
        edmiSetCallLog(sdaiTRUE);
        EXPECT_FALSE((factory.*list)(record_, &entries));
        EXPECT_EQ(edmiGetCallLogCount(), 0);
        edmiSetCallLog(sdaiFALSE);
        EXPECT_EQ(entries, held);
        EXPECT_STREQ(held[1].model.GetText(), "mine");
    }
    delete[] held;

    EdmModelEntry* entries = nullptr;
    ASSERT_TRUE(factory.ListLocalModels(record_, &entries));
    ASSERT_NE(entries, nullptr);
    delete[] entries;
}

TEST_F(IfcFactoryTest, FactoryForwardsToItsSessionAndAnswersFalseWithoutOne) {
    IfcFactory factory;
    ASSERT_TRUE(factory.OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, false));
    EXPECT_EQ(EdmGetCurrentModel(), factory.Imp()->GetSession()->GetModelId());
    char text[64] = "";
    EXPECT_TRUE(factory.GetErrorText(kEdmCodeNotFound, text, sizeof(text)));
    EXPECT_NE(text[0], 0);
    factory.Imp()->DeleteSession(); // closes
    EXPECT_EQ(EdmGetCurrentModel(), 0u);
    EXPECT_FALSE(EdmDatabaseOpen);
    edmiSetCallLog(sdaiTRUE);
    EXPECT_FALSE(factory.OpenModel(record_));
    EXPECT_FALSE(factory.Close());
    EdmModelEntry* entries = nullptr;
    EXPECT_FALSE(factory.ListLocalModels(record_, &entries));
    EXPECT_EQ(edmiGetCallLogCount(), 0);
    edmiSetCallLog(sdaiFALSE);
}

} // namespace
