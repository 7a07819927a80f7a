// Element type objects: the IfcElementType (furniture type, flow device types, light fixture type, ...) of an
// entity written for a host object or lamp, tied to it by an IfcRelDefinesByType. Equal type objects are
// written once per export run; a later element of the same entity, name, element type and predefined type joins
// the relation.
// On import, the type object of such an element is read for its generated part to carry to the next export.
#pragma once

#include "binding/IfcAnyHandle.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace libparts {
struct CarriedTypeObject;
}

namespace elements {

// The identifiers of the host library's standard furniture and building-service parts that give a type
// object its entity or name (main GUID in braces, "-", the revision GUID in braces, all zeros).
namespace standardparts {
extern const char* const kTable;
extern const char* const kChair;
extern const char* const kCupboard;
extern const char* const kBed;
extern const char* const kActuator;
extern const char* const kAirTerminalBox;
extern const char* const kController;
extern const char* const kDamper;
extern const char* const kSensor;
extern const char* const kValve;
extern const char* const kCompressor;
extern const char* const kFan;
extern const char* const kPump;
extern const char* const kDuctSegment;
extern const char* const kPipeSegment;
extern const char* const kAirTerminal;
extern const char* const kGasTerminal;
extern const char* const kSanitaryTerminal;
extern const char* const kUrinal;
extern const char* const kBidet;
extern const char* const kBath;
extern const char* const kToilet;
extern const char* const kSink;
extern const char* const kShower;
extern const char* const kBasin;
} // namespace standardparts

// Creates the type object of a newly written element (record i of the table) and relates the element to it,
// or adds the element to the relation of an equal type object written earlier in the run. True when a type
// object was made (also when it was then merged).
// A record whose library part carries a type object from an import (libparts::CarriedTypeObject) gets that one
// when the export writes its entity for the element, with the carried names where they are set.
bool ExportElementType(CXIfcExporter& exporter, const IfcAnyHandle& element, ElemTable& table, RecordIndex record);

// The type object of an element being imported that a later export can write again: the first type object of
// its IfcRelDefinesByType relations (IsDefinedBy, in order) of an entity that the export writes for the element
// (for a lamp, light fixture types), with its Name, ElementType and predefined type. False when there is none.
bool ReadImportedTypeObject(const IfcAnyHandle& element, bool lamp, libparts::CarriedTypeObject& type);

} // namespace elements
