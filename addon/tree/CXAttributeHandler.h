// The attribute handler: moves the attribute values of a model-tree node to and from the IFC instance it
// stands for, per node class (which IFC attributes its set carries and how each text maps to the IFC value).
//
// Values are texts: integers and reals in decimal (window and door sizes in host metres, converted with the
// length unit factor), enumerations as the 1-based position in the key's list of AttributeKeyTable. An
// attribute is written when it is not optional or is set; the root layer's Name and Description need it not
// to be read-only as well. Reading marks a value set when the IFC value is set, and empties it otherwise.
#pragma once

#include "tree/IFCTreeNode.h"

#include <cstdint>

class CXAttributeSet;
class IfcAnyHandle;

class CXAttributeHandler {
public:
    virtual ~CXAttributeHandler() = default;
    // The write and read operations of a node class (chosen by the class's table row).
    virtual void Write(AttrClass cls, IFCRealObjectNode& node) = 0;
    virtual void Read(AttrClass cls, IFCRealObjectNode& node) = 0;
};

class CXAttributeHandler_Brisel : public CXAttributeHandler {
public:
    void Write(AttrClass cls, IFCRealObjectNode& node) override;
    void Read(AttrClass cls, IFCRealObjectNode& node) override;

    // The layer operations, on the nested set of their layer (7, 8 or 27).
    void WriteRootLayer(CXAttributeSet& set);
    void ReadRootLayer(CXAttributeSet& set);
    void WriteObjectLayer(CXAttributeSet& set);
    void ReadObjectLayer(CXAttributeSet& set);
    void WriteElementLayer(CXAttributeSet& set);
    void ReadElementLayer(CXAttributeSet& set);

    // 1: the GlobalId written is the node's; 0: a new GlobalId on every write.
    uint8_t keepGlobalIds = 1;
    // The instance being written or read; not owned. Null: every operation does nothing.
    const IfcAnyHandle* current = nullptr;

private:
    // Sends the node's nested layer sets (27, 8, 7) to their layer operations.
    void WriteLayers(IFCRealObjectNode& node);
    void ReadLayers(IFCRealObjectNode& node);
    void WriteClassAttributes(AttrClass cls, IFCRealObjectNode& node);
    void ReadClassAttributes(AttrClass cls, IFCRealObjectNode& node);
};
