// The record tables of the host's surface materials and fills. Every export hands an empty pair to its context;
// no IfcTable is written from them. FindIfcTableByName looks a table up in a model by name.
#pragma once

#include "binding/generated/entities/IfcClassification.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcTable.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>

class IfcFactory;

class CXRecord {
public:
    virtual ~CXRecord() = default;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
};

class CXMaterialRec : public CXRecord {
public:
    IfcMaterial_Hnd material;
    int16_t index = 0;
    CXString name;
    double values[3] = {0.5, 0.5, 0.5};
    uint8_t flag = 0;
};

class CXFillRec : public CXRecord {
public:
    CXFillRec() : name("IfcInvalid") {}
    IfcMaterial_Hnd material;
    int16_t index = 0;
    CXString name;
    int32_t value = 0;
    uint8_t pattern[8] = {0xAA, 0x55, 0x82, 0x41, 0x41, 0x82, 0xAA, 0x55};
    uint8_t flag = 0;
};

template <class T>
class CXTable {
public:
    CXTable() = default;
    virtual ~CXTable() = default;
    CXTable(const CXTable&) = delete;
    CXTable& operator=(const CXTable&) = delete;

    virtual void SetColumns(const CXPagedArray<CXString>& names, bool valid) {
        columns_.Clear();
        for (int32_t k = 0; k < names.GetCount(); ++k)
            columns_.Push(names.At(k));
        valid_ = valid;
    }
    virtual T& AppendRecord(const T& record) { return IsValid() ? records_.Push(record) : default_; }
    virtual T& SetRecord(int32_t i, const T& record) {
        if (!IsValid() || i < 0 || i >= records_.GetCount())
            return default_;
        return records_.At(i) = record;
    }
    virtual T& GetRecord(int32_t i) { return IsValid() && i >= 0 && i < records_.GetCount() ? records_.At(i) : default_; }
    virtual T& GetRecordAt(int32_t i) { return IsValid() ? records_.At(i) : default_; }
    virtual int32_t GetRecordCount() const { return records_.GetCount(); }
    virtual bool IsValid() const = 0;
    virtual uint8_t GetRecordFlagA(int32_t i) const { return records_.At(i).flagA; }
    virtual uint8_t GetRecordFlagB(int32_t i) const { return records_.At(i).flagB; }
    virtual CXString GetColumnName(int32_t i) const {
        return i >= 0 && i < columns_.GetCount() ? columns_.At(i) : scratch_;
    }
    virtual int32_t GetColumnCount() const { return columns_.GetCount(); }

protected:
    bool valid_ = false;

private:
    T default_;
    CXString scratch_;
    CXPagedArray<CXString> columns_;
    CXPagedArray<T> records_;
};

// Valid with its flag set and exactly 4 columns.
class CXMatTable : public CXTable<CXMaterialRec> {
public:
    bool IsValid() const override { return valid_ && GetColumnCount() == 4; }
    IfcClassification_Hnd classification;
};

// Valid with its flag set and exactly 10 columns.
class CXFillTable : public CXTable<CXFillRec> {
public:
    bool IsValid() const override { return valid_ && GetColumnCount() == 10; }
    IfcClassification_Hnd classification;
};

// 2 when the model holds an IfcTable whose Name is set and equal to name (the first one collected; out, when
// given, gets it), else 0.
int32_t FindIfcTableByName(IfcFactory& file, const char* name, IfcTable_Hnd* out);
