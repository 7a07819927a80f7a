// ParamListRef: the adapter between the host's parameter-list control on the IFC page of the element settings
// and the parameter set of the element type's IFC parameters (CXAnyObjParamSet): parameters by index, their
// host type codes and list flags, typed values, and the value lists offered as pop-ups.
//
// Every operation with an index answers its failure value when there is no set or the index is negative or
// not below the count: -1 for counts and positions, 0 or false for values and flags.
#pragma once

#include "foundation/CXString.h"
#include "tree/CXAnyObjParamSet.h"

#include <cstdint>
#include <memory>
#include <vector>

class CXStream;

namespace libparts {

inline constexpr double kListNumberTolerance = 0.00001; // a number this close to a list text's value finds it
inline constexpr int32_t kListTextBuffer = 256;           // text buffers of the control, terminator included

class ParamListRef {
public:
    // The set of the element type (types 1 to 9 and 17; other types leave it empty). libPartKind: for an
    // object (type 6) the kind of its library part, which chooses the IFC type and so the rows; -1 when
    // unknown (an object then gets no rows).
    ParamListRef(int32_t elemType, int32_t option, int32_t libPartKind = -1);
    virtual ~ParamListRef() = default;
    ParamListRef(const ParamListRef&) = delete;
    ParamListRef& operator=(const ParamListRef&) = delete;

    bool Recreate(int32_t elemType, int32_t option, int32_t libPartKind = -1);
    void Release() { set_.reset(); }
    bool IsValid() const { return set_ != nullptr; }
    CXAnyObjParamSet* Set() const { return set_.get(); }

    int32_t GetCount(int32_t* count) const;  // 0 with the count, -1 without set
    int32_t NextIndex(int32_t i) const;      // 0 for a negative i, i + 1 while below the count, else -1
    // Host type code (13 boolean, 0 integer, 4 real, 12 text, 15 title) and list flags; false for kind 8.
    bool GetParamType(int32_t i, int32_t* typeCode, int32_t* flags) const;
    bool GetName(int32_t i, char buffer[kListTextBuffer]) const;
    int32_t FindByName(const char* name) const; // exact, letter case included; -1 when absent

    bool GetBool(int32_t i, bool* out) const;
    bool GetShort(int32_t i, int16_t* out) const;
    bool GetInt(int32_t i, int32_t* out) const; // integers, and shorts as integers
    bool GetReal(int32_t i, double* out) const;
    int32_t GetString(int32_t i, char buffer[kListTextBuffer]) const; // 0, or -1
    bool SetBool(int32_t i, bool value);
    bool SetShort(int32_t i, int16_t value);
    bool SetInt(int32_t i, int32_t value); // integers, and shorts through SetShort
    bool SetReal(int32_t i, double value);
    bool SetString(int32_t i, const char* value);

    bool IsEditable(int32_t i) const;
    void SetEditable(int32_t i, bool value);
    void SetFlag2(int32_t i, bool value);
    bool GetFlag1(int32_t i) const;

    // Forwarded to the set.
    bool SelectGroup(int32_t n);
    int32_t CountGroups() const;
    const char* GetGroupName(int32_t n) const;
    bool AddRowFromXml(const CXString& group, const CXString& name, const CXString& typeName);
    int32_t ListGroupNames(std::vector<CXString>& names) const;
    bool MergeRowsFrom(const ParamListRef& other);
    bool MergeRowsFrom2(const ParamListRef& other);
    bool GetSetName(CXString* label, int16_t* icon) const;
    bool WriteToStream(CXStream* stream);
    bool ReadFromStream(CXStream& stream, bool includeReadOnly);

    // Value lists.
    bool HasValueList(int32_t i) const;
    bool HasValueList(const char* name) const { return HasValueList(FindByName(name)); }
    const char* GetListName(int32_t n) const;
    int32_t FindListIndexByText(int32_t i, const char* text) const;
    int32_t FindListIndexByNumber(int32_t i, double number) const;
    bool GetListText(int32_t i, int32_t n, char buffer[kListTextBuffer]) const;
    bool GetListNumber(int32_t i, int32_t n, double* out) const;
    // The 1-based position of the text (when given) or of the number in the parameter's list; negative when
    // the parameter has no list or the value is not in it.
    int32_t CurrentListPosition(const char* name, double number, const char* text) const;
    // List entry position (1-based) of that parameter as text and number.
    bool ListEntry(const char* name, int32_t position, double* number, char buffer[kListTextBuffer]) const;

private:
    bool Param(int32_t i, CXAnyObjParam& out) const;
    bool Store(int32_t i, const CXAnyObjParam& param);
    std::unique_ptr<CXAnyObjParamSet> set_;
};

} // namespace libparts
