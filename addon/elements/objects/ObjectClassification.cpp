/*
 * Finds the kind of IFC entity a host object or lamp record stands for by asking one source after
 * another: the identifiers of its library part, the part's IFC section, its root type parameter
 * and at last its name. The first source that gives something other than kind::kNone ends the
 * search, so the order of the steps is part of the result. Constant tables turn texts and subtypes
 * into kinds; the host library is asked whether one part is a subtype of another. Answers about
 * standard parts are kept in a cache by part identifier, which the record functions share through
 * GetLibraryPartKindByGuid.
 */
#include "elements/objects/ObjectClassification.h"

#include "foundation/CXString.h"
#include "libparts/IfcRootTypeParams.h"
#include "libparts/LibPartScript.h"
#include "libparts/LibraryIdentifiers.h"
#include "shell/ElemTable.h"
#include "shell/LibPartSubtypeCache.h"

#include <cctype>
#include <cstring>

namespace elements {

namespace {

constexpr int32_t kElemObject = 6;
constexpr int32_t kElemLamp = 7;
constexpr int32_t kSectionTextSize = 200; // a part's IFC section is read up to 199 characters
constexpr int32_t kNameTextSize = 200;    // a part's name likewise
// A section that begins with this tells no kind, so ClassifyLibraryObject passes over it and goes
// on to the root type and the name. No key of kTypeKeys begins such a text either.
constexpr const char* kProxySection = "IFCPROXY_ARBITRARY";

// One row of the prefix table. The two keys are kept apart because they can differ: a section
// needs to begin only with "IFCDISTRIBUTIONELEM", while a name must carry the whole
// "IFCDISTRIBUTIONELEMENT".
struct TypeKey {
    const char* section; // the key on a part's IFC section
    const char* name;    // the key on a part's name; null for keys that only sections carry
    ObjectKind kind;
};

// Tested in this order: the longer keys come before the ones they begin with ("IFCRAMPFLIGHT" before
// "IFCRAMP", "IFCSTAIRFLIGHT" before "IFCSTAIR").
constexpr TypeKey kTypeKeys[] = {
    {"IFCCOLUMN_STANDARD", "IFCCOLUMN_STANDARD", kind::kColumnStandard},
    {"IFCCOLUMN_ADVANCED", "IFCCOLUMN_ADVANCED", kind::kColumnAdvanced},
    {"IFCCOLUMN_ARBITRARY", "IFCCOLUMN_ARBITRARY", kind::kColumnArbitrary},
    {"IFCBEAM_STANDARD", "IFCBEAM_STANDARD", kind::kBeamStandard},
    {"IFCBEAM_ADVANCED", "IFCBEAM_ADVANCED", kind::kBeamAdvanced},
    {"IFCBEAM_ARBITRARY", "IFCBEAM_ARBITRARY", kind::kBeamArbitrary},
    {"IFCCOVERING_STANDARD", "IFCCOVERING_STANDARD", kind::kCoveringStandard},
    {"IFCCOVERING_ADVANCED", "IFCCOVERING_ADVANCED", kind::kCoveringAdvanced},
    {"IFCCOVERING_ARBITRARY", "IFCCOVERING_ARBITRARY", kind::kCoveringArbitrary},
    {"IFCFLOORSLAB_ARBITRARY", "IFCFLOORSLAB_ARBITRARY", kind::kFloorSlab},
    {"IFCROOFSLAB_ARBITRARY", "IFCROOFSLAB_ARBITRARY", kind::kRoofSlab},
    {"IFCWALL_ARBITRARY", nullptr, kind::kWall},
    {"IFCFURNITURE", "IFCFURNITURE", kind::kFurniture},
    {"IFCFIXTURE", "IFCFIXTURE", kind::kFixture},
    {"IFCEQUIPMENT", "IFCEQUIPMENT", kind::kEquipment},
    {"IFCDISTRIBUTIONELEM", "IFCDISTRIBUTIONELEMENT", kind::kDistributionElement},
    {"IFCDISCRETEELEMENT", "IFCDISCRETEELEMENT", kind::kDiscreteElement},
    {"IFCSYSTEMFURNITUREELEMENT", "IFCSYSTEMFURNITUREELEMENT", kind::kSystemFurniture},
    {"IFCRAMPFLIGHT", "IFCRAMPFLIGHT", kind::kRampFlight},
    {"IFCRAMP", "IFCRAMP", kind::kRamp},
    {"IFCVISUALSCREEN", "IFCVISUALSCREEN", kind::kVisualScreen},
    {"IFCRAILING", "IFCRAILING", kind::kRailing},
    {"IFCSTAIRFLIGHT", "IFCSTAIRFLIGHT", kind::kStairFlight},
    {"IFCSTAIR", "IFCSTAIR", kind::kStair},
    {"IFCROOF", nullptr, kind::kRoof},
    {"IFCCURTAINWALL", "IFCCURTAINWALL", kind::kCurtainWall},
    {"IFCPERMEABLECOVERING", "IFCPERMEABLECOVERING", kind::kPermeableCovering},
    {"IFCDESIGNGRID", nullptr, kind::kDesignGrid},
    // The part the import generates for an opening where no fixed opening part fits (a project without the
    // library): it subtracts from its element as the fixed part does, and goes out as that element's opening.
    {"IFCOPENING", nullptr, kind::kOpening},
};

struct RootTypeKind {
    const char* rootType;
    ObjectKind kind;
};

// These texts are compared whole, so the order of the rows does not matter here: "IfcStair" may
// stand before "IfcStairFlight". The plain numbers 45, 47 and 48 must agree with the rows of
// kGenericKinds in ObjectConverters.cpp, which choose the exporter by the same number.
constexpr RootTypeKind kRootTypes[] = {
    {"IfcFlowController", 45}, {"IfcFlowFitting", 47},        {"IfcFlowSegment", 48},
    {"IfcFlowTerminal", kind::kFlowTerminal},                  {"IfcActuator", kind::kActuator},
    {"IfcSensor", kind::kSensor},                              {"IfcCovering", kind::kCoveringArbitrary},
    {"IfcCurtainWall", kind::kCurtainWall},                    {"IfcFurniture", kind::kFurniture},
    {"IfcRailing", kind::kRailing},                            {"IfcRamp", kind::kRamp},
    {"IfcStair", kind::kStair},                                {"IfcStairFlight", kind::kStairFlight},
    {"IfcColumn", kind::kColumnArbitrary},                     {"IfcBeam", kind::kBeamArbitrary},
    {"IfcSlab_Roof", kind::kRoofSlab},                         {"IfcRampFlight", kind::kRampFlight},
    {"IfcDoor", kind::kDoor},                                  {"IfcWindow", kind::kWindow},
};

// Case counts, and a text shorter than the key does not match, because strncmp stops at its end. A
// longer one does: "IFCBEAM_STANDARD_2" begins with "IFCBEAM_STANDARD". Neither pointer may be
// null.
bool BeginsWith(const char* text, const char* key) { return std::strncmp(text, key, std::strlen(key)) == 0; }

// The host subtypes under which the import files the parts it generates, with the kind each stands for, so that
// a generated part goes out again as the entity it came in as. Walls, doors and windows are left out: their
// generated parts stay proxies, as no object converter writes them.
struct SubtypeKind {
    // Not an identifier itself: LibPartSubtypeForKey turns it into the subtype that the part is
    // tested against.
    const char* key;
    ObjectKind kind;
};

// Several rows may share a kind, as the flow terminal and the light fixture do; both then go out
// through the same exporter. The plain numbers 41 to 48 and 62 to 68 are the ones kGenericKinds in
// ObjectConverters.cpp registers exporters for, so a number changed here must be changed there
// too.
constexpr SubtypeKind kGeneratedSubtypes[] = {
    {"IFCFURNITURE", kind::kFurniture},
    {"IFCROOFSLAB_ARBITRARY", kind::kRoofSlab},
    {"IFCFLOORSLAB_ARBITRARY", kind::kFloorSlab},
    {"IFCCURTAINWALL", kind::kCurtainWall},
    {"IFCSTAIR", kind::kStair},
    {"IFCSTAIRFLIGHT", kind::kStairFlight},
    {"IFCROOF", kind::kRoof},
    {"IFCRAMP", kind::kRamp},
    {"IFCRAILING", kind::kRailing},
    {"IFCRAMPFLIGHT", kind::kRampFlight},
    {"DISTRIBUTIONCONTROLELEMENT", 41},
    {"DISTRIBUTIONFLOWELEMENT", 42},
    {"FLOWTREATMENTDEVICE", 43},
    {"FLOWMOVINGDEVICE", 44},
    {"FLOWCONTROLLER", 45},
    {"FLOWSTORAGEDEVICE", 46},
    {"FLOWFITTING", 47},
    {"FLOWSEGMENT", 48},
    {"FLOWTERMINAL", kind::kFlowTerminal},
    {"IFCLIGHTFIXTURE", kind::kFlowTerminal},
    {"IFCFOOTING", kind::kFooting},
    {"IFCMEMBER", 62},
    {"IFCPILE", 63},
    {"IFCREINFORCINGBAR", 64},
    {"IFCREINFORCINGMESH", 65},
    {"IFCTENDON", 66},
    {"IFCTENDONANCHOR", 67},
    {"IFCPLATE", 68},
    {"IFCBUILDINGELEMENTPART", kind::kBuildingElementPart},
    {"IFCTRANSPORTELEMENT", kind::kTransportElement},
};

// Tests the rows in table order and returns the first hit; a result of 0 from CheckLibPartSubtype
// counts as a match. The answer is not stored in the kind cache, which holds standard-part answers
// only.
ObjectKind KindOfGeneratedSubtype(const char* unId) {
    for (const SubtypeKind& entry : kGeneratedSubtypes) {
        // A key without a subtype gives null, and its row is skipped.
        const char* subtype = libparts::LibPartSubtypeForKey(entry.key);
        if (subtype && CheckLibPartSubtype(unId, subtype) == 0)
            return entry.kind;
    }
    return kind::kNone;
}

} // namespace

// The first row whose key begins the text wins, so a new key must stand before any shorter key
// that it starts with. The section "IFCROOF" gives kRoof, but the same text with nameTest gives
// kNone, as that row has no name key. The comparison minds case, so the caller must upper-case a
// name first.
ObjectKind KindOfIfcTypeText(const char* text, bool nameTest) {
    if (!text || !*text)
        return kind::kNone;
    for (const TypeKey& key : kTypeKeys) {
        const char* tested = nameTest ? key.name : key.section;
        if (tested && BeginsWith(text, tested))
            return key.kind;
    }
    return kind::kNone;
}

ObjectKind KindOfRootType(const char* rootType) {
    if (!rootType)
        return kind::kNone;
    for (const RootTypeKind& entry : kRootTypes)
        if (std::strcmp(rootType, entry.rootType) == 0)
            return entry.kind;
    return kind::kNone;
}

// The null and empty identifiers are turned away before the cache is touched, so they never become
// entries in it.
ObjectKind GetLibraryPartKindByGuid(const char* unId) {
    if (!unId || !*unId || std::strcmp(unId, kNullLibPartUnId) == 0)
        return kind::kNone;
    int32_t kept = kind::kNone;
    // A kept kNone is an answer as well: a part known to match no standard part is not searched
    // for again.
    if (FindCachedLibPartKind(unId, &kept))
        return ObjectKind(kept);
    ObjectKind found = kind::kNone;
    // Where a part is a subtype of several standard parts, the order of kStandardParts decides.
    for (const libparts::StandardPartEntry& entry : libparts::kStandardParts)
        if (CheckLibPartSubtype(unId, entry.unId) == 0) {
            found = entry.kind;
            break;
        }
    // Stored even when nothing was found, so that the costly walk over the standard parts is not
    // repeated for this identifier.
    StoreCachedLibPartKind(unId, found);
    return found;
}

ObjectKind StandardPartKindOfRecord(ElemTable& table, RecordIndex record) {
    CXString own, parent;
    if (!table.GetLibPartUnIDs(record, own, parent))
        return kind::kNone;
    // The parent is asked whenever the part's own identifier gives no kind, not only when that
    // identifier is the null one as in ClassifyLibraryObject.
    const ObjectKind found = GetLibraryPartKindByGuid(own.GetText());
    return found != kind::kNone ? found : GetLibraryPartKindByGuid(parent.GetText());
}

ObjectKind ClassifyLibraryObject(ElemTable& table, RecordIndex record) {
    const int32_t type = table.GetTypeId(record);
    // A lamp is a flow terminal whatever its library part is, so nothing of the part is read.
    if (type == kElemLamp)
        return kind::kFlowTerminal;
    if (type != kElemObject)
        return kind::kNone;

    // Without identifiers the search ends here; the section, root type and name are not tried.
    CXString own, parent;
    if (!table.GetLibPartUnIDs(record, own, parent))
        return kind::kNone;
    ObjectKind found = kind::kNone;
    // The parent counts only when the part has no identifier of its own. A part with its own
    // identifier that matches no standard part goes on to the generated subtypes instead.
    if (std::strcmp(own.GetText(), kNullLibPartUnId) != 0)
        found = GetLibraryPartKindByGuid(own.GetText());
    else if (std::strcmp(parent.GetText(), kNullLibPartUnId) != 0)
        found = GetLibraryPartKindByGuid(parent.GetText());
    // Standard parts come first; the subtypes of generated parts are asked only when those gave
    // nothing.
    if (found == kind::kNone && std::strcmp(own.GetText(), kNullLibPartUnId) != 0)
        found = KindOfGeneratedSubtype(own.GetText());
    if (found != kind::kNone)
        return found;

    // The buffer starts zeroed. A section that is missing, empty, a proxy's or unknown to the
    // table does not end the search.
    char section[kSectionTextSize] = {};
    if (table.ReadLibPartIfcSection(record, type, section, kSectionTextSize) > 0 && section[0] &&
        !BeginsWith(section, kProxySection)) {
        found = KindOfIfcTypeText(section, false);
        if (found != kind::kNone)
            return found;
    }

    // The root type parameter is consulted only after the section, so a section with a known key
    // overrides it.
    CXString rootType;
    if (libparts::FindRootTypeParam(table, record, rootType)) {
        found = KindOfRootType(rootType.GetText());
        if (found != kind::kNone)
            return found;
    }

    // The last source: if the name cannot be read, the record has no kind.
    char name[kNameTextSize] = {};
    if (!table.GetLibPartName(record, name, kNameTextSize))
        return kind::kNone;
    // The name keys are upper case, so "IfcBeam_Standard 30" becomes "IFCBEAM_STANDARD 30" and
    // gives kBeamStandard. Bytes from 0x80 up are left alone, as they may be pieces of longer
    // characters. The cast keeps a negative char away from toupper, for which it is not defined.
    for (char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x80)
            *c = char(std::toupper(static_cast<unsigned char>(*c)));
    return KindOfIfcTypeText(name, true);
}

} // namespace elements
