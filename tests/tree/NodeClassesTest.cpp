// Node classes, their codes, labels and attribute sets; the node factory; the key table; the spatial adding
// rule, template nodes and library-part kinds.
#include "TreeFixture.h"

#include "psets/CXAttribute.h"
#include "psets/CXPropertySet.h"
#include "psets/PsetConstants.h"
#include "tree/AttributeKeys.h"
#include "tree/CXAttributeSetFactory.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using NodePtr = std::unique_ptr<IFCTreeNode>;

// Create hands back a raw pointer that the caller owns, so it is wrapped at once and freed when
// the test leaves scope. A code the factory does not know comes back as null and gives an empty
// NodePtr, which tests compare with nullptr. With the default naming kind the node's name stays
// empty.
NodePtr Make(int32_t code, int32_t kind = tree::kNamingNone, const char* name = nullptr) {
    return NodePtr(IFCTreeNodeFactory::Instance().Create(code, kind, true, name));
}

// Every code the factory knows.
std::vector<int32_t> AllCodes() {
    std::vector<int32_t> codes;
    // The upper bound is the curtain wall container code, so a code added beyond it is not covered
    // until this bound moves. The five spatial codes are appended separately after the run.
    for (int32_t code = 100; code <= tree::kNodeCurtainWallContainer; ++code)
        if (code != tree::kNodeNoClass)
            codes.push_back(code);
    for (int32_t code : {tree::kNodeProject, tree::kNodeSite, tree::kNodeBuilding, tree::kNodeStorey, tree::kNodeSpace})
        codes.push_back(code);
    return codes;
}

// Keys of a set in depth-first order, nested sets as "{key ...}".
std::string Shape(const CXAttributeSet& set) {
    // The space goes in only when something has been written, so neither the outer text nor a
    // nested one starts with a blank. In "{7 1 {9} 2 3}" set 7 holds 1, the empty set 9, then 2
    // and 3. The key of the set passed in is not printed, only those of its children.
    std::string out;
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        const CXAttribute* child = set.GetAt(i);
        if (!out.empty())
            out += ' ';
        if (auto* nested = dynamic_cast<const CXAttributeSet*>(child)) {
            out += '{';
            out += std::to_string(child->key);
            if (nested->GetCount()) {
                out += ' ';
                out += Shape(*nested);
            }
            out += '}';
        } else {
            out += std::to_string(child->key);
        }
    }
    return out;
}

using NodeClassesTest = TreeFixture;

TEST_F(NodeClassesTest, EveryCodeMakesANodeThatAnswersItsCode) {
    for (int32_t code : AllCodes()) {
        SCOPED_TRACE(code);
        NodePtr node = Make(code);
        ASSERT_NE(node, nullptr);
        // Most codes are answered unchanged. The container codes are the exception: a node made
        // from one reports the code of the element it contains, so the code given to the factory
        // cannot be read back from it. Two different codes both end as the roof.
        int32_t expected = code;
        if (code == tree::kNodeRoofContainer || code == tree::kNodeRoofContainer2)
            expected = tree::kNodeRoof;
        else if (code == tree::kNodeStairContainer)
            expected = tree::kNodeStair;
        else if (code == tree::kNodeRampContainer)
            expected = tree::kNodeRamp;
        else if (code == tree::kNodeCurtainWallContainer)
            expected = tree::kNodeCurtainWall;
        EXPECT_EQ(node->GetNodeType(), expected);
    }
    EXPECT_EQ(Make(tree::kNodeNoClass), nullptr);
    EXPECT_EQ(Make(99), nullptr);
}

TEST_F(NodeClassesTest, FactoryNamesNodesByNamingKind) {
    // The name column is what the caller passes and the label column is the expected GetName. The
    // roof container is given "Named" and still answers "Roof", so a fixed label wins over a given
    // name there, while the project takes the name it is given.
    struct Case {
        int32_t code;
        int32_t kind;
        const char* name;
        const char* label;
    } cases[] = {
        {tree::kNodeProject, tree::kNamingDefault, nullptr, "Default Project"},
        {tree::kNodeProject, tree::kNamingGiven, "My project", "My project"},
        {124, tree::kNamingDefault, nullptr, "Default IfcActuator"},
        {tree::kNodeWall, tree::kNamingNew, nullptr, "New Wall"},
        {tree::kNodeWall, tree::kNamingLabel, nullptr, "Wall"},
        {tree::kNodeRoofContainer, tree::kNamingGiven, "Named", "Roof"},
        {tree::kNodeFile, tree::kNamingDefault, nullptr, "IFC data"},
        {tree::kNodePsetFolder, tree::kNamingNone, nullptr, "Property sets"},
        {tree::kNodeWall, tree::kNamingNone, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NodePtr node = Make(c.code, c.kind, c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->GetName().GetText(), c.label);
    }
    // A given name must also reach the name attribute, not just the node's own label, since the
    // two are read through different calls.
    NodePtr project = Make(tree::kNodeProject, tree::kNamingGiven, "My project");
    CXString name;
    static_cast<IFCRealObjectNode&>(*project).GetAttributeText(tree::kKeyName, &name);
    EXPECT_STREQ(name.GetText(), "My project");
}

TEST_F(NodeClassesTest, AttributeSetsFollowTheClass) {
    // Each shape is the text made by Shape. The wall's set 27 wraps set 8, which wraps the root
    // attributes, and classes such as the stair flight append their own keys (31 to 34) after that
    // common part. A changed order of attributes fails here as surely as a missing one.
    struct Case {
        int32_t code;
        const char* shape;
    } cases[] = {
        {tree::kNodeWall, "{27 {8 {7 1 {9} 2 3} 6} 28}"},
        {tree::kNodeSpace, "{8 {7 1 {9} 2 3} 6} 4 23 24 25"},
        {tree::kNodeStorey, "{8 {7 1 {9} 2 3} 6} 4 23"},
        {tree::kNodeProject, "{8 {7 1 {9} 2 3} 6} 4 5"},
        {tree::kNodePropertySet, "{7 1 {9} 2 3}"},
        {tree::kNodeStairFlight, "{27 {8 {7 1 {9} 2 3} 6} 28} 31 32 33 34"},
        {tree::kNodeTransportElement, "{27 {8 {7 1 {9} 2 3} 6} 28} 45 46 47"},
        {tree::kNodePile, "{27 {8 {7 1 {9} 2 3} 6} 28} 43 44"},
        {tree::kNodeZone, "{8 {7 1 {9} 2 3} 6}"},
        {tree::kNodeRoofContainer, "{27 {8 {7 1 {9} 2 3} 6} 28} 39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        NodePtr node = Make(c.code);
        auto* real = dynamic_cast<IFCRealObjectNode*>(node.get());
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(Shape(real->Attributes()), c.shape);
    }
    NodePtr space = Make(tree::kNodeSpace);
    const CXAttributeSet& set = static_cast<IFCRealObjectNode&>(*space).Attributes();
    // Defaults of enumerations are stored as the text of a number, not as the item's name. Key 23
    // has the list "COMPLEX|ELEMENT|PARTIAL", so "2" is ELEMENT when counted from one as
    // FindEnumerationItem does. Key 25 has no default, so its isSet stays 0.
    EXPECT_STREQ(set.FindByKey(23)->value.GetText(), "2");
    EXPECT_EQ(set.FindByKey(23)->isSet, 1);
    EXPECT_STREQ(set.FindByKey(24)->value.GetText(), "1");
    EXPECT_EQ(set.FindByKey(25)->isSet, 0);
    // Looking up the root set's key gives null, although attributes lying inside nested sets are
    // found by their own keys. Code that needs a nested set has to reach it by position, as the
    // copying test below does with GetAt(0).
    EXPECT_EQ(set.FindByKey(tree::kKeyRootSet), nullptr);

    NodePtr stair = Make(tree::kNodeStair);
    const CXAttribute* shape = static_cast<IFCRealObjectNode&>(*stair).Attributes().FindByKey(30);
    EXPECT_STREQ(shape->value.GetText(), "1");
    EXPECT_EQ(shape->GetTypeCode(), psets::kCodeAttributeSelect);
    EXPECT_STREQ(shape->Enumeration(), AttributeKeyTable(30)->enumeration);

    NodePtr psetNode = Make(tree::kNodePropertySet);
    const CXAttributeSet& psetSet = static_cast<IFCRealObjectNode&>(*psetNode).Attributes();
    // In a property set node the name is locked while the description stays open to editing.
    EXPECT_EQ(psetSet.FindByKey(tree::kKeyName)->isReadOnly, 1);
    EXPECT_EQ(psetSet.FindByKey(tree::kKeyDescription)->isReadOnly, 0);
}

// The hard-coded factory with its class operations run for every node, as they were before a class's set was
// made once and copied.
class OperationsEveryTime : public CXAttributeSetFactoryHardCoded {
protected:
    // False reports that no copy was made, so Build goes on to run the class operations. That
    // gives a reference result to hold against the copying factory.
    bool BuildFromCopy(AttrBuild, IFCRealObjectNode&) override { return false; }
};

// Everything of a set that a caller can see, depth first: keys, values, kinds, flags, lists and select texts.
std::string Everything(const CXAttributeSet& set) {
    // Unlike Shape this takes in values and flags, so two sets with the same keys but different
    // contents give different texts. Kind and flags run together without separators; the text is
    // meant for comparing, not for parsing.
    std::string out;
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        const CXAttribute* a = set.GetAt(i);
        out += std::to_string(a->GetTypeCode()) + ':' + std::to_string(a->key) + '=' + a->value.GetText() + '/' +
               std::to_string(a->kind) + std::to_string(a->isSet) + std::to_string(a->isOptional) +
               std::to_string(a->isReadOnly) + '/' + a->Enumeration();
        if (auto* select = dynamic_cast<const CXAttributeSelect*>(a))
            out += std::string("/") + select->selectText.GetText();
        if (auto* nested = dynamic_cast<const CXAttributeSet*>(a))
            out += " {" + Everything(*nested) + "}";
        out += ' ';
    }
    return out;
}

TEST_F(NodeClassesTest, CopiedClassSetsAreWhatTheOperationsMakeAndBehaveAsSeparateAttributes) {
    OperationsEveryTime operations;
    CXAttributeSetFactoryHardCoded& factory = CXAttributeSetFactoryHardCoded::Instance();
    for (int32_t code : AllCodes()) {
        SCOPED_TRACE(code);
        NodePtr made(IFCTreeNodeFactory::Instance().Create(code, tree::kNamingNone, false, nullptr));
        auto* real = dynamic_cast<IFCRealObjectNode*>(made.get());
        // Nodes of other classes carry no attribute set to compare, so they are passed over. The
        // made node serves only to supply its class info.
        if (!real)
            continue;
        const AttrBuild build = real->Info().build;
        // Both nodes start from the same class info, so a difference between the two texts can
        // come only from the way each factory filled the set.
        IFCRealObjectNode copied(real->Info()), byOperations(real->Info());
        factory.Build(build, copied);
        operations.Build(build, byOperations);
        EXPECT_EQ(Everything(copied.Attributes()), Everything(byOperations.Attributes()));
        // A set that holds attributes gets the operation's appended, copied or not.
        factory.Build(build, copied);
        operations.Build(build, byOperations);
        EXPECT_EQ(Everything(copied.Attributes()), Everything(byOperations.Attributes()));
    }

    // Attributes of the one block are changed, added to, removed, copied and cloned one by one.
    NodePtr wall = Make(tree::kNodeWall);
    CXAttributeSet& set = static_cast<IFCRealObjectNode&>(*wall).Attributes();
    // The long name forces this one attribute to hold a text of its own that the copied set could
    // not have had room for.
    set.FindByKey(tree::kKeyName)->SetTextC("a name longer than any text the class set holds");
    auto* element = dynamic_cast<CXAttributeSet*>(set.GetAt(0));
    ASSERT_NE(element, nullptr);
    for (int32_t k = 0; k < 9; ++k)
        element->AddChild(new CXAttribute());
    // The wall's element set starts with two children, set 8 and attribute 28, so nine more make
    // 11.
    EXPECT_EQ(element->GetCount(), 11);
    std::unique_ptr<CXAttribute> clone(set.Clone());
    EXPECT_EQ(Everything(static_cast<CXAttributeSet&>(*clone)), Everything(set));
    // Emptying the original must not reach into the clone: the name is then gone from the wall's
    // set but still readable in the clone, which shows that the two share no attributes.
    element->RemoveAll();
    element->AddChild(new CXAttributeSelect());
    EXPECT_EQ(set.FindByKey(tree::kKeyName), nullptr);
    EXPECT_STREQ(static_cast<CXAttributeSet&>(*clone).FindByKey(tree::kKeyName)->value.GetText(),
                 "a name longer than any text the class set holds");
    set.Assign(static_cast<CXAttributeSet&>(*clone));
    EXPECT_EQ(Everything(set), Everything(static_cast<CXAttributeSet&>(*clone)));
    // The target already holds children at this point, so equality also proves that the old ones
    // are replaced and not added to.
    set.AssignChildrenCompact(static_cast<CXAttributeSet&>(*clone));
    EXPECT_EQ(Everything(set), Everything(static_cast<CXAttributeSet&>(*clone)));
}

TEST_F(NodeClassesTest, CopiedSetsShareTheirTextsUntilOneIsGivenAnother) {
    // Two spaces copy their class's set: the default texts of the enumerations are one block for both.
    NodePtr first = Make(tree::kNodeSpace), second = Make(tree::kNodeSpace);
    CXAttributeSet& a = static_cast<IFCRealObjectNode&>(*first).Attributes();
    CXAttributeSet& b = static_cast<IFCRealObjectNode&>(*second).Attributes();
    auto* selectA = dynamic_cast<CXAttributeSelect*>(a.FindByKey(tree::kKeyCompositionType));
    auto* selectB = dynamic_cast<CXAttributeSelect*>(b.FindByKey(tree::kKeyCompositionType));
    ASSERT_NE(selectA, nullptr);
    ASSERT_NE(selectB, nullptr);
    // Sharing is checked for both texts of a select attribute, the value and selectText, because
    // each is a separate holder with its own block.
    EXPECT_TRUE(selectA->value.SharesBlockWith(selectB->value));
    EXPECT_TRUE(selectA->selectText.SharesBlockWith(selectB->selectText));

    // A text given through one node leaves the other's and the class's as they were.
    const std::string before = Everything(b);
    // Writing through one holder must give it a block of its own. If the shared block were changed
    // in place, the second space and each later space copied from the class would show "3" as
    // well.
    selectA->SetTextC("3");
    selectA->selectText.Assign("1");
    a.FindByKey(tree::kKeyGlobalId)->SetTextC("0abcdefghijklmnopqrstu");
    EXPECT_STREQ(selectA->value.GetText(), "3");
    EXPECT_FALSE(selectA->value.SharesBlockWith(selectB->value));
    EXPECT_EQ(Everything(b), before);
    // A node made after the change is built from the class's set, so it would show any text that
    // had leaked back into it.
    NodePtr third = Make(tree::kNodeSpace);
    EXPECT_EQ(Everything(static_cast<IFCRealObjectNode&>(*third).Attributes()), before);

    // A copy keeps its texts when the set it was copied from is gone, whichever way it was copied.
    std::unique_ptr<CXAttributeSet> source(new CXAttributeSet());
    source->AssignChildrenCompact(a);
    CXAttributeSet compact, deep;
    compact.AssignChildrenCompact(*source);
    deep.Assign(*source);
    std::unique_ptr<CXAttribute> clone(source->Clone());
    // From here on a and selectA refer to freed memory and must not be used. With both the source
    // set and the first node gone, the three copies are left to keep the texts alive by
    // themselves.
    source.reset();
    first.reset();
    // The casts give the three entries one pointer type, without which the braced list would not
    // compile.
    for (const CXAttributeSet* copy :
         {static_cast<const CXAttributeSet*>(&compact), static_cast<const CXAttributeSet*>(&deep),
          static_cast<const CXAttributeSet*>(clone.get())}) {
        EXPECT_STREQ(copy->FindByKey(tree::kKeyCompositionType)->value.GetText(), "3");
        EXPECT_STREQ(static_cast<CXAttributeSelect*>(copy->FindByKey(tree::kKeyCompositionType))->selectText.GetText(),
                     "1");
        EXPECT_STREQ(copy->FindByKey(tree::kKeyGlobalId)->value.GetText(), "0abcdefghijklmnopqrstu");
    }
}

TEST_F(NodeClassesTest, AttributeTextsTakeWhatTheyAreGiven) {
    // A null pointer empties the text and still counts as success. With an explicit length the
    // text ends at whichever comes first, the length or a zero byte: "abc\0def" with 7 gives
    // "abc", and "abcdef" with 3 gives "abc" too.
    struct Case {
        const char* given;
        int32_t length; // -1: up to the first zero byte
        const char* text;
    };
    const Case cases[] = {
        {"Wall 12", -1, "Wall 12"}, {"", -1, ""}, {nullptr, -1, ""}, {"abc\0def", 7, "abc"}, {"abcdef", 3, "abc"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(null)");
        // Starting from "old" shows that even an empty or null input replaces what was there.
        CXAttrText text("old");
        if (c.length < 0)
            EXPECT_TRUE(text.Assign(c.given));
        else
            EXPECT_TRUE(text.Assign(c.given, c.length));
        EXPECT_STREQ(text.GetText(), c.text);
        EXPECT_EQ(text.GetLength(), int32_t(std::strlen(c.text)));
        EXPECT_EQ(text.IsEmpty(), c.text[0] == 0);
    }

    // A text given a part of itself, shared or not.
    CXAttrText own("a longer text");
    // The source pointer lies inside the text's own block, two characters in. Assign must
    // therefore read the characters before it lets the old block go or overwrites it, or it would
    // copy from freed or altered memory.
    own.Assign(own.GetText() + 2);
    EXPECT_STREQ(own.GetText(), "longer text");
    CXAttrText shared(own);
    EXPECT_TRUE(shared.SharesBlockWith(own));
    // Here the source lies in a block that another holder still uses, so cutting it to six
    // characters must happen in a new block and leave own at its full length.
    shared.Assign(shared.GetText(), 6);
    EXPECT_STREQ(shared.GetText(), "longer");
    EXPECT_STREQ(own.GetText(), "longer text");
    // Given itself or a copy of itself, and kept when every other holder has gone.
    CXAttrText& same = shared;
    shared = same;
    EXPECT_STREQ(shared.GetText(), "longer");
    // The old block of shared is released and own's is taken over. Clearing own next leaves shared
    // as the holder that keeps the block alive.
    shared = own;
    own.Clear();
    EXPECT_STREQ(shared.GetText(), "longer text");
    own = shared;

    // Compared as texts are; an empty text still gives a CXString with a buffer, as a copied one had.
    EXPECT_TRUE(own.IsEqual("LONGER TEXT"));
    EXPECT_FALSE(own.IsEqualExact("LONGER TEXT"));
    EXPECT_TRUE(own.IsEqualExact("longer text"));
    EXPECT_FALSE(own.IsEqual(nullptr));
    EXPECT_TRUE(CXAttrText().IsEqual(""));
    EXPECT_TRUE(CXAttrText().ToString().HasBuffer());
    EXPECT_STREQ(own.ToString().GetText(), "longer text");
}

// A long name read again from the file into the attribute that holds it keeps its block: no second copy of the text
// is made while the first is let go. Another text still gets a block of its own.
TEST_F(NodeClassesTest, AnAttributeGivenTheTextItHoldsKeepsItsBlock) {
    const std::string name(size_t(1) << 20, 'n');
    CXAttrText text(name.c_str());
    // The second holder makes the block's fate visible: as long as the text under test still
    // shares with it, no new block was taken.
    const CXAttrText before(text);
    ASSERT_TRUE(before.SharesBlockWith(text));
    // The differing cases are one character shorter, one longer, and of equal length with other
    // characters. The last one shows that comparing lengths alone is not enough to keep the block.
    const struct {
        std::string given;
        bool kept;
    } cases[] = {{name, true}, {name.substr(1), false}, {name + "m", false}, {std::string(name.size(), 'm'), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.size());
        CXAttrText held(before);
        EXPECT_TRUE(held.Assign(c.given.c_str()));
        EXPECT_EQ(held.SharesBlockWith(before), c.kept);
        EXPECT_EQ(held.GetLength(), int32_t(c.given.size()));
        EXPECT_TRUE(held.IsEqualExact(c.given.c_str()));
    }
    // None of the assignments above may have written into the block that this holder kept.
    EXPECT_STREQ(before.GetText(), name.c_str());
}

TEST_F(NodeClassesTest, FillEnumerationTakesTheKeysList) {
    CXAttribute text;
    text.kind = psets::kAttrKindText;
    // Filling works on a text attribute and turns its kind into an enumeration. A real attribute
    // is refused, so the kind has to be set before the call.
    EXPECT_TRUE(FillEnumeration(text, 23));
    EXPECT_EQ(text.kind, psets::kAttrKindEnumeration);
    EXPECT_STREQ(text.Enumeration(), "COMPLEX|ELEMENT|PARTIAL");
    CXAttribute real;
    real.kind = psets::kAttrKindReal;
    EXPECT_FALSE(FillEnumeration(real, 23));
    // Key 25 is a real attribute of a space but has no list, while 48 and -1 lie outside the keys
    // that the shapes above use. All three answer false instead of leaving an empty list behind a
    // success.
    for (int32_t key : {48, -1, 25})
        EXPECT_FALSE(FillEnumeration(text, key)) << key;
    EXPECT_STREQ(AttributeKeyTable(41)->enumeration, AttributeKeyTable(45)->enumeration);
    // Positions count from one, which leaves 0 free to mean not found. The match is
    // case-sensitive, so "c" misses "C".
    EXPECT_EQ(FindEnumerationItem("A|B|C", "C"), 3);
    EXPECT_EQ(FindEnumerationItem("A|B|C", "c"), 0);
}

TEST_F(NodeClassesTest, LabelsFollowTheClassRules) {
    NodePtr wall = Make(tree::kNodeWall, tree::kNamingGiven, "W1");
    CXString label;
    wall->GetLabel(label);
    EXPECT_STREQ(label.GetText(), "W1 ( IfcWall )");
    NodePtr unnamed = Make(tree::kNodeWall);
    unnamed->GetLabel(label);
    // An empty name is shown as three dashes, so the label never starts with a bare class name. A
    // space with a long name puts that first, then its name.
    EXPECT_STREQ(label.GetText(), "--- ( IfcWall )");
    NodePtr space = Make(tree::kNodeSpace, tree::kNamingGiven, "101");
    static_cast<IFCRealObjectNode&>(*space).SetLongNameC("Office");
    space->GetLabel(label);
    EXPECT_STREQ(label.GetText(), "Office - 101 ( IfcSpace )");

    // A text ending in "..." is a shortened label and changes nothing.
    wall->SetNameC("Shortened...", true);
    EXPECT_STREQ(wall->GetName().GetText(), "W1");
    CXString out;
    // The limit of 15 includes the dots: 12 letters are kept and three dots added.
    TruncateWithEllipsis(15, "abcdefghijklmnopqrst", out);
    EXPECT_STREQ(out.GetText(), "abcdefghijkl...");
}

TEST_F(NodeClassesTest, HostReferencesMembersAndPropertySets) {
    NodePtr wall = Make(tree::kNodeWall);
    auto& real = static_cast<IFCRealObjectNode&>(*wall);
    GUID guid{};
    guid.data1 = 7;
    EXPECT_TRUE(real.AddHostElementRef(guid, 1, 3));
    // The GUID already held decides, so a different third argument does not make the reference
    // new.
    EXPECT_FALSE(real.AddHostElementRef(guid, 1, 4));
    EXPECT_EQ(real.GetHostRefCount(), 1);
    // The references after the first keep their order, and each is changed by its own index.
    for (uint32_t k = 8; k <= 9; ++k) {
        GUID other{};
        other.data1 = k;
        EXPECT_TRUE(real.AddHostElementRef(other, 1, int32_t(k)));
    }
    ASSERT_EQ(real.GetHostRefCount(), 3);
    // Only the entry at index 2 may change. The loop checks that the GUIDs still read 7, 8, 9 in
    // order and that the other two old ids stay at 0.
    real.SetHostRefOldId(2, 42);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(real.GetHostRef(i), nullptr);
        EXPECT_EQ(real.GetHostRef(i)->guid.data1, uint32_t(7 + i));
        EXPECT_EQ(real.GetHostRef(i)->oldId, i == 2 ? 42 : 0);
    }
    EXPECT_EQ(real.GetHostRef(3), nullptr);
    GUID third{};
    third.data1 = 9;
    EXPECT_TRUE(real.HasHostElementGuid(third));
    NodePtr group = Make(tree::kNodeGroup);
    auto& groupNode = static_cast<IFCRealObjectNode&>(*group);
    // A group refuses host references and takes members instead, so the two lists belong to
    // different classes of node.
    EXPECT_FALSE(groupNode.AddHostElementRef(guid, 1, 3));
    EXPECT_TRUE(groupNode.AddMember(4));
    EXPECT_FALSE(groupNode.AddMember(4));
    // Removing a member leaves its slot in place with -1 in it. The count stays 1 and positions do
    // not shift, so code that walks the members has to skip -1.
    groupNode.RemoveMember(4);
    EXPECT_EQ(groupNode.GetMemberCount(), 1);
    EXPECT_EQ(groupNode.GetMember(0), -1);

    EXPECT_TRUE(real.AddPropertySetIfNew(new CXPropertySet("Pset_A")));
    // Names are compared without regard to case, so "PSET_A" is a duplicate of "Pset_A". A refused
    // set stays with the caller, hence the unique_ptr here, while the accepted one above is left
    // to the node.
    auto second = std::make_unique<CXPropertySet>("PSET_A");
    EXPECT_FALSE(real.AddPropertySetIfNew(second.get()));
    EXPECT_EQ(real.GetPropertySetCount(), 1);
    std::vector<CXString> missing;
    // Pset_A is not a standard set of the wall, so holding it does not satisfy the list and
    // Pset_WallCommon is still reported.
    EXPECT_TRUE(real.ListMissingStandardPropertySets(&missing));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_STREQ(missing[0].GetText(), "Pset_WallCommon");
}

TEST_F(NodeClassesTest, SpatialAddingRule) {
    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(CanAddNodeOfType(*tree, tree::kNodeProject, tree::kNodeContainment));
    // No project exists yet, so there is nothing for a site to go under. The answers depend on
    // what the tree holds at the moment and not just on the pair of codes, which is why the order
    // of the steps below matters.
    EXPECT_FALSE(CanAddNodeOfType(*tree, tree::kNodeSite, tree::kNodeProject));
    const int32_t containment = tree->FindNodeByType(tree::kNodeContainment, 0);
    IFCTreeNode* project = tree->AddNode(tree::kNodeProject, containment, true, nullptr, 0, nullptr);
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(CanAddNodeOfType(*tree, tree::kNodeProject, tree::kNodeContainment));
    EXPECT_TRUE(CanAddNodeOfType(*tree, tree::kNodeBuilding, tree::kNodeProject));
    EXPECT_TRUE(CanAddNodeOfType(*tree, tree::kNodeSite, tree::kNodeProject));
    ASSERT_NE(tree->AddNode(tree::kNodeSite, project->me, true, nullptr, 0, nullptr), nullptr);
    // While the project was empty it could take either a site or a building. Once it has a site,
    // buildings go under the site. A storey is still refused because the tree has no building.
    EXPECT_FALSE(CanAddNodeOfType(*tree, tree::kNodeBuilding, tree::kNodeProject));
    EXPECT_TRUE(CanAddNodeOfType(*tree, tree::kNodeBuilding, tree::kNodeSite));
    EXPECT_FALSE(CanAddNodeOfType(*tree, tree::kNodeStorey, tree::kNodeBuilding));

    // A building straight under the project leaves no place for a site, though none is listed.
    std::unique_ptr<CXIfcBriselTree> siteless(CreateBriselTree(nullptr));
    ASSERT_NE(siteless, nullptr);
    IFCTreeNode* owner = siteless->AddNode(tree::kNodeProject, siteless->FindNodeByType(tree::kNodeContainment, 0),
                                           true, nullptr, 0, nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(siteless->AddNode(tree::kNodeBuilding, owner->me, true, nullptr, 0, nullptr), nullptr);
    EXPECT_FALSE(CanAddNodeOfType(*siteless, tree::kNodeSite, tree::kNodeProject));
    // A missing site does not block the levels below: the building alone is enough for a storey.
    EXPECT_TRUE(CanAddNodeOfType(*siteless, tree::kNodeStorey, tree::kNodeBuilding));
}

TEST_F(NodeClassesTest, TemplateNodesAndLibraryPartKinds) {
    CXString label;
    int16_t icon = 0;
    // The caller owns the returned node. Label and icon are outputs, and the calls below show that
    // null may be passed for either. A template node comes without property sets.
    std::unique_ptr<IFCRealObjectNode> lamp(CreateTreeNodeForIfcType(7, 0, &label, &icon));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetNodeType(), 132);
    EXPECT_EQ(lamp->GetPropertySetCount(), 0);
    EXPECT_STREQ(label.GetText(), "IfcFlowTerminal (LAMP)");
    std::unique_ptr<IFCRealObjectNode> roofSlab(CreateTreeNodeForIfcType(9, 0, &label, &icon));
    EXPECT_EQ(roofSlab->GetNodeType(), tree::kNodeSlab);
    EXPECT_EQ(icon, 32531);
    // Type 11 has no template node, so null is a normal answer that callers must check for.
    // WriteParametersToStream fails for the same type in the parameter set tests.
    EXPECT_EQ(CreateTreeNodeForIfcType(11, 0, nullptr, nullptr), nullptr);
    // For type 6 the last argument picks the class: 53 gives a stair here.
    std::unique_ptr<IFCRealObjectNode> stair(CreateTreeNodeForIfcType(6, 0, &label, nullptr, 53));
    ASSERT_NE(stair, nullptr);
    EXPECT_EQ(stair->GetNodeType(), tree::kNodeStair);

    // The start value of -1 shows that the output is written even when the call fails. A true
    // result does not promise a class either: kind 19 succeeds with code 0, so callers have to
    // look at both.
    int32_t code = -1;
    EXPECT_FALSE(NodeTypeOfLibPartKind(83, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(NodeTypeOfLibPartKind(19, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(NodeTypeOfLibPartKind(72, &code));
    EXPECT_EQ(code, tree::kNodeSpace);
}

} // namespace
