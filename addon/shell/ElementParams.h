// One host element's library-part parameters, as the configured parameter conversion of the property sets
// reads and writes them: an element accessor (ElemParamList) with the text forms of the conversion. Result
// codes: 0 done, 1 not loaded, 2 no such parameter, 3 bad type or index, 4 bad cell, 5 not a number, 6 text
// cut to 255 characters, 7 no element.
#pragma once

#include "foundation/CXString.h"
#include "hostkit/Elements.h"
#include "shell/ElemParamList.h"

#include <cstdint>

class ElementParams {
public:
    // The element of a type and GUID; nothing is read before LoadElement.
    ElementParams(int32_t elemType, const hostkit::HostGuid& guid) : list_(elemType, guid), guid_(guid) {}
    ElementParams(const ElementParams&) = delete;
    ElementParams& operator=(const ElementParams&) = delete;

    bool LoadElement();   // true when the element exists (fetched now or before)
    bool LoadMemo();      // true when its parameters are loaded
    hostkit::HostGuid GetGuid() const { return guid_; }
    // The library part's name, index and own unique identifier; false for an element without one.
    bool GetLibPart(CXString& name, int32_t& index, CXString& ownUnId);
    int32_t GetParamCount() const { return list_.GetParamCount(); }
    const char* GetParamName(int32_t i) const { return list_.GetParamName(i); }   // null out of range; the callee's
    // The type word ("Bool", "Integer", "Real", "String") and the value as text (texts at most 255 bytes).
    int16_t GetParamTypeAndValue(int32_t index, const char* name, int32_t row, int32_t column, CXString& type,
                                 CXString& value);
    // The pseudo parameters "@_A", "@_B" and "@_UID".
    int16_t GetParamText(const char* pseudoName, CXString& type, CXString& value) {
        return list_.GetParamText(pseudoName, &type, &value);
    }
    int16_t SetParamFromText(int32_t index, const char* name, int32_t row, int32_t column, const char* value) {
        return list_.SetParamFromText(index, name, row, column, value);
    }
    int16_t SetSizeFromText(const char* pseudoName, const char* value) {
        return list_.SetSizeFromText(pseudoName, value);
    }
    // Sends the changed parameters to the host; false when it refused.
    bool ApplyParams();
    // The IFC GlobalId kept with the element by the last export or import; false when it has none.
    bool GetStoredGlobalId(CXString& globalId);

private:
    static constexpr int32_t kMaxTextBytes = 255;
    ElemParamList list_;
    hostkit::HostGuid guid_;
    bool loaded_ = false;
    bool memo_ = false;
};
