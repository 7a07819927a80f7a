// The typed values of the IFC page of the element settings: CXTypeEnumRow, one configuration row per
// attribute or property of an element type's template node, and CXAnyObjParam, the parameter the page shows
// and edits for a row.
#pragma once

#include "foundation/CXString.h"

#include <cstdint>

class CXTypeEnumRow {
public:
    // Row kinds.
    static constexpr int32_t kBoolean = 1;
    static constexpr int32_t kReal = 2;
    static constexpr int32_t kInteger = 3;
    static constexpr int32_t kText = 4;
    static constexpr int32_t kEnumeration = 5;
    static constexpr int32_t kUndefined = 6;

    CXTypeEnumRow() = default;
    CXTypeEnumRow(const char* rowName, double value);
    CXTypeEnumRow(const char* rowName, int32_t value);
    CXTypeEnumRow(const char* rowName, bool value);
    CXTypeEnumRow(const char* rowName, const char* value);
    // A text row; with a list, an enumeration row whose text is item position.
    CXTypeEnumRow(const char* rowName, const char* value, int32_t position, const char* list);

    // The kind and empty value of an IFC value type: integers 0, texts "Undefined", booleans false, else 0.0.
    void InitFromProperty(const CXString& group, const CXString& name, const CXString& typeName,
                          const CXString& valueType);
    // The same; with a list, an enumeration row whose text is the list's first item.
    void InitFromDefinition(const CXString& group, const CXString& name, const CXString& typeName,
                            const CXString& valueType, const char* list);

    // Each answers false, output untouched, for another kind or a null output.
    bool GetBool(bool* out) const;
    bool GetInt(int32_t* out) const;
    bool GetReal(double* out) const;
    bool GetText(CXString* out) const;
    // Each answers false, nothing changed, for a kind it does not take (an undefined row takes any).
    bool SetBool(int32_t value);
    bool SetInt(int32_t value);
    bool SetReal(double value);
    bool SetText(const CXString& value);
    bool SetText(const char* value);

    // "True"/"False", "%f", "%ld", the text; "" for other kinds.
    const CXString& GetValueText();
    int32_t CountEnumItems() const;
    bool GetEnumItem(int32_t n, CXString& out) const;
    bool SelectEnumItem(int32_t n);
    int32_t FindEnumItem() const;
    void CopyFrom(const CXTypeEnumRow& other) { *this = other; }

    uint8_t isActive = 0;
    uint8_t isReadOnly = 0;
    uint8_t isChanged = 0;
    CXString group;
    CXString name;
    CXString typeName;
    CXString valueType;
    CXString list;
    int32_t kind = kUndefined;
    double number = 0.0;
    CXString text;
    CXString scratch;
};

class CXAnyObjParam {
public:
    // Parameter kinds.
    static constexpr int32_t kBoolean = 1;
    static constexpr int32_t kShort = 2;
    static constexpr int32_t kInteger = 3;
    static constexpr int32_t kReal = 4;
    static constexpr int32_t kPositiveReal = 5;
    static constexpr int32_t kText = 6;
    static constexpr int32_t kHeader = 7;
    static constexpr int32_t kUndefined = 8;
    static constexpr double kLeastPositive = 1e-12; // a positive real below this is stored as this

    CXAnyObjParam() = default;
    explicit CXAnyObjParam(const char* headerName);
    CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, bool value);
    CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, int32_t value);
    CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, double value);
    CXAnyObjParam(const char* paramName, bool readOnly, bool header, bool grouped, const char* value);
    virtual ~CXAnyObjParam() = default;
    CXAnyObjParam(const CXAnyObjParam&) = default;
    CXAnyObjParam& operator=(const CXAnyObjParam&) = default;

    const char* GetName() const { return name.GetText() ? name.GetText() : ""; }
    // Each answers whether the kind matches, and then stores the value into a given output.
    bool GetBool(bool* out) const;
    bool GetShort(int16_t* out) const;
    bool GetInt(int32_t* out) const;
    bool GetReal(double* out) const;
    bool GetText(CXString* out) const;
    bool SetBool(bool value);
    bool SetShort(int16_t value);
    bool SetInt(int32_t value);
    bool SetReal(double value);
    bool SetText(const char* value);
    bool SetText(const CXString& value) { return SetText(value.GetText() ? value.GetText() : ""); }
    void CopyFrom(const CXAnyObjParam& other) { *this = other; }

    uint8_t isReadOnly = 0;
    uint8_t isHeader = 0;
    uint8_t isGrouped = 0;
    uint8_t isActive = 1;
    uint8_t isChanged = 0;
    int32_t kind = kUndefined;
    CXString name;
    int32_t firstValueName = 0;
    int32_t valueNameCount = 0;
    uint8_t boolValue = 0;
    int32_t intValue = 0;
    double realValue = 0.0;
    CXString textValue;
    int32_t rowIndex = -1;
};
