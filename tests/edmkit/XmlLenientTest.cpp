// ifcXML documents written by other programs: both envelope forms and both value styles, lenient reading of
// what does not map onto the schema, and a byte that is not UTF-8 reported at its own line.
#include "xml/XmlReader.h"

#include "core/IdSpace.h"
#include "core/ReadReport.h"
#include "edmkit/sdai.h"
#include "edmkit/sdai_xml.h"
#include "model/Database.h"
#include "model/Model.h"
#include "schema/Schema.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace edmkit;
using namespace edmkit::xml;
namespace fs = std::filesystem;

namespace {

const SchemaDef& Ifc() {
    static const SchemaDef* s = [] {
        CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
        EXPECT_TRUE(r.ok()) << r.error.message;
        return r.schemas.at(0);
    }();
    return *s;
}

const fs::path kFixtures = fs::path(IFC2X2_SOURCE_DIR) / "tests/fixtures/xml-ifc/lenient";

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

XmlReadOptions Ifc2x2Only(ReadReport* report = nullptr) {
    XmlReadOptions o;
    o.namespaces = {"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL"};
    o.lenient = report;
    return o;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

class XmlLenient : public ::testing::Test {
protected:
    void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
    void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};

// The first element of an instance's attribute, by STEP id (i<N>).
const Instance& ById(const Model& m, uint32_t id) {
    const Instance* i = m.FindByStepId(id);
    EXPECT_NE(i, nullptr) << "i" << id;
    return *i;
}

TEST_F(XmlLenient, BothEnvelopeFormsAndBothValueStylesAreRead) {
    struct Case {
        const char* file;
        size_t instances;
        uint32_t label; // the i<N> of the property whose value is IfcLabel('W-01')
    };
    const Case cases[] = {{"later_envelope.ifcxml", 6, 4}, {"early_envelope.ifcxml", 3, 3}};
    for (const Case& c : cases) {
        const std::string doc = Slurp(kFixtures / c.file);
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err)) << c.file << ": " << err.Message();
        EXPECT_EQ(m.InstanceCount(), c.instances) << c.file;
        const Instance& prop = ById(m, c.label);
        ASSERT_EQ(prop.Codes()[2], code::Tagged) << c.file;
        EXPECT_EQ(DefinedTypeById(prop.Words()[2].tagged->typeId)->name, "IfcLabel");
        EXPECT_STREQ(prop.Words()[2].tagged->value.text, "W-01");
        const Aggregate* ratios = ById(m, 2).Words()[0].aggr;
        ASSERT_GE(ratios->size, 2u);
        EXPECT_EQ(ratios->Codes()[0], code::Real);
    }
    const std::string doc = Slurp(kFixtures / "later_envelope.ifcxml");
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err));
    EXPECT_EQ(ById(m, 3).Words()[1].ref, ById(m, 2).id); // Axis
    EXPECT_EQ(ById(m, 5).Words()[2].tagged->code, code::Boolean);
    EXPECT_EQ(ById(m, 6).Words()[2].tagged->value.real, 0.25);
    EXPECT_EQ(ById(m, 1).Words()[0].aggr->Words()[1].real, 1.5);
}

// NaN and INF are numbers to xs:double, never to the model: a strict read fails on the first, a lenient one leaves
// each out with a line naming the instance and the attribute, and no value read is one.
TEST_F(XmlLenient, NumbersThatAreNotFiniteAreLeftOutAndNamed) {
    const std::string doc = Slurp(kFixtures / "non_finite.ifcxml");
    {
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_FALSE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err));
        EXPECT_NE(err.Message().find("expected a finite number (IfcLengthMeasure) for Coordinates, found \"NaN\""),
                  std::string::npos)
            << err.Message();
    }
    ReadReport report;
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(&report), err)) << err.Message();
    const std::string lines = Joined(report.Lines());
    for (const char* expected : {"(i1): expected a finite number (IfcLengthMeasure) for Coordinates, found \"NaN\"",
                                 "(i1): expected a finite number (IfcLengthMeasure) for Coordinates, found \"INF\"",
                                 "(i1): expected a finite number (IfcLengthMeasure) for Coordinates, found \"-INF\"",
                                 "(i4): expected a finite number (IfcLengthMeasure) for Elevation, found \"NaN\"",
                                 "(i5): expected a finite number (IfcLengthMeasure) for NominalValue, found \"INF\""})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n" << lines;
    // A list member that does not read leaves the whole list unset, not a list with the others moved up.
    EXPECT_EQ(ById(m, 1).Codes()[0], code::Unset); // Coordinates
    EXPECT_EQ(ById(m, 4).Codes()[9], code::Unset); // Elevation
}

TEST_F(XmlLenient, MisfitsFailStrictlyAndAreSkippedAndReportedLeniently) {
    const std::string doc = Slurp(kFixtures / "misfits.ifcxml");
    {
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_FALSE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err));
        EXPECT_EQ(err.line, 5u) << err.Message();
        EXPECT_EQ(m.InstanceCount(), 0u);
    }
    ReadReport report;
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(&report), err)) << err.Message();
    const std::vector<std::string> expected = {
        "line 5, column 29 (i2): expected an attribute of IfcColourRgb, found <Name>: element skipped, here and "
        "wherever it comes again",
        "line 6, column 30: expected an instance (an element named after an entity of IFC2X2_FINAL), found "
        "<IfcIndexedPolyCurve>: element skipped, here and wherever it comes again",
        "line 7, column 59 (i4): expected a literal of IfcSIPrefix, found \"milly\": value left out",
        "line 9, column 91 (i6): expected a real number (REAL), found \"wide\": value left out",
        "line 8, column 118 (i5): no instance has the id 'i9': reference removed from its aggregate",
    };
    EXPECT_EQ(report.Lines(), expected) << Joined(report.Lines());
    EXPECT_EQ(m.InstanceCount(), 5u);
    const Instance& colour = ById(m, 2);
    EXPECT_EQ(colour.Words()[1].real, 0.568);
    EXPECT_EQ(ById(m, 4).Codes()[1], code::Enumeration);      // UnitType
    EXPECT_EQ(ById(m, 4).Codes()[2], code::Unset);            // Prefix
    EXPECT_EQ(ById(m, 5).Words()[0].aggr->size, 2u);           // i1, i1
    EXPECT_EQ(ById(m, 6).Codes()[2], code::Unset);             // NominalValue
}

// The form most modelling programs write: the root in the draft standard's document namespace with
// doc:express and doc:schema_population, the header and wrappers in its OID namespace (integer-wrapper), the
// data in the IFC 2x2 namespace but of IFC 2x3. A lenient read names each entity and attribute that IFC 2x2
// lacks once, and the references to skipped instances once per entity; a strict read refuses the document at
// its doc:express.
TEST_F(XmlLenient, DraftDocumentFormReadsAndWhatTheSchemaLacksIsNamedOnce) {
    const std::string doc = Slurp(kFixtures / "draft_document.ifcxml");
    {
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_FALSE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err));
        EXPECT_EQ(err.Message(), "line 9, column 58: the document's data is of the schema IFC2X3 (doc:express), not "
                                 "IFC2X2_FINAL");
    }
    ReadReport report;
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(&report), err)) << err.Message();
    const std::vector<std::string> expected = {
        "line 9, column 58: the document's data is of the schema IFC2X3 (doc:express), not IFC2X2_FINAL: read as "
        "IFC2X2_FINAL, skipping what it lacks",
        "line 38, column 25: expected an instance (an element named after an entity of IFC2X2_FINAL), found "
        "<IfcSpaceType>: element skipped, here and wherever it comes again",
        "line 59, column 11 (i9): expected an attribute of IfcColourRgb, found <Name>: element skipped, here and "
        "wherever it comes again",
        "line 52, column 59 (i8): 'i6' was skipped (<IfcSpaceType>): attribute left unset",
        "1 more references to skipped <IfcSpaceType> elements removed or left unset",
    };
    EXPECT_EQ(report.Lines(), expected) << Joined(report.Lines());
    EXPECT_EQ(m.InstanceCount(), 10u);
    const Aggregate* coordinates = ById(m, 1).Words()[0].aggr;
    ASSERT_EQ(coordinates->size, 2u);
    EXPECT_EQ(coordinates->Words()[1].real, 10.0);
    const Aggregate* latitude = ById(m, 3).Words()[9].aggr; // RefLatitude
    ASSERT_NE(latitude, nullptr);
    ASSERT_EQ(latitude->size, 3u);
    EXPECT_EQ(latitude->Codes()[0], code::Integer);
    EXPECT_EQ(latitude->Words()[2].integer, 30);
    EXPECT_EQ(ById(m, 4).Words()[2].tagged->value.real, 15.7);
    EXPECT_STREQ(ById(m, 11).Words()[2].tagged->value.text, "REI 90");
    for (uint32_t typed : {7, 8, 12})
        EXPECT_EQ(ById(m, typed).Codes()[5], code::Unset) << typed; // RelatingType
    EXPECT_EQ(ById(m, 10).Words()[0].real, 0.95);   // Red, after the skipped Name
}

// doc:express may name the schema in any of its spellings, or not at all; a strict read refuses another schema.
TEST_F(XmlLenient, DraftDocumentFormNamesItsSchema) {
    struct Case {
        const char* express;
        bool strictRead;
    };
    const Case cases[] = {{"<doc:express id=\"e\" schema_name=\"IFC2X2_FINAL\"/>", true},
                          {"<doc:express id=\"e\" schema_name=\"IFC2x2\"/>", true},
                          {"<doc:express id=\"e\" external=\"\"/>", true},
                          {"", true},
                          {"<doc:express id=\"e\" schema_name=\"IFC2X2_PLUS\"/>", false},
                          {"<doc:express id=\"e\" schema_name=\"IFC4\"/>", false}};
    for (const Case& c : cases) {
        const std::string doc =
            std::string("<doc:iso_10303_28 xmlns:doc=\"urn:oid:1.0.10303.28.2.1.3\" "
                        "xmlns:exp=\"urn:oid:1.0.10303.28.2.1.1\">") +
            c.express +
            "<doc:uos id=\"u\"><IfcDirection xmlns=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL\" id=\"i1\">"
            "<DirectionRatios><exp:double-wrapper>0.</exp:double-wrapper><exp:double-wrapper>1.</exp:double-wrapper>"
            "</DirectionRatios></IfcDirection></doc:uos></doc:iso_10303_28>";
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        EXPECT_EQ(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err), c.strictRead) << c.express;
        if (!c.strictRead) {
            EXPECT_NE(err.detail.find("the document's data is of the schema"), std::string::npos) << err.Message();
            continue;
        }
        EXPECT_EQ(m.InstanceCount(), 1u) << c.express << ": " << err.Message();
    }
}

// Documents of later ifcXML writers wrap a number in an element named after its type wherever they like: inside the
// lists of points and directions, around a single value, in a select that holds another number type. Each form
// reads as the number, strictly as well as leniently.
std::string NumbersDocument(const std::string& instances) {
    return "<ex:iso_10303_28 xmlns:ex=\"urn:iso.org:standard:10303:part(28):version(2):xmlschema:common\" "
           "xmlns:exp=\"urn:oid:1.0.10303.28.2.1.1\" xmlns=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL\">\n"
           "<uos id=\"u\">\n" +
           instances + "</uos>\n</ex:iso_10303_28>\n";
}

std::string Wrapped(const char* form, const std::string& number) {
    return std::string("<") + form + ">" + number + "</" + form + ">";
}

TEST_F(XmlLenient, NumbersInTypedWrappersReadAsTheirValue) {
    const char* const forms[] = {"IfcReal",          "IfcLengthMeasure",       "IfcPositiveLengthMeasure",
                                 "IfcReal-wrapper",  "exp:IfcReal-wrapper",    "ex:IfcLengthMeasure-wrapper",
                                 "exp:double-wrapper", "double-wrapper",       "IfcNormalisedRatioMeasure"};
    for (const char* form : forms) {
        // A direction's ratios are plain REALs, a point's coordinates IfcLengthMeasures; a slab's depth a single one.
        const std::string doc = NumbersDocument(
            "<IfcDirection id=\"i1\"><DirectionRatios>" + Wrapped(form, "0.") + Wrapped(form, "-1.") +
            Wrapped(form, "0.5") + "</DirectionRatios></IfcDirection>\n<IfcCartesianPoint id=\"i2\"><Coordinates>" +
            Wrapped(form, "100.") + Wrapped(form, "2.5") + "</Coordinates></IfcCartesianPoint>\n"
            "<IfcExtrudedAreaSolid id=\"i3\"><Depth>" + Wrapped(form, " 2800. ") + "</Depth></IfcExtrudedAreaSolid>\n");
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err)) << form << ": " << err.Message();
        const Aggregate* ratios = ById(m, 1).Words()[0].aggr;
        ASSERT_NE(ratios, nullptr) << form;
        ASSERT_EQ(ratios->size, 3u) << form;
        EXPECT_EQ(ratios->Words()[1].real, -1.0) << form;
        EXPECT_EQ(ratios->Words()[2].real, 0.5) << form;
        const Aggregate* coordinates = ById(m, 2).Words()[0].aggr;
        ASSERT_NE(coordinates, nullptr) << form;
        ASSERT_EQ(coordinates->size, 2u) << form;
        EXPECT_EQ(coordinates->Words()[0].real, 100.0) << form;
        EXPECT_EQ(coordinates->Codes()[1], code::Real) << form;
        EXPECT_EQ(ById(m, 3).Codes()[3], code::Real) << form;
        EXPECT_EQ(ById(m, 3).Words()[3].real, 2800.0) << form;
    }
    // Integers in the integer wrappers are numbers as well.
    for (const char* form : {"exp:long-wrapper", "exp:integer-wrapper", "IfcInteger"}) {
        const std::string doc = NumbersDocument("<IfcDirection id=\"i1\"><DirectionRatios>" + Wrapped(form, "0") +
                                                Wrapped(form, "-1") + "</DirectionRatios></IfcDirection>\n");
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err)) << form << ": " << err.Message();
        const Aggregate* ratios = ById(m, 1).Words()[0].aggr;
        ASSERT_EQ(ratios->size, 2u) << form;
        EXPECT_EQ(ratios->Codes()[1], code::Real) << form;
        EXPECT_EQ(ratios->Words()[1].real, -1.0) << form;
    }
    // A trimming is a point or an IfcParameterValue: another number type is read as the parameter.
    const std::string trimmed = NumbersDocument(
        "<IfcTrimmedCurve id=\"i1\"><Trim1><IfcReal>0.25</IfcReal></Trim1><Trim2><IfcLengthMeasure>1.5"
        "</IfcLengthMeasure></Trim2></IfcTrimmedCurve>\n");
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(trimmed.data(), trimmed.size(), m, Ifc2x2Only(), err)) << err.Message();
    const Aggregate* trim2 = ById(m, 1).Words()[2].aggr;
    ASSERT_EQ(trim2->size, 1u);
    ASSERT_EQ(trim2->Codes()[0], code::Tagged);
    EXPECT_EQ(DefinedTypeById(trim2->Words()[0].tagged->typeId)->name, "IfcParameterValue");
    EXPECT_EQ(trim2->Words()[0].tagged->value.real, 1.5);
}

// A member of a point's or direction's list that does not read takes the list with it: the others moved up one
// place would make another point or direction ((0, ?, 1) is not (0, 1)). A strict read fails at it.
TEST_F(XmlLenient, NumberThatDoesNotReadLeavesItsListUnset) {
    struct Case {
        const char* member;
        const char* line;
    };
    const Case cases[] = {
        {"<IfcReal>abc</IfcReal>",
         "line 3, column 70 (i1): expected a real number (REAL), found \"abc\": value left out, and the list it is a "
         "member of left unset"},
        {"<exp:double-wrapper></exp:double-wrapper>",
         "line 3, column 81 (i1): expected a real number (REAL), found \"\": value left out, and the list it is a "
         "member of left unset"},
        {"<IfcLabel>1.</IfcLabel>",
         "line 3, column 71 (i1): expected a member ex:double-wrapper of an aggregate, found <IfcLabel>: element "
         "skipped, and the list it is a member of left unset"},
        {"<IfcFuzzyMeasure>1.</IfcFuzzyMeasure>",
         "line 3, column 78 (i1): expected a member ex:double-wrapper of an aggregate, found <IfcFuzzyMeasure>: "
         "element skipped, and the list it is a member of left unset"},
    };
    for (const Case& c : cases) {
        const std::string doc = NumbersDocument(
            "<IfcDirection id=\"i1\"><DirectionRatios><IfcReal>0.</IfcReal>" + std::string(c.member) +
            "<IfcReal>1.</IfcReal></DirectionRatios></IfcDirection>\n"
            "<IfcCartesianPoint id=\"i2\"><Coordinates><IfcLengthMeasure>1.</IfcLengthMeasure></Coordinates>"
            "</IfcCartesianPoint>\n");
        {
            Model m(0, "M", nullptr, Ifc());
            XmlError err;
            EXPECT_FALSE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(), err)) << c.member;
            EXPECT_EQ(err.line, 3u) << c.member << ": " << err.Message();
        }
        ReadReport report;
        Model m(0, "M", nullptr, Ifc());
        XmlError err;
        ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(&report), err)) << err.Message();
        EXPECT_EQ(report.Lines(), std::vector<std::string>{c.line}) << c.member << "\n" << Joined(report.Lines());
        EXPECT_EQ(ById(m, 1).Codes()[0], code::Unset) << c.member;
        EXPECT_EQ(ById(m, 2).Words()[0].aggr->size, 1u) << c.member << ": the next instance reads as it stands";
    }
    // A list of references is not one of plain values: a reference that leads nowhere goes alone, as before.
    const std::string doc = NumbersDocument(
        "<IfcPolyline id=\"i1\"><Points><IfcCartesianPoint ref=\"i2\"/><IfcCartesianPoint ref=\"i9\"/></Points>"
        "</IfcPolyline>\n<IfcCartesianPoint id=\"i2\"><Coordinates><IfcLengthMeasure>1.</IfcLengthMeasure>"
        "</Coordinates></IfcCartesianPoint>\n");
    ReadReport report;
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(&report), err)) << err.Message();
    EXPECT_EQ(ById(m, 1).Words()[0].aggr->size, 1u) << Joined(report.Lines());
}

// The XML reader converts its input in blocks; the bad byte is still named at its own line and column.
TEST_F(XmlLenient, ByteThatIsNotUtf8IsReportedAtItsLine) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ex:iso_10303_28 "
        "xmlns:ex=\"urn:iso.org:standard:10303:part(28):version(2):xmlschema:common\" "
        "xmlns=\"http://www.iai-tech.org/ifcXML/IFC2x2/FINAL\" version=\"2.0\">\n<uos id=\"u\">\n"
        "<IfcPerson id=\"i1\">\n<FamilyName>Caf\xC3\xA9</FamilyName>\n</IfcPerson>\n<IfcPerson id=\"i2\">\n";
    const std::string tail = "</IfcPerson>\n</uos>\n</ex:iso_10303_28>\n";
    struct Case {
        std::string line8;
        uint32_t column;
        const char* byte;
    };
    const Case cases[] = {{"<FamilyName>bad \xFF byte</FamilyName>\n", 17, "0xFF"},
                          {"<FamilyName>caf\xC3(</FamilyName>\n", 17, "0x28"},
                          {"<FamilyName>\xE2\x82\xAC \xED\xA0\x80</FamilyName>\n", 16, "0xA0"}};
    for (const Case& c : cases) {
        const std::string doc = head + c.line8 + tail;
        for (bool lenient : {false, true}) {
            ReadReport report;
            Model m(0, "M", nullptr, Ifc());
            XmlError err;
            EXPECT_FALSE(ReadXmlBuffer(doc.data(), doc.size(), m, Ifc2x2Only(lenient ? &report : nullptr), err));
            EXPECT_EQ(err.line, 8u) << err.Message();
            EXPECT_EQ(err.column, c.column) << err.Message();
            EXPECT_NE(err.Message().find(std::string("the byte ") + c.byte + " is not UTF-8"), std::string::npos)
                << err.Message();
        }
    }
    // The same byte is a letter in a document that declares Latin-1.
    std::string latin = head + cases[0].line8 + tail;
    latin.replace(latin.find("UTF-8"), 5, "ISO-8859-1");
    latin.replace(latin.find("Caf\xC3\xA9"), 5, "Cafe");
    Model m(0, "M", nullptr, Ifc());
    XmlError err;
    ASSERT_TRUE(ReadXmlBuffer(latin.data(), latin.size(), m, Ifc2x2Only(), err)) << err.Message();
    EXPECT_STREQ(ById(m, 2).Words()[1].text, "bad \xC3\xBF byte");
}

// The C API: strict by default, EDMI_XML_LENIENT reads and hands the report back.
TEST_F(XmlLenient, OptionBitReadsAndReports) {
    const fs::path dir = fs::path(IFC2X2_BINARY_DIR) / "test-output" / "XmlLenientTest" / std::to_string(::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string db = (dir / "db").string();
    ASSERT_EQ(edmiCreateDatabase(db.c_str(), "XmlDb", "pw"), edmiOK);
    ASSERT_EQ(edmiOpenDatabase(db.c_str(), "XmlDb", "pw"), edmiOK);
    ASSERT_EQ(edmiCompileFile(IFC2X2_SCHEMA_EXP, nullptr, nullptr, 0, nullptr, nullptr), edmiOK);
    SdaiRepository repo = 0;
    ASSERT_EQ(edmiCreateRepository("Repo", &repo), edmiOK);
    SdaiModel model = sdaiOpenModel(sdaiCreateModelBN(repo, "M", "IFC2X2_FINAL"), sdaiRW);
    ASSERT_NE(model, 0u);
    EdmiXml* xml = nullptr;
    ASSERT_EQ(edmiNewXML(&xml), edmiOK);
    const std::string file = (kFixtures / "misfits.ifcxml").string();
    xml->fileName = file.c_str();
    SdaiInteger read = -1;
    EXPECT_EQ(edmiReadXMLDocument(xml, model, &read, EDMI_XML_IFC_DOCUMENT), edmiE_XML_SYNTAX);
    EXPECT_EQ(edmiGetXMLReportCount(), 0);
    ASSERT_EQ(edmiReadXMLDocument(xml, model, &read, EDMI_XML_IFC_DOCUMENT | EDMI_XML_LENIENT), edmiOK)
        << edmiGetXMLErrorText();
    EXPECT_EQ(read, 5);
    ASSERT_EQ(edmiGetXMLReportCount(), 5);
    EXPECT_NE(std::string(edmiGetXMLReportLine(1)).find("<IfcIndexedPolyCurve>: element skipped"), std::string::npos);
    EXPECT_EQ(edmiGetXMLReportLine(5), nullptr);
    EXPECT_EQ(edmiFreeXML(xml), edmiOK);
    edmiCloseDatabase("pw");
    fs::remove_all(dir);
}

} // namespace
