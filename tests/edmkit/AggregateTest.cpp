// Aggregates of instances and scratch aggregates: members by index, iterators both ways, sets, copies.
#include "EdmkitFixture.h"

#include "core/IdSpace.h"
#include "model/Model.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace edmkit_test;

namespace {

class AggregateTest : public EdmkitTest {
protected:
    // The members of an aggregate read by index as `type`.
    template <typename T>
    std::vector<T> Members(SdaiAggr a, SdaiInteger type) {
        std::vector<T> out;
        for (SdaiInteger i = 0, n = sdaiGetMemberCount(a); i < n; ++i) {
            T v{};
            sdaiGetAggrByIndex(a, i, type, &v);
            out.push_back(v);
        }
        return out;
    }
    std::vector<SdaiInteger> Ints(SdaiAggr a) { return Members<SdaiInteger>(a, sdaiINTEGER); }
};

TEST_F(AggregateTest, OwnedAggregateByIndexAndIteratorsBothWays) {
    SdaiInstance p = New("Point");
    SdaiAggr coords = sdaiCreateAggrBN(p, "Coordinates");
    ASSERT_NE(coords, 0u);
    sdaiAppend(coords, sdaiREAL, 1.0);
    sdaiAppend(coords, sdaiINTEGER, 2); // an integer into a list of reals is kept as a real
    sdaiAppend(coords, sdaiREAL, 3.0);
    EXPECT_EQ(sdaiGetMemberCount(coords), 3);
    SdaiAggr again = 0;
    ASSERT_NE(sdaiGetAttrBN(p, "Coordinates", sdaiAGGR, &again), nullptr);
    EXPECT_EQ(again, coords); // the same aggregate keeps its id

    sdaiPutAggrByIndex(coords, 1, sdaiREAL, 20.0);
    double d = 0;
    ASSERT_NE(sdaiGetAggrByIndex(coords, 1, sdaiREAL, &d), nullptr);
    EXPECT_EQ(d, 20.0);
    EXPECT_EQ(sdaiGetAggrByIndex(coords, 3, sdaiREAL, &d), nullptr);
    EXPECT_EQ(LastSeen(), edmiE_INDEX_RANGE);
    sdaiAppend(coords, sdaiSTRING, "x");
    EXPECT_EQ(LastSeen(), edmiE_WRONG_TYPE);

    SdaiIterator it = sdaiCreateIterator(coords);
    std::vector<double> forward, backward;
    EXPECT_EQ(sdaiGetAggrByIterator(it, sdaiREAL, &d), nullptr); // before the first member
    EXPECT_EQ(LastSeen(), edmiE_NO_CURRENT_MEMBER);
    while (sdaiNext(it) == sdaiTRUE) {
        sdaiGetAggrByIterator(it, sdaiREAL, &d);
        forward.push_back(d);
    }
    EXPECT_EQ(sdaiNext(it), sdaiFALSE); // stays past the end
    sdaiEnd(it);
    while (sdaiPrevious(it) == sdaiTRUE) {
        sdaiGetAggrByIterator(it, sdaiREAL, &d);
        backward.push_back(d);
    }
    EXPECT_EQ(forward, (std::vector<double>{1.0, 20.0, 3.0}));
    EXPECT_EQ(backward, (std::vector<double>{3.0, 20.0, 1.0}));
    sdaiBeginning(it);
    ASSERT_EQ(sdaiNext(it), sdaiTRUE);
    sdaiPutAggrByIterator(it, sdaiREAL, 10.0);
    ASSERT_NE(sdaiGetAggrByIndex(coords, 0, sdaiREAL, &d), nullptr);
    EXPECT_EQ(d, 10.0);
    EXPECT_EQ(sdaiDeleteIterator(it), 0);
    sdaiBeginning(it);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER); // a deleted iterator is gone
}

// The way lists are emptied before a copy: from the end, deleting under the iterator while it steps back.
TEST_F(AggregateTest, DeletingUnderAnIteratorKeepsItsPlace) {
    SdaiAggr list = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINTEGER, 0);
    for (int i = 1; i <= 5; ++i)
        sdaiAppend(list, sdaiINTEGER, i);
    SdaiIterator it = sdaiCreateIterator(list);
    // Forward: delete the even ones; the following member comes next.
    std::vector<SdaiInteger> seen;
    while (sdaiNext(it) == sdaiTRUE) {
        SdaiInteger v = 0;
        sdaiGetAggrByIterator(it, sdaiINTEGER, &v);
        seen.push_back(v);
        if (v % 2 == 0)
            sdaiDelete(it);
    }
    EXPECT_EQ(seen, (std::vector<SdaiInteger>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Ints(list), (std::vector<SdaiInteger>{1, 3, 5}));
    sdaiDelete(it); // nothing current
    EXPECT_EQ(LastSeen(), edmiE_NO_CURRENT_MEMBER);
    // Backward, deleting all.
    sdaiEnd(it);
    int deleted = 0;
    while (sdaiPrevious(it) == sdaiTRUE) {
        sdaiDelete(it);
        ++deleted;
    }
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(sdaiGetMemberCount(list), 0);
    sdaiDeleteIterator(it);
    EXPECT_EQ(edmiDeleteAggr(list), 0);
    EXPECT_EQ(sdaiGetMemberCount(list), 0);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER); // deleted
}

TEST_F(AggregateTest, SetsKeepEachMemberOnceListsAndBagsKeepAll) {
    std::vector<SdaiInstance> points;
    for (int i = 0; i < 100; ++i)
        points.push_back(New("Point"));
    struct Case {
        SdaiInteger kind;
        SdaiInteger expected;
    };
    // Each point added twice; past 32 members sets switch to a hashed lookup, which must agree.
    for (Case c : {Case{sdaiLIST_KIND, 200}, Case{sdaiBAG_KIND, 200}, Case{sdaiSET_KIND, 100},
                   Case{sdaiUNIQUE_SET_KIND, 100}}) {
        SdaiAggr a = edmiCreateScratchAggr(c.kind, 0, 0, sdaiINSTANCE, 0);
        for (int round = 0; round < 2; ++round)
            for (SdaiInstance p : points)
                sdaiAdd(a, sdaiINSTANCE, p);
        EXPECT_EQ(sdaiGetMemberCount(a), c.expected) << c.kind;
        edmiDeleteAggr(a);
    }
    // Sets of simple values compare by value.
    SdaiAggr names = edmiCreateScratchAggr(sdaiSET_KIND, 0, 0, sdaiSTRING, 0);
    std::string a = "a", a2 = "a";
    sdaiAdd(names, sdaiSTRING, a.c_str());
    sdaiAdd(names, sdaiSTRING, a2.c_str());
    sdaiAdd(names, sdaiSTRING, "b");
    EXPECT_EQ(sdaiGetMemberCount(names), 2);
    edmiDeleteAggr(names);
    EXPECT_EQ(edmiCreateScratchAggr(9, 0, 0, sdaiINSTANCE, 0), 0u);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
}

// A reserve before a long fill: the members end where the same adds put them without it, each once and in order,
// and the adds move no member and rehash no member hash; a reserve that cannot be kept is refused.
TEST_F(AggregateTest, AReservedAggregateFillsAsOneNotReservedWithoutMovingItsMembers) {
    std::vector<SdaiInstance> points;
    for (int i = 0; i < 300; ++i)
        points.push_back(New("Point"));
    // The fill: the first `held` points, (the reserve,) then every third point from the end, each added twice, and
    // all points once more (a set keeps the first of each).
    auto addHeld = [&](SdaiAggr a, int held) {
        for (int i = 0; i < held; ++i)
            sdaiAdd(a, sdaiINSTANCE, points[i]);
    };
    auto addRest = [&](SdaiAggr a) {
        for (size_t i = 0; i < points.size(); i += 3) {
            sdaiAdd(a, sdaiINSTANCE, points[points.size() - 1 - i]);
            sdaiAdd(a, sdaiINSTANCE, points[points.size() - 1 - i]);
        }
        for (SdaiInstance p : points)
            sdaiAdd(a, sdaiINSTANCE, p);
    };
    auto members = [this](SdaiAggr a) { return Members<SdaiInstance>(a, sdaiINSTANCE); };
    struct Case {
        SdaiInteger kind;
        int held; // members before the reserve: none, fewer than a set hashes, more
        size_t expected;
    };
    for (Case c : {Case{sdaiUNIQUE_SET_KIND, 0, 300}, Case{sdaiUNIQUE_SET_KIND, 5, 300},
                   Case{sdaiUNIQUE_SET_KIND, 40, 300}, Case{sdaiSET_KIND, 0, 300}, Case{sdaiSET_KIND, 40, 300},
                   Case{sdaiLIST_KIND, 5, 505}, Case{sdaiBAG_KIND, 40, 540}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", held " << c.held);
        SdaiAggr plain = edmiCreateScratchAggr(c.kind, 0, 0, sdaiINSTANCE, 0);
        SdaiAggr reserved = edmiCreateScratchAggr(c.kind, 0, 0, sdaiINSTANCE, 0);
        addHeld(plain, c.held);
        addRest(plain);

        addHeld(reserved, c.held);
        ASSERT_EQ(edmiReserveAggr(reserved, SdaiInteger(points.size() * 2)), 0);
        auto& ref = *edmkit::IdSpace::Instance().Find<edmkit::DetachedRef>(reserved, edmkit::ObjectKind::Aggregate);
        const edmkit::Word* words = ref.aggr->Words();
        EXPECT_GE(ref.aggr->Capacity(), c.held + points.size() * 2);
        const edmkit::IdSet* hash = ref.memberIndex.get(); // a scratch aggregate keeps its member hash itself
        const bool set = c.kind == sdaiSET_KIND || c.kind == sdaiUNIQUE_SET_KIND;
        ASSERT_EQ(hash != nullptr, set);
        const size_t room = hash ? hash->Room() : 0;
        addRest(reserved);

        EXPECT_EQ(ref.aggr->Words(), words); // no member moved
        if (hash) {
            EXPECT_EQ(ref.memberIndex.get(), hash);
            EXPECT_EQ(hash->Room(), room); // nor was the hash rehashed
            EXPECT_EQ(hash->Size(), c.expected);
        }
        const std::vector<SdaiInstance> got = members(reserved);
        EXPECT_EQ(got.size(), c.expected);
        EXPECT_EQ(got, members(plain));
        if (set) { // each once, and the answers of the set are those of the plain one
            std::vector<SdaiInstance> sorted = got;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
            for (SdaiInstance p : {points[0], points[299]}) {
                sdaiAdd(reserved, sdaiINSTANCE, p);
                sdaiAdd(plain, sdaiINSTANCE, p);
            }
            EXPECT_EQ(members(reserved), members(plain));
        }
        EXPECT_EQ(edmiDeleteAggr(plain), 0);
        EXPECT_EQ(edmiDeleteAggr(reserved), 0);
    }
    // What cannot be reserved: a negative count, an extent (read-only), a deleted aggregate.
    SdaiAggr set = edmiCreateScratchAggr(sdaiUNIQUE_SET_KIND, 0, 0, sdaiINSTANCE, 0);
    EXPECT_EQ(edmiReserveAggr(set, -1), edmiE_BAD_PARAMETER);
    EXPECT_EQ(edmiReserveAggr(sdaiGetEntityExtent(model, Entity("Point")), 10), edmiE_READ_ONLY);
    EXPECT_EQ(edmiDeleteAggr(set), 0);
    EXPECT_EQ(edmiReserveAggr(set, 10), edmiE_BAD_PARAMETER);
}

// The getter's pattern (attribute to scratch copy) and the setter's (scratch into a new attribute aggregate).
TEST_F(AggregateTest, CopyCarriesMembersBetweenScratchAndInstanceAggregates) {
    SdaiInstance h = New("Holder");
    SdaiInstance p1 = New("Point"), p2 = New("Point");
    SdaiAggr scratch = edmiCreateScratchAggr(sdaiSET_KIND, 0, 0, sdaiINSTANCE, 0);
    sdaiAdd(scratch, sdaiINSTANCE, p1);
    sdaiAdd(scratch, sdaiINSTANCE, p2);
    SdaiAggr items = sdaiCreateAggrBN(h, "Items");
    ASSERT_EQ(edmiCopyAggr(scratch, 0, items, 0, sdaiGetMemberCount(scratch)), 0);
    edmiDeleteAggr(scratch);
    EXPECT_EQ(sdaiGetMemberCount(items), 2);
    SdaiAggr inv = 0;
    sdaiGetAttr(p2, Attr("Root", "Relations"), sdaiAGGR, &inv);
    EXPECT_EQ(sdaiGetMemberCount(inv), 0); // Items is not the attribute Relations inverts

    // Back out: a copy that outlives changes to the instance.
    SdaiAggr copy = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINSTANCE, 0);
    ASSERT_EQ(edmiCopyAggr(items, 0, copy, 0, 0), 0);
    sdaiUnsetAttr(h, Attr("Holder", "Items"));
    EXPECT_EQ(sdaiGetMemberCount(copy), 2);
    SdaiInstance second = 0;
    sdaiGetAggrByIndex(copy, 1, sdaiINSTANCE, &second);
    EXPECT_EQ(second, p2);

    // Texts are copied with the members, and cut only when read into the fixed buffer.
    SdaiAggr texts = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiSTRING, TypeId("Label"));
    std::string longText(700, 'x');
    sdaiAppend(texts, sdaiSTRING, "first");
    sdaiAppend(texts, sdaiSTRING, longText.c_str());
    SdaiAggr texts2 = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiSTRING, 0);
    ASSERT_EQ(edmiCopyAggr(texts, 1, texts2, 0, 1), 0);
    edmiDeleteAggr(texts);
    char buffer[EDMI_STRING_BUFFER_SIZE];
    ASSERT_NE(sdaiGetAggrByIndex(texts2, 0, sdaiSTRING, buffer), nullptr);
    EXPECT_EQ(std::strlen(buffer), size_t(EDMI_STRING_BUFFER_SIZE - 1));
    SdaiIterator it = sdaiCreateIterator(texts2);
    sdaiNext(it);
    char* whole = nullptr;
    ASSERT_NE(sdaiGetAggrByIterator(it, sdaiSTRING, &whole), nullptr);
    EXPECT_EQ(std::string(whole), longText);
    edmiFree(whole);
    sdaiDeleteIterator(it);

    // Members of another type are refused; a copy that fails changes nothing.
    SdaiAggr ints = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINTEGER, 0);
    sdaiAppend(ints, sdaiINTEGER, 1);
    SdaiAggr items2 = sdaiCreateAggrBN(h, "Items");
    EXPECT_EQ(edmiCopyAggr(ints, 0, items2, 0, 1), edmiE_WRONG_TYPE);
    EXPECT_EQ(sdaiGetMemberCount(items2), 0);
    for (SdaiAggr a : {copy, texts2, ints})
        EXPECT_EQ(edmiDeleteAggr(a), 0);
}

TEST_F(AggregateTest, SelectMembersAndNestedAggregates) {
    SdaiAggr values = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiADB, TypeId("AmountSelect"));
    SdaiId countType = TypeId("CountMeasure");
    SdaiSelect in{};
    in.nTypes = 1;
    in.typePath = &countType;
    in.type = sdaiINTEGER;
    in.value.intVal = 12;
    sdaiAppend(values, sdaiADB, &in);
    SdaiIterator it = sdaiCreateIterator(values);
    ASSERT_EQ(sdaiNext(it), sdaiTRUE);
    SdaiSelect out{};
    ASSERT_NE(sdaiGetAggrByIterator(it, sdaiADB, &out), nullptr);
    EXPECT_EQ(out.type, sdaiINTEGER);
    EXPECT_EQ(out.nTypes, 1);
    EXPECT_EQ(out.typePath[0], countType);
    EXPECT_EQ(out.value.intVal, 12);
    sdaiDeleteIterator(it);

    // LIST OF LIST: the inner aggregates are reached by index as aggregates of their own.
    SdaiInstance h = New("Holder");
    edmkit::Instance* inst = edmkit::Model::InstanceById(h);
    edmkit::Model& m = inst->Owner();
    uint32_t nested = uint32_t(schema->FindEntity("Holder")->FindAttribute("Nested")->stepIndex);
    edmkit::Aggregate* outer = m.NewAggregate(inst->Slot(nested), sdaiLIST_KIND, 2);
    for (uint32_t i = 0; i < 2; ++i) {
        edmkit::Aggregate* inner = m.NewAggregate(outer->Member(i), sdaiLIST_KIND, 2);
        edmkit::Model::SetInteger(inner->Member(0), int32_t(i * 10));
        edmkit::Model::SetInteger(inner->Member(1), int32_t(i * 10 + 1));
    }
    SdaiAggr outerId = 0, innerId = 0;
    ASSERT_NE(sdaiGetAttrBN(h, "Nested", sdaiAGGR, &outerId), nullptr);
    ASSERT_NE(sdaiGetAggrByIndex(outerId, 1, sdaiAGGR, &innerId), nullptr);
    EXPECT_EQ(Ints(innerId), (std::vector<SdaiInteger>{10, 11}));
    sdaiAppend(innerId, sdaiINTEGER, 12);
    EXPECT_EQ(Ints(innerId), (std::vector<SdaiInteger>{10, 11, 12}));
    // An aggregate's id keeps its declared type (from its attribute, however deep it is nested): members
    // are checked against it, a line is no point.
    SdaiInstance chain = New("Chain");
    SdaiAggr links = sdaiCreateAggrBN(chain, "Links");
    sdaiAppend(links, sdaiINSTANCE, New("Line"));
    EXPECT_EQ(LastSeen(), edmiE_WRONG_TYPE);
    sdaiAppend(links, sdaiINSTANCE, New("Point"));
    EXPECT_EQ(sdaiGetMemberCount(links), 1);
    // A deep copy into a scratch list survives the instance's value being replaced.
    SdaiAggr copy = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiUNSET, 0);
    ASSERT_EQ(edmiCopyAggr(outerId, 0, copy, 0, 0), 0);
    sdaiUnsetAttr(h, Attr("Holder", "Nested"));
    EXPECT_EQ(sdaiGetMemberCount(innerId), 0);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER); // the old inner aggregate went with its owner
    EXPECT_EQ(sdaiGetMemberCount(copy), 2);
    EXPECT_EQ(edmiDeleteAggr(copy), 0);
    EXPECT_EQ(edmiDeleteAggr(values), 0);
}

// Small aggregates keep their members' codes in their header and larger ones behind the members: members of
// different codes (a text copied in between, so that the members must move to grow) keep each its own code and
// value while the aggregate grows one by one or by a copy past either limit, and when members are removed.
TEST_F(AggregateTest, MembersOfMixedCodesKeepTheirCodesThroughGrowthAndRemoval) {
    const SdaiInstance point = New("Point");
    struct Member {
        SdaiInteger type;
        SdaiInteger integer;
        double real;
        std::string text;
    };
    auto memberOf = [&](size_t i) {
        switch (i % 4) {
        case 0: return Member{sdaiINTEGER, SdaiInteger(i), 0, ""};
        case 1: return Member{sdaiREAL, 0, double(i) + 0.5, ""};
        case 2: return Member{sdaiSTRING, 0, 0, "text " + std::to_string(i)};
        default: return Member{sdaiINSTANCE, SdaiInteger(point), 0, ""};
        }
    };
    auto append = [](SdaiAggr a, const Member& m) {
        switch (m.type) {
        case sdaiINTEGER: sdaiAppend(a, sdaiINTEGER, m.integer); break;
        case sdaiREAL: sdaiAppend(a, sdaiREAL, m.real); break;
        case sdaiSTRING: sdaiAppend(a, sdaiSTRING, m.text.c_str()); break;
        default: sdaiAppend(a, sdaiINSTANCE, SdaiInstance(m.integer)); break;
        }
    };
    auto expectMembers = [](SdaiAggr a, const std::vector<Member>& expected) {
        ASSERT_EQ(sdaiGetMemberCount(a), SdaiInteger(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("member " + std::to_string(i) + " of " + std::to_string(expected.size()));
            SdaiSelect got{};
            ASSERT_NE(sdaiGetAggrByIndex(a, SdaiInteger(i), sdaiADB, &got), nullptr);
            ASSERT_EQ(got.type, expected[i].type);
            if (got.type == sdaiINTEGER) EXPECT_EQ(got.value.intVal, expected[i].integer);
            if (got.type == sdaiREAL) EXPECT_EQ(got.value.realVal, expected[i].real);
            if (got.type == sdaiSTRING) EXPECT_EQ(std::string(got.value.stringVal), expected[i].text);
            if (got.type == sdaiINSTANCE) EXPECT_EQ(got.value.instVal, SdaiInstance(expected[i].integer));
        }
    };
    const struct Case {
        const char* name;
        size_t first;  // members appended one by one before the copy
        size_t copied; // members then brought by one copy
        size_t more;   // members appended one by one after it
    } cases[] = {
        {"one by one within the header's room", 4, 0, 0},
        {"one by one past the header's room", 7, 0, 0},
        {"one by one past one word of codes", 20, 0, 0},
        {"a copy into an empty aggregate past the header's room", 0, 6, 2},
        {"a copy onto small members past the header's room", 2, 3, 1},
        {"a copy that stays within the header's room", 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdaiAggr a = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiUNSET, 0);
        SdaiAggr source = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiUNSET, 0);
        std::vector<Member> expected;
        for (size_t i = 0; i < c.first; ++i) {
            expected.push_back(memberOf(i));
            append(a, expected.back());
            expectMembers(a, expected);
        }
        for (size_t i = 0; i < c.copied; ++i)
            append(source, memberOf(c.first + i));
        if (c.copied) {
            ASSERT_EQ(edmiCopyAggr(source, 0, a, 0, 0), edmiOK);
            for (size_t i = 0; i < c.copied; ++i)
                expected.push_back(memberOf(c.first + i));
            expectMembers(a, expected);
        }
        for (size_t i = 0; i < c.more; ++i) {
            expected.push_back(memberOf(c.first + c.copied + i));
            append(a, expected.back());
            expectMembers(a, expected);
        }
        // Every other member removed, from the front: the codes left move with their members.
        SdaiIterator it = sdaiCreateIterator(a);
        std::vector<Member> kept;
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(sdaiNext(it), sdaiTRUE);
            if (i % 2 == 0)
                sdaiDelete(it);
            else
                kept.push_back(expected[i]);
        }
        sdaiDeleteIterator(it);
        expectMembers(a, kept);
        EXPECT_EQ(edmiDeleteAggr(a), edmiOK);
        EXPECT_EQ(edmiDeleteAggr(source), edmiOK);
    }
}

// A member left unset among set ones reads as unset, in an aggregate made with its room and filled by the bulk
// path as a reader fills it, small or large.
TEST_F(AggregateTest, AnUnsetMemberAmongSetOnesStaysUnset) {
    for (uint32_t count : {3u, 4u, 5u, 9u}) {
        SCOPED_TRACE(std::to_string(count) + " members");
        SdaiInstance p = New("Point");
        edmkit::Instance* inst = edmkit::Model::InstanceById(p);
        uint32_t coordinates = uint32_t(schema->FindEntity("Point")->FindAttribute("Coordinates")->stepIndex);
        edmkit::Aggregate* a = inst->Owner().NewAggregate(inst->Slot(coordinates), sdaiLIST_KIND, count);
        for (uint32_t i = 0; i < count; ++i)
            if (i != 1)
                edmkit::Model::SetReal(a->Member(i), double(i));
        SdaiAggr id = 0;
        ASSERT_NE(sdaiGetAttrBN(p, "Coordinates", sdaiAGGR, &id), nullptr);
        ASSERT_EQ(sdaiGetMemberCount(id), SdaiInteger(count));
        for (uint32_t i = 0; i < count; ++i) {
            double x = -1;
            if (i == 1) {
                EXPECT_EQ(sdaiGetAggrByIndex(id, i, sdaiREAL, &x), nullptr);
            } else {
                ASSERT_NE(sdaiGetAggrByIndex(id, i, sdaiREAL, &x), nullptr) << i;
                EXPECT_EQ(x, double(i));
            }
        }
        // Setting it later sets it alone.
        sdaiPutAggrByIndex(id, 1, sdaiREAL, 7.5);
        for (uint32_t i = 0; i < count; ++i) {
            double x = -1;
            ASSERT_NE(sdaiGetAggrByIndex(id, i, sdaiREAL, &x), nullptr) << i;
            EXPECT_EQ(x, i == 1 ? 7.5 : double(i));
        }
    }
}

TEST_F(AggregateTest, DeletingAnInstanceAggregateUnsetsTheAttribute) {
    SdaiInstance rel = New("Relation");
    SdaiInstance p = New("Point");
    SdaiAggr related = sdaiCreateAggrBN(rel, "Related");
    sdaiAdd(related, sdaiINSTANCE, p);
    EXPECT_EQ(edmiDeleteAggr(related), 0);
    EXPECT_EQ(sdaiTestAttrBN(rel, "Related"), sdaiFALSE);
    EXPECT_EQ(sdaiDeleteInstance(p), 0); // no longer referenced
    SdaiAggr extent = sdaiGetEntityExtent(model, Entity("Point"));
    EXPECT_EQ(edmiDeleteAggr(extent), edmiE_READ_ONLY);
}

// The model keeps an id object for every aggregate it hands out; one handed out early still answers, and is the
// same, after many more were made (of instances and of the extent).
TEST_F(AggregateTest, AnAggregateIdAnswersAfterManyMoreAggregatesWereMade) {
    SdaiInstance first = New("Point");
    SdaiAggr coords = sdaiCreateAggrBN(first, "Coordinates");
    ASSERT_NE(coords, 0u);
    sdaiAppend(coords, sdaiREAL, 1.0);
    SdaiAggr extent = sdaiGetEntityExtent(model, Entity("Point"));
    ASSERT_NE(extent, 0u);
    for (int i = 0; i < 20000; ++i) {
        SdaiAggr more = sdaiCreateAggrBN(New("Point"), "Coordinates");
        ASSERT_NE(more, 0u);
        sdaiAppend(more, sdaiREAL, double(i));
    }
    sdaiAppend(coords, sdaiREAL, 2.0);
    double d = 0;
    ASSERT_NE(sdaiGetAggrByIndex(coords, 1, sdaiREAL, &d), nullptr);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(sdaiGetMemberCount(coords), 2);
    SdaiAggr again = 0;
    ASSERT_NE(sdaiGetAttrBN(first, "Coordinates", sdaiAGGR, &again), nullptr);
    EXPECT_EQ(again, coords);
    EXPECT_EQ(sdaiGetMemberCount(extent), 20001);
    EXPECT_EQ(sdaiGetEntityExtent(model, Entity("Point")), extent);
}

// Deleted scratch aggregates leave their storage to the next ones: a new one starts empty, its texts end where
// they should (the storage is cleared again), a set of it holds none of the members of the one before, and
// the ids of the deleted ones name nothing.
TEST_F(AggregateTest, AScratchAggregateMadeAfterDeletedOnesStartsAfresh) {
    std::vector<SdaiInstance> points;
    for (int i = 0; i < 40; ++i)
        points.push_back(New("Point"));
    const std::string longText(150, 'x'); // four of them fill more than the first block of a scratch aggregate
    std::vector<SdaiAggr> deleted;
    for (int round = 0; round < 100; ++round) {
        SdaiAggr texts = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiSTRING, 0);
        for (int k = 0; k < 4; ++k)
            sdaiAppend(texts, sdaiSTRING, longText.c_str());
        SdaiAggr set = edmiCreateScratchAggr(sdaiSET_KIND, 0, 0, sdaiINSTANCE, 0);
        for (SdaiInstance p : points) // past 32 members a set keeps a hashed index of them
            sdaiAdd(set, sdaiINSTANCE, p);
        ASSERT_EQ(sdaiGetMemberCount(set), 40);
        deleted.push_back(texts);
        deleted.push_back(set);
        ASSERT_EQ(edmiDeleteAggr(texts), 0);
        ASSERT_EQ(edmiDeleteAggr(set), 0);
    }
    for (int round = 0; round < 100; ++round) {
        SdaiAggr texts = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiSTRING, 0);
        EXPECT_EQ(sdaiGetMemberCount(texts), 0);
        sdaiAppend(texts, sdaiSTRING, "ab");
        sdaiAppend(texts, sdaiSTRING, "c");
        char buffer[EDMI_STRING_BUFFER_SIZE];
        ASSERT_NE(sdaiGetAggrByIndex(texts, 0, sdaiSTRING, buffer), nullptr);
        EXPECT_STREQ(buffer, "ab");
        ASSERT_NE(sdaiGetAggrByIndex(texts, 1, sdaiSTRING, buffer), nullptr);
        EXPECT_STREQ(buffer, "c");
        SdaiAggr set = edmiCreateScratchAggr(sdaiSET_KIND, 0, 0, sdaiINSTANCE, 0);
        sdaiAdd(set, sdaiINSTANCE, points[0]);
        sdaiAdd(set, sdaiINSTANCE, points[1]);
        sdaiAdd(set, sdaiINSTANCE, points[0]);
        EXPECT_EQ(sdaiGetMemberCount(set), 2);
        EXPECT_EQ(edmiDeleteAggr(texts), 0);
        EXPECT_EQ(edmiDeleteAggr(set), 0);
    }
    for (SdaiAggr id : deleted) {
        EXPECT_EQ(sdaiGetMemberCount(id), 0);
        EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    }
}

// Whole aggregates written and read in one call: what they store is what the member-by-member calls store,
// the reference index follows, an id handed out earlier names nothing once its aggregate is replaced, and the
// calls hand out no id of their own.
TEST_F(AggregateTest, WholeAggregatesWrittenAndReadInOneCallHandOutNoId) {
    SdaiInstance p1 = New("Point"), p2 = New("Point"), p3 = New("Point");
    SdaiAggr old = sdaiCreateAggrBN(p1, "Coordinates");
    sdaiAppend(old, sdaiREAL, 9.0);
    const SdaiAttr coordinates = Attr("Point", "Coordinates"), ends = Attr("Line", "Ends");
    const SdaiInstance line = New("Line"), holder = New("Holder");

    const SdaiId before = edmkit::IdSpace::Instance().NextId();
    const double reals[] = {1.5, -2.0, 3.25};
    ASSERT_EQ(edmiPutAttrAggr(p1, coordinates, sdaiREAL, 3, reals), 0);
    const SdaiInteger ints[] = {4, 5}; // integers into a list of reals are kept as reals
    ASSERT_EQ(edmiPutAttrAggr(p2, coordinates, sdaiINTEGER, 2, ints), 0);
    const SdaiInstance twoEnds[] = {p1, p2};
    ASSERT_EQ(edmiPutAttrAggr(line, ends, sdaiINSTANCE, 2, twoEnds), 0);
    const SdaiInstance repeated[] = {p1, p2, p1, p3, p2};
    ASSERT_EQ(edmiPutAttrAggr(holder, Attr("Holder", "Items"), sdaiINSTANCE, 5, repeated), 0); // a set
    double read[4] = {0, 0, 0, 0};
    SdaiInteger count = -1;
    ASSERT_EQ(edmiGetAttrAggr(p1, coordinates, sdaiREAL, 4, read, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<double>(read, read + 3), (std::vector<double>{1.5, -2.0, 3.25}));
    ASSERT_EQ(edmiGetAttrAggr(p2, coordinates, sdaiREAL8, 1, read, &count), 0); // room for one of two
    EXPECT_EQ(count, 2);
    EXPECT_EQ(read[0], 4.0);
    EXPECT_EQ(read[1], -2.0); // untouched beyond the room given
    SdaiInstance members[5] = {};
    ASSERT_EQ(edmiGetAttrAggr(holder, Attr("Holder", "Items"), sdaiINSTANCE, 5, members, &count), 0);
    EXPECT_EQ(std::vector<SdaiInstance>(members, members + count), (std::vector<SdaiInstance>{p1, p2, p3}));
    ASSERT_EQ(edmiGetAttrAggr(p2, Attr("Point", "UsedBy"), sdaiINSTANCE, 5, members, &count), 0); // inverse
    EXPECT_EQ(std::vector<SdaiInstance>(members, members + count), (std::vector<SdaiInstance>{line}));
    ASSERT_EQ(edmiGetAttrAggr(p3, coordinates, sdaiREAL, 0, nullptr, &count), edmiE_VALUE_UNSET);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(edmkit::IdSpace::Instance().NextId(), before);

    // The id handed out for the replaced aggregate names nothing; the attribute's new one gets an id of its own.
    EXPECT_EQ(sdaiGetMemberCount(old), 0);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    SdaiAggr now = 0;
    ASSERT_NE(sdaiGetAttr(p1, coordinates, sdaiAGGR, &now), nullptr);
    EXPECT_NE(now, old);
    double d = 0;
    ASSERT_NE(sdaiGetAggrByIndex(now, 2, sdaiREAL, &d), nullptr);
    EXPECT_EQ(d, 3.25);
    sdaiAppend(now, sdaiREAL, 7.0); // members added through an id join those written whole
    ASSERT_EQ(edmiGetAttrAggr(p1, coordinates, sdaiREAL, 4, read, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(read[3], 7.0);

    // The reference index follows a whole write that replaces references: p1 is free to go, p3 is not.
    const SdaiInstance others[] = {p3, p3};
    ASSERT_EQ(edmiPutAttrAggr(line, ends, sdaiINSTANCE, 2, others), 0);
    SdaiInstance first = 0;
    EXPECT_EQ(sdaiGetAttr(p2, Attr("Point", "UsedBy"), sdaiINSTANCE, &first), nullptr); // no longer used
    ASSERT_NE(sdaiGetAttr(p3, Attr("Point", "UsedBy"), sdaiINSTANCE, &first), nullptr);
    EXPECT_EQ(first, line);
    EXPECT_EQ(sdaiDeleteInstance(p3), edmiE_INSTANCE_REFERENCED);
    ASSERT_EQ(edmiPutAttrAggr(holder, Attr("Holder", "Items"), sdaiINSTANCE, 0, nullptr), 0); // set, empty
    EXPECT_EQ(sdaiTestAttr(holder, Attr("Holder", "Items")), sdaiTRUE);
    EXPECT_EQ(sdaiDeleteInstance(p2), 0);

}

// A copy of a whole aggregate into an attribute, from a scratch aggregate, an extent and a nested list.
TEST_F(AggregateTest, AWholeCopyIntoAnAttributeTakesEveryKindOfSource) {
    SdaiInstance p1 = New("Point"), p2 = New("Point");
    const SdaiAttr items = Attr("Holder", "Items");
    SdaiInstance h = New("Holder");
    SdaiAggr scratch = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINSTANCE, 0);
    for (SdaiInstance p : {p2, p1, p2})
        sdaiAppend(scratch, sdaiINSTANCE, p);
    const SdaiId before = edmkit::IdSpace::Instance().NextId();
    ASSERT_EQ(edmiPutAttrAggrCopy(h, items, scratch), 0);
    SdaiInstance members[4] = {};
    SdaiInteger count = 0;
    ASSERT_EQ(edmiGetAttrAggr(h, items, sdaiINSTANCE, 4, members, &count), 0);
    EXPECT_EQ(std::vector<SdaiInstance>(members, members + count), (std::vector<SdaiInstance>{p2, p1}));
    EXPECT_EQ(edmkit::IdSpace::Instance().NextId(), before);
    EXPECT_EQ(sdaiDeleteInstance(p1), edmiE_INSTANCE_REFERENCED);
    EXPECT_EQ(edmiDeleteAggr(scratch), 0);

    SdaiInstance chain = New("Chain");
    ASSERT_EQ(edmiPutAttrAggrCopy(chain, Attr("Chain", "Links"), sdaiGetEntityExtent(model, Entity("Point"))), 0);
    ASSERT_EQ(edmiGetAttrAggr(chain, Attr("Chain", "Links"), sdaiINSTANCE, 4, members, &count), 0);
    EXPECT_EQ(std::vector<SdaiInstance>(members, members + count), (std::vector<SdaiInstance>{p1, p2}));

    // LIST OF LIST: the inner lists are copied whole, and stay when the source's are changed.
    SdaiInstance from = New("Holder"), to = New("Holder");
    edmkit::Instance* inst = edmkit::Model::InstanceById(from);
    uint32_t nested = uint32_t(schema->FindEntity("Holder")->FindAttribute("Nested")->stepIndex);
    edmkit::Aggregate* outer = inst->Owner().NewAggregate(inst->Slot(nested), sdaiLIST_KIND, 2);
    for (uint32_t i = 0; i < 2; ++i) {
        edmkit::Aggregate* inner = inst->Owner().NewAggregate(outer->Member(i), sdaiLIST_KIND, 2);
        edmkit::Model::SetInteger(inner->Member(0), int32_t(i * 10));
        edmkit::Model::SetInteger(inner->Member(1), int32_t(i * 10 + 1));
    }
    SdaiAggr source = 0, inner = 0;
    ASSERT_NE(sdaiGetAttrBN(from, "Nested", sdaiAGGR, &source), nullptr);
    ASSERT_EQ(edmiPutAttrAggrCopy(to, Attr("Holder", "Nested"), source), 0);
    ASSERT_NE(sdaiGetAggrByIndex(source, 1, sdaiAGGR, &inner), nullptr);
    sdaiAppend(inner, sdaiINTEGER, 12);
    SdaiAggr copy = 0, copiedInner = 0;
    ASSERT_NE(sdaiGetAttrBN(to, "Nested", sdaiAGGR, &copy), nullptr);
    ASSERT_NE(sdaiGetAggrByIndex(copy, 1, sdaiAGGR, &copiedInner), nullptr);
    EXPECT_EQ(Ints(copiedInner), (std::vector<SdaiInteger>{10, 11}));
    // Nested lists read or written member by member as numbers are refused: their members are lists.
    SdaiInteger ints[4] = {};
    EXPECT_EQ(edmiGetAttrAggr(to, Attr("Holder", "Nested"), sdaiINTEGER, 4, ints, &count), edmiE_WRONG_TYPE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(edmiPutAttrAggr(to, Attr("Holder", "Nested"), sdaiINTEGER, 2, ints), edmiE_WRONG_TYPE);
    EXPECT_EQ(Ints(copiedInner), (std::vector<SdaiInteger>{10, 11}));
    // A nested list is no member of a list of points.
    EXPECT_EQ(edmiPutAttrAggrCopy(chain, Attr("Chain", "Links"), source), edmiE_WRONG_TYPE);
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtent(model, Entity("Point"))), 2);
}

// What the whole-aggregate calls refuse, and that a refused write leaves the attribute's value (and the
// references it holds) as it was.
TEST_F(AggregateTest, WholeAggregateCallsRefuseWrongInputAndChangeNothing) {
    const SdaiInstance p = New("Point"), line = New("Line"), holder = New("Holder"), chain = New("Chain");
    const SdaiInstance kept[] = {p, p};
    ASSERT_EQ(edmiPutAttrAggr(line, Attr("Line", "Ends"), sdaiINSTANCE, 2, kept), 0);
    const double reals[] = {1.0, 2.0};
    const SdaiInteger ints[] = {1, 2};
    const SdaiInstance lineAsEnd[] = {line}, nothing[] = {SdaiInstance(0x7ffffff0)};
    const char* text[] = {"x"};
    const char* noText[] = {nullptr};
    struct Case {
        const char* what;
        SdaiInstance instance;
        SdaiAttr attribute;
        SdaiInteger type;
        SdaiInteger count;
        const void* values;
        EdmiError expected;
    };
    const Case cases[] = {
        {"an attribute of another entity", line, Attr("Point", "Coordinates"), sdaiREAL, 2, reals, edmiE_BAD_PARAMETER},
        {"no instance", 0, Attr("Line", "Ends"), sdaiINSTANCE, 1, lineAsEnd, edmiE_BAD_PARAMETER},
        {"an attribute without an aggregate", holder, Attr("Holder", "Count"), sdaiINTEGER, 2, ints, edmiE_WRONG_TYPE},
        {"reals for points", line, Attr("Line", "Ends"), sdaiREAL, 2, reals, edmiE_WRONG_TYPE},
        {"a text for points", line, Attr("Line", "Ends"), sdaiSTRING, 1, text, edmiE_WRONG_TYPE},
        {"a line for a point", line, Attr("Line", "Ends"), sdaiINSTANCE, 1, lineAsEnd, edmiE_WRONG_TYPE},
        {"a line among the links", chain, Attr("Chain", "Links"), sdaiINSTANCE, 1, lineAsEnd, edmiE_WRONG_TYPE},
        {"an id naming no instance", line, Attr("Line", "Ends"), sdaiINSTANCE, 1, nothing, edmiE_BAD_PARAMETER},
        {"a null text", holder, Attr("Holder", "Items"), sdaiSTRING, 1, noText, edmiE_BAD_PARAMETER},
        {"values missing", line, Attr("Line", "Ends"), sdaiINSTANCE, 1, nullptr, edmiE_BAD_PARAMETER},
        {"a negative count", line, Attr("Line", "Ends"), sdaiINSTANCE, -1, kept, edmiE_BAD_PARAMETER},
        {"aggregates as the member type", line, Attr("Line", "Ends"), sdaiAGGR, 1, ints, edmiE_WRONG_TYPE},
        {"select records as the member type", line, Attr("Line", "Ends"), sdaiADB, 1, ints, edmiE_WRONG_TYPE},
        {"an inverse attribute", p, Attr("Point", "UsedBy"), sdaiINSTANCE, 1, lineAsEnd, edmiE_NOT_EXPLICIT},
    };
    for (const Case& c : cases) {
        SeenCodes().clear();
        EXPECT_EQ(edmiPutAttrAggr(c.instance, c.attribute, c.type, c.count, c.values), c.expected) << c.what;
        EXPECT_EQ(LastSeen(), c.expected) << c.what; // the handler hears of it
        SdaiInstance ends[2] = {};
        SdaiInteger count = 0;
        ASSERT_EQ(edmiGetAttrAggr(line, Attr("Line", "Ends"), sdaiINSTANCE, 2, ends, &count), 0) << c.what;
        EXPECT_EQ(std::vector<SdaiInstance>(ends, ends + count), (std::vector<SdaiInstance>{p, p})) << c.what;
        EXPECT_EQ(sdaiTestAttr(holder, Attr("Holder", "Count")), sdaiFALSE) << c.what;
        EXPECT_EQ(sdaiTestAttr(holder, Attr("Holder", "Items")), sdaiFALSE) << c.what;
        EXPECT_EQ(sdaiTestAttr(chain, Attr("Chain", "Links")), sdaiFALSE) << c.what;
    }
    EXPECT_EQ(sdaiDeleteInstance(p), edmiE_INSTANCE_REFERENCED); // the index still holds the kept ends

    // Reads: a model made by the reader may hold unset members (an array filled in part).
    SdaiInstance partial = New("Holder");
    edmkit::Instance* inst = edmkit::Model::InstanceById(partial);
    uint32_t items = uint32_t(schema->FindEntity("Holder")->FindAttribute("Items")->stepIndex);
    edmkit::Aggregate* a = inst->Owner().NewAggregate(inst->Slot(items), sdaiSET_KIND, 2);
    edmkit::Model::SetInstance(a->Member(0), *edmkit::Model::InstanceById(p));
    sdaiPutAttr(holder, Attr("Holder", "Count"), sdaiINTEGER, 5);
    struct Read {
        const char* what;
        SdaiInstance instance;
        SdaiAttr attribute;
        SdaiInteger type;
        SdaiInteger capacity;
        bool withValues;
        bool withCount;
        EdmiError expected;
    };
    const Read reads[] = {
        {"an unset attribute", holder, Attr("Holder", "Items"), sdaiINSTANCE, 2, true, true, edmiE_VALUE_UNSET},
        {"an attribute without an aggregate", holder, Attr("Holder", "Count"), sdaiINTEGER, 2, true, true, edmiE_WRONG_TYPE},
        {"points read as reals", line, Attr("Line", "Ends"), sdaiREAL, 2, true, true, edmiE_WRONG_TYPE},
        {"points read as integers", line, Attr("Line", "Ends"), sdaiINTEGER, 2, true, true, edmiE_WRONG_TYPE},
        {"texts asked for", line, Attr("Line", "Ends"), sdaiSTRING, 2, true, true, edmiE_WRONG_TYPE},
        {"an unset member", partial, Attr("Holder", "Items"), sdaiINSTANCE, 2, true, true, edmiE_VALUE_UNSET},
        {"an attribute of another entity", line, Attr("Point", "Coordinates"), sdaiREAL, 2, true, true, edmiE_BAD_PARAMETER},
        {"no count", line, Attr("Line", "Ends"), sdaiINSTANCE, 2, true, false, edmiE_BAD_PARAMETER},
        {"room without values", line, Attr("Line", "Ends"), sdaiINSTANCE, 2, false, true, edmiE_BAD_PARAMETER},
        {"a negative capacity", line, Attr("Line", "Ends"), sdaiINSTANCE, -1, true, true, edmiE_BAD_PARAMETER},
    };
    for (const Read& r : reads) {
        SeenCodes().clear();
        double values[2] = {};
        SdaiInteger count = 99;
        EXPECT_EQ(edmiGetAttrAggr(r.instance, r.attribute, r.type, r.capacity, r.withValues ? values : nullptr,
                                  r.withCount ? &count : nullptr),
                  r.expected)
            << r.what;
        EXPECT_EQ(LastSeen(), r.expected) << r.what;
        if (r.withCount)
            EXPECT_EQ(count, 0) << r.what;
    }
    // The first member alone reads: the unset one lies beyond the room given.
    SdaiInstance one = 0;
    SdaiInteger count = 0;
    ASSERT_EQ(edmiGetAttrAggr(partial, Attr("Holder", "Items"), sdaiINSTANCE, 1, &one, &count), 0);
    EXPECT_EQ(one, p);
    EXPECT_EQ(count, 2);

    // Copies: a source that names nothing, members of the wrong type, an unset member.
    SdaiAggr ints2 = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINTEGER, 0);
    sdaiAppend(ints2, sdaiINTEGER, 1);
    EXPECT_EQ(edmiPutAttrAggrCopy(line, Attr("Line", "Ends"), ints2), edmiE_WRONG_TYPE);
    EXPECT_EQ(edmiPutAttrAggrCopy(line, Attr("Line", "Ends"), 0), edmiE_BAD_PARAMETER);
    SdaiAggr partialId = 0;
    ASSERT_NE(sdaiGetAttr(partial, Attr("Holder", "Items"), sdaiAGGR, &partialId), nullptr);
    EXPECT_EQ(edmiPutAttrAggrCopy(holder, Attr("Holder", "Items"), partialId), edmiE_VALUE_UNSET);
    EXPECT_EQ(sdaiTestAttr(holder, Attr("Holder", "Items")), sdaiFALSE);
    EXPECT_EQ(edmiDeleteAggr(ints2), 0);
    SdaiInstance ends[2] = {};
    ASSERT_EQ(edmiGetAttrAggr(line, Attr("Line", "Ends"), sdaiINSTANCE, 2, ends, &count), 0);
    EXPECT_EQ(std::vector<SdaiInstance>(ends, ends + count), (std::vector<SdaiInstance>{p, p}));
}

// The getter's copy of an attribute's aggregate into a scratch one, without an id for the attribute's aggregate.
TEST_F(AggregateTest, AnAttributesAggregateCopiesOutWithoutAnId) {
    const SdaiInstance p1 = New("Point"), p2 = New("Point"), line = New("Line"), holder = New("Holder");
    const SdaiInstance ends[] = {p2, p1};
    ASSERT_EQ(edmiPutAttrAggr(line, Attr("Line", "Ends"), sdaiINSTANCE, 2, ends), 0);
    sdaiPutAttr(holder, Attr("Holder", "Count"), sdaiINTEGER, 3);
    const SdaiId before = edmkit::IdSpace::Instance().NextId();
    SdaiAggr list = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINSTANCE, 0);
    sdaiAppend(list, sdaiINSTANCE, p1);
    ASSERT_EQ(edmiCopyAttrAggr(line, Attr("Line", "Ends"), list), 0); // appended after what it holds
    ASSERT_EQ(edmiCopyAttrAggr(p1, Attr("Point", "UsedBy"), list), 0); // an inverse
    SdaiInstance members[4] = {};
    for (SdaiInteger k = 0; k < 4; ++k)
        sdaiGetAggrByIndex(list, k, sdaiINSTANCE, &members[k]);
    EXPECT_EQ(sdaiGetMemberCount(list), 4);
    EXPECT_EQ(std::vector<SdaiInstance>(members, members + 4), (std::vector<SdaiInstance>{p1, p2, p1, line}));
    EXPECT_EQ(edmkit::IdSpace::Instance().NextId(), before);

    SdaiAggr ints = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINTEGER, 0);
    sdaiAppend(ints, sdaiINTEGER, 7);
    struct Case {
        const char* what;
        SdaiInstance instance;
        SdaiAttr attribute;
        SdaiAggr target;
        EdmiError expected;
    };
    const Case cases[] = {
        {"points into integers", line, Attr("Line", "Ends"), ints, edmiE_WRONG_TYPE},
        {"an unset attribute", holder, Attr("Holder", "Items"), ints, edmiE_VALUE_UNSET},
        {"an attribute without an aggregate", holder, Attr("Holder", "Count"), ints, edmiE_WRONG_TYPE},
        {"an attribute of another entity", line, Attr("Holder", "Items"), ints, edmiE_BAD_PARAMETER},
        {"no target", line, Attr("Line", "Ends"), 0, edmiE_BAD_PARAMETER},
    };
    for (const Case& c : cases) {
        SeenCodes().clear();
        EXPECT_EQ(edmiCopyAttrAggr(c.instance, c.attribute, c.target), c.expected) << c.what;
        EXPECT_EQ(LastSeen(), c.expected) << c.what;
        EXPECT_EQ(Ints(ints), (std::vector<SdaiInteger>{7})) << c.what;
    }
    EXPECT_EQ(edmiDeleteAggr(ints), 0);
    EXPECT_EQ(edmiDeleteAggr(list), 0);
}

// An inverse read whole is answered from one aggregate the model fills again for every such read: reads of
// different instances into one kept buffer each answer their own members (a shorter one after a longer one
// leaves none of the earlier ones behind), and however many are read, a view handed out by id stays.
TEST_F(AggregateTest, InverseReadsInOneCallAnswerEachAndLeaveViewsByIdAlone) {
    const SdaiAttr ends = Attr("Line", "Ends"), usedBy = Attr("Point", "UsedBy");
    const SdaiInstance p1 = New("Point"), p2 = New("Point"), p3 = New("Point");
    const SdaiInstance l1 = New("Line"), l2 = New("Line");
    const SdaiInstance ends1[] = {p1, p2}, ends2[] = {p2, p3};
    ASSERT_EQ(edmiPutAttrAggr(l1, ends, sdaiINSTANCE, 2, ends1), 0);
    ASSERT_EQ(edmiPutAttrAggr(l2, ends, sdaiINSTANCE, 2, ends2), 0);
    SdaiAggr view = 0;
    ASSERT_NE(sdaiGetAttr(p2, usedBy, sdaiAGGR, &view), nullptr);
    ASSERT_EQ(sdaiGetMemberCount(view), 2);

    SdaiInstance kept[4] = {};
    SdaiInteger count = -1;
    auto readInto = [&](SdaiInstance point) {
        std::fill(std::begin(kept), std::end(kept), SdaiInstance(0));
        EXPECT_EQ(edmiGetAttrAggr(point, usedBy, sdaiINSTANCE, 4, kept, &count), 0);
        return std::vector<SdaiInstance>(kept, kept + std::max<SdaiInteger>(count, 0));
    };
    EXPECT_EQ(readInto(p2), (std::vector<SdaiInstance>{l1, l2}));
    EXPECT_EQ(readInto(p1), (std::vector<SdaiInstance>{l1}));
    EXPECT_EQ(readInto(p3), (std::vector<SdaiInstance>{l2}));
    const SdaiInstance l3 = New("Line");
    const SdaiInstance ends3[] = {p1, p3};
    ASSERT_EQ(edmiPutAttrAggr(l3, ends, sdaiINSTANCE, 2, ends3), 0);
    EXPECT_EQ(readInto(p1), (std::vector<SdaiInstance>{l1, l3})); // read again after a change
    SdaiAggr list = edmiCreateScratchAggr(sdaiLIST_KIND, 0, 0, sdaiINSTANCE, 0);
    ASSERT_EQ(edmiCopyAttrAggr(p3, usedBy, list), 0);
    ASSERT_EQ(edmiCopyAttrAggr(p1, usedBy, list), 0);
    std::vector<SdaiInstance> copied(size_t(sdaiGetMemberCount(list)));
    for (size_t k = 0; k < copied.size(); ++k)
        sdaiGetAggrByIndex(list, SdaiInteger(k), sdaiINSTANCE, &copied[k]);
    EXPECT_EQ(copied, (std::vector<SdaiInstance>{l2, l3, l1, l3}));
    EXPECT_EQ(edmiDeleteAggr(list), 0);

    // More whole reads than the model keeps views by id: the view handed out first still names its members.
    for (int k = 0; k < 5000; ++k) {
        const SdaiInstance point = New("Point");
        ASSERT_EQ(edmiGetAttrAggr(point, usedBy, sdaiINSTANCE, 4, kept, &count), 0);
        ASSERT_EQ(count, 0);
    }
    SeenCodes().clear();
    EXPECT_EQ(sdaiGetMemberCount(view), 2);
    EXPECT_TRUE(SeenCodes().empty());
}

} // namespace
