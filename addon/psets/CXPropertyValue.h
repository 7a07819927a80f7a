// CXPropertyValue, a property value held as text with the name of its IFC data type, and the table row of a
// table value.
#pragma once

#include "foundation/CXString.h"

#include <cstdint>

class CXStream;

class CXPropertyValue {
public:
    CXPropertyValue() = default;
    CXPropertyValue(const char* text, const char* dataType);

    void Assign(const CXPropertyValue& other);
    // Both texts equal ignoring case (a record always equals itself).
    bool IsEqual(const CXPropertyValue& other) const;

    // Stored form: the value text, then the data-type name, each a 32-bit length and its bytes.
    void Read(CXStream& stream);
    void Write(CXStream& stream) const;

    // Assigns the name with leading and trailing blanks removed.
    void SetDataType(const char* name);
    void SetDataType(const CXString& name) { SetDataType(name.GetText()); }
    void SetBool(bool flag);   // "1" or "0"
    void SetLong(int32_t n);   // decimal
    void SetReal(double x);    // fixed notation, 15 decimals
    void SetText(const char* text) { text_.Assign(text); }
    void SetText(const CXString& text) { text_ = text; }
    void FreeText() { text_.FreeBuffer(); }

    // True only for a one-character text other than "0".
    bool ToBool() const;
    // The leading decimal integer of the text (as "%ld" reads it); 0 when the text does not begin with one.
    int32_t ToLong() const;
    // The leading number of the text (as "%lf" reads it); 0.0 when the text does not begin with one or the
    // number is not finite.
    double ToReal() const;

    const CXString& GetText() const { return text_; }
    const CXString& GetDataType() const { return dataType_; }

private:
    CXString text_;
    CXString dataType_;
};

struct CXPropertyTableRow {
    CXPropertyValue definingValue;
    CXPropertyValue definedValue;
};
