// Lenient STEP reading: files written by other programs whose instances do not all fit the schema are read
// with each misfit skipped or repaired and reported; truncated files are refused as truncated in both modes.
#include "step/StepFile.h"
#include "step/StepReader.h"

#include "core/ReadReport.h"
#include "edmkit/sdai.h"
#include "model/Database.h"
#include "model/Model.h"
#include "schema/Schema.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// References to skipped instances, before and after them, among more cases than the report lists: the lines
// listed are the first ones, those found while reading (instances skipped, parameters dropped) before those of
// references, each group in file order, and the last line counts all the others.
TEST(LenientStep, ReferencesToSkippedInstancesAreListedInFileOrderAndCountedBeyondTheBound) {
    struct Case {
        size_t skipped;      // unknown instances, each referred to before and after it
        size_t extraParams;  // instances with a parameter too many, read before the references' lines
        std::vector<std::string> firstLines;
        std::string lastLine; // empty: no line counts the rest
    };
    const Case cases[] = {
        {2, 1,
         {"line 8, column 4 (#1): unknown entity IFCINDEXEDPOLYCURVE: instance skipped",
          "line 9, column 29 (#2): IfcCartesianPoint takes 1 parameter, found 2: the last 1 dropped",
          "line 10, column 4 (#3): unknown entity IFCINDEXEDPOLYCURVE: instance skipped",
          "line 13, column 4 (#6): unknown entity IFCINDEXEDPOLYCURVE: instance skipped",
          "line 11, column 17 (#4): #1 was skipped: reference removed from its aggregate",
          "line 11, column 23 (#4): #3 was skipped: reference removed from its aggregate",
          "line 11, column 29 (#4): #6 was skipped: reference removed from its aggregate",
          "line 12, column 22 (#5): #1 was skipped: attribute left unset",
          "line 14, column 22 (#7): #6 was skipped: attribute left unset"},
         ""},
        {kMaxReportLines, 0, {}, "... and 20000 more cases not listed"},
        {kMaxReportLines / 2 + 3, 0, {}, "... and 5009 more cases not listed"},
    };
    for (const Case& c : cases) {
        std::string data;
        if (c.skipped == 2) {
            data = "#1=IFCINDEXEDPOLYCURVE(#9,$,$);\n"
                   "#2=IFCCARTESIANPOINT((0.,0.),7.);\n"
                   "#3=IFCINDEXEDPOLYCURVE(#9,$,$);\n"
                   "#4=IFCPOLYLINE((#1,#8,#3,#8,#6));\n"
                   "#5=IFCLOCALPLACEMENT(#1,#10);\n"
                   "#6=IFCINDEXEDPOLYCURVE(#9,$,$);\n"
                   "#7=IFCLOCALPLACEMENT(#6,#10);\n"
                   "#8=IFCCARTESIANPOINT((1.,0.));\n"
                   "#10=IFCAXIS2PLACEMENT3D(#11,$,$);\n"
                   "#11=IFCCARTESIANPOINT((0.,0.,0.));\n";
        } else {
            // Each unknown instance 3k+2 is referred to by the placement 3k+1 before it and 3k+3 after it.
            for (size_t k = 0; k < c.skipped; ++k) {
                const size_t id = 3 * k + 2;
                data += "#" + std::to_string(id - 1) + "=IFCLOCALPLACEMENT(#" + std::to_string(id) + ",$);\n";
                data += "#" + std::to_string(id) + "=IFCINDEXEDPOLYCURVE($,$,$);\n";
                data += "#" + std::to_string(id + 1) + "=IFCLOCALPLACEMENT(#" + std::to_string(id) + ",$);\n";
            }
        }
        auto l = Read(kHead + data + kTail, true);
        ASSERT_TRUE(l->ok) << l->err.Message();
        // Every case is counted: an instance skipped, its two references, and the dropped parameters; a
        // placement made without its required relative placement is not a further case.
        EXPECT_EQ(l->report.Count(), c.skipped == 2 ? 9u : 3 * c.skipped) << c.skipped;
        if (!c.firstLines.empty()) {
            EXPECT_EQ(l->lines, c.firstLines) << Joined(l->lines);
            continue;
        }
        ASSERT_EQ(l->lines.size(), kMaxReportLines + 1);
        EXPECT_EQ(l->lines.back(), c.lastLine);
        // The instances skipped come first; then the references, in file order.
        const size_t shown = std::min(c.skipped, kMaxReportLines);
        const std::string lastId = std::to_string(3 * (shown - 1) + 2);
        EXPECT_EQ(l->lines[shown - 1], "line " + std::to_string(8 + 3 * (shown - 1) + 1) + ", column " +
                                           std::to_string(lastId.size() + 3) + " (#" + lastId +
                                           "): unknown entity IFCINDEXEDPOLYCURVE: instance skipped");
        if (shown < kMaxReportLines) {
            EXPECT_EQ(l->lines[shown], "line 8, column 22 (#1): #2 was skipped: attribute left unset");
            EXPECT_EQ(l->lines[shown + 1], "line 10, column 22 (#3): #2 was skipped: attribute left unset");
        }
        // Each placement has its relative placement left unset.
        EXPECT_EQ(l->model->FindByStepId(1)->Codes()[0], code::Unset);
        EXPECT_EQ(l->model->FindByStepId(3)->Codes()[0], code::Unset);
    }
}

// Reads `text` leniently from pages of its own, each made unreadable once the reader lets it go (so that reading it
// again ends the process), and exits 0 when the report is `expected`.
[[noreturn]] void ReadWithPagesLetGoShut(const std::string& text, const std::vector<std::string>& expected) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t bytes = (text.size() + page - 1) / page * page;
    void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) std::exit(3);
    char* data = static_cast<char*>(mem);
    std::memcpy(data, text.data(), text.size());
    StepReader reader(data, text.size());
    size_t shut = 0; // bytes made unreadable
    reader.SetReleaseHook([&](uint64_t offset) {
        const size_t below = size_t(offset) / page * page;
        if (below > shut) {
            ::mprotect(data + shut, below - shut, PROT_NONE);
            shut = below;
        }
    });
    ReadReport report;
    reader.SetLenient(&report);
    Model header(0, "H", nullptr, SchemaRegistry::Instance().HeaderSchema());
    Model model(0, "M", nullptr, Ifc());
    StepError err;
    if (!reader.ReadHeader(header, err) || !reader.ReadData(model, err)) {
        std::fprintf(stderr, "not read: %s\n", err.Message().c_str());
        std::exit(2);
    }
    if (shut == 0) std::exit(4); // the file must outgrow one batch
    const std::vector<std::string> lines = report.Lines();
    if (lines != expected) {
        std::fprintf(stderr, "report:\n%s", Joined(lines).c_str());
        std::exit(1);
    }
    std::exit(0);
}

// The reader lets the pages it has passed go (the release hook); the report's lines of references found wanting
// only once every instance is read, and the lines of misfits far apart, name their places without reading those
// pages again.
TEST(LenientStep, TheReportReadsNoPageTheReaderLetGo) {
    std::string data = "#1=IFCLOCALPLACEMENT(#40000,$);\n#2=IFCPOLYLINE((#3,#40000,#3));\n"
                       "#3=IFCCARTESIANPOINT((0.,0.));\n";
    for (int id = 4; id < 40000; ++id) data += "#" + std::to_string(id) + "=IFCDIRECTION((1.,0.));\n";
    data += "#40000=IFCINDEXEDPOLYCURVE($,$,$);\n#40001=IFCLOCALPLACEMENT(#40000,$);\n"
            "#40002=IFCLOCALPLACEMENT(#40009,$);\n";
    const std::vector<std::string> expected = {
        "line 40007, column 8 (#40000): unknown entity IFCINDEXEDPOLYCURVE: instance skipped",
        "line 8, column 22 (#1): #40000 was skipped: attribute left unset",
        "line 9, column 20 (#2): #40000 was skipped: reference removed from its aggregate",
        "line 40008, column 26 (#40001): #40000 was skipped: attribute left unset",
        "line 40009, column 26 (#40002): #40009 is not in the file: attribute left unset"};
    const std::string text = kHead + data + kTail;
    Ifc(); // compiled before the child starts
    // The same read from the text as it is gives the same report.
    auto plain = Read(text, true);
    ASSERT_TRUE(plain->ok) << plain->err.Message();
    EXPECT_EQ(plain->lines, expected) << Joined(plain->lines);
    EXPECT_EXIT(ReadWithPagesLetGoShut(text, expected), ::testing::ExitedWithCode(0), "");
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
