// The element field tables: per host element type, the fields of the host element record that travel as
// the add-on's extended properties, each with the name of the IFC property that carries it.
//
// A place is the byte offset of the field within the host element record (hostkit::HostElemRecord, the
// element part of an element table record). docs/host-element-fields.md lists every table with its places.
#pragma once

#include <cstdint>

// How a field is stored in the record and carried in IFC.
enum ElemFieldKind : int16_t {
    kFieldEnd = 0,         // ends a table
    kFieldByte = 1,        // one-byte flag or small number, as IfcInteger
    kFieldShort = 2,       // 16-bit signed integer, as IfcInteger
    kFieldInt = 3,         // 32-bit signed integer, as IfcInteger
    kFieldReal = 4,        // 64-bit real, as IfcNumericMeasure
    kFieldText = 5,        // text field of `size` bytes, terminator included, as IfcDescriptiveMeasure
    kFieldPen = 6,         // 16-bit pen index, as the pen's name
    kFieldLineType = 7,    // 16-bit line-type index, as its name
    kFieldMaterial = 8,    // 16-bit surface-material index, as its name
    kFieldFill = 9,        // 16-bit fill index (0 or less: a composite, negated), as its name
};

struct ElemFieldRow {
    int16_t kind;      // ElemFieldKind; kFieldEnd closes the table
    const char* name;  // the IFC property's name
    int32_t place;     // byte offset in the host element record
    uint32_t size;     // kFieldText: capacity in bytes; 0 otherwise
};

// The table and type word of a host element type; false, with both outputs null, for a type without one.
bool ElemFieldTable(int32_t elemType, const ElemFieldRow** table, const char** typeWord);
// The host element type and table of a type word (whole word, letter case ignored); false with type 0 and
// no table for any other word.
bool ElemFieldTableByName(const char* typeWord, int32_t* elemType, const ElemFieldRow** table);
// The number of rows before the end row.
int32_t ElemFieldRowCount(const ElemFieldRow* table);
