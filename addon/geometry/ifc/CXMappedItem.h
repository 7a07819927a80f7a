// CXMappedItem: one imported IfcMappedItem, with the brep of its mapped representation, the placement of the
// mapping source and the mapping target's transformation operator. The wrapper owns the brep; the
// library-part makers build a part from it. (Header only: the readers of the mapping come with the
// representation readers.)
#pragma once

#include "binding/generated/IfcHandles.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/CXBrep.h"
#include "geometry/Transforms.h"

#include <new>

namespace geo {

class CXMappedItem : public CXAnyHandle {
public:
    CXMappedItem() = default;
    explicit CXMappedItem(const IfcMappedItem_Hnd& mappedItem) : item(mappedItem) {}
    CXMappedItem(const CXMappedItem&) = delete;
    CXMappedItem& operator=(const CXMappedItem&) = delete;
    ~CXMappedItem() override { delete sourceBrep; }

    // Replaces the source brep by a new empty one; null when it cannot be allocated.
    CXBrep* ResetSourceBrep() {
        delete sourceBrep;
        sourceBrep = new (std::nothrow) CXBrep();
        return sourceBrep;
    }

    CXBrep* sourceBrep = nullptr; // the mapped representation's brep (owned), null until read
    LocalTran transform;          // placement of the mapping source
    Vec3 origin{0, 0, 0};         // the mapping target's operator
    Vec3 axis1{0, 0, 0};
    Vec3 axis2{0, 0, 0};
    Vec3 axis3{0, 0, 0};
    Vec3 scale{0, 0, 0};
    bool scaleFlag = true;        // set by the caller before reading; the scale is used while it stays set
    IfcMappedItem_Hnd item;
};

} // namespace geo
