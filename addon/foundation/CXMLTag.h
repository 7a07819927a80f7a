// CXMLTag: one element of an XML document in the tag tree of a CXMLParser.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "foundation/CXTree.h"

#include <cstdint>

class CXMLTag : public CXTreeNode {
public:
    static constexpr int32_t kNodeType = CXFourCharCode('X', 'M', 'L', 'T');

    CXMLTag() = default;
    ~CXMLTag() override = default;

    int32_t GetNodeType() const override { return kNodeType; }
    void AppendDumpDetails(CXString& dump) const override;

    // Empties value, then copies the value of the first attribute whose name matches (ignoring case).
    bool GetAttribute(const char* name, CXString& value) const;
    bool GetAttribute(const CXString& name, CXString& value) const;
    // Appends a pair; ignored when either string has no buffer.
    void AddAttribute(const CXString& name, const CXString& value);
    int32_t GetAttributeCount() const { return names.GetCount(); }

    int32_t level = 0;  // 1 for the document element, 2 for its children, ...
    CXString name;      // qualified name
    CXString text;      // character data of the element, joined, trimmed of spaces at both ends
    CXPagedArray<CXString> names;  // qualified attribute names, in document order
    CXPagedArray<CXString> values; // their values
};
