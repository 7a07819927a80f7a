// Reading XML documents into the tag tree: structure, texts, attributes, lookups, failures and the guards
// against what outside documents can ask of the reader.
#include "foundation/CX_Expat_XMLParser.h"

#include "foundation/CXMLTag.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = std::string(IFC2X2_SOURCE_DIR) + "/tests/fixtures/xml/";

// Reads the file as raw bytes, so line ends reach the parser unchanged. A file that can't be
// opened gives an empty text, which Parse refuses, and a zero byte would end the text early
// because it passes through a C string.
CXString Fixture(const char* name) {
    std::ifstream in(kFixtures + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return CXString(s.str().c_str());
}

// An attribute that is present but empty gives "", so it stays distinct from a missing one. A null
// tag also reads as "<absent>"; tests that expect that answer depend on the tag having been found.
std::string Attr(const CXMLTag* tag, const char* name) {
    CXString value;
    return tag && tag->GetAttribute(name, value) ? value.GetText() : "<absent>";
}

class XmlTest : public ::testing::Test {
protected:
    HostedAddOn hosted; // brings up the XML platform; outlives every parser of a test
};

TEST_F(XmlTest, TagTreeLevelsTextsAndAttributes) {
    CX_Expat_XMLParser parser;
    ASSERT_TRUE(parser.Parse("psets", Fixture("psets.xml")));
    EXPECT_EQ(parser.depth, 0);

    int32_t rootIndex = parser.FindTag("ifc_pset_config", 0);
    ASSERT_EQ(rootIndex, 0);
    const CXMLTag* root = parser.GetTag(rootIndex);
    // Levels count from 1 and a root has no parent, so its up index is -1, the same value FindTag
    // answers when nothing matches.
    EXPECT_EQ(root->level, 1);
    EXPECT_EQ(root->up, -1);
    EXPECT_EQ(Attr(root, "VERSION"), "1.0");

    int32_t set = parser.FindTag("PropertySet", 0);
    const CXMLTag* wallSet = parser.GetTag(set);
    ASSERT_NE(wallSet, nullptr);
    EXPECT_EQ(wallSet->level, 2);
    EXPECT_EQ(parser.tags.GetUp(wallSet), root);
    EXPECT_EQ(Attr(wallSet, "ifc:entity"), "IfcWall"); // qualified names keep their prefix
    EXPECT_EQ(Attr(wallSet, "Entity"), "<absent>");

    // Property and property are the same name; the first in document order wins.
    int32_t first = parser.FindTag("PROPERTY", 0);
    const CXMLTag* reference = parser.GetTag(first);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->level, 3);
    EXPECT_STREQ(reference->text.GetText(), "Wall  reference"); // inner spaces stay
    EXPECT_EQ(Attr(reference, "name"), "Reference");
    // The start index is itself searched, as the root found at 0 shows. Going on to the next match
    // therefore needs first + 1; starting at first would give the same tag again.
    const CXMLTag* external = parser.GetTag(parser.FindTag("property", first + 1));
    EXPECT_EQ(Attr(external, "NAME"), "IsExternal");
    EXPECT_EQ(Attr(external, "Default"), ""); // an empty value is still an attribute
    EXPECT_EQ(external->GetAttributeCount(), 3);
    // Tags lie in document order, so a search starting at the Note tag's index skips every
    // property before it.
    const CXMLTag* loadBearing = parser.GetTag(parser.FindTag("property", parser.FindTag("Note", 0)));
    EXPECT_EQ(Attr(loadBearing, "Name"), "LoadBearing");
    // A start index just past the last tag is allowed and simply finds nothing.
    EXPECT_EQ(parser.FindTag("property", parser.tags.GetSize()), -1);
    EXPECT_EQ(parser.FindTag("Missing", 0), -1);

    // Text around a child element is one text, trimmed at its ends only.
    const CXMLTag* note = parser.GetTag(parser.FindTag("note", 0));
    EXPECT_STREQ(note->text.GetText(), "before  after");
    EXPECT_STREQ(parser.GetTag(parser.FindTag("bold", 0))->text.GetText(), "inner");
    EXPECT_EQ(parser.tags.GetCounter().Count(CXMLTag::kNodeType), 8);
}

TEST_F(XmlTest, SecondDocumentBecomesAFurtherRoot) {
    CX_Expat_XMLParser parser;
    ASSERT_TRUE(parser.Parse("a", "<A><B/></A>"));
    // The same parser keeps its tags between documents. C getting level 1 and no parent shows that
    // the nesting was fully unwound after the first document; otherwise it would hang below A.
    ASSERT_TRUE(parser.Parse("b", "<C>c</C>"));
    const CXMLTag* c = parser.GetTag(parser.FindTag("C", 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->up, -1);
    EXPECT_EQ(c->level, 1);
    EXPECT_STREQ(c->text.GetText(), "c");
}

TEST_F(XmlTest, LongTextArrivesInPiecesAndIsJoined) {
    std::string expected;
    std::string doc = "<T>  ";
    // Expat may hand over one run of text in several calls, and each &amp; forces a break. Every
    // round adds 1002 characters (1000 x, the ampersand, a space), so the joined text has
    // 2,003,999 after trimming. A handler that replaced the text instead of appending, or trimmed
    // each piece, would lose characters here.
    for (int i = 0; i < 2000; ++i) {
        doc += std::string(1000, 'x') + "&amp; ";
        expected += std::string(1000, 'x') + "& ";
    }
    doc += "</T>";
    expected.pop_back(); // the trailing space is trimmed
    CX_Expat_XMLParser parser;
    ASSERT_TRUE(parser.Parse("long", doc.c_str()));
    EXPECT_EQ(std::string(parser.GetTag(0)->text.GetText()), expected);
}

TEST_F(XmlTest, MalformedDocumentFailsAndKeepsWhatWasRead) {
    CX_Expat_XMLParser parser;
    EXPECT_FALSE(parser.Parse("bad", Fixture("truncated.xml")));
    // A failed parse must also bring the depth back to 0, or the next document on this parser
    // would start at a wrong level.
    EXPECT_EQ(parser.depth, 0);
    for (const char* name : {"Root", "First", "Second", "Third", "Broken"})
        EXPECT_GE(parser.FindTag(name, 0), 0) << name;
    EXPECT_STREQ(parser.GetTag(parser.FindTag("Second", 0))->text.GetText(), "two");

    // In order: no content, no element, crossed end tags, a missing end tag, a repeated attribute,
    // two roots, and an undeclared entity. Each gets a fresh parser, so no leftover state can
    // cause the failure.
    for (const char* text : {"", "not xml", "<a><b></a>", "<a>", "<a x='1' x='2'/>", "<a/><b/>", "<a>&undefined;</a>"}) {
        CX_Expat_XMLParser other;
        EXPECT_FALSE(other.Parse("bad", text)) << text;
    }
}

TEST_F(XmlTest, ExternalEntitiesAndDtdsAreNotLoaded) {
    const std::string secret = "file://" + kFixtures + "secret.txt";
    const std::string dtd = "file://" + kFixtures + "external.dtd";
    {
        // The brackets prove that the text on both sides of the reference was kept and that the
        // reference itself added nothing. What Parse returns is left open; only the resulting tree
        // is checked.
        std::string doc = "<!DOCTYPE Root [<!ENTITY leak SYSTEM \"" + secret + "\">]><Root>[&leak;]</Root>";
        CX_Expat_XMLParser parser;
        parser.Parse("entity", doc.c_str());
        const CXMLTag* root = parser.GetTag(parser.FindTag("Root", 0));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(std::string(root->text.GetText()).find("SECRET"), std::string::npos);
        EXPECT_STREQ(root->text.GetText(), "[]");
    }
    {
        std::string doc = "<!DOCTYPE Root [<!ENTITY % ext SYSTEM \"" + dtd + "\"> %ext;]><Root/>";
        CX_Expat_XMLParser parser;
        parser.Parse("parameter entity", doc.c_str());
        EXPECT_EQ(Attr(parser.GetTag(parser.FindTag("Root", 0)), "injected"), "<absent>");
    }
    {
        std::string doc = "<!DOCTYPE Root SYSTEM \"" + dtd + "\"><Root/>";
        CX_Expat_XMLParser parser;
        // Unlike the cases above, success is required here: a document that merely names an
        // external DTD must stay readable, just without the defaults that DTD would supply.
        EXPECT_TRUE(parser.Parse("external subset", doc.c_str()));
        EXPECT_EQ(Attr(parser.GetTag(parser.FindTag("Root", 0)), "injected"), "<absent>");
    }
    {
        // A network address is never fetched either: the answer comes at once, without the entity.
        std::string doc = "<!DOCTYPE Root [<!ENTITY net SYSTEM \"http://192.0.2.1/x\">]><Root>&net;</Root>";
        CX_Expat_XMLParser parser;
        parser.Parse("network", doc.c_str());
        EXPECT_STREQ(parser.GetTag(parser.FindTag("Root", 0))->text.GetText(), "");
    }
    {
        // Internal entities are the document's own text and are expanded.
        CX_Expat_XMLParser parser;
        EXPECT_TRUE(parser.Parse("internal", "<!DOCTYPE R [<!ENTITY e \"inside\">]><R>&e; &amp; &#65;</R>"));
        EXPECT_STREQ(parser.GetTag(0)->text.GetText(), "inside & A");
    }
}

// An entity, or an attribute default, holds at most kMaxEntityValueChars characters, so that the references a
// document may make (and the elements that take the default) expand to a bounded text: a longer one fails the
// parse at its declaration, wherever it would be expanded.
TEST_F(XmlTest, AnEntityTooLongFailsAtItsDeclaration) {
    const std::string longest(CX_Expat_XMLParser::kMaxEntityValueChars, 'x');
    const std::string tooLong(CX_Expat_XMLParser::kMaxEntityValueChars + 1, 'x');
    CX_Expat_XMLParser parser;
    // The last use never refers to the entity, so its failure can only come from the declaration.
    for (const std::string& use : {std::string("<R>&e;</R>"), std::string("<R a=\"&e;&e;\"/>"), std::string("<R/>")})
        EXPECT_FALSE(parser.Parse("long", ("<!DOCTYPE R [<!ENTITY e \"" + tooLong + "\">]>" + use).c_str())) << use;
    EXPECT_FALSE(parser.Parse("parameter", ("<!DOCTYPE R [<!ENTITY % e \"" + tooLong + "\">]><R/>").c_str()));
    // An attribute default is copied into every element that lacks the attribute, as an entity is expanded.
    CX_Expat_XMLParser defaults;
    EXPECT_FALSE(defaults.Parse("default", ("<!DOCTYPE R [<!ATTLIST R a CDATA \"" + tooLong + "\">]><R/>").c_str()));
    EXPECT_TRUE(defaults.Parse("longest default", ("<!DOCTYPE R [<!ATTLIST R a CDATA \"" + longest + "\">]><R/>").c_str()));
    // The parser reads the next document as before.
    ASSERT_TRUE(parser.Parse("longest", ("<!DOCTYPE R [<!ENTITY e \"" + longest + "\">]><R>&e;&e;</R>").c_str()));
    const int32_t root = parser.FindTag("R", 0);
    ASSERT_GE(root, 0);
    // The limit applies to each declaration, not to the expanded text: two references to an entity
    // of the greatest length give twice that length.
    EXPECT_EQ(std::strlen(parser.GetTag(root)->text.GetText()), 2 * CX_Expat_XMLParser::kMaxEntityValueChars);
}

TEST_F(XmlTest, ExpansionBombAndDeepNestingFail) {
    std::string bomb = "<!DOCTYPE B [<!ENTITY a \"aaaaaaaaaa\">";
    std::vector<std::string> names = {"a"};
    // Each entity from b to j refers ten times to the one before it. With ten characters in a, b
    // expands to 100 and j to 10^10, though every declaration is short.
    for (char c = 'b'; c <= 'j'; ++c) {
        std::string def = "<!ENTITY " + std::string(1, c) + " \"";
        for (int i = 0; i < 10; ++i)
            def += "&" + names.back() + ";";
        bomb += def + "\">";
        names.push_back(std::string(1, c));
    }
    bomb += "]><B>&j;</B>";
    CX_Expat_XMLParser parser;
    EXPECT_FALSE(parser.Parse("bomb", bomb.c_str()));

    std::string deep;
    for (int i = 0; i < CX_Expat_XMLParser::kMaxDepth + 1; ++i)
        deep += "<d>";
    for (int i = 0; i < CX_Expat_XMLParser::kMaxDepth + 1; ++i)
        deep += "</d>";
    CX_Expat_XMLParser deepParser;
    EXPECT_FALSE(deepParser.Parse("deep", deep.c_str()));
    // The element one level too deep fails the parse before it gets a tag, so exactly kMaxDepth
    // tags remain.
    EXPECT_EQ(deepParser.tags.GetCounter().Count(CXMLTag::kNodeType), CX_Expat_XMLParser::kMaxDepth);
    EXPECT_EQ(deepParser.depth, 0);

    // Cuts the first "<d>" (3 characters) and the last "</d>" (4), leaving exactly kMaxDepth
    // levels. With two levels, "<d><d></d></d>" has 14 characters and substr(3, 7) gives
    // "<d></d>".
    std::string fits = deep.substr(3, deep.size() - 7);
    CX_Expat_XMLParser fitsParser;
    EXPECT_TRUE(fitsParser.Parse("fits", fits.c_str()));
}

// A progress window that records what it is told.
struct RecordingWindow : CXProgressWindow {
    // The records are static because the window is created through the maker during the parse, and
    // the test holds no pointer to it. Nothing clears them, so the single phase expected below
    // requires that no other test opens this window.
    static inline std::vector<std::string> phases;
    static inline std::vector<int32_t> values;
    static inline std::string title;
    void Start(const CXString& phase, int32_t maximum) override {
        phases.push_back(std::string(phase.GetText()) + "/" + std::to_string(maximum));
    }
    void SetValue(int32_t value) override { values.push_back(value); }
    static std::unique_ptr<CXProgressWindow> Make(const CXString& t) {
        title = t.GetText();
        return std::make_unique<RecordingWindow>();
    }
};

TEST_F(XmlTest, ProgressFollowsTheElementNames) {
    std::string doc = "<List>";
    for (int i = 0; i < 1000; ++i)
        doc += "<Item n=\"" + std::to_string(i) + "\"/>";
    doc += "</List>";

    CX_Expat_XMLParser parser;
    // The maker has to be set before Parse, which calls it with the document's title.
    parser.progressWindowMaker = &RecordingWindow::Make;
    EXPECT_TRUE(parser.Parse("Reading items", doc.c_str()));

    // The progress must unregister itself when Parse ends, since Current would otherwise point to
    // a destroyed object.
    EXPECT_EQ(CXXMLProgress::Current(), nullptr);
    EXPECT_EQ(RecordingWindow::title, "Reading items");
    ASSERT_EQ(RecordingWindow::phases.size(), 1u);
    EXPECT_EQ(RecordingWindow::phases[0], "XML Parsing/100");
    ASSERT_GE(RecordingWindow::values.size(), 5u);
    // Progress starts at 0, may repeat a value but never falls back, and stays within the
    // announced maximum of 100.
    EXPECT_EQ(RecordingWindow::values.front(), 0);
    for (size_t i = 1; i < RecordingWindow::values.size(); ++i) {
        EXPECT_GE(RecordingWindow::values[i], RecordingWindow::values[i - 1]);
        EXPECT_LE(RecordingWindow::values[i], 100);
    }
    // 1000 items plus the enclosing List.
    EXPECT_EQ(parser.tags.GetCounter().Count(CXMLTag::kNodeType), 1001);
}

TEST_F(XmlTest, NoWindowWithoutMaker) {
    CXString source("<a><b/></a>");
    CXXMLProgress progress("t", source, nullptr);
    EXPECT_FALSE(progress.HasWindow());
    // The name "b" does occur in the source, yet the position stays at 0: without a window, Step
    // doesn't follow the text at all.
    for (int i = 0; i < 300; ++i)
        progress.Step("b");
    EXPECT_EQ(progress.GetPosition(), 0);
}

} // namespace
