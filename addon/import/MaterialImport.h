// Material import: the IFC material of an imported element becomes the host element's fill or composite. A
// single IfcMaterial becomes the fill of its name; an IfcMaterialLayerSetUsage a composite whose skins are
// fills named after the layers' materials (found when one of that name and make exists, else made, at most 8
// skins); what the element type cannot take gets the reserved fill "IFC_INVALID", no material "IFC_NOMATERIAL".
//
// Lengths: the length scale is the file's length units per host metre; every IFC length read here is divided
// by it. Thicknesses compare within kThicknessTolerance host metres.
#pragma once

#include "foundation/CXString.h"

#include <cstdint>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;
class IfcAnyHandle;
class IfcMaterialLayerSet_Hnd;
class IfcMaterialLayerSetUsage_Hnd;

namespace import {

// Usage flags of composites: the element types they are offered for.
inline constexpr int32_t kUsageWalls = 1;
inline constexpr int32_t kUsageSlabs = 2;
inline constexpr int32_t kUsageRoofs = 4;

struct CXMaterialLayerEntry {
    CXString name;
    double thickness = 0.0; // host metres
};

class CXMaterialLayerSetRec {
public:
    bool ReadLayerSet(const IfcMaterialLayerSet_Hnd& layerSet, double lengthScale);
    bool ReadLayerSetUsage(const IfcMaterialLayerSetUsage_Hnd& usage, double lengthScale);
    void AddLayer(const CXMaterialLayerEntry& entry);
    // Reverses the layers and moves the offset to the other face.
    void Flip();
    // Every layer, the total and the offset times the factor.
    void Scale(double factor);
    // An existing composite of the name (or name_1 ... name_1023) with the same skins, offered for the element
    // types of the usage flags from then on, or 0 with the first free name in usedName; a fill bearing the name is
    // answered as that fill's index.
    int16_t FindMatchingComposite(const CXString& name, int32_t usageFlags, CXString& usedName) const;
    // The host composite of the set (found or made); "IFC_NOMATERIAL" when none can be had.
    int16_t CreateHostComposite(int32_t usageFlags) const;

    CXString name;
    int32_t stepId = 0;
    std::vector<CXMaterialLayerEntry> layers;
    double totalThickness = 0.0;
    double offset = 0.0;
    int32_t direction = 0; // 1, 2, 3 for AXIS1, AXIS2, AXIS3
    uint8_t positiveSense = 1;
};

// The host's material target of an element type: 2 layered (walls, slabs, roofs), 1 single fill (columns,
// beams, objects, meshes), 0 other.
int32_t ClassifyMaterialTarget(int32_t elemType);

class CXMaterialReader {
public:
    enum Kind : int32_t { None = 0, Single = 1, LayerSetUsage = 2, List = 3 };

    // Reads the material association of the object (or, without any, of its type object); false when no usable
    // material was found.
    bool ReadElementMaterial(const IfcAnyHandle& object, double lengthScale);
    // Gives the element of the table's record its fill or composite.
    void ApplyToElement(ElemTable& table, RecordIndex record) const;
    // The fill of a single material; -1 for other kinds.
    int16_t GetFillIndex() const;
    // The host composite of a read layer set (found or made); -1 for other kinds.
    int16_t GetCompositeIndex() const;

    int32_t kind = None;
    std::vector<CXString> names;
    CXMaterialLayerSetRec layerSet;
};

// The fill of the name ("1" for an empty name), found or made.
int16_t FindOrCreateFillIndex(const char* name);

// The host composite of a layer set given without usage (found or made, see CreateHostComposite); pen 0. False,
// writing nothing, for an invalid handle.
bool ImportMaterialSelect(const IfcMaterialLayerSet_Hnd& layerSet, int16_t* composite, double lengthScale,
                          int16_t* pen, int32_t usageFlags);

} // namespace import
