// The steps that the opening and the door and window importers share: the IFC root type of the entity being
// imported in the form the representation reuse asks for, the placement of a record from a transform, the
// test whether a transform keeps the vertical, and the hidden host object that subtracts an opening.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "geometry/Transforms.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "libparts/IfcRootTypeParams.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXSolidOperation;
}

namespace openings {

// A transform keeps the vertical when it maps (0, 0, 1) onto itself within this.
inline constexpr double kUprightTolerance = 1e-12;

// The root type of an entity from the import's root-conversion table (none when the run has no table or the
// entity no root type).
class ImportedRootType {
public:
    ImportedRootType(const IfcAnyHandle& entity, const CXIfcImporter& importer);
    ImportedRootType(const ImportedRootType&) = delete;
    ImportedRootType& operator=(const ImportedRootType&) = delete;

    // The generated part also carries the element's type object (see libparts::CarriedTypeObject); this makes
    // the parameters loaded even for an entity without a root type.
    void CarryTypeObject(const libparts::CarriedTypeObject& type);
    // The generated part also declares the own-id parameter of a wall made an object (libparts::kOwnIdParam);
    // this too makes the parameters loaded.
    void DeclareOwnId();

    // Null when nothing was loaded.
    const geo::RootTypeParamsRef* Ref() const { return loaded_ ? &ref_ : nullptr; }
    const libparts::IfcRootTypeParams* Params() const { return loaded_ ? &params_ : nullptr; }

private:
    libparts::IfcRootTypeParams params_;
    geo::RootTypeParamsRef ref_;
    bool loaded_ = false;
};

// Whether the transform maps the Z axis onto itself.
bool KeepsVertical(const geo::LocalTran& tran);

// The generated extruded part of record 0 for an extruded (or clipped) body placed by tran, the record to be
// placed at placement; registered for reuse in the import. False for other bodies.
bool MakeExtrudedPart(geo::CXShapeRep& shape, const geo::LocalTran& tran, const geo::LocalTran& placement,
                      const char* typeWord, const char* code, CXIfcImporter& importer, const ImportedRootType& root,
                      ElemTable& table);

// Places record i at the transform's origin with its vertical and horizontal axes.
bool PlaceRecordAt(ElemTable& table, RecordIndex i, const geo::LocalTran& tran);

// Makes record index (an object with its part) a host object on the hidden layer "IfcOpening2Hide", logged
// with the importer when one is given, and records it for subtraction from the collector's element with the
// operation kind; false when it could not be created or has no GUID.
bool CreateOpeningObject(ElemTable& table, RecordIndex index, CXIfcImporter* importer, geo::CXSolidOperation& collector,
                         const char* objectType, const char* creation, int32_t stepId, int32_t operation);

} // namespace openings
