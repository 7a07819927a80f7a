// Lenient STEP reading: files written by other programs whose instances do not all fit the schema are read
// with each misfit skipped or repaired and reported; truncated files are refused as truncated in both modes.
#include "step/StepFile.h"

#include "core/ReadReport.h"
#include "edmkit/sdai.h"
#include "model/Database.h"
#include "model/Model.h"
#include "schema/Schema.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace edmkit;
using namespace edmkit::step;

namespace {

const SchemaDef& Ifc() {
    static const SchemaDef* s = [] {
        CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
        EXPECT_TRUE(r.ok()) << r.error.message;
        return r.schemas.at(0);
    }();
    return *s;
}

const std::filesystem::path kFixtures = std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/step/lenient";

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::filesystem::path TempDir() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto d = std::filesystem::path(IFC2X2_BINARY_DIR) / "test-output" / "StepLenientTest" /
             (std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

struct Loaded {
    std::unique_ptr<Model> header = std::make_unique<Model>(0, "H", nullptr, SchemaRegistry::Instance().HeaderSchema());
    std::unique_ptr<Model> model = std::make_unique<Model>(0, "M", nullptr, Ifc());
    StepError err;
    ReadReport report;
    std::vector<std::string> lines;
    bool ok = false;
};

std::unique_ptr<Loaded> Read(const std::string& text, bool lenient) {
    auto l = std::make_unique<Loaded>();
    l->ok = ReadStepBuffer(text.data(), text.size(), *l->header, *l->model, l->err, lenient ? &l->report : nullptr);
    l->lines = l->report.Lines();
    return l;
}

const std::string kHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                          "FILE_NAME('t','2026-01-01T00:00:00',(''),(''),'','','');\n"
                          "FILE_SCHEMA(('IFC2X2_FINAL'));\nENDSEC;\nDATA;\n";
const std::string kTail = "ENDSEC;\nEND-ISO-10303-21;\n";

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// The fixtures of our own, one per rule that real files need: what strict reading refuses, and what lenient
// reading keeps and reports, line by line.
TEST(LenientStep, FixturesAreReadWithEveryMisfitReported) {
    struct Case {
        const char* file;
        StepErrorCode strictError;
        size_t instances;
        std::vector<std::string> report;
    };
    const Case cases[] = {
        {"extra_parameter.ifc", StepErrorCode::ParameterCount, 4,
         {"line 9, column 27 (#2): IfcColourRgb takes 3 parameters, found 4: the last 1 dropped"}},
        {"unknown_entity.ifc", StepErrorCode::UnknownEntity, 6,
         {"line 9, column 4 (#2): unknown entity IFCINDEXEDPOLYCURVE: instance skipped",
          "line 10, column 24 (#3): #2 was skipped: reference removed from its aggregate",
          "line 11, column 24 (#4): #2 was skipped: attribute left unset"}},
    };
    for (const Case& c : cases) {
        const std::string text = Slurp(kFixtures / c.file);
        auto strict = Read(text, false);
        EXPECT_FALSE(strict->ok) << c.file;
        EXPECT_EQ(strict->err.code, c.strictError) << c.file << ": " << strict->err.Message();
        EXPECT_EQ(strict->model->InstanceCount(), 0u);

        auto l = Read(text, true);
        ASSERT_TRUE(l->ok) << c.file << ": " << l->err.Message();
        EXPECT_EQ(l->model->InstanceCount(), c.instances) << c.file;
        EXPECT_EQ(l->lines, c.report) << c.file << ":\n" << Joined(l->lines);
    }
}

TEST(LenientStep, RepairsKeepEverythingElseOfTheInstance) {
    auto extra = Read(Slurp(kFixtures / "extra_parameter.ifc"), true);
    ASSERT_TRUE(extra->ok);
    Instance* colour = extra->model->FindByStepId(2);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->Codes()[0], code::Unset);
    EXPECT_EQ(colour->Words()[1].real, 0.0);
    EXPECT_EQ(colour->Words()[2].real, 0.568);
    EXPECT_EQ(extra->model->FindByStepId(3)->Words()[0].ref, colour->id);

    auto unknown = Read(Slurp(kFixtures / "unknown_entity.ifc"), true);
    ASSERT_TRUE(unknown->ok);
    EXPECT_EQ(unknown->model->FindByStepId(2), nullptr);
    const Aggregate* set = unknown->model->FindByStepId(3)->Words()[0].aggr;
    ASSERT_EQ(set->size, 2u); // #1 and #9; #2 left out
    EXPECT_EQ(set->Words()[0].ref, unknown->model->FindByStepId(1)->id);
    EXPECT_EQ(set->Words()[1].ref, unknown->model->FindByStepId(9)->id);
    EXPECT_EQ(unknown->model->FindByStepId(4)->Codes()[1], code::Unset);
    EXPECT_EQ(unknown->model->FindByStepId(6)->Codes()[1], code::Instance);
}

// Every rule on a one-line case: what the report says, and how many instances are kept.
TEST(LenientStep, EachRuleIsAppliedAndReported) {
    struct Case {
        std::string data;
        size_t instances;
        std::string report; // the one report line expected
    };
    const Case cases[] = {
        {"#1=IFCPERSON($,'Doe',$);\n", 1,
         "line 8, column 23 (#1): IfcPerson takes 8 parameters, found 3: the missing ones left unset"},
        {"#1=IFCCARTESIANPOINT((0.,'x',1.));\n", 1,
         "line 8, column 26 (#1): wrong parameter kind: string where IfcLengthMeasure is expected for "
         "IfcCartesianPoint.Coordinates: attribute left unset"},
        {"#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLY.,.METRE.);\n", 1,
         "line 8, column 29 (#1): unknown enumeration literal: .MILLY. is not in IfcSIPrefix (IfcSIUnit.Prefix): "
         "attribute left unset"},
        {"#1=IFCDIRECTION((1.,0.));\n#2=IFCLOCALPLACEMENT($,#1);\n", 2,
         "line 9, column 24 (#2): #1 is IfcDirection, not IfcAxis2Placement: attribute left unset"},
        {"#1=IFCCARTESIANPOINT((0.,0.));\n#2=IFCPOLYLINE((#1,#7,#1));\n", 2,
         "line 9, column 20 (#2): #7 is not in the file: reference removed from its aggregate"},
        {"#1=IFCDIRECTION((1.,0.));\n#1=IFCDIRECTION((0.,1.));\n", 1,
         "line 9, column 1 (#1): #1 is defined twice: the later instance skipped"},
        {"#1=IFCROOT('x',$,$,$);\n", 0, "line 8, column 4 (#1): abstract entity IfcRoot: instance skipped"},
        {"#1=(IFCCARTESIANPOINT((1.))IFCPOINT());\n", 0,
         "line 8, column 4 (#1): the partial entities are not one entity with all its supertypes: instance skipped"},
        {"#1=(IFCGEOMETRICREPRESENTATIONITEM()IFCREPRESENTATIONITEM()IFCPOINT()IFCCARTESIANPOINT((1.,2.),3.));\n", 1,
         "line 8, column 95 (#1): IfcCartesianPoint takes 1 parameter, found 2: the last 1 dropped"},
    };
    for (const Case& c : cases) {
        auto strict = Read(kHead + c.data + kTail, false);
        EXPECT_FALSE(strict->ok) << c.data;
        auto l = Read(kHead + c.data + kTail, true);
        ASSERT_TRUE(l->ok) << c.data << " -> " << l->err.Message();
        EXPECT_EQ(l->model->InstanceCount(), c.instances) << c.data;
        EXPECT_EQ(l->lines, std::vector<std::string>{c.report}) << c.data << "\n" << Joined(l->lines);
    }
    // The polyline keeps its two resolved members.
    auto poly = Read(kHead + "#1=IFCCARTESIANPOINT((0.,0.));\n#2=IFCPOLYLINE((#1,#7,#1));\n" + kTail, true);
    ASSERT_EQ(poly->model->FindByStepId(2)->Words()[0].aggr->size, 2u);
}

// A file cut off in the middle of an instance is named truncated, in both modes, at the end of the file.
TEST(LenientStep, TruncatedFileIsNamedTruncated) {
    const std::string text = Slurp(kFixtures / "truncated.ifc");
    for (bool lenient : {false, true}) {
        auto l = Read(text, lenient);
        EXPECT_FALSE(l->ok);
        EXPECT_EQ(l->err.code, StepErrorCode::UnexpectedEnd);
        const std::string m = l->err.Message();
        EXPECT_EQ(m, "line 10, column 11 (#3): truncated file: the file ends inside instance #3, before its ';'");
        EXPECT_EQ(m.find("unknown entity"), std::string::npos);
        EXPECT_EQ(l->model->InstanceCount(), 0u);
    }
}

// Syntax errors stay fatal: lenient reading repairs misfits, not malformed files.
TEST(LenientStep, SyntaxErrorsStillFail) {
    const std::string bad[] = {"#1=IFCDIRECTION((1.,0.))\n#2=IFCDIRECTION((1.,0.));\n",
                               "#1=IFCDIRECTION((1.,,0.));\n", "#1=IFCDIRECTION((1.,0.5E));\n"};
    for (const std::string& b : bad) {
        auto l = Read(kHead + b + kTail, true);
        EXPECT_FALSE(l->ok) << b;
        EXPECT_EQ(l->model->InstanceCount(), 0u);
    }
}

TEST(LenientStep, ReportIsBounded) {
    std::string data;
    const size_t n = kMaxReportLines + 5;
    for (size_t i = 1; i <= n; ++i) data += "#" + std::to_string(i) + "=IFCUNKNOWNTHING($);\n";
    auto l = Read(kHead + data + kTail, true);
    ASSERT_TRUE(l->ok) << l->err.Message();
    EXPECT_EQ(l->report.Count(), n);
    ASSERT_EQ(l->lines.size(), kMaxReportLines + 1);
    EXPECT_EQ(l->lines.back(), "... and 5 more cases not listed");
}

// The C API: strict by default; EDMI_STEP_LENIENT reads the file and hands the report back, line by line and
// in the diagnostic file.
class LenientStepApi : public ::testing::Test {
protected:
    void SetUp() override {
        Ifc();
        dir_ = TempDir() / "db";
        std::filesystem::remove_all(dir_);
        ASSERT_EQ(Database::Create(dir_.string(), "StepDb", "pw"), edmiOK);
        ASSERT_EQ(Database::Open(dir_.string(), "StepDb", "pw"), edmiOK);
        ASSERT_EQ(Database::Current()->CreateRepository("IfcRep1", repo_), edmiOK);
    }
    void TearDown() override {
        if (Database::Current()) Database::Current()->Close("pw");
    }
    std::filesystem::path dir_;
    Repository* repo_ = nullptr;
};

TEST_F(LenientStepApi, OptionBitReadsAndReportsStrictStaysTheDefault) {
    const std::string file = (kFixtures / "unknown_entity.ifc").string();
    const std::string diag = (TempDir() / "diag.txt").string();
    SdaiInteger count = -1;
    EXPECT_EQ(edmiReadStepFile(file.c_str(), diag.c_str(), nullptr, "IfcRep1", "M_HDR", "M", "", "", 0, 0x2040040,
                               &count),
              edmiE_STEP_SYNTAX);
    EXPECT_EQ(repo_->FindModel("M"), nullptr);
    EXPECT_EQ(edmiGetStepReportCount(), 0);

    ASSERT_EQ(edmiReadStepFile(file.c_str(), diag.c_str(), nullptr, "IfcRep1", "M_HDR", "M", "", "", 0,
                               0x2040040 | EDMI_STEP_LENIENT, &count),
              edmiOK)
        << edmiGetStepErrorText();
    EXPECT_EQ(count, 6);
    ASSERT_EQ(edmiGetStepReportCount(), 3);
    EXPECT_STREQ(edmiGetStepReportLine(0), "line 9, column 4 (#2): unknown entity IFCINDEXEDPOLYCURVE: instance skipped");
    EXPECT_EQ(edmiGetStepReportLine(3), nullptr);
    EXPECT_EQ(edmiGetStepReportLine(-1), nullptr);
    EXPECT_EQ(Slurp(diag), std::string(edmiGetStepReportLine(0)) + "\n" + edmiGetStepReportLine(1) + "\n" +
                               edmiGetStepReportLine(2) + "\n");
    ModelSlot* slot = repo_->FindModel("M");
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(Database::Current()->OpenModel(*slot, true), edmiOK);
    EXPECT_EQ(slot->model->InstanceCount(), 6u);

    // A later read that repairs nothing leaves no report behind.
    const std::string clean = (kFixtures / ".." / "small_building.ifc").string();
    ASSERT_EQ(edmiReadStepFile(clean.c_str(), nullptr, nullptr, "IfcRep1", "M_HDR", "M", "", "", 0,
                               0x2040040 | EDMI_STEP_LENIENT, nullptr),
              edmiOK);
    EXPECT_EQ(edmiGetStepReportCount(), 0);
}

} // namespace
