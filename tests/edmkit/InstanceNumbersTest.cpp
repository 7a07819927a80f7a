// Instance numbers of written files: kept STEP ids never collide with the numbers of new instances, also at
// the top of the 32-bit range, and both writers' output reads back.
#include "model/InstanceNumbers.h"

#include "model/Model.h"
#include "schema/Schema.h"
#include "step/StepFile.h"
#include "step/StepWriter.h"
#include "xml/XmlReader.h"
#include "xml/XmlWriter.h"
#include "support/IfcChecker.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace edmkit;

namespace {

const SchemaDef& Ifc() {
    static const SchemaDef* s = [] {
        CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
        EXPECT_TRUE(r.ok()) << r.error.message;
        return r.schemas.at(0);
    }();
    return *s;
}

std::filesystem::path TempDir() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto d = std::filesystem::path(IFC2X2_BINARY_DIR) / "test-output" / "InstanceNumbersTest" /
             (std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}


const std::string kHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                          "FILE_NAME('t','2026-01-01T00:00:00',(''),(''),'','','');\n"
                          "FILE_SCHEMA(('IFC2X2_FINAL'));\nENDSEC;\nDATA;\n";
const std::string kTail = "ENDSEC;\nEND-ISO-10303-21;\n";

struct Loaded {
    Model header{0, "H", nullptr, SchemaRegistry::Instance().HeaderSchema()};
    Model model{0, "M", nullptr, Ifc()};
};

// The numbers the model's live instances get, in creation order.
std::vector<uint32_t> NumbersOf(const Model& m, bool keep) {
    InstanceNumbers numbers;
    EXPECT_TRUE(numbers.Assign(m, keep));
    std::vector<uint32_t> out;
    for (const Instance* i : m.Instances())
        if (i) out.push_back(numbers.Of(i->id));
    return out;
}

TEST(InstanceNumbers, NewInstancesNeverTakeAKeptNumber) {
    struct Case {
        std::vector<uint32_t> stepIds; // 0: an instance made after the read
        std::vector<uint32_t> kept;    // the numbers written with kept ids
    };
    const Case cases[] = {
        {{10, 5, 0, 0}, {10, 5, 11, 12}},
        {{4294967295u, 0, 0}, {4294967295u, 1, 2}},
        {{4294967295u, 1, 3, 0, 0, 0}, {4294967295u, 1, 3, 2, 4, 5}},
        {{4294967294u, 0, 0, 0}, {4294967294u, 4294967295u, 1, 2}},
        {{7, 7, 0}, {7, 8, 9}}, // a STEP id twice: the first keeps it
        {{0, 0, 9, 0}, {10, 11, 9, 12}}, // instances made without one before the first with one
    };
    for (const Case& c : cases) {
        Model m(0, "M", nullptr, Ifc());
        for (uint32_t id : c.stepIds) m.CreateInstance(*Ifc().FindEntity("IfcCartesianPoint"), id);
        EXPECT_EQ(NumbersOf(m, true), c.kept);
        std::vector<uint32_t> plain(c.stepIds.size());
        for (size_t k = 0; k < plain.size(); ++k) plain[k] = uint32_t(k + 1);
        EXPECT_EQ(NumbersOf(m, false), plain);
    }
}

// Ids of another model's instances between this model's, and deleted instances: the live instances are numbered
// 1, 2, 3, ... in creation order, every other id (the other model's, a deleted one's, ids outside the model's
// span) has no number, and the numbering keeps well under a byte per instance where a table by id or by
// position would hold four or more.
TEST(InstanceNumbers, InterleavedIdsAreNumberedInCreationOrderWithoutATablePerId) {
    const EntityDef& pt = *Ifc().FindEntity("IfcCartesianPoint");
    struct Case {
        const char* what;
        uint32_t instances;
        uint32_t otherEvery; // after every n-th instance one of the other model (0: never)
        uint32_t deleteEvery; // every n-th instance deleted again (0: none)
    };
    const Case cases[] = {
        {"ids shared with another model", 100000, 1, 0},
        {"deleted instances and sparse others", 100000, 7, 5},
        {"the first and last ones deleted", 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m(0, "M", nullptr, Ifc());
        Model other(0, "O", nullptr, Ifc());
        std::vector<Instance*> made;
        std::vector<SdaiId> others;
        for (uint32_t k = 0; k < c.instances; ++k) {
            made.push_back(m.CreateInstance(pt));
            if (c.otherEvery && k % c.otherEvery == 0) others.push_back(other.CreateInstance(pt)->id);
        }
        std::vector<SdaiId> deleted;
        for (size_t k = 0; c.deleteEvery && k < made.size(); k += c.deleteEvery) {
            if (c.instances == 3 && k == 1) continue; // of three, the middle one stays
            deleted.push_back(made[k]->id);
            ASSERT_EQ(m.DeleteInstance(*made[k]), edmiOK);
        }
        InstanceNumbers numbers;
        ASSERT_TRUE(numbers.Assign(m, false));
        uint32_t expected = 0;
        bool inOrder = true;
        for (const Instance* i : m.Instances())
            if (i) inOrder = inOrder && numbers.Of(i->id) == ++expected;
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(expected, m.InstanceCount());
        for (SdaiId id : others) ASSERT_EQ(numbers.Of(id), 0u) << id;
        for (SdaiId id : deleted) ASSERT_EQ(numbers.Of(id), 0u) << id;
        EXPECT_EQ(numbers.Of(0), 0u);
        EXPECT_EQ(numbers.Of(UINT32_MAX), 0u);
        if (c.instances >= 1000) EXPECT_LT(numbers.HeldBytes(), size_t(c.instances) / 2);
    }
}

// A model read from a file that uses #4294967295, with instances made after it: both writers give every
// instance its own number, the output passes the checker and reads back.
TEST(InstanceNumbers, TopOfTheRangeWritesAndReadsBack) {
    xercesc::XMLPlatformUtils::Initialize();
    Loaded l;
    const std::string text = kHead + "#4294967295=IFCCARTESIANPOINT((0.,0.,0.));\n#1=IFCDIRECTION((0.,0.,1.));\n" + kTail;
    step::StepError err;
    ASSERT_TRUE(step::ReadStepBuffer(text.data(), text.size(), l.header, l.model, err)) << err.Message();
    Instance* axis = l.model.NewInstance(*Ifc().FindEntity("IfcAxis2Placement3D"));
    Model::SetInstance(axis->Slot(0), *l.model.FindByStepId(4294967295u));
    Model::SetInstance(axis->Slot(1), *l.model.FindByStepId(1));
    Instance* place = l.model.NewInstance(*Ifc().FindEntity("IfcLocalPlacement"));
    Model::SetInstance(place->Slot(1), *axis);

    auto out = TempDir() / "top.ifc";
    step::StepWriteOptions keep;
    keep.keepStepIds = true;
    ASSERT_TRUE(step::WriteStepFile(out.string(), l.model, &l.header, keep, err)) << err.Message();
    EXPECT_TRUE(test_support::PassesIfcChecker(out));
    const std::string written = Slurp(out);
    EXPECT_NE(written.find("#2=IFCAXIS2PLACEMENT3D(#4294967295,#1,$);\n#3=IFCLOCALPLACEMENT($,#2);"),
              std::string::npos)
        << written;
    Loaded back;
    ASSERT_TRUE(step::ReadStepBuffer(written.data(), written.size(), back.header, back.model, err)) << err.Message();
    EXPECT_EQ(back.model.InstanceCount(), 4u);

    std::string doc;
    xml::XmlError xerr;
    ASSERT_TRUE(xml::WriteXmlString(doc, l.model, &l.header, {}, xerr)) << xerr.Message();
    std::set<std::string> ids;
    for (size_t at = doc.find(" id=\"i"); at != std::string::npos; at = doc.find(" id=\"i", at + 1))
        ids.insert(doc.substr(at + 5, doc.find('"', at + 5) - at - 5));
    EXPECT_EQ(ids, (std::set<std::string>{"i4294967295", "i1", "i2", "i3"})) << doc;
    Model fromXml(0, "X", nullptr, Ifc());
    ASSERT_TRUE(xml::ReadXmlBuffer(doc.data(), doc.size(), fromXml, {}, xerr)) << xerr.Message();
    EXPECT_EQ(fromXml.InstanceCount(), 4u);
    xercesc::XMLPlatformUtils::Terminate();
}

} // namespace
