// Simple defined types of the EXPRESS schema, filed by base kind.
#include "foundation/IfcSimpleTypeTables.h"

#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how simple type declarations of an EXPRESS text are collected and traced to a base kind.
// Most tests parse a small schema text into an IfcTypeEntryList and look names up with KindOf,
// which walks the entries from index 0 until GetEntry returns false. A result of -1 means the name
// is no entry at all, while kIfcKindUnresolved means it is an entry without a known base kind. The
// last test builds the tables from the add-on's schema resource and asks them by name.
int32_t KindOf(const IfcTypeEntryList& list, const char* name) {
    CXString entryName;
    int32_t kind = kIfcKindUnresolved;
    for (int32_t i = 0; list.GetEntry(i, entryName, kind); ++i)
        if (entryName.IsEqualExact(name))
            return kind;
    return -1; // not an entry
}

TEST(IfcTypeEntryList, DeclarationsAndChains) {
    HostedAddOn hosted;
    const std::string schema =
        "SCHEMA TEST;\n"
        "TYPE IfcPositiveLengthMeasure = IfcLengthMeasure;\n"
        "  TYPE IfcLengthMeasure = REAL;\n"
        "TYPE IfcLabel = STRING;\n"
        "TYPE IfcText = STRING(255);\n"
        "TYPE IfcWidth = IfcText;\n"
        "TYPE IfcCount = NUMBER ;\n"
        "TYPE IfcFlag = BOOLEAN;\n"
        "TYPE IfcLogical = LOGICAL;\n"
        "TYPE IfcList = LIST [3:3] OF INTEGER;\n"
        "TYPE IfcKindEnum = ENUMERATION OF (A, B);\n"
        "TYPE IfcChoice = SELECT (IfcLabel, IfcFlag);\n"
        "TYPE IfcBad : REAL;\n"
        "TYPE IfcSelf = IfcSelf;\n"
        "x TYPE IfcHidden = REAL;\n"
        "TYPE IfcLast = INTEGER;";
    IfcTypeEntryList list;
    list.Parse(schema.data(), int32_t(schema.size()));
    // This type refers to one declared after it, so a chain may point forward in the text.
    EXPECT_EQ(KindOf(list, "IfcPositiveLengthMeasure"), kIfcKindReal);
    EXPECT_EQ(KindOf(list, "IfcLengthMeasure"), kIfcKindReal);
    EXPECT_EQ(KindOf(list, "IfcLabel"), kIfcKindString);
    // A length after STRING already keeps the type from resolving, and IfcWidth, which refers to
    // it, stays unresolved too.
    EXPECT_EQ(KindOf(list, "IfcText"), kIfcKindUnresolved);
    EXPECT_EQ(KindOf(list, "IfcWidth"), kIfcKindUnresolved);
    // NUMBER is filed as integer, and the blank before the semicolon does not matter.
    EXPECT_EQ(KindOf(list, "IfcCount"), kIfcKindInteger);
    EXPECT_EQ(KindOf(list, "IfcFlag"), kIfcKindBoolean);
    // LOGICAL is not treated as BOOLEAN. The type stays in the list without a kind.
    EXPECT_EQ(KindOf(list, "IfcLogical"), kIfcKindUnresolved);
    EXPECT_EQ(KindOf(list, "IfcList"), kIfcKindUnresolved);
    // A type that names itself must end as unresolved and not loop forever.
    EXPECT_EQ(KindOf(list, "IfcSelf"), kIfcKindUnresolved);
    EXPECT_EQ(KindOf(list, "IfcLast"), kIfcKindInteger); // the text ends without a line break
    // Enumerations and selects make no entry, nor does a declaration with ':' in place of '='.
    // IfcHidden is skipped because another word precedes TYPE on its line, whereas the indented
    // TYPE of IfcLengthMeasure counts.
    for (const char* skipped : {"IfcKindEnum", "IfcChoice", "IfcBad", "IfcHidden"})
        EXPECT_EQ(KindOf(list, skipped), -1) << skipped;

    CXString name = "kept";
    int32_t kind = 0;
    // GetCount() is one past the last index. A failed call also resets both outputs: "kept" is
    // emptied and the kind becomes unresolved, so no value of an earlier entry lingers.
    EXPECT_FALSE(list.GetEntry(list.GetCount(), name, kind));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(kind, kIfcKindUnresolved);
    EXPECT_FALSE(list.GetEntry(-1, name, kind));
}

TEST(IfcTypeEntryList, ChainsLongerThanTenSteps) {
    HostedAddOn hosted;
    // T0 = T1, ..., T10 = T11, T11 = REAL: T0 needs eleven steps.
    std::string early = "SCHEMA S;\n";
    // Writes "TYPE T0 = T1;" up to "TYPE T10 = T11;", so each type refers to one declared after
    // it.
    for (int i = 0; i <= 10; ++i)
        early += "TYPE T" + std::to_string(i) + " = T" + std::to_string(i + 1) + ";\n";
    early += "TYPE T11 = REAL;\n";
    IfcTypeEntryList list;
    list.Parse(early.data(), int32_t(early.size()));
    // The limit is ten steps: T0 is one step over it, and T1, one link further on, just fits.
    EXPECT_EQ(KindOf(list, "T0"), kIfcKindUnresolved);
    EXPECT_EQ(KindOf(list, "T1"), kIfcKindReal);

    // Declared after a member of its chain that was resolved first, the same type resolves.
    std::string late = "SCHEMA S;\n";
    // The links are the same, but T0 now comes last. T1 already has its kind by then, so T0
    // reaches REAL without walking the whole chain, and the order of declarations decides whether
    // a long chain resolves.
    for (int i = 1; i <= 10; ++i)
        late += "TYPE T" + std::to_string(i) + " = T" + std::to_string(i + 1) + ";\n";
    late += "TYPE T11 = REAL;\nTYPE T0 = T1;\n";
    IfcTypeEntryList resolved;
    resolved.Parse(late.data(), int32_t(late.size()));
    EXPECT_EQ(KindOf(resolved, "T0"), kIfcKindReal);
}

TEST(IfcTypeEntryList, CutTextsAndLongWords) {
    HostedAddOn hosted;
    IfcTypeEntryList list;
    // A null text gives an empty list even when the length claims ten characters.
    list.Parse(nullptr, 10);
    EXPECT_EQ(list.GetCount(), 0);
    const std::string cut = "S;\nTYPE IfcA = REAL;\nTYPE IfcB =";
    // The text ends right after the '=' of IfcB. That unfinished declaration is dropped and IfcA
    // is kept.
    list.Parse(cut.data(), int32_t(cut.size()));
    EXPECT_EQ(list.GetCount(), 1);
    // The length bounds the scan: what follows is not read.
    const std::string text = "S;\nTYPE IfcC = REAL;\nTYPE IfcD = REAL;\n";
    IfcTypeEntryList bounded;
    // The length passed is the offset of the second declaration. IfcD lies in the same buffer
    // right behind it, so reading past the length would raise the count to 2.
    bounded.Parse(text.data(), int32_t(text.find("TYPE IfcD")));
    EXPECT_EQ(bounded.GetCount(), 1);

    // The overlong name is cut to kMaxWord characters, and the rest of it must be skipped.
    // Otherwise the leftover letters would stand where '=' is expected and the kind would not be
    // found.
    std::string longName = "S;\nTYPE " + std::string(5000, 'N') + " = REAL;\n";
    IfcTypeEntryList longWords;
    longWords.Parse(longName.data(), int32_t(longName.size()));
    CXString name;
    int32_t kind = 0;
    ASSERT_TRUE(longWords.GetEntry(0, name, kind));
    EXPECT_EQ(name.GetLength(), IfcTypeEntryList::kMaxWord);
    EXPECT_EQ(kind, kIfcKindReal);
}

TEST(IfcSimpleTypeTables, FromTheSchemaResource) {
    HostedAddOn hosted;
    IfcSimpleTypeTables tables;
    // The lookups below read what Build filed, so nothing after this line means anything if it
    // fails.
    ASSERT_TRUE(tables.Build());
    EXPECT_EQ(tables.Lookup("IfcBoolean"), kIfcKindBoolean);
    EXPECT_EQ(tables.Lookup("IfcInteger"), kIfcKindInteger);
    EXPECT_EQ(tables.Lookup("IfcCountMeasure"), kIfcKindInteger);
    EXPECT_EQ(tables.Lookup("IfcLengthMeasure"), kIfcKindReal);
    EXPECT_EQ(tables.Lookup("IfcPositiveLengthMeasure"), kIfcKindReal);
    EXPECT_EQ(tables.Lookup("IfcLabel"), kIfcKindString);
    EXPECT_EQ(tables.Lookup("IfcReal"), kIfcKindReal);
    EXPECT_EQ(tables.Lookup("IfcString"), kIfcKindString);
    EXPECT_EQ(tables.Lookup("ifclabel"), kIfcKindUnresolved); // names respect case
    // An enumeration, an unknown name and a null name all give the same answer. Lookup alone
    // cannot tell a caller which of them it was.
    EXPECT_EQ(tables.Lookup("IfcWallTypeEnum"), kIfcKindUnresolved);
    EXPECT_EQ(tables.Lookup("IfcNoSuchType"), kIfcKindUnresolved);
    EXPECT_EQ(tables.Lookup(nullptr), kIfcKindUnresolved);
    // A lower bound on the number of real types, which a scan that stopped early in the schema
    // would miss.
    EXPECT_GT(tables.GetList(kIfcKindReal).GetCount(), 80);
}

} // namespace
