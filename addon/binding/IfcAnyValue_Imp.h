// The tagged value: one value of any kind with its toolkit type code and the id of its defined type, kept in
// the very record in which the toolkit passes select values, so it goes to and comes from the toolkit as is.
#pragma once

#include "binding/IfcSimpleValues.h"

#include "edmkit/Types.h"

#include <cstdint>

class IfcAnyValue_Imp {
public:
    IFC_POOLED_OBJECT

    IfcAnyValue_Imp();
    // The record points into the object itself, so copies re-point it at their own fields.
    IfcAnyValue_Imp(const IfcAnyValue_Imp& other);
    IfcAnyValue_Imp& operator=(const IfcAnyValue_Imp& other);
    virtual ~IfcAnyValue_Imp();

    // The type id that Reset stores: 0 here and in every select class.
    virtual SdaiId DefaultTypeId() const;
    virtual void Assign(const IfcAnyValue_Imp& other);

    void Reset();
    void Unset() { Reset(); }

    // Takes a record that the toolkit filled when asked for a select value. The caller releases the
    // toolkit's text (codes 4 to 6) afterwards: this object keeps its own copy.
    void FromToolkitRecord(const SdaiSelect& record);

    void SetWord(SdaiId typeId, int32_t code, int32_t word);
    void SetReal(SdaiId typeId, int32_t code, double value);
    void SetInstance(SdaiId typeId, int32_t code, SdaiInstance instance); // code 8 keeps the count
    void SetString(SdaiId typeId, int32_t code, const char* text);

    // Each writes its output and answers true when the code fits; false (output untouched) otherwise or
    // for a null output place.
    bool GetReal(double* value) const;          // code 1
    bool GetIntOrBoolean(int32_t* value) const; // codes 0, 2
    bool GetWord(uint32_t* word) const;         // codes 0, 7, 8, 9, 10
    bool GetString(IfcString* text) const;      // codes 4, 5, 6

    int32_t IsSet() const;
    // For an instance its entity (asked of the toolkit); otherwise the type-id field.
    SdaiId GetTypeId() const;
    int32_t IsInstance() const; // 1 or 0
    int32_t IsInteger() const;  // 2 or 0, as the next four
    int32_t IsReal() const;
    int32_t IsBoolean() const;
    int32_t IsString() const;
    int32_t IsBinary() const;

    int32_t GetCode() const { return record_.type; }
    int32_t GetCount() const { return record_.nTypes; }
    SdaiId GetStoredTypeId() const { return typeId_; }
    SdaiInstance GetInstance() const { return record_.type == sdaiINSTANCE ? record_.value.instVal : 0; }

    SdaiSelect* ToolkitRecord() { return &record_; }
    const SdaiSelect* ToolkitRecord() const { return &record_; }

private:
    void SetPathCount(SdaiId typeId);

    SdaiSelect record_;
    SdaiId typeId_ = 0;
    IfcString text_;
};
