// STEP physical files: reading into a model (valid and malformed inputs, every error with its place),
// writing (valid STEP that the independent checker accepts), and read -> write -> read round trips.
#include "step/StepFile.h"
#include "step/StepOutput.h"
#include "step/StepReader.h"
#include "step/StepWriter.h"

#include "core/MemoryLimit.h"
#include "model/Database.h"
#include "model/Model.h"
#include "edmkit/sdai.h"
#include "edmkit/sdai_memory.h"
#include "edmkit/sdai_file.h"
#include "schema/Schema.h"
#include "support/IfcChecker.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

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

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::filesystem::path TempDir() {
    // One folder per test and process: CTest runs the tests of this program side by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string(test ? test->test_suite_name() : "none") + "." + (test ? test->name() : "none") +
                       "." + std::to_string(::getpid());
    auto d = std::filesystem::path(IFC2X2_BINARY_DIR) / "test-output" / "StepFileTest" / leaf;
    std::filesystem::create_directories(d);
    return d;
}


struct Loaded {
    std::unique_ptr<Model> header = std::make_unique<Model>(0, "M_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
    std::unique_ptr<Model> model = std::make_unique<Model>(0, "M", nullptr, Ifc());
    StepError err;
    bool ok = false;
};

std::unique_ptr<Loaded> Read(const std::string& text) {
    auto l = std::make_unique<Loaded>();
    l->ok = ReadStepBuffer(text.data(), text.size(), *l->header, *l->model, l->err);
    return l;
}

const std::string kHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                          "FILE_NAME('t','2026-01-01T00:00:00',(''),(''),'','','');\n"
                          "FILE_SCHEMA(('IFC2X2_FINAL'));\nENDSEC;\nDATA;\n";
const std::string kTail = "ENDSEC;\nEND-ISO-10303-21;\n";

Instance* ByStep(Model& m, uint32_t id) { return m.FindByStepId(id); }

const std::filesystem::path kFixture = std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/step/small_building.ifc";

TEST(StepRead, FixtureWithEveryConstruct) {
    auto l = Read(Slurp(kFixture));
    ASSERT_TRUE(l->ok) << l->err.Message();
    Model& m = *l->model;
    EXPECT_GT(m.InstanceCount(), 100u);

    // The complex instance is one IfcCartesianPoint with its coordinates.
    Instance* p = ByStep(m, 900);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Entity().name, "IfcCartesianPoint");
    ASSERT_EQ(p->Codes()[0], code::Aggregate);
    const Aggregate* c = p->Words()[0].aggr;
    ASSERT_EQ(c->size, 3u);
    EXPECT_EQ(c->Words()[0].real, 1.5);
    EXPECT_EQ(c->Words()[1].real, -2.0);
    EXPECT_EQ(c->Words()[2].real, 3e-3);

    // A typed parameter in a select, with every string escape decoded.
    Instance* note = ByStep(m, 901);
    ASSERT_EQ(note->Codes()[2], code::Tagged);
    const TaggedValue* tv = note->Words()[2].tagged;
    EXPECT_EQ(DefinedTypeById(tv->typeId)->name, "IfcText");
    ASSERT_EQ(tv->code, code::String);
    EXPECT_STREQ(tv->value.text, "Caf\xC3\xA9 \xC3\x84 and it's \\ here");
    EXPECT_EQ(ByStep(m, 902)->Words()[2].tagged->code, code::Logical);
    EXPECT_EQ(ByStep(m, 902)->Words()[2].tagged->value.bits, 1);

    // The forward reference #904 resolved.
    const Aggregate* props = ByStep(m, 903)->Words()[4].aggr;
    ASSERT_EQ(props->size, 3u);
    EXPECT_EQ(props->Codes()[2], code::Instance);
    EXPECT_EQ(props->Words()[2].ref, ByStep(m, 904)->id);

    // '*' of a derived attribute and an enumeration.
    Instance* unit = ByStep(m, 6);
    EXPECT_EQ(unit->Entity().name, "IfcSIUnit");
    EXPECT_EQ(unit->Codes()[0], code::Unset);
    ASSERT_EQ(unit->Codes()[1], code::Enumeration);
    EXPECT_STREQ(unit->Words()[1].text, "LENGTHUNIT");

    // The header model.
    const EntityDef* fn = l->header->Schema().FindEntity("file_name");
    ASSERT_NE(fn, nullptr);
    ASSERT_NE(l->header->FindExtent(*fn), nullptr);
    EXPECT_STREQ(l->header->FindExtent(*fn)->members[0]->Words()[0].text, "bench.ifc");
}

TEST(StepRead, MalformedInputsNameTheirPlace) {
    struct Case {
        std::string data; // after the header, unless it starts with "!"
        StepErrorCode code;
        uint32_t line, column; // line counted in the whole file (the header takes 7 lines)
        uint64_t id;
    };
    const Case cases[] = {
        {"#1=IFCWALLX($);\n", StepErrorCode::UnknownEntity, 8, 4, 1},
        {"#1=IFCDIRECTION((1.,0.));\n#2=IFCDIRECTION((1.,0.),3);\n", StepErrorCode::ParameterCount, 9, 24, 2},
        {"#1=IFCCARTESIANPOINT();\n", StepErrorCode::ParameterCount, 8, 22, 1},
        {"#1=IFCCARTESIANPOINT(('x'));\n", StepErrorCode::ParameterKind, 8, 23, 1},
        {"#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLY.,.METRE.);\n", StepErrorCode::BadEnumLiteral, 8, 29, 1},
        {"#1=IFCSIUNIT($,.LENGTHUNIT.,*,.METRE.);\n", StepErrorCode::DerivedMisuse, 8, 29, 1},
        {"#1=IFCSIUNIT((1),.LENGTHUNIT.,$,.METRE.);\n", StepErrorCode::DerivedMisuse, 8, 14, 1},
        {"#1=IFCLOCALPLACEMENT($,#7);\n", StepErrorCode::DanglingReference, 8, 24, 1},
        {"#1=IFCDIRECTION((1.,0.));\n#2=IFCLOCALPLACEMENT(#1,#1);\n", StepErrorCode::BadReferenceTarget, 9, 22, 2},
        {"#2=IFCLOCALPLACEMENT($,#1);\n#1=IFCDIRECTION((1.,0.));\n", StepErrorCode::BadReferenceTarget, 8, 24, 2},
        {"#1=IFCDIRECTION((1.,0.));\n#1=IFCDIRECTION((1.,0.));\n", StepErrorCode::DuplicateInstance, 9, 1, 1},
        {"#1=IFCROOT('x',$,$,$);\n", StepErrorCode::AbstractEntity, 8, 4, 1},
        {"#1=IFCPROPERTYSINGLEVALUE('a',$,'text',$);\n", StepErrorCode::ParameterKind, 8, 33, 1},
        {"#1=IFCPROPERTYSINGLEVALUE('a',$,IFCWALL('text'),$);\n", StepErrorCode::BadTypedParameter, 8, 33, 1},
        {"#1=IFCPROPERTYSINGLEVALUE('a',$,IFCLABEL(1.5),$);\n", StepErrorCode::ParameterKind, 8, 42, 1},
        {"#1=IFCPROPERTYSINGLEVALUE('a\\Q',$,$,$);\n", StepErrorCode::BadStringEscape, 8, 29, 1},
        {"#1=(IFCCARTESIANPOINT((1.))IFCPOINT());\n", StepErrorCode::BadComplexInstance, 8, 4, 1},
        {"#1=IFCDIRECTION((1.,0.))\n#2=IFCDIRECTION((1.,0.));\n", StepErrorCode::Expected, 9, 1, 1},
        {"~#1=IFCDIRECTION((1.,0.));\n", StepErrorCode::UnexpectedEnd, 9, 1, 0}, // no ENDSEC
        {"~#1=IFCDIRECTION((1.,0.));\n#2=IFCDIRECTION((1.,0.)", StepErrorCode::UnexpectedEnd, 9, 24, 2},
        {"~#1=IFCDIRECTION((1.,0.));\nENDSEC;\nEND-ISO-10303-21;\n#2=X();", StepErrorCode::TrailingContent, 11, 1, 0},
        {"#1=IFCDIRECTION((1.,0.5E));\n", StepErrorCode::BadNumber, 8, 25, 1},
        {"#1=IFCCARTESIANPOINT((1.,2.,'unterminated));\n", StepErrorCode::UnterminatedString, 8, 29, 1},
        {"#99999999999=IFCDIRECTION((1.,0.));\n", StepErrorCode::NumberOutOfRange, 8, 1, 0},
        {"#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n#2=IFCMEASUREWITHUNIT(IFCINTEGER(99999999999),#1);\n",
         StepErrorCode::NumberOutOfRange, 9, 34, 2},
        {"!ISO-10303-21;\nDATA;\n", StepErrorCode::MissingHeader, 2, 1, 0},
        {"!garbage", StepErrorCode::MissingHeader, 1, 1, 0},
        {"!", StepErrorCode::UnexpectedEnd, 1, 1, 0},
        {"!ISO-10303-21;\nHEADER;\nFILE_NAME('','',(''),(''),'','','');\n", StepErrorCode::BadHeader, 3, 1, 0},
        {"!ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
         "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n",
         StepErrorCode::SchemaMismatch, 5, 1, 0},
    };
    for (const Case& c : cases) {
        // '!' marks a whole file; '~' a data section given without its end.
        std::string text = c.data[0] == '!'   ? c.data.substr(1)
                           : c.data[0] == '~' ? kHead + c.data.substr(1)
                                              : kHead + c.data + kTail;
        auto l = Read(text);
        EXPECT_FALSE(l->ok) << c.data;
        EXPECT_EQ(l->err.code, c.code) << c.data << "\n -> " << l->err.Message();
        EXPECT_EQ(l->err.line, c.line) << c.data << "\n -> " << l->err.Message();
        EXPECT_EQ(l->err.column, c.column) << c.data << "\n -> " << l->err.Message();
        EXPECT_EQ(l->err.instanceId, c.id) << c.data << "\n -> " << l->err.Message();
        // Nothing half-read stays behind.
        EXPECT_EQ(l->model->InstanceCount(), 0u) << c.data;
        EXPECT_EQ(l->header->InstanceCount(), 0u) << c.data;
        EXPECT_NE(l->err.Message().find("line " + std::to_string(c.line) + ", column "), std::string::npos);
    }
}

// A file of another schema is refused with the schema names it gives, shown so that they cannot drive a
// terminal.
TEST(StepRead, ASchemaMismatchNamesTheFilesSchemas) {
    auto l = Read("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
                  "FILE_SCHEMA(('IFC4','\\X\\1B[31m'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n");
    EXPECT_FALSE(l->ok);
    EXPECT_EQ(l->err.code, StepErrorCode::SchemaMismatch);
    EXPECT_NE(l->err.Message().find("the file's schema is 'IFC4', '?[31m', not IFC2X2_FINAL"), std::string::npos)
        << l->err.Message();
}

// A file large enough to be scanned ahead on a thread of its own reads the same as a small one: every
// instance, and an error or a cut end many batches in named at its place.
TEST(StepRead, LargeFilesScannedAheadReadAndFailAlike) {
    const uint32_t n = 150000; // some 5 MB, dozens of batches
    std::string data;
    data.reserve(size_t(n) * 40);
    for (uint32_t i = 1; i <= n; ++i)
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.," + std::to_string(i) + ".));\n";
    ASSERT_GE(kHead.size() + data.size(), kScanAheadFrom);
    auto good = Read(kHead + data + kTail);
    ASSERT_TRUE(good->ok) << good->err.Message();
    EXPECT_EQ(good->model->InstanceCount(), n);
    EXPECT_EQ(ByStep(*good->model, n)->Words()[0].aggr->Words()[2].real, double(n));

    // A bad number in the last instance but one: its line (the header takes 7) and #id.
    std::string bad = data;
    const std::string last = "#" + std::to_string(n - 1) + "=IFCCARTESIANPOINT((1.,2.,";
    const size_t at = bad.rfind(last);
    ASSERT_NE(at, std::string::npos);
    bad.replace(at + last.size(), 1, "5E");
    auto failed = Read(kHead + bad + kTail);
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(failed->err.code, StepErrorCode::BadNumber) << failed->err.Message();
    EXPECT_EQ(failed->err.line, 7 + n - 1);
    EXPECT_EQ(failed->err.instanceId, n - 1);
    EXPECT_EQ(failed->model->InstanceCount(), 0u);

    // Cut inside the last instance.
    auto cut = Read(kHead + data.substr(0, data.size() - 5));
    EXPECT_FALSE(cut->ok);
    EXPECT_EQ(cut->err.code, StepErrorCode::UnexpectedEnd) << cut->err.Message();
    EXPECT_EQ(cut->err.instanceId, n);
}

// Deep comparison of two models read from equivalent files: same entities, values and reference structure,
// instance by instance in creation order.
void ExpectSameModels(const Model& a, const Model& b) {
    ASSERT_EQ(a.InstanceCount(), b.InstanceCount());
    std::unordered_map<SdaiId, size_t> posA, posB;
    std::vector<const Instance*> ia, ib;
    for (const Instance* i : a.Instances()) if (i) posA[i->id] = ia.size(), ia.push_back(i);
    for (const Instance* i : b.Instances()) if (i) posB[i->id] = ib.size(), ib.push_back(i);
    std::function<void(const Word&, uint8_t, const Word&, uint8_t, const std::string&)> same =
        [&](const Word& x, uint8_t cx, const Word& y, uint8_t cy, const std::string& where) {
            ASSERT_EQ(cx, cy) << where;
            switch (cx) {
            case code::Real: EXPECT_EQ(std::bit_cast<uint64_t>(x.real), std::bit_cast<uint64_t>(y.real)) << where; break;
            case code::String: case code::Binary: case code::Enumeration: EXPECT_STREQ(x.text, y.text) << where; break;
            case code::Instance: EXPECT_EQ(posA.at(x.ref), posB.at(y.ref)) << where; break;
            case code::Aggregate:
                ASSERT_EQ(x.aggr->size, y.aggr->size) << where;
                for (uint32_t k = 0; k < x.aggr->size; ++k)
                    same(x.aggr->Words()[k], x.aggr->Codes()[k], y.aggr->Words()[k], y.aggr->Codes()[k], where + "[" + std::to_string(k) + "]");
                break;
            case code::Tagged:
                EXPECT_EQ(x.tagged->typeId, y.tagged->typeId) << where;
                same(x.tagged->value, x.tagged->code, y.tagged->value, y.tagged->code, where + "/typed");
                break;
            case code::Unset: break;
            default: EXPECT_EQ(x.bits, y.bits) << where;
            }
        };
    for (size_t n = 0; n < ia.size(); ++n) {
        ASSERT_EQ(&ia[n]->Entity(), &ib[n]->Entity()) << n;
        for (uint32_t k = 0; k < ia[n]->AttrCount(); ++k)
            same(ia[n]->Words()[k], ia[n]->Codes()[k], ib[n]->Words()[k], ib[n]->Codes()[k],
                 ia[n]->Entity().name + "#" + std::to_string(ia[n]->StepId()) + "." + std::to_string(k));
    }
}

// ---- Reads of a data section in parts on several threads ----------------------------------------------------

struct FileRead {
    std::unique_ptr<Model> header = std::make_unique<Model>(0, "P_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
    std::unique_ptr<Model> model = std::make_unique<Model>(0, "P", nullptr, Ifc());
    StepError err;
    StepReadStats stats;
    ReadReport report;
    bool ok = false;
};

// Reads `text` from a file on `threads` threads, cutting it into parts of any size (1: the read on one thread).
std::unique_ptr<FileRead> ReadInParts(const std::string& text, unsigned threads, bool lenient = false) {
    static int files = 0;
    const std::filesystem::path file = TempDir() / ("parts" + std::to_string(files++) + ".ifc");
    std::ofstream(file, std::ios::binary) << text;
    auto r = std::make_unique<FileRead>();
    PartedReadSettings settings;
    settings.threads = threads;
    settings.minPartBytes = 1;
    r->ok = ReadStepFile(
        file.string(), *r->header, [&](const std::vector<std::string>&, StepError&) { return r->model.get(); }, r->err,
        &r->stats, lenient ? &r->report : nullptr, {}, settings);
    return r;
}

// The file a model writes, for a byte by byte comparison.
std::string Written(const Model& model, const Model& header) {
    static int files = 0;
    const std::filesystem::path file = TempDir() / ("written" + std::to_string(files++) + ".ifc");
    StepError err;
    EXPECT_TRUE(WriteStepFile(file.string(), model, &header, StepWriteOptions{true}, err)) << err.Message();
    return Slurp(file);
}

// The data section of the reader's fixture (every construct: complex instances, typed values, escapes, forward
// references, comments) and its head.
std::string FixtureHead() {
    const std::string text = Slurp(kFixture);
    return text.substr(0, text.find("DATA;\n") + 6);
}
std::string FixtureData() {
    const std::string text = Slurp(kFixture);
    const size_t from = text.find("DATA;\n") + 6;
    return text.substr(from, text.rfind("ENDSEC;") - from);
}

// `count` points numbered from `first`, each on a line of the same length while the numbers have as many digits.
std::string Points(uint32_t first, uint32_t count) {
    std::string s;
    for (uint32_t i = first; i < first + count; ++i)
        s += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.," + std::to_string(i) + ".));\n";
    return s;
}

// Instances that make awkward places for a cut, numbered from `base` up: a string holding ';' and what looks like an
// instance after it, a comment holding the same, an instance over several lines, references back and forth (to #5000
// and #5999, given at the data section's start and end) and a typed value.
std::string AwkwardInstances(uint32_t base) {
    const auto id = [&](uint32_t k) { return "#" + std::to_string(base + k); };
    return id(1) + "=IFCPERSON($,'semi;colon;\n" + id(9) + "=IFCPERSON($,''x'',$,$,$,$,$,$);','G',$,$,$,$,$);\n" +
           "/* a comment; " + id(8) + "=IFCPERSON($,$,$,$,$,$,$,$); */\n" +
           id(2) + "=IFCPERSON(\n$,\n'multi'\n,\n'line;'\n,$,$,$,$,$);\n" +
           id(3) + "=IFCLOCALPLACEMENT(#5000,#5999);\n" +
           id(4) + "=IFCPROPERTYSINGLEVALUE('p;',$,IFCLABEL('a;\n#b'),$);\n";
}

const std::string kEnd = "ENDSEC;\nEND-ISO-10303-21;\n";

// A file read in parts on several threads gives the model the read on one thread gives, instance by instance, and
// the same file written from it, wherever its cuts fall.
TEST(StepRead, PartsReadOnThreadsGiveTheModelOfOneThread) {
    std::string data = "#5000=IFCLOCALPLACEMENT($,#5999);\n" + FixtureData();
    // Few enough awkward places that many cuts fall between plain instances, and some fall in them.
    for (uint32_t k = 0; k < 12; ++k) data += AwkwardInstances(6000 + 10 * k) + Points(10000 + 100 * k, 60);
    data += "#5999=IFCAXIS2PLACEMENT3D(#11,$,$);\n";
    const std::string text = FixtureHead() + data + kEnd;
    auto one = ReadInParts(text, 1);
    ASSERT_TRUE(one->ok) << one->err.Message();
    EXPECT_EQ(one->stats.parts, 1u);
    const std::string expected = Written(*one->model, *one->header);
    int parted = 0;
    for (unsigned threads = 2; threads <= 24; ++threads) {
        SCOPED_TRACE(threads);
        auto r = ReadInParts(text, threads);
        ASSERT_TRUE(r->ok) << r->err.Message();
        ExpectSameModels(*one->model, *r->model);
        EXPECT_EQ(Written(*r->model, *r->header), expected);
        EXPECT_EQ(r->stats.instances, one->stats.instances);
        if (r->stats.parts > 1) ++parted;
    }
    EXPECT_GT(parted, 5);
}

// A cut looked for in the middle of the data section that falls inside a string or a comment (a ';' there, and a
// '#' after it) is found wrong: the read is made on one thread and gives the same model. Plain instances there are
// cut.
TEST(StepRead, ACutInsideAStringOrACommentIsFoundWrong) {
    const std::string pad1(400, 'a'), pad2(100, 'b');
    const std::string middles[] = {
        "#9000=IFCPERSON($,'" + pad1 + ";\n#9001=" + pad2 + "',$,$,$,$,$,$);\n",
        "/* " + pad1 + ";\n#9001=IFCPERSON($,$,$,$,$,$,$,$); " + pad2 + " */\n",
        "#9000=IFCPERSON($,'" + pad1 + "',$,$,$,$,$,$);\n#9001=IFCPERSON($,'" + pad2 + "',$,$,$,$,$,$);\n",
    };
    for (const std::string& middle : middles) {
        const size_t index = &middle - middles;
        SCOPED_TRACE(index);
        // As many bytes before the middle as after it, so that the cut is looked for in its first half.
        const std::string text = FixtureHead() + Points(100, 50) + middle + Points(300, 50) + kEnd;
        const size_t dataStart = FixtureHead().size();
        const size_t even = dataStart + (text.size() - dataStart) / 2;
        const size_t marker = text.find(";\n#9001=");
        ASSERT_NE(marker, std::string::npos);
        ASSERT_LT(even, marker);
        ASSERT_GT(even, text.find(index == 1 ? "/*" : "#9000="));
        auto one = ReadInParts(text, 1);
        auto two = ReadInParts(text, 2);
        ASSERT_TRUE(one->ok) << one->err.Message();
        ASSERT_TRUE(two->ok) << two->err.Message();
        EXPECT_EQ(two->stats.parts, index == 2 ? 2u : 1u);
        ExpectSameModels(*one->model, *two->model);
        EXPECT_EQ(Written(*two->model, *two->header), Written(*one->model, *one->header));
    }
}

// An error in a later part, or one that only the whole file shows (a number given twice, a reference to no instance
// or to one of another entity, across parts), fails the read with the very error of the read on one thread: code,
// place, #id and text, both models emptied. Read leniently, the same file gives the same model and report.
TEST(StepRead, PartsReadOnThreadsFailAsTheReadOnOneThread) {
    const std::string start = "#5000=IFCLOCALPLACEMENT($,#5999);\n" + FixtureData();
    std::string later;
    for (uint32_t k = 0; k < 20; ++k) later += AwkwardInstances(6000 + 10 * k);
    const std::string last = "#5999=IFCAXIS2PLACEMENT3D(#11,$,$);\n";
    struct Case {
        const char* name;
        std::string data; // the data section, or with '~' the rest of the file after the head, or with '!' all of it
    };
    std::string otherHead = FixtureHead();
    otherHead.replace(otherHead.find("IFC2X2_FINAL"), 12, "IFC4");
    const Case cases[] = {
        {"bad number", start + later + "#7000=IFCCARTESIANPOINT((1.,2.5E));\n" + last},
        {"unknown entity", start + later + "#7000=IFCWALLX($);\n" + last},
        {"number given twice", start + later + "#11=IFCCARTESIANPOINT((0.,0.,0.));\n" + last},
        {"reference to no instance", start + later + "#7000=IFCLOCALPLACEMENT(#5000,#7777);\n" + last},
        {"reference back to another entity", start + later + "#7000=IFCLOCALPLACEMENT(#11,#5999);\n" + last},
        {"reference ahead to another entity", "#4999=IFCLOCALPLACEMENT($,#7000);\n" + start + later +
                                                  "#7000=IFCDIRECTION((1.,0.,0.));\n" + last},
        {"cut short", "~" + start + later + last + "#7000=IFCDIRECTION((1.,0."},
        {"no end", "~" + start + later + last},
        {"content after the end", "~" + start + later + last + kEnd + "#7000=IFCDIRECTION((1.,0.,0.));\n"},
        {"another schema", "!" + otherHead + start + later + last + kEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.data[0] == '!'   ? c.data.substr(1)
                                 : c.data[0] == '~' ? FixtureHead() + c.data.substr(1)
                                                    : FixtureHead() + c.data + kEnd;
        auto one = ReadInParts(text, 1);
        ASSERT_FALSE(one->ok);
        for (unsigned threads : {2u, 3u, 7u}) {
            SCOPED_TRACE(threads);
            auto r = ReadInParts(text, threads);
            EXPECT_FALSE(r->ok);
            EXPECT_EQ(r->err.code, one->err.code);
            EXPECT_EQ(r->err.offset, one->err.offset);
            EXPECT_EQ(r->err.line, one->err.line);
            EXPECT_EQ(r->err.column, one->err.column);
            EXPECT_EQ(r->err.instanceId, one->err.instanceId);
            EXPECT_EQ(r->err.Message(), one->err.Message());
            EXPECT_EQ(r->model->InstanceCount(), 0u);
            EXPECT_EQ(r->header->InstanceCount(), 0u);
        }
        auto lenientOne = ReadInParts(text, 1, true);
        auto lenientParts = ReadInParts(text, 3, true);
        ASSERT_EQ(lenientParts->ok, lenientOne->ok);
        EXPECT_EQ(lenientParts->report.Lines(), lenientOne->report.Lines());
        if (lenientOne->ok) ExpectSameModels(*lenientOne->model, *lenientParts->model);
    }
}

TEST(StepWrite, RoundTripKeepsInstancesAndValues) {
    auto first = Read(Slurp(kFixture));
    ASSERT_TRUE(first->ok) << first->err.Message();
    for (bool keep : {false, true}) {
        auto out = TempDir() / (keep ? "roundtrip_kept.ifc" : "roundtrip.ifc");
        StepError err;
        StepWriteOptions opt;
        opt.keepStepIds = keep;
        ASSERT_TRUE(WriteStepFile(out.string(), *first->model, first->header.get(), opt, err)) << err.Message();
        EXPECT_TRUE(test_support::PassesIfcChecker(out));
        std::string text = Slurp(out);
        auto second = Read(text);
        ASSERT_TRUE(second->ok) << second->err.Message();
        ExpectSameModels(*first->model, *second->model);
        // Header texts come back; the numbers are kept when asked, else counted from 1 in creation order.
        EXPECT_NE(text.find("FILE_NAME('bench.ifc','2026-01-01T00:00:00',('Bench'),('Bench'),'PreProc','Generator','');"), std::string::npos);
        EXPECT_EQ(text.find("#900=") != std::string::npos, keep);
        EXPECT_NE(text.find("\\X2\\00E9\\X0\\"), std::string::npos);
        if (!keep) {
            EXPECT_EQ(text.find("DATA;\n#1=IFCPERSON("), text.find("DATA;\n"));
        }
        // Writing what was read again gives the same bytes.
        auto again = TempDir() / "roundtrip_again.ifc";
        ASSERT_TRUE(WriteStepFile(again.string(), *second->model, second->header.get(), opt, err));
        EXPECT_EQ(Slurp(again), text);
    }
}

// The other fixtures (every kind of value, a minimal file) survive read -> write -> read as well.
TEST(StepWrite, EveryFixtureRoundTrips) {
    for (const char* name : {"values.ifc", "minimal.ifc"}) {
        auto first = Read(Slurp(kFixture.parent_path() / name));
        ASSERT_TRUE(first->ok) << name << ": " << first->err.Message();
        auto out = TempDir() / (std::string("fixture_") + name);
        StepError err;
        ASSERT_TRUE(WriteStepFile(out.string(), *first->model, first->header.get(), {}, err)) << err.Message();
        EXPECT_TRUE(test_support::PassesIfcChecker(out));
        auto second = Read(Slurp(out));
        ASSERT_TRUE(second->ok) << second->err.Message();
        ExpectSameModels(*first->model, *second->model);
    }
    // Spot checks of values.ifc: the smallest denormal, the 32-bit limit, a compound measure in a select.
    auto v = Read(Slurp(kFixture.parent_path() / "values.ifc"));
    ASSERT_TRUE(v->ok);
    EXPECT_EQ(v->model->FindByStepId(7)->Words()[2].tagged->value.real, std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(v->model->FindByStepId(4)->Words()[2].tagged->value.integer, INT32_MIN);
    const TaggedValue* m = v->model->FindByStepId(8)->Words()[2].tagged;
    ASSERT_EQ(m->code, code::Aggregate);
    EXPECT_EQ(m->value.aggr->size, 3u);
    EXPECT_STREQ(v->model->FindByStepId(2)->Words()[2].tagged->value.text,
                 "\xC3\xA9 \xC3\x84 \xC5\xA1 \xC3\xA9 \xF0\x9F\x98\x80 it's \\");
}

// A model whose instances' ids have another model's ids between them and that lost instances to deletion is
// written numbered 1, 2, 3, ... in creation order, its references naming those numbers.
TEST(StepWrite, DeletedAndForeignIdsLeaveNoGapsInTheNumbers) {
    Model m(0, "M", nullptr, Ifc());
    Model other(0, "O", nullptr, Ifc());
    const EntityDef& pt = *Ifc().FindEntity("IfcCartesianPoint");
    std::vector<Instance*> points;
    for (int k = 0; k < 6; ++k) {
        Instance* p = m.CreateInstance(pt);
        Aggregate* a = m.NewAggregate(p->Slot(0), sdaiLIST_KIND, 2);
        Model::SetReal(a->Member(0), k);
        Model::SetReal(a->Member(1), 0);
        points.push_back(p);
        other.CreateInstance(pt);
    }
    Instance* line = m.CreateInstance(*Ifc().FindEntity("IfcPolyline"));
    Aggregate* members = m.NewAggregate(line->Slot(0), sdaiLIST_KIND, 3);
    for (uint32_t k = 0; k < 3; ++k) Model::SetInstance(members->Member(k), *points[2 * k + 1]);
    for (int k : {0, 2, 4}) ASSERT_EQ(m.DeleteInstance(*points[size_t(k)]), edmiOK);

    auto out = TempDir() / "renumbered.ifc";
    StepError err;
    ASSERT_TRUE(WriteStepFile(out.string(), m, nullptr, {}, err)) << err.Message();
    EXPECT_TRUE(test_support::PassesIfcChecker(out));
    const std::string text = Slurp(out);
    EXPECT_NE(text.find("DATA;\n#1=IFCCARTESIANPOINT((1.,0.));\n#2=IFCCARTESIANPOINT((3.,0.));\n"
                        "#3=IFCCARTESIANPOINT((5.,0.));\n#4=IFCPOLYLINE((#1,#2,#3));\nENDSEC;"),
              std::string::npos)
        << text;
    auto back = Read(text);
    ASSERT_TRUE(back->ok) << back->err.Message();
    ExpectSameModels(m, *back->model);
}

TEST(StepWrite, KeptNumbersLeaveRoomForNewInstances) {
    auto l = Read(kHead + "#10=IFCCARTESIANPOINT((0.,0.,0.));\n#5=IFCDIRECTION((0.,0.,1.));\n"
                          "#7=IFCAXIS2PLACEMENT3D(#10,#5,$);\n" + kTail);
    ASSERT_TRUE(l->ok) << l->err.Message();
    // An instance made after the read has no number of its own: it gets one above the highest kept.
    Instance* lp = l->model->CreateInstance(*Ifc().FindEntity("IfcLocalPlacement"));
    Model::SetInstance(lp->Slot(1), *l->model->FindByStepId(7));
    auto out = TempDir() / "kept_numbers.ifc";
    StepError err;
    StepWriteOptions keep;
    keep.keepStepIds = true;
    ASSERT_TRUE(WriteStepFile(out.string(), *l->model, l->header.get(), keep, err)) << err.Message();
    EXPECT_TRUE(test_support::PassesIfcChecker(out));
    std::string text = Slurp(out);
    EXPECT_NE(text.find("#10=IFCCARTESIANPOINT((0.,0.,0.));\n#5=IFCDIRECTION((0.,0.,1.));\n"
                        "#7=IFCAXIS2PLACEMENT3D(#10,#5,$);\n#11=IFCLOCALPLACEMENT($,#7);\n"),
              std::string::npos)
        << text;
    ASSERT_TRUE(WriteStepFile(out.string(), *l->model, l->header.get(), {}, err)) << err.Message();
    EXPECT_TRUE(test_support::PassesIfcChecker(out));
    EXPECT_NE(Slurp(out).find("#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCDIRECTION((0.,0.,1.));\n"
                              "#3=IFCAXIS2PLACEMENT3D(#1,#2,$);\n#4=IFCLOCALPLACEMENT($,#3);\n"),
              std::string::npos);
}

// Header texts the header model leaves out still give a valid header: unset texts are written empty, an
// unset time stamp as the time of writing, unset list members are left out.
TEST(StepWrite, HeaderWithGapsIsStillValid) {
    const SchemaDef& hs = SchemaRegistry::Instance().HeaderSchema();
    Model header(0, "H", nullptr, hs);
    Instance* fd = header.CreateInstance(*hs.FindEntity("file_description"));
    Aggregate* d = header.NewAggregate(fd->Slot(0), sdaiLIST_KIND, 2);
    Model::SetText(d->Member(0), code::String, header.CopyText("only one line"));
    Model::SetText(fd->Slot(1), code::String, header.CopyText("2;1"));
    header.CreateInstance(*hs.FindEntity("file_name"));
    Instance* fs = header.CreateInstance(*hs.FindEntity("file_schema"));
    Aggregate* n = header.NewAggregate(fs->Slot(0), sdaiLIST_KIND, 1);
    Model::SetText(n->Member(0), code::String, header.CopyText("IFC2X2_FINAL"));
    Model m(0, "M", nullptr, Ifc());
    auto out = TempDir() / "header_gaps.ifc";
    StepError err;
    ASSERT_TRUE(WriteStepFile(out.string(), m, &header, {}, err)) << err.Message();
    EXPECT_TRUE(test_support::PassesIfcChecker(out));
    std::string text = Slurp(out);
    EXPECT_NE(text.find("FILE_DESCRIPTION(('only one line'),'2;1');"), std::string::npos) << text;
    EXPECT_NE(text.find("FILE_NAME('','20"), std::string::npos) << text;
    EXPECT_NE(text.find("',(''),(''),'','','');"), std::string::npos) << text;
    auto back = Read(text);
    ASSERT_TRUE(back->ok) << back->err.Message();
}

TEST(StepWrite, RealsAndStringsReadBackExactly) {
    Model m(0, "M", nullptr, Ifc());
    const EntityDef& pt = *Ifc().FindEntity("IfcCartesianPoint");
    const EntityDef& prop = *Ifc().FindEntity("IfcPropertySingleValue");
    const double reals[] = {0.0, -0.0, 0.1, 1.0, 1e308, -1e308, std::numeric_limits<double>::denorm_min(),
                            2.2250738585072014e-308, 1.0 / 3.0, 123456789.125, 6.02214076e23, -7.5e-300};
    for (double r : reals) {
        Instance* i = m.CreateInstance(pt);
        Aggregate* a = m.NewAggregate(i->Slot(0), sdaiLIST_KIND, 3);
        for (uint32_t k = 0; k < 3; ++k) Model::SetReal(a->Member(k), k == 1 ? r : -r);
    }
    // The last text is longer than the writer's output buffer: it goes to the file past the buffer, whole.
    std::string longText(StepOutput::kBufferSize + 4099, 'a');
    for (size_t k = 0; k < longText.size(); k += 997) longText[k] = '\'';
    const char* texts[] = {"plain", "it's \\ quoted", "caf\xC3\xA9 \xE2\x82\xAC", "\xF0\x9F\x98\x80 smile", "tab\there",
                           longText.c_str()};
    for (const char* t : texts) {
        Instance* i = m.CreateInstance(prop);
        Model::SetText(i->Slot(0), code::String, m.CopyText("Name"));
        TaggedValue* tv = m.NewTagged(i->Slot(2), *Ifc().FindType("IfcText"));
        Model::SetText(SlotRef{&tv->value, &tv->code}, code::String, m.CopyText(t));
    }
    auto out = TempDir() / "reals_strings.ifc";
    StepError err;
    ASSERT_TRUE(WriteStepFile(out.string(), m, nullptr, {}, err)) << err.Message();
    EXPECT_TRUE(test_support::PassesIfcChecker(out));
    std::string text = Slurp(out);
    EXPECT_NE(text.find("IFCCARTESIANPOINT((-0.,0.,-0.))"), std::string::npos);
    EXPECT_NE(text.find("IFCCARTESIANPOINT((-1.E+308,1.E+308,-1.E+308))"), std::string::npos);
    EXPECT_NE(text.find("IFCTEXT('it''s \\\\ quoted')"), std::string::npos);
    auto back = Read(text);
    ASSERT_TRUE(back->ok) << back->err.Message();
    ExpectSameModels(m, *back->model);

    // A value that STEP cannot hold fails the write and leaves the old file in place.
    Instance* bad = m.CreateInstance(pt);
    Aggregate* a = m.NewAggregate(bad->Slot(0), sdaiLIST_KIND, 1);
    Model::SetReal(a->Member(0), std::numeric_limits<double>::quiet_NaN());
    StepError err2;
    EXPECT_FALSE(WriteStepFile(out.string(), m, nullptr, {}, err2));
    EXPECT_EQ(err2.code, StepErrorCode::NotWritable);
    EXPECT_EQ(Slurp(out), text);
}

// ---- The C API: files into models of a repository, the header model, option words --------------------------

class StepFileApi : public ::testing::Test {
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
    Model* Open(const char* name) {
        ModelSlot* s = repo_->FindModel(name);
        if (!s || Database::Current()->OpenModel(*s, false) != edmiOK) return nullptr;
        return s->model.get();
    }
    std::filesystem::path dir_;
    Repository* repo_ = nullptr;
};

TEST_F(StepFileApi, ReadFillsModelAndHeaderModelThenWriteHonoursOptionWords) {
    SdaiInteger count = -1;
    ASSERT_EQ(edmiReadStepFile(kFixture.c_str(), nullptr, nullptr, "IfcRep1", "IfcModel1_HDR", "IfcModel1", "", "", 0,
                               0x2040040, &count),
              edmiOK)
        << edmiGetStepErrorText();
    Model* m = Open("IfcModel1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(size_t(count), m->InstanceCount());
    EXPECT_EQ(m->Schema().name, Ifc().name);
    EXPECT_EQ(m->FindByStepId(900)->Entity().name, "IfcCartesianPoint"); // the file's numbers are kept
    Model* h = Open("IfcModel1_HDR");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->InstanceCount(), 3u);
    EXPECT_TRUE(NamesEqual(h->Schema().name, "header_section_schema"));

    auto plain = TempDir() / "api_plain.ifc";
    auto kept = TempDir() / "api_kept.ifc";
    SdaiInteger written = 0, errors = -1;
    ASSERT_EQ(edmiWriteStepFile("IfcRep1", "IfcModel1_HDR", "IfcModel1", plain.c_str(), nullptr, nullptr, 0x2000000, 8,
                                &written, &errors, nullptr),
              edmiOK)
        << edmiGetStepErrorText();
    EXPECT_EQ(size_t(written), m->InstanceCount());
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(edmiWriteStepFile("IfcRep1", "IfcModel1_HDR", "IfcModel1", kept.c_str(), nullptr, nullptr, 0x2200000, 8,
                                nullptr, nullptr, nullptr),
              edmiOK);
    EXPECT_TRUE(test_support::PassesIfcChecker(plain));
    EXPECT_TRUE(test_support::PassesIfcChecker(kept));
    std::string p = Slurp(plain), k = Slurp(kept);
    EXPECT_EQ(p.find("#900="), std::string::npos);
    EXPECT_NE(k.find("#900=IFCCARTESIANPOINT((1.5,-2.,0.003));"), std::string::npos);
    EXPECT_NE(p.find("FILE_SCHEMA(('IFC2X2_FINAL'));"), std::string::npos);

    // Without a header model the header is the writer's own and still names the model's schema.
    auto bare = TempDir() / "api_bare.ifc";
    ASSERT_EQ(edmiWriteStepFile("IfcRep1", nullptr, "IfcModel1", bare.c_str(), nullptr, nullptr, 0x2000000, 8,
                                nullptr, nullptr, nullptr),
              edmiOK);
    EXPECT_TRUE(test_support::PassesIfcChecker(bare));
}

// The read's progress: told the bytes read so far (never more than the file, never backwards) and the file's
// size after each batch, with the caller's pointer; switched off, it hears nothing more.
TEST_F(StepFileApi, ReadProgressFollowsTheFileUntilSwitchedOff) {
    std::string data;
    for (uint32_t i = 1; i <= 150000; ++i) // some 5 MB, dozens of batches
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.," + std::to_string(i) + ".));\n";
    const std::filesystem::path file = TempDir() / "progress.ifc";
    std::ofstream(file, std::ios::binary) << kHead << data << kTail;
    const int64_t size = int64_t(std::filesystem::file_size(file));
    struct Seen {
        std::vector<std::pair<int64_t, int64_t>> calls;
    } seen;
    edmiSetStepReadProgress(
        [](int64_t bytesRead, int64_t fileSize, void* user) {
            static_cast<Seen*>(user)->calls.emplace_back(bytesRead, fileSize);
        },
        &seen);
    ASSERT_EQ(edmiReadStepFile(file.c_str(), nullptr, nullptr, "IfcRep1", "", "P1", "", "", 0, 0, nullptr), edmiOK);
    ASSERT_GT(seen.calls.size(), 10u);
    int64_t previous = 0;
    for (const auto& [bytesRead, fileSize] : seen.calls) {
        EXPECT_EQ(fileSize, size);
        EXPECT_GE(bytesRead, previous);
        EXPECT_LE(bytesRead, size);
        previous = bytesRead;
    }
    EXPECT_GT(previous, size / 2);
    const size_t calls = seen.calls.size();
    edmiSetStepReadProgress(nullptr, nullptr);
    ASSERT_EQ(edmiReadStepFile(file.c_str(), nullptr, nullptr, "IfcRep1", "", "P2", "", "", 0, 0, nullptr), edmiOK);
    EXPECT_EQ(seen.calls.size(), calls);
}

// A file changed under its read (here from the read's own progress call, after the first batch, so at a known
// point) is refused as such and leaves both models empty: cut short (the mapping's pages past the new end are
// gone: touching them must not end the process), grown, or rewritten in place at the same size.
TEST(StepRead, AFileChangedWhileItIsReadIsRefused) {
    std::string data;
    for (uint32_t i = 1; i <= 150000; ++i) // some 5 MB, dozens of batches
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.," + std::to_string(i) + ".));\n";
    const std::string text = kHead + data + kTail;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
    };
    const Case cases[] = {
        {"cut inside a page", [](const std::filesystem::path& f) {
             std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2 + 7);
         }},
        {"cut at a page's end", [](const std::filesystem::path& f) { // the next byte's page is gone
             const uintmax_t page = uintmax_t(::sysconf(_SC_PAGESIZE));
             std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2 / page * page);
         }},
        {"grown", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::binary | std::ios::app) << "/* more */\n"; }},
        {"rewritten", [&](const std::filesystem::path& f) {
             std::fstream out(f, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(std::streamoff(text.size() - kTail.size() - 6)); // a digit of the last point: still valid
             out << "9";
         }},
    };
    // Read on one thread, and in parts on four (whose readers meet the missing pages on their own threads).
    for (const unsigned threads : {1u, 4u})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(threads > 1 ? " (in parts)" : ""));
        PartedReadSettings settings;
        settings.threads = threads;
        settings.minPartBytes = 1;
        const std::filesystem::path file =
            TempDir() / ("changed" + std::to_string(&c - cases) + "-" + std::to_string(threads) + ".ifc");
        std::ofstream(file, std::ios::binary) << text;
        // An old time stamp, so that the rewrite shows in it however coarse the file system's clock.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type{});
        Model header(0, "C_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
        Model model(0, "C", nullptr, Ifc());
        StepError err;
        int calls = 0;
        const bool ok = ReadStepFile(
            file.string(), header, [&](const std::vector<std::string>&, StepError&) { return &model; }, err,
            nullptr, nullptr,
            [&](uint64_t, uint64_t) {
                if (calls++ == 0) c.change(file);
            },
            settings);
        EXPECT_FALSE(ok);
        EXPECT_GT(calls, 1);
        EXPECT_EQ(err.code, StepErrorCode::FileChanged) << err.Message();
        EXPECT_EQ(model.InstanceCount(), 0u);
        EXPECT_EQ(header.InstanceCount(), 0u);
    }
    // Left alone, the same file reads.
    const std::filesystem::path file = TempDir() / "unchanged.ifc";
    std::ofstream(file, std::ios::binary) << text;
    Model header(0, "U_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
    Model model(0, "U", nullptr, Ifc());
    StepError err;
    ASSERT_TRUE(ReadStepFile(file.string(), header, [&](const std::vector<std::string>&, StepError&) { return &model; },
                             err))
        << err.Message();
    EXPECT_EQ(model.InstanceCount(), 150000u);
}

// Opening a stored model again: told how far the check and the decoding of the stored bytes have come (never
// backwards, never past the total), with the caller's pointer; switched off, it hears nothing more.
TEST_F(StepFileApi, OpeningAStoredModelTellsItsProgressUntilSwitchedOff) {
    std::string data;
    for (uint32_t i = 1; i <= 60000; ++i)
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.," + std::to_string(i) + ".));\n";
    const std::filesystem::path file = TempDir() / "open_progress.ifc";
    std::ofstream(file, std::ios::binary) << kHead << data << kTail;
    ASSERT_EQ(edmiReadStepFile(file.c_str(), nullptr, nullptr, "IfcRep1", "", "P1", "", "", 0, 0, nullptr), edmiOK);
    auto reopen = [&] {
        ASSERT_EQ(Database::Current()->Close("pw"), edmiOK);
        ASSERT_EQ(Database::Open(dir_.string(), "StepDb", "pw"), edmiOK);
        repo_ = Database::Current()->FindRepository("IfcRep1");
        ASSERT_NE(repo_, nullptr);
    };
    struct Seen {
        std::vector<std::pair<int64_t, int64_t>> calls;
    } seen;
    edmiSetModelOpenProgress(
        [](int64_t done, int64_t total, void* user) { static_cast<Seen*>(user)->calls.emplace_back(done, total); },
        &seen);
    reopen();
    Model* m = Open("P1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->InstanceCount(), 60000u);
    ASSERT_GT(seen.calls.size(), 10u);
    int64_t previous = 0;
    for (const auto& [done, total] : seen.calls) {
        EXPECT_EQ(total, seen.calls.front().second);
        EXPECT_GE(done, previous);
        EXPECT_LE(done, total);
        previous = done;
    }
    EXPECT_GT(previous, seen.calls.front().second / 2) << "the decoding was told too";
    const size_t calls = seen.calls.size();
    edmiSetModelOpenProgress(nullptr, nullptr);
    reopen();
    ASSERT_NE(Open("P1"), nullptr);
    EXPECT_EQ(seen.calls.size(), calls);
}

// Storing a model that changed (a read that kept it open, then closed): told the instances written of all, never
// backwards, ending at all of them, with the caller's pointer; a model closed unchanged is not stored and tells
// nothing; switched off, it hears nothing more.
TEST_F(StepFileApi, StoringAChangedModelTellsItsProgressUntilSwitchedOff) {
    std::string data;
    for (uint32_t i = 1; i <= 30000; ++i)
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.," + std::to_string(i) + ".));\n";
    const std::filesystem::path file = TempDir() / "store_progress.ifc";
    std::ofstream(file, std::ios::binary) << kHead << data << kTail;
    struct Seen {
        std::vector<std::pair<int64_t, int64_t>> calls;
    } seen;
    edmiSetModelStoreProgress(
        [](int64_t done, int64_t total, void* user) { static_cast<Seen*>(user)->calls.emplace_back(done, total); },
        &seen);
    auto readKeptOpenAndClose = [&](const char* model) {
        ASSERT_EQ(edmiReadStepFile(file.c_str(), nullptr, nullptr, "IfcRep1", "", model, "", "", 0,
                                   EDMI_STEP_KEEP_OPEN, nullptr),
                  edmiOK);
        ModelSlot* kept = repo_->FindModel(model);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(kept->model, nullptr);
        ASSERT_EQ(sdaiCloseModel(kept->id), edmiOK);
    };
    readKeptOpenAndClose("S1");
    ASSERT_GT(seen.calls.size(), 5u);
    // Both of the store's passes over the instances (numbering them, writing them) are told every 4,096.
    EXPECT_GE(seen.calls.size(), 2u * (30000u / 4096u));
    int64_t previous = 0;
    for (const auto& [done, total] : seen.calls) {
        EXPECT_EQ(total, 30000);
        EXPECT_GE(done, previous);
        EXPECT_LE(done, total);
        previous = done;
    }
    EXPECT_EQ(previous, 30000) << "the end of the store is told";

    const size_t calls = seen.calls.size();
    ASSERT_NE(Open("S1"), nullptr);
    ASSERT_EQ(sdaiCloseModel(repo_->FindModel("S1")->id), edmiOK);
    EXPECT_EQ(seen.calls.size(), calls) << "a model closed unchanged was stored";

    edmiSetModelStoreProgress(nullptr, nullptr);
    readKeptOpenAndClose("S2");
    EXPECT_EQ(seen.calls.size(), calls);
    ASSERT_NE(Open("S2"), nullptr);
    EXPECT_EQ(repo_->FindModel("S2")->model->InstanceCount(), 30000u);
}

// A read that keeps its model open hands the caller the model it read (nothing stored and decoded between);
// closing the database stores it. A plain read closes the model it opened, storing it.
TEST_F(StepFileApi, ReadKeepingTheModelOpenStoresItOnlyWhenClosed) {
    struct Seen {
        int calls = 0;
    } seen;
    edmiSetModelOpenProgress([](int64_t, int64_t, void* user) { ++static_cast<Seen*>(user)->calls; }, &seen);
    SdaiInteger count = 0;
    ASSERT_EQ(edmiReadStepFile(kFixture.c_str(), nullptr, nullptr, "IfcRep1", "K_HDR", "K", "", "", 0,
                               0x2040040 | EDMI_STEP_KEEP_OPEN, &count),
              edmiOK);
    ASSERT_EQ(edmiReadStepFile(kFixture.c_str(), nullptr, nullptr, "IfcRep1", "", "C", "", "", 0, 0x2040040,
                               nullptr),
              edmiOK);
    EXPECT_EQ(repo_->FindModel("C")->model, nullptr);
    ModelSlot* kept = repo_->FindModel("K");
    ASSERT_NE(kept->model, nullptr);
    EXPECT_TRUE(kept->model->IsDirty());
    const Model* read = kept->model.get();
    EXPECT_EQ(Open("K"), read);
    EXPECT_EQ(seen.calls, 0) << "the model read was decoded again";
    EXPECT_EQ(read->FindByStepId(900)->Entity().name, "IfcCartesianPoint");

    edmiSetModelOpenProgress(nullptr, nullptr);
    ASSERT_EQ(Database::Current()->Close("pw"), edmiOK);
    ASSERT_EQ(Database::Open(dir_.string(), "StepDb", "pw"), edmiOK);
    repo_ = Database::Current()->FindRepository("IfcRep1");
    Model* stored = Open("K");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->InstanceCount(), size_t(count));
    EXPECT_EQ(stored->FindByStepId(900)->Entity().name, "IfcCartesianPoint");
}

TEST_F(StepFileApi, FailedReadLeavesModelsAsTheyWereAndNamesThePlace) {
    ASSERT_EQ(edmiReadStepFile(kFixture.c_str(), nullptr, nullptr, "IfcRep1", "M_HDR", "M", "", "", 0, 0x2040040,
                               nullptr),
              edmiOK);
    const size_t before = Open("M")->InstanceCount();
    auto bad = TempDir() / "bad.ifc";
    std::ofstream(bad) << kHead << "#1=IFCDIRECTION((1.,0.));\n#2=IFCWALLX();\n" << kTail;
    auto diag = TempDir() / "bad.txt";
    EXPECT_EQ(edmiReadStepFile(bad.c_str(), diag.c_str(), nullptr, "IfcRep1", "M_HDR", "M", "", "", 0, 0x2040040,
                               nullptr),
              edmiE_STEP_SYNTAX);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_STEP_SYNTAX);
    std::string text = edmiGetStepErrorText();
    EXPECT_NE(text.find("line 9, column 4 (#2): unknown entity: IFCWALLX"), std::string::npos) << text;
    EXPECT_NE(Slurp(diag).find("line 9, column 4"), std::string::npos);
    EXPECT_EQ(Open("M")->InstanceCount(), before);
    EXPECT_EQ(Open("M_HDR")->InstanceCount(), 3u);

    // A failed read into a new model leaves no model behind.
    EXPECT_EQ(edmiReadStepFile(bad.c_str(), nullptr, nullptr, "IfcRep1", "N_HDR", "N", "", "", 0, 0x2040040, nullptr),
              edmiE_STEP_SYNTAX);
    EXPECT_EQ(repo_->FindModel("N"), nullptr);
    EXPECT_EQ(repo_->FindModel("N_HDR"), nullptr);

    // Missing files, repositories and models.
    EXPECT_EQ(edmiReadStepFile((TempDir() / "none.ifc").c_str(), nullptr, nullptr, "IfcRep1", "", "M", "", "", 0, 0,
                               nullptr),
              edmiE_IO);
    EXPECT_EQ(edmiReadStepFile(kFixture.c_str(), nullptr, nullptr, "NoRep", "", "M", "", "", 0, 0, nullptr),
              edmiE_NOT_FOUND);
    EXPECT_EQ(edmiWriteStepFile("IfcRep1", nullptr, "Nope", (TempDir() / "x.ifc").c_str(), nullptr, nullptr, 0, 8,
                                nullptr, nullptr, nullptr),
              edmiE_NOT_FOUND);
    EXPECT_EQ(edmiWriteStepFile("IfcRep1", nullptr, "M", (TempDir() / "no-dir" / "x.ifc").c_str(), nullptr, nullptr, 0,
                                8, nullptr, nullptr, nullptr),
              edmiE_IO);
}

// A read that needs more memory than it is given (here the data manager's limit, which refuses as the system
// does) fails as out of memory, not as a malformed file, and leaves the models as they were: an old model keeps
// its instances, a new one is not left behind.
TEST_F(StepFileApi, AReadThatRunsOutOfMemorySaysSoAndLeavesModelsAsTheyWere) {
    ASSERT_EQ(edmiReadStepFile(kFixture.c_str(), nullptr, nullptr, "IfcRep1", "M_HDR", "M", "", "", 0, 0x2040040,
                               nullptr),
              edmiOK);
    const size_t before = Open("M")->InstanceCount();
    std::string data;
    for (uint32_t i = 1; i <= 150000; ++i)
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.," + std::to_string(i) + ".));\n";
    const std::filesystem::path file = TempDir() / "large.ifc";
    std::ofstream(file, std::ios::binary) << kHead << data << kTail;
    struct LimitScope {
        size_t before = edmkit::memory::SetMemoryLimit(edmkit::memory::Taken() + (size_t(1) << 20));
        ~LimitScope() { edmkit::memory::SetMemoryLimit(before); }
    };
    for (const char* model : {"M", "N"}) {
        SCOPED_TRACE(model);
        {
            LimitScope limit;
            EXPECT_EQ(edmiReadStepFile(file.c_str(), nullptr, nullptr, "IfcRep1", "", model, "", "", 0, 0x2040040,
                                       nullptr),
                      edmiE_OUT_OF_MEMORY);
        }
        EXPECT_EQ(sdaiErrorQuery(), edmiE_OUT_OF_MEMORY);
        const std::string text = edmiGetStepErrorText();
        EXPECT_NE(text.find("large.ifc: out of memory"), std::string::npos) << text;
    }
    EXPECT_EQ(Open("M")->InstanceCount(), before);
    EXPECT_EQ(repo_->FindModel("N"), nullptr);
    // Given the memory, the same file reads.
    EXPECT_EQ(edmiReadStepFile(file.c_str(), nullptr, nullptr, "IfcRep1", "", "N", "", "", 0, 0, nullptr), edmiOK);
}

} // namespace
