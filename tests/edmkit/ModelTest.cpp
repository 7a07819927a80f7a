// Instances and attribute values of every type code, extents, inverse attributes, deletion and errors.
#include "EdmkitFixture.h"

#include "edmkit/sdai_unwritable.h"
#include "model/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace edmkit_test;

namespace {

class ModelTest : public EdmkitTest {
protected:
    // Ids of instances in an extent or aggregate, walked forward.
    std::vector<SdaiInstance> Members(SdaiAggr aggr) {
        std::vector<SdaiInstance> out;
        SdaiIterator it = sdaiCreateIterator(aggr);
        while (sdaiNext(it) == sdaiTRUE) {
            SdaiInstance i = 0;
            sdaiGetAggrByIterator(it, sdaiINSTANCE, &i);
            out.push_back(i);
        }
        sdaiDeleteIterator(it);
        return out;
    }
    std::vector<SdaiInstance> Inverse(SdaiInstance inst, const char* entity, const char* attr) {
        SdaiAggr a = 0;
        if (!sdaiGetAttr(inst, Attr(entity, attr), sdaiAGGR, &a))
            return {};
        return Members(a);
    }
    void ReferencesPastAFullCounter(bool indexFirst);
    SdaiInstance NewLine(SdaiInstance a, SdaiInstance b) {
        SdaiInstance line = New("Line");
        SdaiAggr ends = sdaiCreateAggr(line, Attr("Line", "Ends"));
        sdaiAppend(ends, sdaiINSTANCE, a);
        sdaiAppend(ends, sdaiINSTANCE, b);
        return line;
    }
};

TEST_F(ModelTest, CreatesInstancesWithTypeAndKind) {
    SdaiInstance p = New("Point");
    ASSERT_NE(p, 0u);
    EXPECT_EQ(sdaiGetInstanceType(p), Entity("Point"));
    EXPECT_EQ(sdaiIsKindOf(p, Entity("Root")), sdaiTRUE);
    EXPECT_EQ(sdaiIsKindOf(p, Entity("Line")), sdaiFALSE);
    EXPECT_EQ(sdaiGetInstanceModel(p), model);
    SdaiInteger stepId = -1;
    EXPECT_EQ(edmiGetStepIdOfInstance(p, &stepId), 0);
    EXPECT_EQ(stepId, 0); // made through the API: no STEP number
    EXPECT_EQ(sdaiCreateInstanceBN(model, "HOLDER") != 0, true);
    // Abstract entities have no instances of their own; entities of another schema are refused.
    EXPECT_EQ(New("Root"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_ABSTRACT);
    EXPECT_EQ(sdaiCreateInstance(model, 0), 0u);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
}

// Every simple type code: put, test, get, unset, and the code 26 once unset.
TEST_F(ModelTest, SimpleValuesOfEveryTypeCodeRoundTrip) {
    SdaiInstance h = New("Holder");
    SdaiInstance p = New("Point");

    sdaiPutAttr(h, Attr("Holder", "Count"), sdaiINTEGER, -42);
    sdaiPutAttr(h, Attr("Holder", "Ratio"), sdaiREAL, 2.5);
    sdaiPutAttr(h, Attr("Holder", "Flag"), sdaiBOOLEAN, sdaiTRUE);
    sdaiPutAttr(h, Attr("Holder", "Maybe"), sdaiLOGICAL, sdaiUNKNOWN);
    sdaiPutAttr(h, Attr("Holder", "Text"), sdaiSTRING, "text \xC3\xA9");
    sdaiPutAttr(h, Attr("Holder", "Blob"), sdaiBINARY, "0AF");
    sdaiPutAttr(h, Attr("Holder", "Colour"), sdaiENUMERATION, ".green.");
    sdaiPutAttr(h, Attr("Holder", "Target"), sdaiINSTANCE, p);
    sdaiPutAttr(h, Attr("Root", "Name"), sdaiSTRING, "holder");
    SdaiId countType = TypeId("CountMeasure");
    SdaiSelect amount{};
    amount.nTypes = 1;
    amount.typePath = &countType;
    amount.type = sdaiINTEGER;
    amount.value.intVal = 3;
    sdaiPutAttr(h, Attr("Holder", "Amount"), sdaiADB, &amount);
    sdaiAdd(sdaiCreateAggr(h, Attr("Holder", "Items")), sdaiINSTANCE, p);
    ASSERT_TRUE(SeenCodes().empty()) << SeenCodes().front();

    SdaiInteger i = 0;
    double d = 0;
    char* text = nullptr;
    SdaiInstance inst = 0;
    EXPECT_NE(sdaiGetAttr(h, Attr("Holder", "Count"), sdaiINTEGER, &i), nullptr);
    EXPECT_EQ(i, -42);
    EXPECT_NE(sdaiGetAttr(h, Attr("Holder", "Count"), sdaiREAL, &d), nullptr); // integers read as reals
    EXPECT_EQ(d, -42.0);
    EXPECT_NE(sdaiGetAttr(h, Attr("Holder", "Ratio"), sdaiREAL, &d), nullptr);
    EXPECT_EQ(d, 2.5);
    EXPECT_NE(sdaiGetAttr(h, Attr("Holder", "Flag"), sdaiBOOLEAN, &i), nullptr);
    EXPECT_EQ(i, sdaiTRUE);
    EXPECT_NE(sdaiGetAttr(h, Attr("Holder", "Maybe"), sdaiLOGICAL, &i), nullptr);
    EXPECT_EQ(i, sdaiUNKNOWN);
    EXPECT_NE(sdaiGetAttr(h, Attr("Holder", "Target"), sdaiINSTANCE, &inst), nullptr);
    EXPECT_EQ(inst, p);
    EXPECT_NE(sdaiGetAttr(h, Attr("Holder", "Target"), sdaiWORD, &i), nullptr);
    EXPECT_EQ(SdaiInstance(i), p);
    struct TextCase {
        const char* attr;
        SdaiInteger type;
        const char* expected;
    };
    for (TextCase c : {TextCase{"Text", sdaiSTRING, "text \xC3\xA9"}, TextCase{"Blob", sdaiBINARY, "0AF"},
                       TextCase{"Colour", sdaiENUMERATION, "GREEN"}, TextCase{"Name", sdaiSTRING, "holder"}}) {
        text = nullptr;
        ASSERT_NE(sdaiGetAttrBN(h, c.attr, c.type, &text), nullptr) << c.attr;
        EXPECT_STREQ(text, c.expected);
        edmiFree(text);
    }

    // Every attribute, once unset, tests false and reads as code 26.
    for (const char* name :
         {"Count", "Ratio", "Flag", "Maybe", "Text", "Blob", "Colour", "Target", "Name", "Amount", "Items"}) {
        SdaiAttr a = schema->FindEntity("Holder")->FindAttribute(name)->id;
        EXPECT_EQ(sdaiTestAttr(h, a), sdaiTRUE) << name;
        sdaiUnsetAttr(h, a);
        EXPECT_EQ(sdaiTestAttr(h, a), sdaiFALSE) << name;
        SeenCodes().clear();
        double out[2] = {};
        EXPECT_EQ(sdaiGetAttr(h, a, sdaiWORD, out), nullptr) << name;
        EXPECT_EQ(LastSeen(), edmiE_VALUE_UNSET) << name;
        EXPECT_EQ(sdaiErrorQuery(), edmiE_VALUE_UNSET);
    }
}

TEST_F(ModelTest, WrongValuesAreRefusedAndLeaveTheOldValue) {
    SdaiInstance h = New("Holder");
    SdaiInstance line = New("Line");
    sdaiPutAttr(h, Attr("Holder", "Count"), sdaiINTEGER, 7);
    // Each put below is refused; none may change anything.
    sdaiPutAttrBN(h, "Count", sdaiSTRING, "seven");
    EXPECT_EQ(LastSeen(), edmiE_WRONG_TYPE);
    sdaiPutAttrBN(h, "Colour", sdaiENUMERATION, "PURPLE");
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    sdaiPutAttrBN(h, "Text", sdaiSTRING, static_cast<const char*>(nullptr));
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    sdaiPutAttrBN(h, "Target", sdaiINSTANCE, SdaiInstance(999999999));
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    sdaiPutAttrBN(line, "Name", sdaiINTEGER, 3);
    EXPECT_EQ(LastSeen(), edmiE_WRONG_TYPE);
    sdaiPutAttr(line, Attr("Holder", "Count"), sdaiINTEGER, 3); // an attribute of another entity
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    sdaiPutAttr(h, Attr("Point", "UsedBy"), sdaiINSTANCE, line); // inverse attributes are read-only
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    sdaiPutAttrBN(h, "Item", sdaiINSTANCE, h); // a Holder is no alternative of ItemSelect
    EXPECT_EQ(LastSeen(), edmiE_WRONG_TYPE);

    SdaiInteger i = 0;
    ASSERT_NE(sdaiGetAttrBN(h, "Count", sdaiINTEGER, &i), nullptr);
    EXPECT_EQ(i, 7);
    for (const char* name : {"Colour", "Text", "Target", "Item"})
        EXPECT_EQ(sdaiTestAttrBN(h, name), sdaiFALSE) << name;
    EXPECT_EQ(sdaiTestAttrBN(line, "Name"), sdaiFALSE);
    // Reading with an unfitting code is refused too.
    char* text = nullptr;
    EXPECT_EQ(sdaiGetAttrBN(h, "Count", sdaiSTRING, &text), nullptr);
    EXPECT_EQ(LastSeen(), edmiE_WRONG_TYPE);
}

// Select values travel in the tagged record: with a type path for a defined type, without for an instance.
TEST_F(ModelTest, SelectValuesKeepTheirDefinedType) {
    SdaiInstance h = New("Holder");
    SdaiInstance p = New("Point");
    SdaiId labelType = TypeId("Label");
    SdaiSelect in{};
    in.nTypes = 1;
    in.type = sdaiSTRING;
    in.typePath = &labelType;
    std::string text = "a label";
    in.value.stringVal = text.data();
    sdaiPutAttrBN(h, "Amount", sdaiADB, &in);
    ASSERT_TRUE(SeenCodes().empty());
    text = "changed"; // the store holds its own copy

    SdaiId pathEntry = 0;
    SdaiSelect out{};
    out.typePath = &pathEntry;
    ASSERT_NE(sdaiGetAttrBN(h, "Amount", sdaiADB, &out), nullptr);
    EXPECT_EQ(out.nTypes, 1);
    EXPECT_EQ(out.type, sdaiSTRING);
    EXPECT_EQ(pathEntry, labelType);
    EXPECT_STREQ(out.value.stringVal, "a label");
    edmiFree(out.value.stringVal);
    // Read with the plain code, the value is the text.
    char* plain = nullptr;
    ASSERT_NE(sdaiGetAttrBN(h, "Amount", sdaiSTRING, &plain), nullptr);
    EXPECT_STREQ(plain, "a label");
    edmiFree(plain);

    // A real through Length; an integer where the select does not allow a type of it is refused.
    SdaiId lengthType = TypeId("Length");
    in.typePath = &lengthType;
    in.type = sdaiREAL;
    in.value.realVal = 1.25;
    sdaiPutAttrBN(h, "Amount", sdaiADB, &in);
    SdaiSelect out2{};
    ASSERT_NE(sdaiGetAttrBN(h, "Amount", sdaiADB, &out2), nullptr);
    EXPECT_EQ(out2.type, sdaiREAL);
    EXPECT_EQ(out2.value.realVal, 1.25);
    ASSERT_NE(out2.typePath, nullptr); // no place given: points at the store's copy
    EXPECT_EQ(out2.typePath[0], lengthType);
    SdaiId colourType = TypeId("ColourEnum");
    in.typePath = &colourType;
    in.type = sdaiENUMERATION;
    in.value.stringVal = const_cast<char*>("RED");
    sdaiPutAttrBN(h, "Amount", sdaiADB, &in);
    EXPECT_EQ(LastSeen(), edmiE_WRONG_TYPE);

    // An instance alternative, and the unset code in a record unsets.
    SdaiSelect inst{};
    inst.type = sdaiINSTANCE;
    inst.value.instVal = p;
    SeenCodes().clear();
    sdaiPutAttrBN(h, "Item", sdaiADB, &inst);
    EXPECT_TRUE(SeenCodes().empty());
    SdaiSelect got{};
    ASSERT_NE(sdaiGetAttrBN(h, "Item", sdaiADB, &got), nullptr);
    EXPECT_EQ(got.type, sdaiINSTANCE);
    EXPECT_EQ(got.nTypes, 0);
    EXPECT_EQ(got.value.instVal, p);
    SdaiSelect none{};
    none.type = sdaiUNSET;
    sdaiPutAttrBN(h, "Item", sdaiADB, &none);
    EXPECT_EQ(sdaiTestAttrBN(h, "Item"), sdaiFALSE);
}

TEST_F(ModelTest, ExtentsHoldEachEntitysOwnInstancesInCreationOrder) {
    SdaiInstance p1 = New("Point"), l1 = New("Line"), p2 = New("Point"), p3 = New("Point");
    SdaiAggr points = sdaiGetEntityExtent(model, Entity("Point"));
    EXPECT_EQ(Members(points), (std::vector<SdaiInstance>{p1, p2, p3}));
    EXPECT_EQ(Members(sdaiGetEntityExtentBN(model, "line")), (std::vector<SdaiInstance>{l1}));
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtent(model, Entity("Root"))), 0); // subtypes not included
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtent(model, Entity("Relation"))), 0);

    // A deletion shows at once, also in an iterator made before it; reading the extent by index meanwhile
    // does not move the iterator (p1 goes while the iterator stands on p2: p3 must still come next).
    SdaiIterator it = sdaiCreateIterator(points);
    ASSERT_EQ(sdaiNext(it), sdaiTRUE);
    ASSERT_EQ(sdaiNext(it), sdaiTRUE);
    EXPECT_EQ(sdaiDeleteInstance(p1), 0);
    SdaiInstance byIndex = 0;
    ASSERT_NE(sdaiGetAggrByIndex(sdaiGetEntityExtent(model, Entity("Point")), 1, sdaiINSTANCE, &byIndex), nullptr);
    EXPECT_EQ(byIndex, p3);
    std::vector<SdaiInstance> rest;
    SdaiInstance cur = 0;
    sdaiGetAggrByIterator(it, sdaiINSTANCE, &cur);
    rest.push_back(cur);
    while (sdaiNext(it) == sdaiTRUE) {
        sdaiGetAggrByIterator(it, sdaiINSTANCE, &cur);
        rest.push_back(cur);
    }
    EXPECT_EQ(rest, (std::vector<SdaiInstance>{p2, p3}));
    std::vector<SdaiInstance> back;
    while (sdaiPrevious(it) == sdaiTRUE) {
        sdaiGetAggrByIterator(it, sdaiINSTANCE, &cur);
        back.push_back(cur);
    }
    EXPECT_EQ(back, (std::vector<SdaiInstance>{p3, p2})); // the gap of p1 is stepped over
    sdaiDeleteIterator(it);
    EXPECT_EQ(sdaiGetMemberCount(points), 2);
    SdaiInstance second = 0;
    ASSERT_NE(sdaiGetAggrByIndex(points, 1, sdaiINSTANCE, &second), nullptr);
    EXPECT_EQ(second, p3);
    // The extent cannot be changed through its aggregate.
    sdaiAppend(points, sdaiINSTANCE, p1);
    EXPECT_EQ(LastSeen(), edmiE_READ_ONLY);
}

// An instance's place in its extent is found when it is deleted (the extent lists instances in creation order,
// with holes where deleted ones were, kept while an iterator walks it): deletions in scattered orders, with
// instances of another entity in between and long runs of holes, take out exactly the instance deleted.
TEST_F(ModelTest, DeletionsInAnyOrderTakeExactlyThatInstanceOutOfItsExtent) {
    struct Case {
        const char* name;
        std::vector<size_t> order; // positions among the points, deleted in this order
    };
    std::vector<size_t> everyThird, backwards, middleOut;
    for (size_t i = 0; i < 120; i += 3) everyThird.push_back(i);
    for (size_t i = 120; i-- > 60;) backwards.push_back(i);
    for (size_t d = 0; d < 40; ++d) {
        middleOut.push_back(60 + d);
        middleOut.push_back(59 - d);
    }
    const Case cases[] = {{"every third", everyThird}, {"the last half backwards", backwards},
                          {"from the middle out", middleOut}};
    for (bool walking : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (walking ? ", an iterator walking the extent" : ""));
            SdaiAggr extent = sdaiGetEntityExtent(model, Entity("Point"));
            for (SdaiInstance old : Members(extent))
                ASSERT_EQ(sdaiDeleteInstance(old), 0);
            std::vector<SdaiInstance> points;
            for (size_t i = 0; i < 120; ++i) {
                points.push_back(New("Point"));
                if (i % 7 == 0)
                    New("Line"); // model positions with gaps between the points
            }
            // While an iterator exists the extent keeps its holes; without one, deleting half compacts it.
            SdaiIterator it = walking ? sdaiCreateIterator(extent) : 0;
            std::vector<SdaiInstance> expected = points;
            for (size_t pos : c.order) {
                ASSERT_EQ(sdaiDeleteInstance(points[pos]), 0);
                expected.erase(std::find(expected.begin(), expected.end(), points[pos]));
            }
            if (walking) {
                std::vector<SdaiInstance> walked;
                while (sdaiNext(it) == sdaiTRUE) {
                    SdaiInstance cur = 0;
                    sdaiGetAggrByIterator(it, sdaiINSTANCE, &cur);
                    walked.push_back(cur);
                }
                EXPECT_EQ(walked, expected);
                sdaiDeleteIterator(it);
            }
            // An iterator steps over places whose instance is gone; the count and the members by index show
            // a deleted instance the extent still names.
            SdaiAggr after = sdaiGetEntityExtent(model, Entity("Point"));
            EXPECT_EQ(Members(after), expected);
            std::vector<SdaiInstance> byIndex(size_t(sdaiGetMemberCount(after)), 0);
            for (size_t i = 0; i < byIndex.size(); ++i)
                sdaiGetAggrByIndex(after, SdaiInteger(i), sdaiINSTANCE, &byIndex[i]);
            EXPECT_EQ(byIndex, expected);
        }
    }
}

// The first inverse read of a large model builds its reference index, a pass over every instance: the index
// progress hears how far it has come, from none to all, every few thousand instances.
TEST_F(ModelTest, BuildingTheReferenceIndexTellsItsProgress) {
    struct Heard {
        std::vector<std::pair<int64_t, int64_t>> calls;
    } heard;
    constexpr int kLines = 5000;
    SdaiInstance firstPoint = 0;
    for (int i = 0; i < kLines; ++i) {
        SdaiInstance a = New("Point"), b = New("Point");
        if (i == 0)
            firstPoint = a;
        NewLine(a, b);
    }
    edmiSetModelIndexProgress(
        [](int64_t done, int64_t total, void* user) { static_cast<Heard*>(user)->calls.emplace_back(done, total); },
        &heard);
    EXPECT_EQ(Inverse(firstPoint, "Point", "UsedBy").size(), 1u);
    edmiSetModelIndexProgress(nullptr, nullptr);
    ASSERT_GE(heard.calls.size(), 4u); // the start, 15,000 instances twice by 4,096, the end
    const int64_t total = heard.calls.front().second;
    EXPECT_GE(total, 2 * 3 * kLines);
    EXPECT_EQ(heard.calls.front().first, 0);
    EXPECT_EQ(heard.calls.back(), std::make_pair(total, total));
    for (size_t i = 1; i < heard.calls.size(); ++i) {
        EXPECT_GE(heard.calls[i].first, heard.calls[i - 1].first);
        EXPECT_EQ(heard.calls[i].second, total);
    }
}

// Inverse attributes follow every change of the references they invert, whichever call made it.
TEST_F(ModelTest, InverseAttributesFollowPutsUnsetsAndDeletions) {
    SdaiInstance p1 = New("Point"), p2 = New("Point"), p3 = New("Point");
    SdaiInstance l1 = NewLine(p1, p2);
    SdaiInstance l2 = NewLine(p2, p2); // twice the same point: listed once
    EXPECT_EQ(Inverse(p1, "Point", "UsedBy"), (std::vector<SdaiInstance>{l1}));
    EXPECT_EQ(Inverse(p2, "Point", "UsedBy"), (std::vector<SdaiInstance>{l1, l2}));
    EXPECT_EQ(sdaiTestAttr(p3, Attr("Point", "UsedBy")), sdaiFALSE);
    EXPECT_EQ(sdaiTestAttr(p1, Attr("Point", "UsedBy")), sdaiTRUE);

    // A member put by index moves the reference.
    SdaiAggr ends = 0;
    sdaiGetAttr(l1, Attr("Line", "Ends"), sdaiAGGR, &ends);
    sdaiPutAggrByIndex(ends, 0, sdaiINSTANCE, p3);
    EXPECT_TRUE(Inverse(p1, "Point", "UsedBy").empty());
    EXPECT_EQ(Inverse(p3, "Point", "UsedBy"), (std::vector<SdaiInstance>{l1}));
    // A single-valued read gives the first referring instance; none is code 26.
    SdaiInstance first = 0;
    ASSERT_NE(sdaiGetAttr(p3, Attr("Point", "UsedBy"), sdaiINSTANCE, &first), nullptr);
    EXPECT_EQ(first, l1);
    EXPECT_EQ(sdaiGetAttr(p1, Attr("Point", "UsedBy"), sdaiINSTANCE, &first), nullptr);
    EXPECT_EQ(LastSeen(), edmiE_VALUE_UNSET);

    // An inverse declared on the supertype, over a SET attribute; only the FOR attribute counts.
    SdaiInstance rel = New("Relation");
    sdaiPutAttrBN(rel, "Relating", sdaiINSTANCE, p1);
    SdaiAggr related = sdaiCreateAggrBN(rel, "Related");
    sdaiAdd(related, sdaiINSTANCE, p2);
    sdaiAdd(related, sdaiINSTANCE, l1);
    EXPECT_EQ(Inverse(p2, "Root", "Relations"), (std::vector<SdaiInstance>{rel}));
    EXPECT_EQ(Inverse(l1, "Root", "Relations"), (std::vector<SdaiInstance>{rel}));
    EXPECT_TRUE(Inverse(p1, "Root", "Relations").empty()); // p1 is only Relating

    // A new aggregate replaces the old one, and an unset drops all.
    SdaiAggr fresh = sdaiCreateAggrBN(rel, "Related");
    sdaiAdd(fresh, sdaiINSTANCE, p3);
    EXPECT_TRUE(Inverse(p2, "Root", "Relations").empty());
    EXPECT_EQ(Inverse(p3, "Root", "Relations"), (std::vector<SdaiInstance>{rel}));
    sdaiUnsetAttr(rel, Attr("Relation", "Related"));
    EXPECT_TRUE(Inverse(p3, "Root", "Relations").empty());
    // The replaced aggregate's id is gone.
    EXPECT_EQ(sdaiGetMemberCount(related), 0);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);

    // Deleting a referring instance removes it from the inverse; an aggregate id read earlier sees it.
    SdaiAggr usedBy = 0;
    sdaiGetAttr(p2, Attr("Point", "UsedBy"), sdaiAGGR, &usedBy);
    EXPECT_EQ(sdaiDeleteInstance(l2), 0);
    EXPECT_EQ(sdaiGetMemberCount(usedBy), 1);
    EXPECT_EQ(Inverse(p2, "Point", "UsedBy"), (std::vector<SdaiInstance>{l1}));
}

// Many references to one instance, some twice from the same aggregate: counts stay exact while the index
// moves from its built form to the instance's own hashed list.
TEST_F(ModelTest, ManyReferencesToOneInstanceStayExact) {
    SdaiInstance p = New("Point"), q = New("Point");
    std::vector<SdaiInstance> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(NewLine(p, p));
    EXPECT_EQ(Inverse(p, "Point", "UsedBy").size(), 40u); // builds the index
    std::vector<SdaiAggr> ends;
    for (SdaiInstance l : lines) {
        SdaiAggr e = 0;
        sdaiGetAttrBN(l, "Ends", sdaiAGGR, &e);
        ends.push_back(e);
    }
    for (int i = 0; i < 20; ++i)
        sdaiPutAggrByIndex(ends[size_t(i)], 0, sdaiINSTANCE, q);
    EXPECT_EQ(Inverse(p, "Point", "UsedBy").size(), 40u); // each still holds p once
    EXPECT_EQ(Inverse(q, "Point", "UsedBy").size(), 20u);
    for (int i = 0; i < 20; ++i)
        sdaiPutAggrByIndex(ends[size_t(i)], 1, sdaiINSTANCE, q);
    std::vector<SdaiInstance> rest(lines.begin() + 20, lines.end());
    EXPECT_EQ(Inverse(p, "Point", "UsedBy"), rest);
    EXPECT_EQ(sdaiDeleteInstance(p), edmiE_INSTANCE_REFERENCED);
    for (SdaiInstance l : rest)
        EXPECT_EQ(sdaiDeleteInstance(l), 0);
    EXPECT_TRUE(Inverse(p, "Point", "UsedBy").empty());
    EXPECT_EQ(sdaiDeleteInstance(p), 0);
    EXPECT_EQ(sdaiDeleteInstance(q), edmiE_INSTANCE_REFERENCED);
}

// One aggregate naming an instance more often than a reference counter holds: the references past the full
// counter are kept too, and removing them one by one (through the counters and the hashed list) frees the
// instance exactly when the last one goes.
// Both when the index is built from the model (the references made before the first question) and when it is
// kept along with the writes (built before them, while the model is empty).
TEST_F(ModelTest, ReferencesPastAFullCounterAreRemovedExactly) {
    for (bool indexFirst : {false, true}) {
        SCOPED_TRACE(indexFirst ? "index built before the references" : "index built from them");
        ReferencesPastAFullCounter(indexFirst);
    }
}

void ModelTest::ReferencesPastAFullCounter(bool indexFirst) {
    constexpr int kTimes = 70000; // more than one 16-bit counter
    SdaiInstance p = New("Point"), q = New("Point");
    if (indexFirst)
        EXPECT_TRUE(Inverse(p, "Point", "UsedBy").empty());
    SdaiInstance chain = New("Chain");
    SdaiAggr links = sdaiCreateAggr(chain, Attr("Chain", "Links"));
    for (int i = 0; i < kTimes; ++i)
        sdaiAppend(links, sdaiINSTANCE, p);
    ASSERT_EQ(sdaiGetMemberCount(links), kTimes);
    std::vector<SdaiInstance> others; // enough sources for the hashed list
    for (int i = 0; i < 20; ++i)
        others.push_back(NewLine(p, q));
    EXPECT_EQ(Inverse(p, "Point", "UsedBy").size(), 20u);
    for (int i = 0; i + 1 < kTimes; ++i)
        sdaiPutAggrByIndex(links, i, sdaiINSTANCE, q);
    for (SdaiInstance line : others)
        ASSERT_EQ(sdaiDeleteInstance(line), 0);
    EXPECT_EQ(sdaiDeleteInstance(p), edmiE_INSTANCE_REFERENCED); // the last link still names it
    sdaiPutAggrByIndex(links, kTimes - 1, sdaiINSTANCE, q);
    EXPECT_EQ(sdaiDeleteInstance(p), 0);
}

// Members appended one by one grow their aggregate in place while nothing else was made since, and move when
// something was; either way every member keeps its value and code, across the sizes where the growth changes.
TEST_F(ModelTest, AggregatesFilledMemberByMemberKeepEveryMember) {
    for (bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved ? "another aggregate filled in between" : "filled alone");
        SdaiInstance a = New("Chain"), b = New("Chain");
        SdaiAggr linksA = sdaiCreateAggr(a, Attr("Chain", "Links"));
        SdaiAggr linksB = sdaiCreateAggr(b, Attr("Chain", "Links"));
        std::vector<SdaiInstance> points;
        for (int i = 0; i < 40; ++i)
            points.push_back(New("Point"));
        for (int i = 0; i < 40; ++i) {
            sdaiAppend(linksA, sdaiINSTANCE, points[size_t(i)]);
            if (interleaved)
                sdaiAppend(linksB, sdaiINSTANCE, points[size_t(39 - i)]);
            ASSERT_EQ(sdaiGetMemberCount(linksA), i + 1);
            for (int k = 0; k <= i; ++k) {
                SdaiInstance m = 0;
                ASSERT_NE(sdaiGetAggrByIndex(linksA, k, sdaiINSTANCE, &m), nullptr);
                ASSERT_EQ(m, points[size_t(k)]) << "member " << k << " of " << i + 1;
            }
        }
        EXPECT_EQ(Members(linksB), interleaved ? std::vector<SdaiInstance>(points.rbegin(), points.rend())
                                               : std::vector<SdaiInstance>{});
        // Reals through integers (converted), grown in place from one member to three.
        SdaiInstance p = New("Point");
        SdaiAggr coords = sdaiCreateAggr(p, Attr("Point", "Coordinates"));
        sdaiAppend(coords, sdaiREAL, 1.5);
        if (interleaved)
            New("Point");
        sdaiAppend(coords, sdaiINTEGER, 2);
        sdaiAppend(coords, sdaiREAL, -3.25);
        double x = 0;
        ASSERT_NE(sdaiGetAggrByIndex(coords, 0, sdaiREAL, &x), nullptr);
        EXPECT_EQ(x, 1.5);
        ASSERT_NE(sdaiGetAggrByIndex(coords, 1, sdaiREAL, &x), nullptr);
        EXPECT_EQ(x, 2.0);
        ASSERT_NE(sdaiGetAggrByIndex(coords, 2, sdaiREAL, &x), nullptr);
        EXPECT_EQ(x, -3.25);
        EXPECT_EQ(sdaiGetAggrByIndex(coords, 3, sdaiREAL, &x), nullptr);
    }
}

// An instance referred to at most once keeps a one-entry list: it empties, fills again from another instance,
// counts a second reference from the same slot, and becomes a longer list with a second referrer.
TEST_F(ModelTest, AOnceReferencedInstanceFollowsItsReferrers) {
    SdaiInstance p = New("Point"), q = New("Point");
    EXPECT_TRUE(Inverse(p, "Point", "UsedBy").empty()); // builds the index: the lists are kept along
    SdaiInstance first = NewLine(p, q);
    EXPECT_EQ(Inverse(p, "Point", "UsedBy"), std::vector<SdaiInstance>{first});
    SdaiAggr ends = 0;
    sdaiGetAttrBN(first, "Ends", sdaiAGGR, &ends);
    sdaiPutAggrByIndex(ends, 0, sdaiINSTANCE, q);
    EXPECT_TRUE(Inverse(p, "Point", "UsedBy").empty());
    SdaiInstance second = NewLine(p, p); // one slot, twice
    EXPECT_EQ(Inverse(p, "Point", "UsedBy"), std::vector<SdaiInstance>{second});
    SdaiAggr secondEnds = 0;
    sdaiGetAttrBN(second, "Ends", sdaiAGGR, &secondEnds);
    sdaiPutAggrByIndex(secondEnds, 0, sdaiINSTANCE, q);
    EXPECT_EQ(Inverse(p, "Point", "UsedBy"), std::vector<SdaiInstance>{second}); // still once
    SdaiInstance third = NewLine(q, p);
    EXPECT_EQ(Inverse(p, "Point", "UsedBy"), (std::vector<SdaiInstance>{second, third}));
    EXPECT_EQ(sdaiDeleteInstance(p), edmiE_INSTANCE_REFERENCED);
    ASSERT_EQ(sdaiDeleteInstance(second), 0);
    ASSERT_EQ(sdaiDeleteInstance(third), 0);
    EXPECT_EQ(sdaiDeleteInstance(p), 0);
}

// A long set keeps a hash of its instance members: a member replaced in place leaves it, so that adding it
// again adds it.
TEST_F(ModelTest, AMemberReplacedInALongSetCanBeAddedAgain) {
    SdaiInstance holder = New("Holder");
    SdaiAggr items = sdaiCreateAggr(holder, Attr("Holder", "Items"));
    std::vector<SdaiInstance> points;
    for (int i = 0; i < 40; ++i) { // past the length from which the set keeps its hash
        points.push_back(New("Point"));
        sdaiAdd(items, sdaiINSTANCE, points.back());
    }
    ASSERT_EQ(sdaiGetMemberCount(items), 40);
    sdaiPutAggrByIndex(items, 0, sdaiINSTANCE, New("Point"));
    sdaiAdd(items, sdaiINSTANCE, points[0]);
    EXPECT_EQ(sdaiGetMemberCount(items), 41);
    sdaiAdd(items, sdaiINSTANCE, points[1]); // still a member: not added twice
    EXPECT_EQ(sdaiGetMemberCount(items), 41);
}

// The member hash of long sets: ids inserted and erased at random (a narrow range, so that they collide and
// runs of them form; an erase moves later ids of a run back) answer as a reference set does, at every size the
// table passes through.
TEST(IdSet, AgreesWithAReferenceSetThroughInsertsAndErases) {
    for (uint32_t range : {64u, 1000u, 100000u}) {
        SCOPED_TRACE("ids below " + std::to_string(range));
        edmkit::IdSet set;
        std::set<SdaiId> reference;
        std::mt19937 random(range);
        for (int step = 0; step < 20000; ++step) {
            const SdaiId id = SdaiId(1 + random() % range);
            // Inserts outweigh erases for the first half, erases the second, so the set grows and shrinks.
            const bool insert = random() % 10 < (step < 10000 ? 7u : 3u);
            if (insert) {
                set.Insert(id);
                reference.insert(id);
            } else {
                set.Erase(id);
                reference.erase(id);
            }
            ASSERT_EQ(set.Size(), reference.size()) << "step " << step;
            if (step % 97 == 0)
                for (SdaiId probe = 1; probe <= std::min<uint32_t>(range, 2000); ++probe)
                    ASSERT_EQ(set.Contains(probe), reference.count(probe) > 0) << "step " << step << ", id " << probe;
        }
        for (SdaiId id : reference)
            EXPECT_TRUE(set.Contains(id));
        set.Clear();
        EXPECT_FALSE(set.Contains(*reference.begin()));
        EXPECT_EQ(set.Size(), 0u);
    }
}

// A much-referenced instance's list is hashed; references removed in scattered order (each removal moves the
// last entry into the gap and reorders the hash) and added again leave the inverse exact. The referring
// instances' ids come with irregular gaps, so that their entries collide in the hash as real ones do.
TEST_F(ModelTest, AHashedListStaysExactThroughScatteredRemovals) {
    SdaiInstance hub = New("Point");
    EXPECT_TRUE(Inverse(hub, "Point", "UsedBy").empty()); // builds the index: the lists are kept along
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    std::vector<SdaiInstance> lines;
    std::vector<SdaiAggr> ends;
    for (int i = 0; i < 500; ++i) {
        for (uint32_t gap = next() % 40; gap > 0; --gap) // ids used and given back
            sdaiDeleteIterator(sdaiCreateIterator(sdaiGetEntityExtent(model, Entity("Point"))));
        lines.push_back(NewLine(hub, hub));
        SdaiAggr e = 0;
        sdaiGetAttrBN(lines.back(), "Ends", sdaiAGGR, &e);
        ends.push_back(e);
        sdaiPutAggrByIndex(e, 1, sdaiINSTANCE, New("Point"));
    }
    std::set<SdaiInstance> using_(lines.begin(), lines.end());
    SdaiInstance other = New("Point");
    for (int round = 0; round < 1000; ++round) {
        next();
        const size_t k = (state >> 8) % lines.size();
        const bool uses = using_.count(lines[k]) > 0;
        sdaiPutAggrByIndex(ends[k], 0, sdaiINSTANCE, uses ? other : hub);
        if (uses)
            using_.erase(lines[k]);
        else
            using_.insert(lines[k]);
        if (round % 50 == 49) {
            std::vector<SdaiInstance> want(using_.begin(), using_.end()); // ids count up in creation order
            ASSERT_EQ(Inverse(hub, "Point", "UsedBy"), want) << "after round " << round;
        }
    }
}

// The index built before the writes, as an export asks its first inverse of a near-empty model: each changed
// instance gets a list of its own, which grows with its references from one entry to many (and to a hashed
// list), and the lists of deleted instances are used again for new ones; every inverse still names exactly
// the instances that refer.
TEST_F(ModelTest, InversesFollowWritesMadeAfterTheIndexWasBuilt) {
    SdaiInstance hub = New("Point");
    EXPECT_TRUE(Inverse(hub, "Point", "UsedBy").empty()); // builds the index
    constexpr int kPoints = 30;
    std::vector<SdaiInstance> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back(New("Point"));
    std::map<SdaiInstance, std::vector<SdaiInstance>> expected; // point -> lines using it, in creation order
    std::vector<SdaiInstance> allLines;
    // Point i is used by i lines, made in turns so that the lists grow side by side.
    for (int round = 0; round < kPoints; ++round)
        for (int i = round + 1; i < kPoints; ++i) {
            SdaiInstance line = NewLine(points[size_t(i)], hub);
            expected[points[size_t(i)]].push_back(line);
            allLines.push_back(line);
        }
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (auto& [point, lines] : expected)
            EXPECT_EQ(Inverse(point, "Point", "UsedBy"), lines);
        EXPECT_EQ(Inverse(hub, "Point", "UsedBy"), allLines);
    };
    check("after the lines were made");
    // Every other line of each point goes; the lists shrink.
    std::set<SdaiInstance> deleted;
    for (auto& [point, lines] : expected) {
        std::vector<SdaiInstance> kept;
        for (size_t k = 0; k < lines.size(); ++k)
            if (k % 2) {
                ASSERT_EQ(sdaiDeleteInstance(lines[k]), 0);
                deleted.insert(lines[k]);
            } else {
                kept.push_back(lines[k]);
            }
        lines = kept;
    }
    allLines.erase(std::remove_if(allLines.begin(), allLines.end(), [&](SdaiInstance l) { return deleted.count(l) > 0; }),
                   allLines.end());
    check("after every other line was deleted");
    // The first ten points go with their lines; new points take their lists' room.
    for (size_t i = 0; i < 10; ++i) {
        for (SdaiInstance l : expected[points[i]]) {
            ASSERT_EQ(sdaiDeleteInstance(l), 0);
            allLines.erase(std::find(allLines.begin(), allLines.end(), l));
        }
        expected.erase(points[i]);
        ASSERT_EQ(sdaiDeleteInstance(points[i]), 0);
    }
    for (int i = 0; i < 10; ++i) {
        SdaiInstance point = New("Point");
        for (int k = 0; k <= i; ++k) {
            SdaiInstance line = NewLine(point, hub);
            expected[point].push_back(line);
            allLines.push_back(line);
        }
    }
    check("after points were deleted and new ones made");
}

// An instance's references are found by its place in its extent (its own list once changed after the index was
// built, else its part of the built index): deleting more than half of the points compacts their extent (or
// leaves holes while an iterator walks it), and the references of the points left, some referred to once, some
// many times, must follow them; a deleted point's must not pass to another.
TEST_F(ModelTest, ReferenceListsFollowTheirInstancesThroughExtentCompaction) {
    for (bool indexFirst : {true, false})
    for (bool walking : {false, true}) {
        SCOPED_TRACE(std::string(indexFirst ? "index built before the lines were made" : "index built after") +
                     (walking ? ", an iterator walking the extent" : ", no iterator"));
        SdaiInstance hub = New("Point");
        if (indexFirst) // later writes make own lists
            EXPECT_TRUE(Inverse(hub, "Point", "UsedBy").empty());
        constexpr size_t kPoints = 40;
        std::vector<SdaiInstance> points;
        std::map<SdaiInstance, std::vector<SdaiInstance>> users;
        for (size_t i = 0; i < kPoints; ++i) {
            points.push_back(New("Point"));
            // None, one (a single entry), a few (a short list) or many (a long list) users, by turns.
            const size_t count = i % 4 == 0 ? 0 : i % 4 == 1 ? 1 : i % 4 == 2 ? 3 : 20;
            for (size_t k = 0; k < count; ++k)
                users[points.back()].push_back(NewLine(points.back(), hub));
        }
        if (!indexFirst) {
            // The points' references are in the index built now; only those that change get own lists. (An
            // instance made by the bulk path, as a reader makes them, leaves the index of the round before stale.)
            edmkit::Model::InstanceById(hub)->Owner().CreateInstance(*schema->FindEntity("Mark"));
            EXPECT_EQ(Inverse(points[1], "Point", "UsedBy"), users[points[1]]);
        }
        SdaiAggr extent = sdaiGetEntityExtent(model, Entity("Point"));
        SdaiIterator it = walking ? sdaiCreateIterator(extent) : 0;
        // The first three of every four points go (with their users), so the last of each four stays.
        std::vector<SdaiInstance> kept;
        for (size_t i = 0; i < kPoints; ++i) {
            if (i % 4 == 3 && i != kPoints - 1) {
                kept.push_back(points[i]);
                continue;
            }
            for (SdaiInstance line : users[points[i]])
                ASSERT_EQ(sdaiDeleteInstance(line), 0);
            users.erase(points[i]);
            ASSERT_EQ(sdaiDeleteInstance(points[i]), 0);
        }
        if (it)
            sdaiDeleteIterator(it);
        // Points made after the deletions start without users, and take new ones.
        const SdaiInstance fresh = New("Point");
        users[fresh].push_back(NewLine(fresh, fresh));
        kept.push_back(fresh);
        for (SdaiInstance p : kept) {
            EXPECT_EQ(Inverse(p, "Point", "UsedBy"), users[p]);
            EXPECT_EQ(sdaiDeleteInstance(p), edmiE_INSTANCE_REFERENCED);
        }
        // Once its users are gone, a kept point may be deleted.
        for (SdaiInstance line : users[kept.front()])
            ASSERT_EQ(sdaiDeleteInstance(line), 0);
        EXPECT_EQ(sdaiDeleteInstance(kept.front()), 0);
        EXPECT_EQ(Inverse(kept[1], "Point", "UsedBy"), users[kept[1]]);
        // The next round starts from an empty model.
        for (SdaiInstance line : Members(sdaiGetEntityExtent(model, Entity("Line"))))
            ASSERT_EQ(sdaiDeleteInstance(line), 0);
        for (SdaiInstance p : Members(sdaiGetEntityExtent(model, Entity("Point"))))
            ASSERT_EQ(sdaiDeleteInstance(p), 0);
    }
}

// Inverse values are read at once by their callers; only the most recent thousands keep their ids.
TEST_F(ModelTest, OldInverseAggregatesAreDroppedNotLeaked) {
    SdaiInstance target = New("Point");
    SdaiInstance line = NewLine(target, target);
    std::vector<SdaiAggr> views;
    for (int i = 0; i < 5000; ++i) {
        SdaiInstance p = New("Point");
        SdaiAggr a = 0;
        sdaiGetAttr(p, Attr("Point", "UsedBy"), sdaiAGGR, &a);
        views.push_back(a);
    }
    SdaiAggr a = 0;
    ASSERT_NE(sdaiGetAttr(target, Attr("Point", "UsedBy"), sdaiAGGR, &a), nullptr);
    EXPECT_EQ(Members(a), (std::vector<SdaiInstance>{line}));
    SeenCodes().clear();
    EXPECT_EQ(sdaiGetMemberCount(views.front()), 0);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER); // dropped: the id names nothing
    SeenCodes().clear();
    EXPECT_EQ(sdaiGetMemberCount(views.back()), 0);
    EXPECT_TRUE(SeenCodes().empty()); // recent: still there, and empty
}

TEST_F(ModelTest, DeletionIsRefusedWhileReferencedUntilReferencesAreRemoved) {
    SdaiInstance p1 = New("Point"), p2 = New("Point");
    SdaiInstance l1 = NewLine(p1, p2);
    SdaiInstance h = New("Holder");
    sdaiPutAttrBN(h, "Target", sdaiINSTANCE, p1);
    SdaiSelect sel{};
    sel.type = sdaiINSTANCE;
    sel.value.instVal = p1;
    sdaiPutAttrBN(h, "Item", sdaiADB, &sel);

    EXPECT_EQ(sdaiDeleteInstance(p1), edmiE_INSTANCE_REFERENCED);
    EXPECT_EQ(LastSeen(), edmiE_INSTANCE_REFERENCED);
    EXPECT_EQ(sdaiGetInstanceType(p1), Entity("Point")); // still there

    EXPECT_EQ(edmiDeleteInstanceReferences(p1), 0);
    EXPECT_EQ(sdaiTestAttrBN(h, "Target"), sdaiFALSE);
    EXPECT_EQ(sdaiTestAttrBN(h, "Item"), sdaiFALSE);
    SdaiAggr ends = 0;
    sdaiGetAttrBN(l1, "Ends", sdaiAGGR, &ends);
    EXPECT_EQ(Members(ends), (std::vector<SdaiInstance>{p2}));

    EXPECT_EQ(sdaiDeleteInstance(p1), 0);
    SeenCodes().clear();
    EXPECT_EQ(sdaiGetInstanceType(p1), 0u);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    // A self-reference does not block deletion.
    SdaiInstance self = New("Holder");
    sdaiPutAttrBN(self, "Target", sdaiINSTANCE, self);
    EXPECT_EQ(sdaiDeleteInstance(self), 0);
}

TEST_F(ModelTest, DeepDeleteNeverDeletesAnInstanceStillReferenced) {
    SdaiInstance shared = New("Point"), own = New("Point"), chained = New("Point");
    SdaiInstance l1 = NewLine(own, shared);
    SdaiInstance l2 = NewLine(shared, chained);
    SdaiInstance h = New("Holder");
    sdaiPutAttrBN(h, "Target", sdaiINSTANCE, l1);
    // l1 is referenced by h: refused.
    EXPECT_EQ(edmiDeepDeleteInstance(l1), edmiE_INSTANCE_REFERENCED);
    // Deleting h deeply takes l1 and `own` with it, but `shared` stays for l2.
    EXPECT_EQ(edmiDeepDeleteInstance(h), 0);
    EXPECT_EQ(sdaiGetInstanceType(h), 0u);
    EXPECT_EQ(sdaiGetInstanceType(l1), 0u);
    EXPECT_EQ(sdaiGetInstanceType(own), 0u);
    EXPECT_EQ(sdaiGetInstanceType(shared), Entity("Point"));
    EXPECT_EQ(sdaiGetInstanceType(l2), Entity("Line"));
    EXPECT_EQ(Inverse(shared, "Point", "UsedBy"), (std::vector<SdaiInstance>{l2}));
    // The way the add-on deletes: references first, then deeply. l2 goes, and both points with it.
    EXPECT_EQ(edmiDeleteInstanceReferences(l2), 0);
    EXPECT_EQ(edmiDeepDeleteInstance(l2), 0);
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtent(model, Entity("Point"))), 0);
}

TEST_F(ModelTest, ADeepDeletionOfAnInstanceThatRefersToNothingTakesThatInstanceAlone) {
    SdaiInstance leaf = New("Point"), other = New("Point");
    SdaiInstance line = NewLine(leaf, other);
    // An inverse asked first leaves the index answering for instances with inverses only.
    EXPECT_EQ(Inverse(other, "Point", "UsedBy"), (std::vector<SdaiInstance>{line}));
    // Still referred to by the line: refused, nothing deleted.
    EXPECT_EQ(edmiDeepDeleteInstance(leaf), edmiE_INSTANCE_REFERENCED);
    EXPECT_EQ(sdaiGetInstanceType(leaf), Entity("Point"));
    // Its references removed, it goes alone: the line and the other point stay.
    EXPECT_EQ(edmiDeleteInstanceReferences(leaf), 0);
    EXPECT_EQ(edmiDeepDeleteInstance(leaf), 0);
    EXPECT_EQ(sdaiGetInstanceType(leaf), 0u);
    EXPECT_EQ(sdaiGetInstanceType(line), Entity("Line"));
    EXPECT_EQ(Inverse(other, "Point", "UsedBy"), (std::vector<SdaiInstance>{line}));
    // An instance whose one reference is to itself goes the same way.
    SdaiInstance self = New("Holder");
    sdaiPutAttrBN(self, "Target", sdaiINSTANCE, self);
    EXPECT_EQ(edmiDeepDeleteInstance(self), 0);
    EXPECT_EQ(sdaiGetInstanceType(self), 0u);
    // A holder of the line still takes the line and its last point with it.
    SdaiInstance holder = New("Holder");
    sdaiPutAttrBN(holder, "Target", sdaiINSTANCE, line);
    EXPECT_EQ(edmiDeepDeleteInstance(holder), 0);
    EXPECT_EQ(sdaiGetInstanceType(line), 0u);
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtent(model, Entity("Point"))), 0);
}

// What the writers cannot hold, wherever an instance holds it: an attribute, an aggregate member, a select value.
TEST_F(ModelTest, NonFiniteRealsAreFoundInAttributesMembersAndSelects) {
    struct Case {
        const char* where;
        std::function<void(SdaiInstance holder, SdaiInstance point, double value)> put;
        bool inPoint;
    };
    const Case cases[] = {
        {"attribute", [this](SdaiInstance h, SdaiInstance, double v) {
             sdaiPutAttr(h, Attr("Holder", "Ratio"), sdaiREAL, v);
         }, false},
        {"aggregate member", [this](SdaiInstance, SdaiInstance p, double v) {
             SdaiAggr xyz = sdaiCreateAggr(p, Attr("Point", "Coordinates"));
             sdaiAppend(xyz, sdaiREAL, 1.0);
             sdaiAppend(xyz, sdaiREAL, v);
         }, true},
        {"select value", [this](SdaiInstance h, SdaiInstance, double v) {
             SdaiId length = TypeId("Length");
             SdaiSelect value{};
             value.nTypes = 1;
             value.type = sdaiREAL;
             value.typePath = &length;
             value.value.realVal = v;
             sdaiPutAttr(h, Attr("Holder", "Amount"), sdaiADB, &value);
         }, false},
    };
    const double values[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 2.5};
    for (const Case& c : cases)
        for (double v : values) {
            SCOPED_TRACE(std::string(c.where) + " " + std::to_string(v));
            SdaiInstance holder = New("Holder"), point = New("Point");
            sdaiPutAttr(holder, Attr("Holder", "Target"), sdaiINSTANCE, point);
            c.put(holder, point, v);
            SdaiInteger count = -1;
            SdaiInstance found[4] = {};
            ASSERT_EQ(edmiGetNonFiniteInstances(model, 4, found, &count), 0);
            if (std::isfinite(v)) {
                EXPECT_EQ(count, 0);
            } else {
                ASSERT_EQ(count, 1);
                EXPECT_EQ(found[0], c.inPoint ? point : holder);
            }
            EXPECT_EQ(edmiDeleteInstanceReferences(holder), 0);
            EXPECT_EQ(edmiDeepDeleteInstance(holder), 0);
        }
    // The count alone, and what a bad call gets.
    SdaiInstance a = New("Holder"), b = New("Holder");
    sdaiPutAttr(a, Attr("Holder", "Ratio"), sdaiREAL, std::nan(""));
    sdaiPutAttr(b, Attr("Holder", "Ratio"), sdaiREAL, HUGE_VAL);
    SdaiInteger count = 0;
    SdaiInstance first = 0;
    EXPECT_EQ(edmiGetNonFiniteInstances(model, 1, &first, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, a);
    EXPECT_EQ(edmiGetNonFiniteInstances(model, 1, nullptr, &count), edmiE_BAD_PARAMETER);
    EXPECT_EQ(edmiGetNonFiniteInstances(model, 0, nullptr, nullptr), edmiE_BAD_PARAMETER);
}

// An instance left out takes with it the relations it would leave without a required value, and what only they
// used; a relation that still relates others keeps them.
TEST_F(ModelTest, AnInstanceLeftOutTakesTheRelationsItLeavesIncomplete) {
    SdaiInstance anchor = New("Holder"), leaving = New("Holder"), kept = New("Holder"), onlyRelated = New("Holder");
    SdaiInstance own = New("Point"), shared = New("Point");
    sdaiPutAttrBN(leaving, "Target", sdaiINSTANCE, own);
    SdaiInstance line = NewLine(shared, own);
    sdaiPutAttrBN(kept, "Target", sdaiINSTANCE, shared);
    auto relation = [&](SdaiInstance relating, std::vector<SdaiInstance> related) {
        SdaiInstance r = New("Relation");
        sdaiPutAttrBN(r, "Relating", sdaiINSTANCE, relating);
        SdaiAggr set = sdaiCreateAggrBN(r, "Related");
        for (SdaiInstance i : related)
            sdaiAdd(set, sdaiINSTANCE, i);
        return r;
    };
    SdaiInstance relatesBoth = relation(anchor, {leaving, kept});
    SdaiInstance relatesFromIt = relation(leaving, {onlyRelated});
    SdaiInstance relatesIt = relation(anchor, {leaving});

    SdaiInstance users[4] = {};
    SdaiInteger count = 0;
    ASSERT_EQ(edmiGetInstanceUsers(leaving, 4, users, &count), 0);
    EXPECT_EQ(std::vector<SdaiInstance>(users, users + count),
              (std::vector<SdaiInstance>{relatesBoth, relatesFromIt, relatesIt}));

    ASSERT_EQ(edmiLeaveOutInstance(leaving), 0);
    EXPECT_EQ(sdaiGetInstanceType(leaving), 0u);
    // Its relation without it in a required place, and the one whose set it emptied, are gone, as is what only
    // they related.
    EXPECT_EQ(sdaiGetInstanceType(relatesFromIt), 0u);
    EXPECT_EQ(sdaiGetInstanceType(relatesIt), 0u);
    EXPECT_EQ(sdaiGetInstanceType(onlyRelated), 0u);
    // The relation of two keeps the other; the point a line still uses stays, with the line.
    SdaiAggr related = 0;
    ASSERT_NE(sdaiGetAttrBN(relatesBoth, "Related", sdaiAGGR, &related), nullptr);
    EXPECT_EQ(Members(related), (std::vector<SdaiInstance>{kept}));
    EXPECT_EQ(sdaiGetInstanceType(anchor), Entity("Holder"));
    EXPECT_EQ(sdaiGetInstanceType(own), Entity("Point"));
    EXPECT_EQ(sdaiGetInstanceType(line), Entity("Line"));
    EXPECT_EQ(edmiGetInstanceUsers(anchor, 4, users, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(edmiLeaveOutInstance(0), edmiE_BAD_PARAMETER);
}

TEST_F(ModelTest, AThrowingHandlerLeavesTheModelConsistent) {
    sdaiSetErrorHandler(ThrowingHandler);
    SdaiInstance p = New("Point");
    SdaiInstance l = NewLine(p, p);
    EdmiError caught = 0;
    try {
        sdaiDeleteInstance(p);
    } catch (const ToolkitError& e) {
        caught = e.code;
    }
    EXPECT_EQ(caught, edmiE_INSTANCE_REFERENCED);
    try {
        sdaiPutAttrBN(l, "Name", sdaiREAL, 1.0);
    } catch (const ToolkitError& e) {
        caught = e.code;
    }
    EXPECT_EQ(caught, edmiE_WRONG_TYPE);
    // Everything still answers as before the failures.
    EXPECT_EQ(Inverse(p, "Point", "UsedBy"), (std::vector<SdaiInstance>{l}));
    EXPECT_EQ(sdaiTestAttrBN(l, "Name"), sdaiFALSE);
    EXPECT_EQ(sdaiErrorQuery(), 0); // the last call succeeded
    sdaiSetErrorHandler(RecordingHandler);
    sdaiGetInstanceType(0);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_BAD_PARAMETER);
    EXPECT_EQ(sdaiErrorQuery(), 0); // the query reset it
}

TEST_F(ModelTest, BulkPathCreatesWithStepIdsAndResolvesForwardReferences) {
    SdaiInstance first = New("Point");
    edmkit::Model& m = edmkit::Model::InstanceById(first)->Owner();
    EXPECT_TRUE(Inverse(first, "Point", "UsedBy").empty()); // the index exists before the bulk writes
    const edmkit::EntityDef& line = *schema->FindEntity("Line");
    const edmkit::EntityDef& point = *schema->FindEntity("Point");
    edmkit::Instance* l = m.CreateInstance(line, 10);
    edmkit::Aggregate* ends = m.NewAggregate(l->Slot(1), sdaiLIST_KIND, 2);
    m.SetReference(ends->Member(0), 11); // not there yet
    m.SetReference(ends->Member(1), 99); // never there
    edmkit::Instance* p = m.CreateInstance(point, 11);
    std::vector<uint32_t> unresolved;
    EXPECT_FALSE(m.ResolveForwardReferences(&unresolved));
    EXPECT_EQ(unresolved, std::vector<uint32_t>{99});
    EXPECT_EQ(m.FindByStepId(10), l);
    EXPECT_EQ(edmiGetInstanceByStepId(model, 11), p->id);
    SdaiInteger stepId = 0;
    edmiGetStepIdOfInstance(p->id, &stepId);
    EXPECT_EQ(stepId, 11);
    // The index is built on demand from what the bulk path left.
    EXPECT_EQ(Inverse(p->id, "Point", "UsedBy"), (std::vector<SdaiInstance>{l->id}));
    EXPECT_EQ(sdaiDeleteInstance(p->id), edmiE_INSTANCE_REFERENCED);
}

// Inverse attributes ask only about instances of entities that have them: while nothing else is asked, the
// index leaves out the references to the others (here marks, as points and directions in a real model), also
// those written after it was built; the first question about such an instance (may it be deleted, who refers to
// it) makes the index whole. Whichever question comes first, the answers are the same.
TEST_F(ModelTest, TheIndexKeepsReferencesToInstancesWithoutInversesOnlyOnceAskedAboutThem) {
    enum class First { Inverse, Deletion, DeepDeletion, References };
    for (First first : {First::Inverse, First::Deletion, First::DeepDeletion, First::References}) {
        SCOPED_TRACE(int(first));
        for (const char* name : {"Marking", "Mark", "Line", "Point"})
            for (SdaiInstance old : Members(sdaiGetEntityExtent(model, Entity(name))))
                edmiDeepDeleteInstance(old);
        SdaiInstance p = New("Point"), q = New("Point");
        SdaiInstance line = NewLine(p, q);
        std::vector<SdaiInstance> marks;
        SdaiInstance marking = New("Marking");
        SdaiAggr list = sdaiCreateAggr(marking, Attr("Marking", "Marks"));
        for (int i = 0; i < 6; ++i) {
            marks.push_back(New("Mark"));
            sdaiAppend(list, sdaiINSTANCE, marks.back());
        }
        sdaiPutAttr(marking, Attr("Marking", "About"), sdaiINSTANCE, p);
        edmkit::Model& m = edmkit::Model::InstanceById(p)->Owner();
        switch (first) {
        case First::Inverse:
            EXPECT_EQ(Inverse(p, "Point", "UsedBy"), (std::vector<SdaiInstance>{line}));
            EXPECT_EQ(m.BuiltIndexEntries(), 3u); // the line's two ends and the marking's About, no mark
            break;
        case First::Deletion:
            EXPECT_EQ(sdaiDeleteInstance(marks[0]), edmiE_INSTANCE_REFERENCED);
            break;
        case First::DeepDeletion:
            EXPECT_EQ(edmiDeepDeleteInstance(marks[0]), edmiE_INSTANCE_REFERENCED);
            break;
        case First::References:
            EXPECT_EQ(edmiDeleteInstanceReferences(marks[0]), 0);
            EXPECT_EQ(sdaiDeleteInstance(marks[0]), 0);
            marks.erase(marks.begin());
            break;
        }
        // Written after the index was built: a mark more, and one taken out of the list.
        marks.push_back(New("Mark"));
        sdaiAppend(list, sdaiINSTANCE, marks.back());
        SdaiInstance loose = marks[1];
        SdaiAggr again = 0;
        ASSERT_TRUE(sdaiGetAttr(marking, Attr("Marking", "Marks"), sdaiAGGR, &again));
        SdaiIterator it = sdaiCreateIterator(again);
        while (sdaiNext(it) == sdaiTRUE) {
            SdaiInstance member = 0;
            sdaiGetAggrByIterator(it, sdaiINSTANCE, &member);
            if (member == loose) {
                sdaiDelete(it);
                break;
            }
        }
        sdaiDeleteIterator(it);
        EXPECT_EQ(sdaiDeleteInstance(marks.back()), edmiE_INSTANCE_REFERENCED);
        EXPECT_EQ(sdaiDeleteInstance(loose), 0);
        EXPECT_EQ(Inverse(p, "Point", "UsedBy"), (std::vector<SdaiInstance>{line}));
        EXPECT_EQ(Inverse(p, "Root", "Relations"), std::vector<SdaiInstance>{});
        EXPECT_EQ(sdaiDeleteInstance(p), edmiE_INSTANCE_REFERENCED);
        // Deleting the marking deep takes its marks, which nothing else names, and leaves the point.
        EXPECT_EQ(edmiDeepDeleteInstance(marking), 0);
        EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtent(model, Entity("Mark"))), 0);
        EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtent(model, Entity("Point"))), 2);
    }
}

TEST_F(ModelTest, DictionaryGivesEntityNamesAndErrorsHaveTexts) {
    SdaiRepository dict = sdaiOpenRepositoryBN("DictionaryRepository");
    ASSERT_NE(dict, 0u);
    EXPECT_NE(sdaiOpenModelBN(dict, "TEST_MODEL_DICTIONARY_DATA", sdaiRO), 0u);
    char* name = nullptr;
    ASSERT_NE(sdaiGetAttrBN(Entity("Holder"), "Name", sdaiSTRING, &name), nullptr);
    EXPECT_STREQ(name, "Holder");
    edmiFree(name);
    // An attribute's domain is asked for when a scratch aggregate of the attribute's type is made.
    SdaiId domain = 0;
    ASSERT_NE(sdaiGetAttrBN(Attr("Root", "Name"), "domain", sdaiINSTANCE, &domain), nullptr);
    EXPECT_EQ(domain, Attr("Root", "Name"));
    EXPECT_EQ(sdaiGetAttrBN(Attr("Root", "Name"), "Name", sdaiINSTANCE, &domain), nullptr);

    for (EdmiError code : {0, 4, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 11053, 11054, 11141,
                           11161, 11178, 11301, 11302, 11303}) {
        char* text = edmiGetErrorText(code);
        ASSERT_NE(text, nullptr);
        EXPECT_STRNE(text, "Unknown error code") << code;
        edmiFree(text);
    }
}

TEST_F(ModelTest, CallLogRecordsCallsInOrderWhileOn) {
    edmiSetCallLog(1);
    SdaiInstance p = New("Point");
    sdaiGetInstanceType(p);
    edmiSetCallLog(0);
    sdaiGetInstanceType(p);
    ASSERT_EQ(edmiGetCallLogCount(), 2);
    EXPECT_STREQ(edmiGetCallLogEntry(0), "sdaiCreateInstance");
    EXPECT_STREQ(edmiGetCallLogEntry(1), "sdaiGetInstanceType");
    EXPECT_EQ(edmiGetCallLogEntry(2), nullptr);
}

} // namespace
