// The hard-coded attribute-set factory.
#include "tree/CXAttributeSetFactory.h"

#include "psets/CXAttribute.h"
#include "psets/PsetConstants.h"
#include "tree/AttributeKeys.h"
#include "tree/TreeConstants.h"

#include <iterator>
#include <new>

namespace {
constexpr int32_t kInteger = psets::kAttrKindInteger;
constexpr int32_t kReal = psets::kAttrKindReal;
constexpr int32_t kText = psets::kAttrKindText;
constexpr int32_t kEnumeration = psets::kAttrKindEnumeration;
// Defaults are positions in the key's list, given as text like any other value in the tree.
// WriteClassAttributes turns this "2" into ELEMENT.
constexpr const char* kCompositionElement = "2"; // ELEMENT
constexpr const char* kInterior = "1";           // Internal
} // namespace

// Fills a node with the attributes of its class. BuildFromCopy may supply them in one go; when it
// returns false it must have left the node unchanged, because RunBuild then appends the full set
// and anything already added would appear twice.
void CXAttributeSetFactory::Build(AttrBuild build, IFCRealObjectNode& node) {
    if (build != AttrBuild::None && BuildFromCopy(build, node))
        return;
    RunBuild(build, node);
}

// Maps a build operation to its builder. It only appends and never clears, and it serves both the
// nodes of the tree and the prototypes kept by BuildFromCopy. A new AttrBuild value needs a case
// here, or its nodes stay without attributes.
void CXAttributeSetFactory::RunBuild(AttrBuild build, IFCRealObjectNode& node) {
    switch (build) {
    case AttrBuild::None: break;
    case AttrBuild::Element: BuildElementNodeAttributes(node); break;
    case AttrBuild::TransportElement: BuildTransportElementAttributes(node); break;
    case AttrBuild::Pile: BuildPileAttributes(node); break;
    case AttrBuild::Footing: BuildFootingAttributes(node); break;
    case AttrBuild::Railing: BuildRailingAttributes(node); break;
    case AttrBuild::PropertySetNode: BuildPropertySetNodeAttributes(node); break;
    case AttrBuild::Covering: BuildCoveringAttributes(node); break;
    case AttrBuild::DoorWindow: BuildDoorWindowAttributes(node); break;
    case AttrBuild::Roof: BuildRoofAttributes(node); break;
    case AttrBuild::Ramp: BuildRampAttributes(node); break;
    case AttrBuild::Slab: BuildSlabAttributes(node); break;
    case AttrBuild::StairFlight: BuildStairFlightAttributes(node); break;
    case AttrBuild::Stair: BuildStairAttributes(node); break;
    case AttrBuild::ObjectNode: BuildObjectNodeAttributes(node); break;
    case AttrBuild::Space: BuildSpaceAttributes(node); break;
    case AttrBuild::Storey: BuildStoreyAttributes(node); break;
    case AttrBuild::Project: BuildProjectAttributes(node); break;
    }
}

// The one instance is created at the first call and lives until the program ends, and with it the
// prototypes in made_, so all users share them.
CXAttributeSetFactoryHardCoded& CXAttributeSetFactoryHardCoded::Instance() {
    static CXAttributeSetFactoryHardCoded instance;
    return instance;
}

bool CXAttributeSetFactoryHardCoded::BuildFromCopy(AttrBuild build, IFCRealObjectNode& node) {
    // A set that holds attributes already gets the operation's attributes appended, one by one.
    const size_t row = size_t(build);
    // The row is compared with the size of made_ before it is used as an index. Returning false is
    // no error: Build then runs the builder on the node itself.
    if (node.Attributes().GetCount() != 0 || row >= std::size(made_))
        return false;
    // A prototype is built when its operation is first needed and is then reused for every later
    // node of that kind.
    if (!made_[row]) {
        auto made = std::unique_ptr<IFCRealObjectNode>(new (std::nothrow) IFCRealObjectNode());
        if (!made)
            return false;
        // This has to be RunBuild and not Build: the prototype is empty and its row is not filled
        // yet, so Build would come straight back here and never end.
        RunBuild(build, *made);
        made_[row] = std::move(made);
    }
    // The prototype remains in made_ for the next node, so it must not be changed after this
    // point.
    node.Attributes().AssignChildrenCompact(made_[row]->Attributes());
    return true;
}

CXAttribute* CXAttributeSetFactoryHardCoded::AddAttribute(int32_t key, int32_t kind, bool readOnly, bool optional,
                                                          const char* defaultText, CXAttributeSet& parent) {
    // An enumeration gets the derived type, which FillEnumeration below supplies with the entries
    // of its key. Allocation does not throw; a null result is returned to the caller and nothing
    // is added to the parent.
    CXAttribute* attribute = kind == kEnumeration ? new (std::nothrow) CXAttributeSelect()
                                                  : new (std::nothrow) CXAttribute();
    if (!attribute)
        return nullptr;
    // An enumeration starts at its first entry, and a default given by the caller then replaces
    // that. The composition type, for example, is "1" for a moment and ends as "2".
    if (kind == kEnumeration)
        attribute->SetTextC("1");
    if (defaultText)
        attribute->SetTextC(defaultText);
    // Key, kind and flags are in place before the attribute joins its parent, so the parent never
    // holds one without a key.
    attribute->key = key;
    attribute->kind = kind;
    attribute->isReadOnly = readOnly ? 1 : 0;
    attribute->isOptional = optional ? 1 : 0;
    parent.AddChild(attribute);
    if (kind == kEnumeration)
        FillEnumeration(*attribute, key);
    return attribute;
}

CXAttribute* CXAttributeSetFactoryHardCoded::AddAttributeText(int32_t key, int32_t kind, bool readOnly, bool optional,
                                                              const CXString& defaultText, CXAttributeSet& parent) {
    // An empty default is passed as null, meaning no default. Passed as a text, it would overwrite
    // the "1" an enumeration starts with.
    return AddAttribute(key, kind, readOnly, optional, defaultText.IsEmpty() ? nullptr : defaultText.GetText(),
                        parent);
}

CXAttributeSet* CXAttributeSetFactoryHardCoded::AddSet(int32_t key, bool readOnly, bool optional,
                                                       CXAttributeSet& parent) {
    // Returns the new set so that the caller can fill it, or null when allocation fails. Callers
    // stop on null and leave that layer out.
    CXAttributeSet* set = new (std::nothrow) CXAttributeSet();
    if (!set)
        return nullptr;
    set->key = key;
    set->isReadOnly = readOnly ? 1 : 0;
    set->isOptional = optional ? 1 : 0;
    parent.AddChild(set);
    return set;
}

void CXAttributeSetFactoryHardCoded::AddRootAttributes(CXAttributeSet& set) {
    CXAttributeSet* root = AddSet(tree::kKeyRootSet, false, false, set);
    if (!root)
        return;
    // Read-only and not optional: the id is not meant for editing, yet WriteRootLayer writes it
    // regardless of the flag.
    AddAttribute(tree::kKeyGlobalId, kText, true, false, nullptr, *root);
    AddOwnerHistory(*root);
    AddAttribute(tree::kKeyName, kText, false, true, nullptr, *root);
    AddAttribute(tree::kKeyDescription, kText, false, true, nullptr, *root);
}

void CXAttributeSetFactoryHardCoded::AddObjectAttributes(CXAttributeSet& set) {
    CXAttributeSet* object = AddSet(tree::kKeyObjectSet, false, false, set);
    if (!object)
        return;
    // The root set goes inside the object set, not beside it. ReadObjectLayer and WriteObjectLayer
    // look for it only there.
    AddRootAttributes(*object);
    AddAttribute(tree::kKeyObjectType, kText, false, true, nullptr, *object);
}

void CXAttributeSetFactoryHardCoded::AddOwnerHistory(CXAttributeSet& set) {
    // The set is added empty. The attribute handler passes over it, as the export takes care of
    // the owner history.
    AddSet(tree::kKeyOwnerHistorySet, false, false, set);
}

void CXAttributeSetFactoryHardCoded::AddElementAttributes(CXAttributeSet& set) {
    CXAttributeSet* element = AddSet(tree::kKeyElementSet, false, false, set);
    if (!element)
        return;
    // Completes the nesting of element, object and root that the handler's layer operations follow
    // from the outside in.
    AddObjectAttributes(*element);
    AddAttribute(tree::kKeyTag, kText, false, true, nullptr, *element);
}

void CXAttributeSetFactoryHardCoded::ElementWithEnumeration(IFCRealObjectNode& node, int32_t key, bool optional) {
    // The enumeration is placed beside the element set, directly in the node's set, because the
    // handler's class operations look at that level only. Inside the element set it would be
    // neither read nor written.
    AddElementAttributes(node.Attributes());
    AddAttribute(key, kEnumeration, false, optional, nullptr, node.Attributes());
}

void CXAttributeSetFactoryHardCoded::BuildTransportElementAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyTransportType);
    // Both capacities start without a text, and the handler writes them only once they have one.
    AddAttribute(tree::kKeyCapacityByWeight, kReal, false, true, nullptr, node.Attributes());
    AddAttribute(tree::kKeyCapacityByNumber, kInteger, false, true, nullptr, node.Attributes());
}

void CXAttributeSetFactoryHardCoded::BuildElementNodeAttributes(IFCRealObjectNode& node) {
    AddElementAttributes(node.Attributes());
}

void CXAttributeSetFactoryHardCoded::BuildPileAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyPileType);
    // The construction is a second enumeration next to the pile type and is optional in its own
    // right.
    AddAttribute(tree::kKeyPileConstruction, kEnumeration, false, true, nullptr, node.Attributes());
}

void CXAttributeSetFactoryHardCoded::BuildFootingAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyFootingType);
}

void CXAttributeSetFactoryHardCoded::BuildRailingAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyRailingType);
}

void CXAttributeSetFactoryHardCoded::BuildPropertySetNodeAttributes(IFCRealObjectNode& node) {
    // A property-set node has the root layer alone, with no object type or tag. Making the name
    // read-only also has an effect on export: WriteRootLayer then leaves the name out.
    AddRootAttributes(node.Attributes());
    // A property-set node's name is not edited through its attributes.
    if (CXAttribute* name = node.Attributes().FindByKey(tree::kKeyName))
        name->isReadOnly = 1;
}

void CXAttributeSetFactoryHardCoded::BuildCoveringAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyCoveringType);
}

void CXAttributeSetFactoryHardCoded::BuildDoorWindowAttributes(IFCRealObjectNode& node) {
    AddElementAttributes(node.Attributes());
    // Doors and windows share this builder. Their sizes are kept in host metres and converted by
    // the handler, so no default in file units belongs here.
    AddAttribute(tree::kKeyOverallHeight, kReal, false, true, nullptr, node.Attributes());
    AddAttribute(tree::kKeyOverallWidth, kReal, false, true, nullptr, node.Attributes());
}

void CXAttributeSetFactoryHardCoded::BuildRoofAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyRoofType);
}

void CXAttributeSetFactoryHardCoded::BuildRampAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyRampType);
}

void CXAttributeSetFactoryHardCoded::BuildSlabAttributes(IFCRealObjectNode& node) {
    // The false makes the type required, unlike that of the other elements, so it is written even
    // if nobody sets it.
    ElementWithEnumeration(node, tree::kKeySlabType, false);
}

void CXAttributeSetFactoryHardCoded::BuildStairFlightAttributes(IFCRealObjectNode& node) {
    AddElementAttributes(node.Attributes());
    // Counts and measures are all optional and start without a value, so an untouched flight
    // writes none of them.
    AddAttribute(tree::kKeyNumberOfRiser, kInteger, false, true, nullptr, node.Attributes());
    AddAttribute(tree::kKeyNumberOfTreads, kInteger, false, true, nullptr, node.Attributes());
    AddAttribute(tree::kKeyRiserHeight, kReal, false, true, nullptr, node.Attributes());
    AddAttribute(tree::kKeyTreadLength, kReal, false, true, nullptr, node.Attributes());
}

void CXAttributeSetFactoryHardCoded::BuildStairAttributes(IFCRealObjectNode& node) {
    ElementWithEnumeration(node, tree::kKeyStairType);
}

void CXAttributeSetFactoryHardCoded::BuildObjectNodeAttributes(IFCRealObjectNode& node) {
    AddObjectAttributes(node.Attributes());
}

void CXAttributeSetFactoryHardCoded::BuildSpaceAttributes(IFCRealObjectNode& node) {
    CXAttributeSet& set = node.Attributes();
    // A space is no IfcElement, so it begins with the object layer and has no tag.
    AddObjectAttributes(set);
    AddAttribute(tree::kKeyLongName, kText, false, true, nullptr, set);
    // This and the next attribute are not optional and are always written, which is why each gets
    // an explicit default: ELEMENT and internal.
    AddAttribute(tree::kKeyCompositionType, kEnumeration, false, false, kCompositionElement, set);
    AddAttribute(tree::kKeyInteriorExterior, kEnumeration, false, false, kInterior, set);
    AddAttribute(tree::kKeyElevationWithFlooring, kReal, false, true, nullptr, set);
}

void CXAttributeSetFactoryHardCoded::BuildStoreyAttributes(IFCRealObjectNode& node) {
    CXAttributeSet& set = node.Attributes();
    AddObjectAttributes(set);
    AddAttribute(tree::kKeyLongName, kText, false, true, nullptr, set);
    // The storey takes the same composition default as a space, but has neither the interior or
    // exterior choice nor the elevation.
    AddAttribute(tree::kKeyCompositionType, kEnumeration, false, false, kCompositionElement, set);
}

void CXAttributeSetFactoryHardCoded::BuildProjectAttributes(IFCRealObjectNode& node) {
    CXAttributeSet& set = node.Attributes();
    // A project too starts at the object layer. Its long name and phase lie beside that layer,
    // where the handler's Project case finds them.
    AddObjectAttributes(set);
    AddAttribute(tree::kKeyLongName, kText, false, true, nullptr, set);
    AddAttribute(tree::kKeyPhase, kText, false, true, nullptr, set);
}

void CXAttributeSetFactoryHardCoded::BuildPropertySetAttributes(CXAttributeSet& set) {
    // Property sets and properties are filled by the shared propattr functions. This and the two
    // methods below work on a set given by the caller, not on a node, and do not use the
    // prototypes in made_.
    propattr::BuildPropertySetAttributes(set);
}

void CXAttributeSetFactoryHardCoded::BuildComplexPropertyAttributes(CXAttributeSet& set) {
    propattr::BuildComplexPropertyAttributes(set);
}

void CXAttributeSetFactoryHardCoded::BuildPropertyAttributes(CXAttributeSet& set) {
    propattr::BuildPropertyAttributes(set);
}
