// ifcXML documents: round trips (STEP -> ifcXML -> model gives the same instances and values), every kind
// of value, malformed documents (an error with line and column, nothing read), external entities refused,
// and the C calls with their configurations.
#include "core/ReadReport.h"
#include "xml/XmlNames.h"
#include "xml/XmlReader.h"
#include "xml/XmlWriter.h"

#include "edmkit/sdai.h"
#include "model/Database.h"
#include "model/Model.h"
#include "schema/Schema.h"
#include "step/StepFile.h"

#include "support/IfcChecker.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_map>

using namespace edmkit;
using namespace edmkit::xml;
namespace fs = std::filesystem;

namespace {

// The reader needs the XML platform; the host brings it up in the real program.
class XmlPlatformEnvironment : public ::testing::Environment {
public:
    // GoogleTest calls this once before the first test and TearDown once after the last.
    // Initialize and Terminate are a pair in Xerces: no parser may be made before the first or
    // still be alive after the second, so tests keep theirs inside their own scope.
    void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
    void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};
// The pointer is never read. The variable exists so that its initializer runs during static
// initialization and registers the environment before RUN_ALL_TESTS starts. GoogleTest takes
// ownership of the environment and deletes it itself, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kPlatform =
    ::testing::AddGlobalTestEnvironment(new XmlPlatformEnvironment);

// The function-local static compiles the schema at the first call and keeps one SchemaDef for the
// whole process, so models that are compared with each other share it. The registry result is
// local to the lambda, and only the pointer survives it.
const SchemaDef& Ifc() {
    static const SchemaDef* s = [] {
        CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
        EXPECT_TRUE(r.ok()) << r.error.message;
        // EXPECT above does not stop the function. If the compile gave no schema, at(0) throws,
        // which fails the test, where an unchecked index would go on with an invalid pointer.
        return r.schemas.at(0);
    }();
    return *s;
}

// Reads in binary mode, so line ends and encoded bytes arrive unchanged. A file that cannot be
// opened gives an empty string and no error, so callers need a check of their own that something
// was read.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

fs::path TempDir() {
    // One folder per test and process: CTest runs the tests of this program side by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The leaf is suite, test and process id, as in "IfcXmlScanner.FilesReadByEitherReader.4711".
    // Outside a running test the info pointer is null and the parts become "none.none".
    std::string leaf = std::string(test ? test->test_suite_name() : "none") + "." + (test ? test->name() : "none") +
                       "." + std::to_string(::getpid());
    auto d = fs::path(IFC2X2_BINARY_DIR) / "test-output" / "IfcXmlTest" / leaf;
    // Does nothing when the folder is there already, so several calls within one test return the
    // same folder with the files written so far. Nothing is emptied here, and the folder stays
    // after the test.
    fs::create_directories(d);
    return d;
}

// small_building.ifc has a counterpart small_building.ifcxml in the folder below.
// FixtureDocumentsRead compares the dumps of both, so the two files have to be changed together.
const fs::path kStepFixture = fs::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/step/small_building.ifc";
const fs::path kXmlFixtures = fs::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/xml-ifc";

// Ends just after DATA, so a test builds a whole STEP file as kStepHead, then its instance lines,
// then kStepTail. Each instance line needs its own semicolon and line end.
const std::string kStepHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                              "FILE_NAME('values','2026-01-01T00:00:00',('A. Author'),('Org'),'','','');\n"
                              "FILE_SCHEMA(('IFC2X2_FINAL'));\nENDSEC;\nDATA;\n";
const std::string kStepTail = "ENDSEC;\nEND-ISO-10303-21;\n";

// The two targets one STEP read needs: a model of the registry's header schema for the header
// entities, and one of the IFC schema for the data. Tests that write XML without a header pass the
// second alone.
struct Models {
    std::unique_ptr<Model> header = std::make_unique<Model>(0, "M_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
    std::unique_ptr<Model> model = std::make_unique<Model>(0, "M", nullptr, Ifc());
};

// A read that fails is recorded as a test failure, but the models are returned all the same, so
// the result is never null and callers use it without a check.
std::unique_ptr<Models> FromStep(const std::string& text) {
    auto m = std::make_unique<Models>();
    step::StepError err;
    EXPECT_TRUE(step::ReadStepBuffer(text.data(), text.size(), *m->header, *m->model, err)) << err.Message();
    return m;
}

// The list of accepted namespaces holds the default one of the schema and no other. The case
// "other namespace" relies on that: a document that declares IFC2x3 has to be refused with these
// options.
XmlReadOptions Ifc2x2Only() {
    XmlReadOptions o;
    o.namespaces.push_back(DefaultNamespace(Ifc()));
    return o;
}

// A canonical text of every instance and value, in creation order: entities, STEP ids, reals by their bits,
// references by the creation position of their target, select values with their type.
void DumpValue(std::string& out, const Word& w, uint8_t c, const std::unordered_map<SdaiId, size_t>& pos) {
    char buf[64];
    switch (c) {
    case code::Unset: out += "$"; break;
    case code::Integer: out += std::to_string(w.integer); break;
    case code::Real:
        // Printing the 64 bits shows differences that decimals or == would hide: 1.5 becomes
        // r3ff8000000000000, and -0 differs from 0 in its first hex digit. The text takes 17
        // characters and the terminator, well within the buffer.
        std::snprintf(buf, sizeof buf, "r%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(w.real)));
        out += buf;
        break;
    case code::Boolean: out += w.bits ? "T" : "F"; break;
    // A logical is stored as 0 for false, 1 for unknown and 2 for true, whereas a boolean is true
    // for whatever is not 0. The extra "L" keeps them apart in the dump, so a value read back with
    // the wrong one of the two kinds shows as T against LT.
    case code::Logical: out += w.bits == 2 ? "LT" : w.bits == 1 ? "LU" : "LF"; break;
    // Quotes inside the text are not doubled. The dump is made to be compared with another dump,
    // not to be parsed.
    case code::String: out += "'" + std::string(w.text) + "'"; break;
    case code::Binary: out += "\"" + std::string(w.text) + "\""; break;
    case code::Enumeration: out += "." + std::string(w.text) + "."; break;
    // Ids are given once per process, so two models with equal content have different ids, and the
    // position of the target is what can be compared. The lookup throws when a reference names an
    // instance outside the dumped model, so a dangling reference ends the test.
    case code::Instance: out += "@" + std::to_string(pos.at(w.ref)); break;
    // Members carry a word and a code each and may be aggregates or typed values themselves, hence
    // the recursion. An empty aggregate prints as "()" and an unset attribute as "$", which keeps
    // the two distinguishable.
    case code::Aggregate:
        out += "(";
        for (uint32_t i = 0; i < w.aggr->size; ++i) {
            if (i) out += ",";
            DumpValue(out, w.aggr->Words()[i], w.aggr->Codes()[i], pos);
        }
        out += ")";
        break;
    // The name of the defined type goes in front of its value, so IFCREAL(0.1) prints as
    // IfcReal(r3fb999999999999a). The same number under another type, such as IfcLengthMeasure,
    // then counts as a difference.
    case code::Tagged:
        out += DefinedTypeById(w.tagged->typeId)->name + "(";
        DumpValue(out, w.tagged->value, w.tagged->code, pos);
        out += ")";
        break;
    // A code without a case of its own still leaves a mark with its number, so it cannot vanish
    // from both dumps and let them compare equal.
    default: out += "?" + std::to_string(c);
    }
}

// Works in two passes, because a reference may point forward, as #9 does to #10 in kValues: the
// first pass gives each instance its position, the second prints. Both skip the null places in the
// instance list, so positions count living instances only.
std::string Dump(const Model& m) {
    std::unordered_map<SdaiId, size_t> pos;
    size_t n = 0;
    for (const Instance* i : m.Instances())
        if (i) pos[i->id] = n++;
    std::string out;
    for (const Instance* i : m.Instances()) {
        if (!i) continue;
        // The STEP id is part of the line, so equal dumps also mean that ids such as "i6" in the
        // document came back as STEP id 6. Instances without a STEP id print as #0.
        out += "#" + std::to_string(i->StepId()) + "=" + i->Entity().name + "(";
        for (uint32_t k = 0; k < i->AttrCount(); ++k) {
            if (k) out += ",";
            DumpValue(out, i->Words()[k], i->Codes()[k], pos);
        }
        out += ");\n";
    }
    return out;
}

// A null header leaves the header elements without values, and the empty braces stand for the
// default write options. A failed write is recorded as a test failure and whatever text there is
// gets returned.
std::string XmlOf(const Model& model, const Model* header = nullptr) {
    std::string doc;
    XmlError err;
    EXPECT_TRUE(WriteXmlString(doc, model, header, {}, err)) << err.Message();
    return doc;
}

// ---- Round trips ----------------------------------------------------------------------------------------

TEST(IfcXmlRoundTrip, StepFixtureReadsBackWithTheSameInstancesAndValues) {
    auto step = FromStep(Slurp(kStepFixture));
    // Guards the comparisons below. An unreadable fixture gives an empty text, and two empty
    // models would compare equal and prove nothing.
    ASSERT_GT(step->model->InstanceCount(), 100u);
    const std::string doc = XmlOf(*step->model, step->header.get());

    Model back(0, "B", nullptr, Ifc());
    XmlError err;
    XmlReadStats stats;
    // Stops here on failure, since the comparisons that follow would only repeat the first error
    // in a longer form. The statistics are optional and are asked for to check the instance count
    // against the source model.
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), back, Ifc2x2Only(), err, &stats)) << err.Message();
    EXPECT_EQ(stats.instances, step->model->InstanceCount());
    // Both models hold the instances in document order, so the dumps can be compared as plain
    // text. This shows that nothing was lost, while the searches further down fix the form of the
    // document, which a reader and a writer wrong in the same way would not reveal.
    EXPECT_EQ(Dump(back), Dump(*step->model));
    // Writing what was read gives the same document again.
    EXPECT_EQ(XmlOf(back, step->header.get()), doc);

    // The document has the form of the ifcXML 2x2 schema.
    EXPECT_NE(doc.find("<ex:iso_10303_28 xmlns:ex=\"urn:iso.org:standard:10303:part(28):version(2):xmlschema:common\""),
              std::string::npos);
    EXPECT_NE(doc.find("xmlns=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL\""), std::string::npos);
    EXPECT_NE(doc.find("<ex:name>bench.ifc</ex:name>"), std::string::npos);
    // The person has no Id in the STEP file. Because an unset optional attribute is left out,
    // FamilyName follows the opening tag directly, and the search would fail if an empty Id
    // element appeared between them.
    EXPECT_NE(doc.find("<IfcPerson id=\"i1\">\n  <FamilyName>Doe</FamilyName>"), std::string::npos);
    EXPECT_NE(doc.find("<OwnerHistory><IfcOwnerHistory xsi:nil=\"true\" ref=\"i5\"/></OwnerHistory>"), std::string::npos);
    EXPECT_NE(doc.find("<UnitType>lengthunit</UnitType>"), std::string::npos);
    EXPECT_EQ(doc.find("<Dimensions>"), std::string::npos) << "a derived attribute is not written";
    const fs::path file = TempDir() / "fixture.ifcxml";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the validator opens it. A named stream would still hold unwritten
    // text at that point.
    std::ofstream(file) << doc;
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(file));
}

TEST(IfcXmlRoundTrip, FixtureDocumentsRead) {
    // The fuzzing seeds: the writer's own output for the STEP fixture, which must give its model, and
    // hand-written documents with inline instances and forward references.
    auto step = FromStep(Slurp(kStepFixture));
    size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(kXmlFixtures)) {
        if (entry.path().extension() != ".ifcxml") continue;
        ++seen;
        const std::string doc = Slurp(entry.path());
        Model m(0, "S", nullptr, Ifc());
        XmlError err;
        // ASSERT leaves the whole test at the first document that does not read, so the ones after
        // it in the folder are not tried. The folder's order is not specified, so the document
        // that stops the run may vary.
        ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err))
            << entry.path().filename() << ": " << err.Message();
        EXPECT_GT(m.InstanceCount(), 0u);
        // Only this document was made from the STEP fixture. The others have no counterpart to
        // compare with, so for them reading without error and giving at least one instance is the
        // whole check.
        if (entry.path().filename() == "small_building.ifcxml") {
            EXPECT_EQ(Dump(m), Dump(*step->model));
        }
    }
    // Without a lower bound, a folder holding no documents would pass, because the loop would have
    // nothing to check.
    EXPECT_GE(seen, 3u);
}

// ---- Every kind of value --------------------------------------------------------------------------------

const std::string kValues =
    "#1=IFCPROPERTYSINGLEVALUE('s1','<a href=\"x\">&amp;</a> ''q'' Gr\\X2\\00FC00DF\\X0\\e \\X4\\0001F600\\X0\\',"
    "IFCLABEL('  spaced\\X\\0D\\X\\0A\\X\\09 '),$);\n"
    "#2=IFCPROPERTYSINGLEVALUE('s2',$,IFCREAL(0.1),$);\n"
    "#3=IFCPROPERTYSINGLEVALUE('s3',$,IFCINTEGER(-2147483648),$);\n"
    "#4=IFCPROPERTYSINGLEVALUE('s4',$,IFCBOOLEAN(.F.),$);\n"
    "#5=IFCPROPERTYSINGLEVALUE('s5',$,IFCLOGICAL(.U.),$);\n"
    "#6=IFCPROPERTYENUMERATEDVALUE('e',$,(IFCCOMPLEXNUMBER((1.5,-2.25)),IFCLENGTHMEASURE(4.9E-324),IFCREAL(-0.),"
    "IFCCOMPOUNDPLANEANGLEMEASURE((50,7,-12))),$);\n"
    "#7=IFCACTORROLE(.STRUCTURALENGINEER.,$,'');\n"
    "#8=IFCCARTESIANPOINT((0.,1.7976931348623157E+308,-2.2250738585072014E-308));\n"
    "#9=IFCPOLYLINE((#8,#10));\n"
    "#10=IFCCARTESIANPOINT((1.,2.));\n"
    "#11=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#9);\n"
    "#12=IFCCOMPOSITECURVE((#11),.U.);\n"
    "#13=IFCDIRECTION((0.,0.,1.));\n"
    "#14=IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM(#13,$,#8,1.25,$,$,3.5);\n"
    "#15=IFCPERSON($,'Doe',$,('A','B'),$,$,$,$);\n"
    "#16=IFCPERSON($,$,$,(),$,$,$,$);\n";
// The empty list of #16 is below its bound (LIST [1:?]): it is kept as read, and no schema can pass it.
const std::string kOutOfBounds = "#16=IFCPERSON($,$,$,(),$,$,$,$);\n";

// Takes kValues from STEP to XML and back and compares the dumps, then searches the XML for the
// expected spelling of each value. The first half proves that nothing is lost; the second pins the
// written form, so a change that reader and writer share is noticed as well.
TEST(IfcXmlValues, EveryKindOfValueReadsBackExactly) {
    auto step = FromStep(kStepHead + kValues + kStepTail);
    const std::string doc = XmlOf(*step->model);
    std::ofstream(TempDir() / "values.ifcxml") << doc; // for a look when a form changes
    {
        // The validator gets a copy without #16, since an empty list below its bound cannot pass
        // the schema. The line is found by its exact text: if kOutOfBounds stops matching the line
        // in kValues, find gives npos and erase throws.
        std::string inBounds = kValues;
        inBounds.erase(inBounds.find(kOutOfBounds), kOutOfBounds.size());
        auto valid = FromStep(kStepHead + inBounds + kStepTail);
        std::ofstream(TempDir() / "values-in-bounds.ifcxml") << XmlOf(*valid->model);
        EXPECT_TRUE(test_support::PassesIfcXmlValidator(TempDir() / "values-in-bounds.ifcxml"));
    }
    Model back(0, "B", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), back, Ifc2x2Only(), err)) << err.Message() << "\n" << doc;
    EXPECT_EQ(Dump(back), Dump(*step->model));

    // How each kind is written.
    const char* forms[] = {
        "<Description>&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt; 'q' Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80</Description>",
        "<NominalValue><IfcLabel>  spaced&#xD;\n\t </IfcLabel></NominalValue>",
        "<NominalValue><IfcReal>0.1</IfcReal></NominalValue>",
        "<IfcInteger>-2147483648</IfcInteger>",
        "<IfcBoolean>false</IfcBoolean>",
        "<IfcLogical>unknown</IfcLogical>",
        "<EnumerationValues><IfcComplexNumber><ex:double-wrapper>1.5</ex:double-wrapper>"
        "<ex:double-wrapper>-2.25</ex:double-wrapper></IfcComplexNumber><IfcLengthMeasure>5e-324</IfcLengthMeasure>"
        "<IfcReal>-0</IfcReal><IfcCompoundPlaneAngleMeasure><ex:long-wrapper>50</ex:long-wrapper>",
        "<Role>structuralengineer</Role>\n  <Description></Description>",
        "<IfcLengthMeasure>1.7976931348623157e+308</IfcLengthMeasure>",
        "<Points><IfcCartesianPoint xsi:nil=\"true\" ref=\"i8\"/><IfcCartesianPoint xsi:nil=\"true\" ref=\"i10\"/></Points>",
        "<SameSense>true</SameSense>",
        "<SelfIntersect>unknown</SelfIntersect>",
        "<Scale>1.25</Scale>",
        "<MiddleNames><IfcLabel>A</IfcLabel><IfcLabel>B</IfcLabel></MiddleNames>",
        "<IfcPerson id=\"i16\">\n  <MiddleNames></MiddleNames>\n</IfcPerson>",
    };
    // Some forms need care. A carriage return is written as &#xD;, because an XML parser turns a
    // bare one into a line feed. The STEP text "&amp;" is five plain characters, so its ampersand
    // is escaped again to "&amp;amp;". 4.9E-324 comes out as 5e-324, which is enough digits to
    // read back to the same bits. An empty Description keeps its element, since an empty string is
    // a value.
    for (const char* f : forms) EXPECT_NE(doc.find(f), std::string::npos) << f;
    // The search text has no closing bracket, so it would match the element in whatever form it
    // was written. #7 has this attribute unset and its Description empty, so the one instance
    // shows both treatments.
    EXPECT_EQ(doc.find("<UserDefinedRole"), std::string::npos) << "unset optionals are left out";

    // Reals bit for bit, and the empty list is not unset.
    const Instance* e = back.FindByStepId(6);
    // Attribute 2 of #6 holds the list of enumeration values: complex number, length, real and
    // compound angle, in that order, so index 1 is the 4.9E-324 and index 2 the negative zero.
    const Aggregate* vals = e->Words()[2].aggr;
    ASSERT_EQ(vals->size, 4u);
    // The smallest positive double has the bit pattern 1. A conversion that flushes tiny values to
    // zero would give 0 here.
    EXPECT_EQ(std::bit_cast<uint64_t>(vals->Words()[1].tagged->value.real), 1u);
    // A comparison with == would not do, because -0 equals 0.
    EXPECT_TRUE(std::signbit(vals->Words()[2].tagged->value.real));
    // #16 carries an empty list at index 3, so its code must say aggregate with size 0 rather than
    // unset. #15 has nothing at index 2 and must stay unset.
    EXPECT_EQ(back.FindByStepId(16)->Codes()[3], code::Aggregate);
    EXPECT_EQ(back.FindByStepId(16)->Words()[3].aggr->size, 0u);
    EXPECT_EQ(back.FindByStepId(15)->Codes()[2], code::Unset);
}

TEST(IfcXmlValues, ReaderTakesInlineInstancesAndOtherSpellings) {
    // Instances written inside an attribute, a forward reference, values with white space around them,
    // "1"/"0" booleans, literals in upper case and a CDATA section.
    const std::string doc = std::string(
        "<?xml version=\"1.0\"?>\n"
        "<ex:iso_10303_28 xmlns:ex=\"urn:iso.org:standard:10303:part(28):version(2):xmlschema:common\"\n"
        "  xmlns:x=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL\" version=\"2.0\">\n"
        "<uos id=\"u\" configuration=\"i-ifc2x2\">\n"
        "<IfcCompositeCurve id=\"c\">\n"
        "  <Segments>\n"
        "    <IfcCompositeCurveSegment>\n"
        "      <Transition> CONTINUOUS </Transition><SameSense>1</SameSense>\n"
        "      <ParentCurve><IfcPolyline x:nil=\"true\" ref=\"p\"/></ParentCurve>\n"
        "    </IfcCompositeCurveSegment>\n"
        "  </Segments>\n"
        "  <SelfIntersect>0</SelfIntersect>\n"
        "</IfcCompositeCurve>\n"
        "<IfcPolyline id=\"p\"><Points>\n"
        "  <IfcCartesianPoint><Coordinates><IfcLengthMeasure> 1.5 </IfcLengthMeasure><IfcLengthMeasure>+2E1</IfcLengthMeasure></Coordinates></IfcCartesianPoint>\n"
        "  <IfcCartesianPoint id=\"q\"><Coordinates><IfcLengthMeasure>-5E-1</IfcLengthMeasure><IfcLengthMeasure>.5</IfcLengthMeasure></Coordinates></IfcCartesianPoint>\n"
        "</Points></IfcPolyline>\n"
        "<IfcActorRole id=\"r\"><Role>Client</Role><Description><![CDATA[<raw> & ]]></Description></IfcActorRole>\n"
        "</uos>\n</ex:iso_10303_28>\n");
    // The ids "c", "p", "q" and "r" are not of the form "i" and a number, so these instances get
    // no STEP id and the expected dump shows #0 for each of them.
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err)) << err.Message();
    // The curve, the segment inside it, the polyline, its two points and the actor role. The
    // element with ref="p" is a reference and adds no instance.
    EXPECT_EQ(m.InstanceCount(), 6u);
    // Inline instances take their place where their element opens, so the segment is @1, right
    // after the curve that holds it. The reference to "p" comes before the polyline and still ends
    // as @2. White space is dropped around numbers and literals, so " 1.5 " gives 3ff8000000000000
    // and +2E1 gives 4034000000000000 (20), while the text keeps its trailing blank.
    EXPECT_EQ(Dump(m),
              "#0=IfcCompositeCurve((@1),LF);\n"
              "#0=IfcCompositeCurveSegment(.CONTINUOUS.,T,@2);\n"
              "#0=IfcPolyline((@3,@4));\n"
              "#0=IfcCartesianPoint((r3ff8000000000000,r4034000000000000));\n"
              "#0=IfcCartesianPoint((rbfe0000000000000,r3fe0000000000000));\n"
              "#0=IfcActorRole(.CLIENT.,$,'<raw> & ');\n");
}

TEST(IfcXmlValues, StringThatXmlCannotCarryFailsTheWriteAndKeepsTheFile) {
    // In STEP, \X\07 is the character U+0007. XML 1.0 has no way to hold it, not even as a
    // character reference, so the writer cannot escape it and has to fail.
    auto step = FromStep(kStepHead + "#1=IFCACTORROLE(.CLIENT.,$,'bell\\X\\07');\n" + kStepTail);
    std::string doc;
    XmlError err;
    EXPECT_FALSE(WriteXmlString(doc, *step->model, nullptr, {}, err));
    EXPECT_NE(err.Message().find("U+0007"), std::string::npos) << err.Message();
    // The message names the entity and the attribute as well as the character, so that a user can
    // find the value in a large model.
    EXPECT_NE(err.Message().find("IfcActorRole.Description"), std::string::npos) << err.Message();
    const fs::path target = TempDir() / "kept.ifcxml";
    {
        std::ofstream(target) << "old";
    }
    // The bad value is met while the document is being made, after earlier parts may have been
    // produced. The old content must still be there afterwards, so the writer may not truncate or
    // replace the target until the whole document has been written successfully.
    EXPECT_FALSE(WriteXmlFile(target.string(), *step->model, nullptr, {}, err));
    EXPECT_EQ(Slurp(target), "old");
}

// A real that is not finite (a coordinate that overflowed) has no place in the file, as in a STEP file: the write
// fails naming the instance and the attribute, and the file written before stays.
TEST(IfcXmlValues, RealThatIsNotFiniteFailsTheWriteAndKeepsTheFile) {
    const double notFinite[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    for (const double value : notFinite) {
        SCOPED_TRACE(value);
        // STEP has no spelling for infinity or NaN, so the point is read with ordinary numbers
        // first and one of them is replaced in memory.
        auto step = FromStep(kStepHead + "#1=IFCCARTESIANPOINT((1.,2.,3.));\n" + kStepTail);
        Instance* point = step->model->FindByStepId(1);
        ASSERT_NE(point, nullptr);
        // Member 1 is the second coordinate, the 2 of (1,2,3). With finite values on both sides,
        // the writer has to check every member and not just the first.
        Model::SetReal(point->Words()[0].aggr->Member(1), value);
        std::string doc;
        XmlError err;
        EXPECT_FALSE(WriteXmlString(doc, *step->model, nullptr, {}, err));
        EXPECT_NE(err.Message().find("an infinite or NaN real"), std::string::npos) << err.Message();
        EXPECT_NE(err.Message().find("IfcCartesianPoint.Coordinates"), std::string::npos) << err.Message();
        const fs::path target = TempDir() / "kept-finite.ifcxml";
        {
            std::ofstream(target) << "old";
        }
        EXPECT_FALSE(WriteXmlFile(target.string(), *step->model, nullptr, {}, err));
        EXPECT_EQ(Slurp(target), "old");
    }
}

// ---- Malformed documents --------------------------------------------------------------------------------

// A document whose uos holds `body`, starting on line 4.
std::string Doc(const std::string& body, const std::string& ns = "http://www.iai-tech.org/ifcXML/IFC2x2/FINAL") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ex:iso_10303_28 xmlns:ex=\"urn:iso.org:standard:10303:part(28):version(2):xmlschema:common\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns=\"" + ns + "\" version=\"2.0\">\n"
           "<uos id=\"uos_1\">\n" + body + "</uos>\n</ex:iso_10303_28>\n";
}

struct BadCase {
    const char* name;
    std::string document;
    uint32_t line;
    const char* expected; // a piece of the message
};

TEST(IfcXmlMalformed, EveryErrorNamesItsPlaceAndLeavesNothing) {
    const std::string role = "<IfcActorRole id=\"i1\"><Role>architect</Role></IfcActorRole>\n";
    std::string deep = "<ex:iso_10303_28_header>";
    for (int i = 0; i < 300; ++i) deep += "<a>";
    const BadCase cases[] = {
        {"mismatched tag", Doc("<IfcActorRole id=\"i1\"><Role>architect</Rol></IfcActorRole>\n"), 4, "well-formed"},
        {"truncated", Doc(role).substr(0, Doc(role).size() - 30), 4, "well-formed"},
        {"not XML", "IFC2X2 but not XML", 1, "well-formed"},
        {"empty", "", 1, "well-formed"},
        {"wrong root", "<uos/>", 1, "expected the root element ex:iso_10303_28"},
        {"no uos", "<ex:iso_10303_28 xmlns:ex=\"urn:iso.org:standard:10303:part(28):version(2):xmlschema:common\"/>", 1,
         "no uos"},
        {"other namespace", Doc(role, "http://www.iai-tech.org/ifcXML/IFC2x3/FINAL"), 3, "namespace"},
        {"unknown entity", Doc("<IfcWallX id=\"i1\"/>\n"), 4, "expected an instance"},
        {"abstract entity", Doc("<IfcRoot id=\"i1\"/>\n"), 4, "IfcRoot is abstract"},
        {"unknown attribute", Doc("<IfcActorRole id=\"i1\">\n<Rolle>architect</Rolle></IfcActorRole>\n"), 5,
         "expected an attribute of IfcActorRole, found <Rolle>"},
        {"derived attribute", Doc("<IfcSIUnit id=\"i1\"><Dimensions/></IfcSIUnit>\n"), 4, "Dimensions is derived"},
        {"inverse attribute", Doc("<IfcPerson id=\"i1\"><EngagedIn/></IfcPerson>\n"), 4, "EngagedIn is inverse"},
        {"attribute twice", Doc("<IfcActorRole id=\"i1\"><Role>client</Role>\n<Role>client</Role></IfcActorRole>\n"),
         5, "IfcActorRole.Role is given twice"},
        {"bad literal", Doc("<IfcActorRole id=\"i1\"><Role>plumber</Role></IfcActorRole>\n"), 4,
         "expected a literal of IfcRoleEnum, found \"plumber\""},
        {"bad integer", Doc("<IfcPropertySingleValue id=\"i1\"><Name>n</Name>\n"
                            "<NominalValue><IfcInteger>12x</IfcInteger></NominalValue></IfcPropertySingleValue>\n"),
         5, "expected an integer"},
        {"integer beyond 32 bits",
         Doc("<IfcPropertySingleValue id=\"i1\"><NominalValue><IfcInteger>4294967296</IfcInteger></NominalValue>"
             "</IfcPropertySingleValue>\n"),
         4, "32 bits"},
        {"bad real", Doc("<IfcCartesianPoint id=\"i1\"><Coordinates>\n<IfcLengthMeasure>1,5</IfcLengthMeasure>"
                         "</Coordinates></IfcCartesianPoint>\n"),
         5, "expected a real number"},
        {"bad boolean", Doc("<IfcCompositeCurveSegment id=\"i1\"><SameSense>yes</SameSense></IfcCompositeCurveSegment>\n"),
         4, "expected true or false"},
        {"type outside the select",
         Doc("<IfcPropertySingleValue id=\"i1\"><NominalValue><IfcRoleEnum>client</IfcRoleEnum></NominalValue>"
             "</IfcPropertySingleValue>\n"),
         4, "IfcRoleEnum is not a type of IfcValue"},
        {"two values in a select",
         Doc("<IfcPropertySingleValue id=\"i1\"><NominalValue><IfcReal>1</IfcReal><IfcReal>2</IfcReal>"
             "</NominalValue></IfcPropertySingleValue>\n"),
         4, "one value only"},
        {"wrong member wrapper", // any number's wrapper carries a number; a text's does not
         Doc("<IfcDirection id=\"i1\"><DirectionRatios><ex:string-wrapper>1</ex:string-wrapper></DirectionRatios>"
             "</IfcDirection>\n"),
         4, "expected a member ex:double-wrapper"},
        {"text among elements", Doc("<IfcActorRole id=\"i1\">stray<Role>client</Role></IfcActorRole>\n"), 4,
         "found the text \"stray\""},
        {"element in a text", Doc("<IfcActorRole id=\"i1\"><Role><b/></Role></IfcActorRole>\n"), 4,
         "expected the text of IfcRoleEnum"},
        {"duplicate id", Doc(role + role), 5, "the id 'i1' is defined twice"},
        {"dangling reference",
         Doc("<IfcCompositeCurveSegment id=\"i2\"><Transition>continuous</Transition>\n"
             "<ParentCurve><IfcPolyline xsi:nil=\"true\" ref=\"i99\"/></ParentCurve></IfcCompositeCurveSegment>\n"),
         5, "(i2): no instance has the id 'i99'"},
        {"reference to the wrong entity",
         Doc(role + "<IfcCompositeCurveSegment id=\"i2\">\n"
                    "<ParentCurve><IfcPolyline xsi:nil=\"true\" ref=\"i1\"/></ParentCurve></IfcCompositeCurveSegment>\n"),
         6, "'i1' is IfcActorRole, not IfcPolyline"},
        {"forward reference to the wrong entity",
         Doc("<IfcPolyline id=\"i2\"><Points>\n<IfcCartesianPoint xsi:nil=\"true\" ref=\"i1\"/></Points></IfcPolyline>\n" +
             role),
         5, "'i1' is IfcActorRole, not IfcCartesianPoint"},
        {"entity outside the declared type",
         Doc("<IfcCompositeCurveSegment id=\"i2\"><ParentCurve><IfcActorRole xsi:nil=\"true\" ref=\"i1\"/>"
             "</ParentCurve></IfcCompositeCurveSegment>\n"),
         4, "IfcActorRole is not IfcCurve"},
        {"reference into another document",
         Doc("<IfcCompositeCurveSegment id=\"i2\"><ParentCurve><IfcPolyline href=\"other.ifcxml#i1\"/>"
             "</ParentCurve></IfcCompositeCurveSegment>\n"),
         4, "another document"},
        {"nil without ref",
         Doc("<IfcCompositeCurveSegment id=\"i2\"><ParentCurve><IfcPolyline xsi:nil=\"true\"/>"
             "</ParentCurve></IfcCompositeCurveSegment>\n"),
         4, "without a ref"},
        {"too deep", Doc("").replace(Doc("").find("<uos"), 0, deep), 3, "nest more than 256"},
    };
    for (const BadCase& c : cases) {
        // A new model for each case, so the count of 0 at the end of the loop body speaks for this
        // document alone.
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_FALSE(ReadXmlBuffer(c.document.data(), c.document.size(), m, Ifc2x2Only(), err)) << c.name;
        // Errors of syntax and errors against the schema share this one code, so callers tell them
        // apart by the message and the place.
        EXPECT_EQ(err.code, edmiE_XML_SYNTAX) << c.name;
        EXPECT_EQ(err.line, c.line) << c.name << ": " << err.Message();
        EXPECT_GE(err.column, 1u) << c.name;
        EXPECT_NE(err.Message().find(c.expected), std::string::npos) << c.name << ": " << err.Message();
        EXPECT_EQ(m.InstanceCount(), 0u) << c.name << ": a failed read leaves nothing";
    }
}

TEST(IfcXmlMalformed, ExternalEntitiesAreNeverExpanded) {
    const std::string secret = (fs::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/xml/secret.txt").string();
    const std::string dtd = (fs::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/xml/external.dtd").string();
    auto withDoctype = [](const std::string& subset, const std::string& value) {
        std::string d = Doc("<IfcActorRole id=\"i1\"><Role>client</Role><Description>" + value +
                            "</Description></IfcActorRole>\n");
        return d.insert(d.find("<ex:iso_10303_28"), "<!DOCTYPE ex:iso_10303_28 [" + subset + "]>\n");
    };
    // Entity a holds 10 characters and each later one refers ten times to the one before, so f
    // stands for 1,000,000 characters and takes 111,111 references to expand. Each declared text
    // is at most 30 characters long, far below the length bound, so it is the bound on the number
    // of references that must stop this document.
    const std::string laughs = "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                               "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">";
    // The first two cases point at files that exist, so a refusal cannot be mistaken for a file
    // that was not found. The first would bring a file's text into the description, the second
    // would load further declarations.
    struct Case {
        const char* name;
        std::string document;
        const char* expected;
    } cases[] = {
        {"general entity", withDoctype("<!ENTITY xxe SYSTEM \"file://" + secret + "\">", "&xxe;"), "external entity"},
        {"parameter entity", withDoctype("<!ENTITY % pe SYSTEM \"file://" + dtd + "\"> %pe;", "&dtdText;"),
         "external entity"},
        {"entity expansion", withDoctype(laughs, "&f;"), "well-formed"},
    };
    for (const Case& c : cases) {
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_FALSE(ReadXmlBuffer(c.document.data(), c.document.size(), m, Ifc2x2Only(), err)) << c.name;
        EXPECT_NE(err.Message().find(c.expected), std::string::npos) << c.name << ": " << err.Message();
        EXPECT_GE(err.line, 1u) << c.name;
        // The error text must not carry anything of the file the entity points at, even though the
        // read has failed.
        EXPECT_EQ(err.Message().find("SECRET"), std::string::npos) << c.name;
        EXPECT_EQ(m.InstanceCount(), 0u) << c.name;
    }
    // An internal entity is a plain part of XML and reads.
    const std::string ok = withDoctype("<!ENTITY who \"the client\">", "&who;");
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(ok.data(), ok.size(), m, Ifc2x2Only(), err)) << err.Message();
    // Index 2 is the Description of the actor role, after Role and UserDefinedRole.
    EXPECT_STREQ(m.Instances()[0]->Words()[2].text, "the client");
}

// What entities expand to is bounded whatever the file's size: an entity holds at most kMaxEntityValueChars
// characters and a document makes at most kEntityExpansionLimit references. A longer entity stops the read at
// its declaration, before it is expanded once, also where its references would only reach an attribute value or
// the DTD; so does an attribute default of the DTD, which the reader copies into every element that lacks the
// attribute.
TEST(IfcXmlMalformed, EntitiesExpandToABoundedText) {
    // Like the helper of the test before, with the id open to the caller as well, so that
    // references can also be placed inside an attribute value.
    auto withDoctype = [](const std::string& subset, const std::string& value, const std::string& id = "i1") {
        std::string d = Doc("<IfcActorRole id=\"" + id + "\"><Role>client</Role><Description>" + value +
                            "</Description></IfcActorRole>\n");
        return d.insert(d.find("<ex:iso_10303_28"), "<!DOCTYPE ex:iso_10303_28 [" + subset + "]>\n");
    };
    // The two sides of the limit: 1024 characters must read and 1025 must not.
    const std::string longest(kMaxEntityValueChars, 'x');
    const std::string tooLong(kMaxEntityValueChars + 1, 'x');
    const std::string big(100000, 'x');
    struct Case {
        const char* name;
        std::string document;
        const char* expected;
    } cases[] = {
        {"one character too many", withDoctype("<!ENTITY big \"" + tooLong + "\">", "&big;"),
         "line 2, column 1069: the entity 'big' holds 1025 characters, more than the 1024 an entity may hold"},
        {"referenced many times", withDoctype("<!ENTITY big \"" + big + "\">", std::string(5000, ' ') + "&big;"),
         "the entity 'big' holds 100000 characters"},
        {"in an attribute value", withDoctype("<!ENTITY big \"" + big + "\">", "", "&big;&big;&big;"),
         "the entity 'big' holds 100000 characters"},
        {"a parameter entity", withDoctype("<!ENTITY % big \"" + big + "\"> %big;", "x"),
         "the entity '%big' holds 100000 characters"},
        {"an attribute default", withDoctype("<!ATTLIST Description pad CDATA \"" + big + "\">", "x"),
         "the default of the attribute 'pad' of 'Description' holds 100000 characters, more than the 1024 an entity "
         "may hold"},
    };
    for (const Case& c : cases) {
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_FALSE(ReadXmlBuffer(c.document.data(), c.document.size(), m, Ifc2x2Only(), err)) << c.name;
        EXPECT_EQ(err.code, edmiE_XML_SYNTAX) << c.name;
        EXPECT_NE(err.Message().find(c.expected), std::string::npos) << c.name << ": " << err.Message();
        EXPECT_EQ(m.InstanceCount(), 0u) << c.name;
    }
    // The longest entity reads, also through another entity (each reference counts).
    const std::string ok =
        withDoctype("<!ENTITY part \"" + longest + "\"><!ENTITY big \"&part;&part;\">", "&big;");
    // The limit applies to the text as declared, not to what it expands to: "&part;&part;" is 12
    // characters long and allowed, although it gives 2048.
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(ok.data(), ok.size(), m, Ifc2x2Only(), err)) << err.Message();
    EXPECT_EQ(std::strlen(m.Instances()[0]->Words()[2].text), 2 * kMaxEntityValueChars);
}

// ---- The fast scanner and the general XML reader --------------------------------------------------------

// One read of a document, with what a caller sees of it.
struct ReadOutcome {
    // ok is the result of the read and scanned tells whether the fast scanner carried it through.
    // The texts below hold all else that is compared, so two reads are alike when they are equal.
    bool ok = false;
    bool scanned = false;
    std::string message, model, report;
};

ReadOutcome ReadBoth(const std::string& doc, bool general, bool lenient) {
    // Makes one read, not two: with general set, the general reader is used from the start,
    // otherwise the scanner may try first. Callers call it twice and compare the outcomes.
    XmlReadOptions options = Ifc2x2Only();
    options.generalReader = general;
    ReadReport report;
    // Setting the pointer is what makes the read lenient, and problems then go into the report.
    // The report is a local of this function and outlives the read, as the pointer requires.
    if (lenient) options.lenient = &report;
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    XmlReadStats stats;
    ReadOutcome out;
    out.ok = ReadXmlBuffer(doc.data(), doc.size(), m, options, err, &stats);
    out.scanned = stats.scanned;
    out.message = err.Message();
    // The model is dumped after a failed read too, so the comparison covers what a failure leaves
    // behind.
    out.model = Dump(m);
    for (const std::string& line : report.Lines()) out.report += line + "\n";
    return out;
}

// Documents of the XML forms ifcXML writers use are read by the fast scanner; everything else, and whatever is
// not well-formed or does not fit, by the general reader. Either way a document reads as the general reader
// alone reads it: the same model, the same error with its place, the same report.
TEST(IfcXmlScanner, ReadsEveryDocumentAsTheGeneralReaderDoes) {
    const std::string role = "<IfcActorRole id=\"i1\"><Role>architect</Role></IfcActorRole>\n";
    // Ends inside an open IfcLabel. A case puts its text between label and labelEnd and gets a
    // complete instance.
    const std::string label = "<IfcPropertySingleValue id=\"i1\"><Name>n</Name><NominalValue><IfcLabel>";
    const std::string labelEnd = "</IfcLabel></NominalValue></IfcPropertySingleValue>\n";
    std::string manyReferences;
    // 10,001 references, one more than 10,000. The general reader counts them against its limit,
    // so the scanner has to leave such a document to it to give the same outcome.
    for (int i = 0; i < 10001; ++i) manyReferences += "&amp;";
    struct Case {
        const char* name;
        std::string document;
        bool scanned; // read by the fast scanner (strictly)
    };
    // Where a case needs its own XML declaration, substr(39) removes the one Doc writes, and the
    // case puts another in front or none. The checks after the loop pick cases 1, 2 and 5 by
    // index, so new rows belong after those or the indexes have to follow.
    const Case cases[] = {
        {"plain", Doc(role), true},
        {"references, CDATA, line ends, quotes, comments, instructions",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n<!-- before -->\r\n<?pi data?>\r\n" +
             Doc(label + "a &lt;b&gt; &amp; &#233;&#x1F600; <![CDATA[<c>\r\n&amp;]]> Grüße\r\nx\ry<!-- c --><?p?>" +
                 labelEnd)
                 .substr(39) +
             "<!-- after -->\n",
         true},
        {"attributes in single quotes with references and white space",
         Doc("<IfcActorRole id='i&#49;'\n\t ><Role>architect</Role></IfcActorRole>\n"), true},
        {"prefixed uos and instances", Doc("<ifc:IfcActorRole xmlns:ifc=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL\" "
                                           "id=\"i1\"><ifc:Role>architect</ifc:Role></ifc:IfcActorRole>\n"),
         true},
        {"no declaration", Doc(role).substr(39), true},
        {"white space around a comment and an instruction in a text", Doc(label + "a<!--c-->  b<?p?> c" + labelEnd), true},
        {"a number in a wrapper, with white space around it",
         Doc("<IfcCartesianPoint id=\"i1\"><Coordinates>\n <IfcLengthMeasure>\n <IfcReal> 1.5 </IfcReal>\n "
             "</IfcLengthMeasure> </Coordinates></IfcCartesianPoint>\n"),
         true},
        {"a DTD", "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY r \"architect\">]>\n" +
                      Doc("<IfcActorRole id=\"i1\"><Role>&r;</Role></IfcActorRole>\n").substr(39),
         false},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + Doc(label + "Gr\xFC\xDF" "e" + labelEnd).substr(39),
         false},
        {"XML 1.1", "<?xml version=\"1.1\"?>\n" + Doc(role).substr(39), false},
        {"more references than the general reader expands", Doc(label + manyReferences + labelEnd), false},
        {"a name that is not ASCII", Doc("<IfcActorRole id=\"i1\" \xC3\xA9=\"x\"><Role>architect</Role></IfcActorRole>\n"),
         false},
        // not well-formed
        {"mismatched tag", Doc("<IfcActorRole id=\"i1\"><Role>architect</Rol></IfcActorRole>\n"), false},
        {"truncated", Doc(role).substr(0, Doc(role).size() - 30), false},
        {"attribute twice", Doc("<IfcActorRole id=\"i1\" id=\"i2\"><Role>architect</Role></IfcActorRole>\n"), false},
        {"attribute twice by two prefixes",
         Doc("<IfcActorRole xmlns:a=\"urn:x\" xmlns:b=\"urn:x\" a:k=\"1\" b:k=\"2\" id=\"i1\"><Role>architect</Role>"
             "</IfcActorRole>\n"),
         false},
        {"no space between attributes", Doc("<IfcActorRole id=\"i1\"ref=\"x\"><Role>architect</Role></IfcActorRole>\n"),
         false},
        {"unbound prefix", Doc("<p:IfcActorRole id=\"i1\"><Role>architect</Role></p:IfcActorRole>\n"), false},
        {"empty prefix binding", Doc("<IfcActorRole xmlns:p=\"\" id=\"i1\"><Role>architect</Role></IfcActorRole>\n"),
         false},
        {"'<' in an attribute", Doc("<IfcActorRole id=\"i<1\"><Role>architect</Role></IfcActorRole>\n"), false},
        {"undeclared entity", Doc(label + "&nbsp;" + labelEnd), false},
        {"character reference to no character", Doc(label + "&#0;" + labelEnd), false},
        {"']]>' in text", Doc(label + "a]]>b" + labelEnd), false},
        {"control character", Doc(label + "a\x01" "b" + labelEnd), false},
        {"byte that is not UTF-8", Doc(label + "a\xFF" "b" + labelEnd), false},
        {"'--' in a comment", Doc("<!-- a -- b -->\n" + role), false},
        {"text after the root", Doc(role) + "tail", false},
        {"a second root", Doc(role) + "<ex:iso_10303_28/>", false},
        // well-formed, but not fitting the schema
        {"unknown attribute", Doc("<IfcActorRole id=\"i1\">\n<Rolle>architect</Rolle></IfcActorRole>\n"), false},
        {"bad literal", Doc("<IfcActorRole id=\"i1\"><Role>plumber</Role></IfcActorRole>\n"), false},
        {"dangling reference",
         Doc("<IfcCompositeCurveSegment id=\"i2\"><Transition>continuous</Transition>\n"
             "<ParentCurve><IfcPolyline xsi:nil=\"true\" ref=\"i99\"/></ParentCurve></IfcCompositeCurveSegment>\n"),
         false},
        {"text among elements", Doc("<IfcActorRole id=\"i1\">stray<Role>client</Role></IfcActorRole>\n"), false},
    };
    for (const Case& c : cases) {
        for (bool lenient : {false, true}) {
            // The general reader's result is the reference. Running both modes matters because a
            // lenient read can go on past a problem that ends a strict one, and then the report
            // has to agree as well.
            const ReadOutcome general = ReadBoth(c.document, true, lenient);
            const ReadOutcome read = ReadBoth(c.document, false, lenient);
            const std::string name = std::string(c.name) + (lenient ? " (lenient)" : " (strict)");
            EXPECT_EQ(read.ok, general.ok) << name << ": " << read.message << " / " << general.message;
            EXPECT_EQ(read.message, general.message) << name;
            EXPECT_EQ(read.model, general.model) << name;
            EXPECT_EQ(read.report, general.report) << name;
            EXPECT_FALSE(general.scanned) << name;
            // The scanned column of the table holds for strict reads only. A document with an
            // error counts as not scanned, because the error and its place come from the general
            // reader.
            if (!lenient) EXPECT_EQ(read.scanned, c.scanned) << name << ": " << read.message;
        }
    }
    // The forms the scanner takes read to the values written.
    const ReadOutcome forms = ReadBoth(cases[1].document, false, false);
    // CR LF and a lone CR both become a line feed, character references are resolved, and "&amp;"
    // inside the CDATA section stays as it is. The comment and the instruction leave no trace in
    // the text.
    EXPECT_NE(forms.model.find("IfcLabel('a <b> & \xC3\xA9\xF0\x9F\x98\x80 <c>\n&amp; Grüße\nx\ny')"), std::string::npos)
        << forms.model;
    // The id was written as i&#49; and &#49; is the digit 1, so the reference must be resolved
    // before the id is taken as STEP id 1.
    EXPECT_NE(ReadBoth(cases[2].document, false, false).model.find("#1=IfcActorRole("), std::string::npos);
    EXPECT_NE(ReadBoth(cases[5].document, false, false).model.find("IfcLabel('a  b c')"), std::string::npos);
}

// Files are read by the scanner, and by the general reader when the scanner leaves them.
TEST(IfcXmlScanner, FilesReadByEitherReader) {
    const fs::path dir = TempDir();
    const std::string role = "<IfcActorRole id=\"i1\"><Role>architect</Role></IfcActorRole>\n";
    // The second document has a DOCTYPE inside the uos element, which is not well-formed. The
    // third is an empty file, which must give an ordinary error with a line.
    const struct {
        std::string document;
        bool ok, scanned;
    } files[] = {{Doc(role), true, true}, {Doc(role + "<!DOCTYPE x>"), false, false}, {"", false, false}};
    int n = 0;
    for (const auto& f : files) {
        const fs::path path = dir / ("f" + std::to_string(n++) + ".ifcxml");
        // Written in binary mode, and closed at the end of the statement, so the reader sees the
        // full text.
        std::ofstream(path, std::ios::binary) << f.document;
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        XmlReadStats stats;
        EXPECT_EQ(ReadXmlFile(path.string(), m, Ifc2x2Only(), err, &stats), f.ok) << err.Message();
        EXPECT_EQ(stats.scanned, f.scanned) << path;
        EXPECT_EQ(m.InstanceCount(), f.ok ? 1u : 0u);
        if (!f.ok) EXPECT_GE(err.line, 1u);
    }
    // The fixture of the XML forms other writers use (line ends CR LF, CDATA, references, prefixes, comments).
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    XmlReadStats stats;
    EXPECT_TRUE(ReadXmlFile((kXmlFixtures / "xml_forms.ifcxml").string(), m, Ifc2x2Only(), err, &stats)) << err.Message();
    EXPECT_TRUE(stats.scanned);
    EXPECT_EQ(m.InstanceCount(), 4u);
}

// A file is read where it is mapped, so a file changed under its read (here from the read's own progress call,
// after its first megabyte) is refused as such and leaves the model empty: cut short (the mapping's pages past
// the new end are gone: touching them must not end the process), grown, or rewritten in place at the same size.
TEST(IfcXmlScanner, AFileChangedWhileItIsReadIsRefused) {
    // The file has to be well over a megabyte, since the change is made from the first progress
    // call and enough of the document must still be unread after it.
    std::string points;
    for (int i = 1; i <= 40000; ++i) // some 5 MB
        points += "<IfcCartesianPoint id=\"i" + std::to_string(i) + "\"><Coordinates><IfcLengthMeasure>1.</IfcLengthMeasure>"
                  "<IfcLengthMeasure>" + std::to_string(i) + ".</IfcLengthMeasure></Coordinates></IfcCartesianPoint>\n";
    const std::string text = Doc(points);
    // The offset of the last zero in the final "40000.". The id of that point is followed by a
    // quote and not a dot, so the search finds the coordinate. Writing a 9 there gives 40009., a
    // valid number of the same length, so neither the size nor the syntax gives the change away.
    const size_t lastDigit = text.rfind("40000.") + 4;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"cut inside a page", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2 + 7); }},
        {"cut at a page's end", [](const fs::path& f) { // the next byte's page is gone
             // Half the size rounded down to whole pages. With pages of 4096 bytes, a file of
             // 5,000,000 bytes is cut to 610 pages, 2,498,560 bytes. Touching a mapped page wholly
             // past the end of its file raises a bus error, while the tail of a partly filled last
             // page reads as zeros, which is why the two cuts are separate cases.
             const uintmax_t page = uintmax_t(::sysconf(_SC_PAGESIZE));
             fs::resize_file(f, fs::file_size(f) / 2 / page * page);
         }},
        {"grown", [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::app) << "<!-- more -->\n"; }},
        {"rewritten", [&](const fs::path& f) { // a digit of the last point: still a well-formed document
             // Opening for both input and output keeps the content. With output alone, the file
             // would be truncated and the case would test a cut instead of a rewrite.
             std::fstream out(f, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(std::streamoff(lastDigit));
             out << "9";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case, from its address in the array, gives each case its own file. This
        // works because the loop variable is a reference to the element and not a copy.
        const fs::path file = TempDir() / ("changed" + std::to_string(&c - cases) + ".ifcxml");
        std::ofstream(file, std::ios::binary) << text;
        // An old time stamp, so that the rewrite shows in it however coarse the file system's clock.
        fs::last_write_time(file, fs::file_time_type{});
        XmlReadOptions options = Ifc2x2Only();
        int calls = 0;
        options.progress = [&](uint64_t, uint64_t) {
            // Only the first call changes the file. The later ones still count but must leave it
            // alone, or the cutting and growing cases would be applied again and again.
            if (calls++ == 0) c.change(file);
        };
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_FALSE(ReadXmlFile(file.string(), m, options, err));
        // Proves that the change took place. Without a progress call the file would have stayed as
        // it was, and the failure above would have another cause.
        EXPECT_GE(calls, 1);
        // A document cut short is malformed as well, but a syntax error would send the user
        // looking for a fault in the file. The change has to win over whatever the parser found in
        // the altered bytes.
        EXPECT_EQ(err.code, edmiE_IO) << err.Message();
        EXPECT_NE(err.Message().find("changed while it was read"), std::string::npos) << err.Message();
        EXPECT_EQ(m.InstanceCount(), 0u);
    }
    // Left alone, the same file reads, and the progress follows it.
    const fs::path file = TempDir() / "unchanged.ifcxml";
    std::ofstream(file, std::ios::binary) << text;
    XmlReadOptions options = Ifc2x2Only();
    uint64_t last = 0;
    // last starts at 0, so the first call must already report some progress and each later one
    // more than the call before.
    options.progress = [&](uint64_t bytesRead, uint64_t fileSize) {
        EXPECT_EQ(fileSize, text.size());
        EXPECT_GT(bytesRead, last);
        last = bytesRead;
    };
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    XmlReadStats stats;
    EXPECT_TRUE(ReadXmlFile(file.string(), m, options, err, &stats)) << err.Message();
    EXPECT_TRUE(stats.scanned);
    EXPECT_EQ(m.InstanceCount(), 40000u);
    // Asks for calls beyond the middle of the file, not for a final call at its full size.
    EXPECT_GT(last, text.size() / 2);
}

// ---- The C calls ----------------------------------------------------------------------------------------

class IfcXmlApi : public ::testing::Test {
protected:
    // Builds a database with the compiled schema and an empty repository, closes it and opens it
    // again through Open. The test bodies therefore start from what was stored, and a test that
    // closes the database itself can return to the same state by calling Open.
    void SetUp() override {
        dir_ = TempDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id in the path can come round again in a later run, so what such a run left
        // is removed before the database is created.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = (dir_ / "db").string();
        ASSERT_EQ(edmiCreateDatabase(db_.c_str(), "XmlDb", "pw"), edmiOK);
        ASSERT_EQ(edmiOpenDatabase(db_.c_str(), "XmlDb", "pw"), edmiOK);
        ASSERT_EQ(edmiCompileFile(IFC2X2_SCHEMA_EXP, nullptr, nullptr, 0, nullptr, nullptr), edmiOK);
        SdaiRepository repo = 0;
        ASSERT_EQ(edmiCreateRepository("Repo", &repo), edmiOK);
        ASSERT_EQ(edmiCloseDatabase("pw"), edmiOK);
        Open();
    }
    // The result is not checked, because a test that stopped early may have left the database
    // closed already.
    void TearDown() override { edmiCloseDatabase("pw"); }

    // Fetches the repository and schema ids anew, so a test that reopens the database goes on with
    // current ones. A failing ASSERT here ends only this function and not the test that called it,
    // though it still marks that test as failed.
    void Open() {
        ASSERT_EQ(edmiOpenDatabase(db_.c_str(), "XmlDb", "pw"), edmiOK);
        ASSERT_EQ(edmiOpenRepositoryBN("Repo", sdaiRW, &repo_), edmiOK);
        ASSERT_EQ(edmiGetSchema("IFC2X2_FINAL", &schema_), edmiOK);
    }
    // Makes the model and opens it for writing; the return value is that of the open call, so 0 or
    // a wrong id shows up only when a test uses it.
    SdaiModel NewModel(const char* name) {
        SdaiModel id = sdaiCreateModelBN(repo_, name, "IFC2X2_FINAL");
        return sdaiOpenModel(id, sdaiRW);
    }
    // Goes past the C interface through the process-wide id space to the model itself, so Dump can
    // compare contents. The id must be that of an open model: Find gives null for an unknown id or
    // another kind of object, and the result is used unchecked.
    Model& Data(SdaiModel id) { return *IdSpace::Instance().Find<ModelSlot>(id, ObjectKind::Model)->model; }

    fs::path dir_;
    std::string db_;
    SdaiRepository repo_ = 0;
    SdaiSchema schema_ = 0;
};

// The id attribute is the name under which edmiGetXMLConfigurationId finds the configuration, and
// the writer puts it on the uos element. The tests spell it out in their searches.
const char* kConfiguration =
    "<?xml version=\"1.0\"?>\n"
    "<configuration id=\"i-ifc2x2\" xmlns=\"urn:iso.org:standard:10303:part(28):version(2):xmlschema:configuration\">"
    "<option inheritance=\"true\" exp-type=\"unspecified\" exp-attribute=\"double-tag\" flatten=\"false\" "
    "sparse=\"true\" tagless=\"false\" naming-convention=\"preserve-case\"/>"
    "<type select=\"NUMBER\" map=\"xs:double\"/></configuration>\n";

TEST_F(IfcXmlApi, WriteAndReadThroughTheToolkitCalls) {
    ASSERT_EQ(edmiReadStepFile(kStepFixture.c_str(), nullptr, nullptr, "Repo", "Src_HDR", "Src", nullptr, nullptr, 0,
                               0x2040040, nullptr),
              edmiOK)
        << edmiGetStepErrorText();
    // Opened read-only on purpose: it serves as the source of the write, and at the end of the
    // test as the model that a read must refuse.
    SdaiModel src = sdaiOpenModelBN(repo_, "Src", sdaiRO);
    SdaiModel hdr = sdaiOpenModelBN(repo_, "Src_HDR", sdaiRO);
    sdaiCloseModel(hdr); // a closed header model is opened for the write

    SdaiXmlConfiguration cfg = 0;
    // Asked before the configuration exists, so that the successful lookup below is known to come
    // from its creation.
    EXPECT_EQ(edmiGetXMLConfigurationId(schema_, "i-ifc2x2", &cfg), edmiE_NOT_FOUND);
    ASSERT_EQ(edmiCreateXMLConfiguration(schema_, kConfiguration, "http://www.iai-tech.org/ifcXML/IFC2x2/FINAL", nullptr,
                                         "ifc2x2_final.xsd", 0, nullptr, &cfg),
              edmiOK);
    SdaiXmlConfiguration found = 0;
    ASSERT_EQ(edmiGetXMLConfigurationId(schema_, "i-ifc2x2", &found), edmiOK);
    EXPECT_EQ(found, cfg);

    const std::string path = (dir_ / "out.ifcxml").string();
    EdmiXml* xml = nullptr;
    ASSERT_EQ(edmiNewXML(&xml), edmiOK);
    // The structure is given the string's own characters, so the strings used as file names here
    // have to stay alive and unchanged as long as calls use them.
    xml->fileName = path.c_str();
    SdaiInteger written = 0;
    ASSERT_EQ(edmiWriteXMLDocument(src, 0, 0, 0, &written, 0, hdr, cfg, 0, 0, EDMI_XML_IFC_DOCUMENT, xml), edmiOK)
        << edmiGetXMLErrorText();
    // The count covers the data model alone; the instances of the header model are written but not
    // counted.
    EXPECT_EQ(size_t(written), Data(src).InstanceCount());
    const std::string doc = Slurp(path);
    EXPECT_NE(doc.find("<uos id=\"uos_1\" configuration=\"i-ifc2x2\">"), std::string::npos);
    EXPECT_NE(doc.find("xsi:schemaLocation=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL ifc2x2_final.xsd\""),
              std::string::npos);
    EXPECT_NE(doc.find("<ex:author>Bench</ex:author>"), std::string::npos);
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(path));

    SdaiModel dst = NewModel("Dst");
    SdaiInteger read = 0;
    ASSERT_EQ(edmiReadXMLDocument(xml, dst, &read, EDMI_XML_IFC_DOCUMENT), edmiOK) << edmiGetXMLErrorText();
    // The number read replaces the 0 set before, and the dump comparison below shows that they are
    // the same instances and not just as many.
    EXPECT_EQ(read, written);
    EXPECT_EQ(Dump(Data(dst)), Dump(Data(src)));

    // A malformed document fails with its place and leaves the model as it was.
    const std::string bad = (dir_ / "bad.ifcxml").string();
    std::ofstream(bad) << Doc("<IfcActorRole id=\"i1\">\n<Role>plumber</Role></IfcActorRole>\n");
    xml->fileName = bad.c_str();
    EXPECT_EQ(edmiReadXMLDocument(xml, dst, &read, EDMI_XML_IFC_DOCUMENT), edmiE_XML_SYNTAX);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_XML_SYNTAX);
    EXPECT_NE(std::string(edmiGetXMLErrorText()).find("line 5, column"), std::string::npos) << edmiGetXMLErrorText();
    // The count still held the number from the successful read, so a failing call has to reset it.
    EXPECT_EQ(read, 0);
    // The target was not empty before this read. The failure must take back only what it added
    // itself and leave the earlier instances in place.
    EXPECT_EQ(Dump(Data(dst)), Dump(Data(src)));

    xml->fileName = path.c_str();
    // Without a header model and a configuration the document has the schema's own namespace and no
    // configuration name.
    ASSERT_EQ(edmiWriteXMLDocument(dst, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, xml), edmiOK) << edmiGetXMLErrorText();
    // The same file name was used for the first document, so this also shows that a successful
    // write replaces the file. The header is present even without a header model, with an empty
    // name.
    const std::string plain = Slurp(path);
    EXPECT_NE(plain.find("xmlns=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL\""), std::string::npos);
    EXPECT_NE(plain.find("<uos id=\"uos_1\">"), std::string::npos);
    EXPECT_NE(plain.find("<ex:name></ex:name>"), std::string::npos);
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(path));

    // Missing files and read-only models.
    const std::string missing = (dir_ / "missing.ifcxml").string();
    xml->fileName = missing.c_str();
    EXPECT_EQ(edmiReadXMLDocument(xml, dst, nullptr, 0), edmiE_IO);
    xml->fileName = path.c_str();
    // The file exists and is valid again, so the read-only model is the one reason left for the
    // refusal.
    EXPECT_EQ(edmiReadXMLDocument(xml, src, nullptr, 0), edmiE_READ_ONLY);
    EXPECT_EQ(edmiReadXMLDocument(nullptr, dst, nullptr, 0), edmiE_BAD_PARAMETER);
    EXPECT_EQ(edmiFreeXML(xml), edmiOK);
}

TEST_F(IfcXmlApi, ConfigurationsPersistWithTheDatabaseAndKeepTheirIds) {
    SdaiXmlConfiguration cfg = 0, again = 0, dflt = 0;
    ASSERT_EQ(edmiCreateXMLConfiguration(schema_, kConfiguration, "urn:test:ns", nullptr, "t.xsd", 0, nullptr, &cfg),
              edmiOK);
    // Creating it again replaces its texts under the same id; an empty text makes the default one.
    ASSERT_EQ(edmiCreateXmlConfiguration(schema_, kConfiguration, "urn:test:ns2", nullptr, "t2.xsd", 0, nullptr, &again),
              edmiOK);
    EXPECT_EQ(again, cfg);
    // A null text is accepted and gives a configuration that the lookup below finds under the name
    // "default". It gets an id of its own beside the one made from a text.
    ASSERT_EQ(edmiCreateXMLConfiguration(schema_, nullptr, "urn:test:d", nullptr, nullptr, 0, nullptr, &dflt), edmiOK);
    EXPECT_NE(dflt, cfg);

    ASSERT_EQ(edmiCloseDatabase("pw"), edmiOK);
    Open();
    SdaiXmlConfiguration found = 0;
    ASSERT_EQ(edmiGetXMLConfigurationId(schema_, "i-ifc2x2", &found), edmiOK);
    // Ids must survive the close and reopen, since callers may have kept them; finding the
    // configuration by name under a new id would not be enough.
    EXPECT_EQ(found, cfg);
    ASSERT_EQ(edmiGetXMLConfigurationId(schema_, "default", &found), edmiOK);
    EXPECT_EQ(found, dflt);

    // A document in a configured namespace reads; one in an unknown namespace does not.
    SdaiModel m = NewModel("M");
    const std::string path = (dir_ / "ns.ifcxml").string();
    EdmiXml* xml = nullptr;
    ASSERT_EQ(edmiNewXML(&xml), edmiOK);
    xml->fileName = path.c_str();
    // urn:test:ns2 came with the second creation, so reading this document also shows that the
    // replaced namespace was the one stored.
    std::ofstream(path) << Doc("<IfcActorRole id=\"i1\"><Role>client</Role></IfcActorRole>\n", "urn:test:ns2");
    EXPECT_EQ(edmiReadXMLDocument(xml, m, nullptr, 0), edmiOK) << edmiGetXMLErrorText();
    std::ofstream(path) << Doc("<IfcActorRole id=\"i1\"><Role>client</Role></IfcActorRole>\n", "urn:test:other");
    EXPECT_EQ(edmiReadXMLDocument(xml, m, nullptr, 0), edmiE_XML_SYNTAX);
    // The one instance is from the first read; the refused document added nothing.
    EXPECT_EQ(Data(m).InstanceCount(), 1u);

    // Bad configuration texts and arguments.
    SdaiXmlConfiguration none = 0;
    // The first text is not well-formed and the second is well-formed but has no content at all.
    // The third call has a good text and no namespace. All three are errors of the argument and
    // not of a document, hence the other code.
    EXPECT_EQ(edmiCreateXMLConfiguration(schema_, "<configuration>", "urn:x", nullptr, nullptr, 0, nullptr, &none),
              edmiE_BAD_PARAMETER);
    EXPECT_EQ(edmiCreateXMLConfiguration(schema_, "<configuration/>", "urn:x", nullptr, nullptr, 0, nullptr, &none),
              edmiE_BAD_PARAMETER);
    EXPECT_EQ(edmiCreateXMLConfiguration(schema_, kConfiguration, nullptr, nullptr, nullptr, 0, nullptr, &none),
              edmiE_BAD_PARAMETER);
    // A configuration's entities are bounded as a document's are.
    const std::string entity = "<!DOCTYPE configuration [<!ENTITY big \"" + std::string(100000, 'x') +
                               "\">]><configuration id=\"&big;&big;\"/>";
    // The entity is referenced in an attribute of the root, so its text would be expanded as soon
    // as the root element is read.
    EXPECT_EQ(edmiCreateXMLConfiguration(schema_, entity.c_str(), "urn:x", nullptr, nullptr, 0, nullptr, &none),
              edmiE_BAD_PARAMETER);
    EXPECT_NE(std::string(edmiGetXMLErrorText()).find("an entity of 100000 characters, more than 1024"),
              std::string::npos)
        << edmiGetXMLErrorText();
    // The number stands for a configuration id that was not handed out. It must be refused, unlike
    // 0, which asks for a document without a configuration.
    EXPECT_EQ(edmiWriteXMLDocument(m, 0, 0, 0, nullptr, 0, 0, 999999, 0, 0, 0, xml), edmiE_BAD_PARAMETER);
    edmiFreeXML(xml);
}

} // namespace
