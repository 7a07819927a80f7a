// CXParamArray: a named array of numbers or texts, moving array parameters of library parts between element
// records and the converters. Element (r, c) is entry r * columns + c.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>

class CXParamArray {
public:
    CXParamArray() = default;
    virtual ~CXParamArray() = default;

    // Sets the fields and refills the entries with rows x columns empty texts or zeros.
    void Set(const char* name, bool isText, int32_t rows, int32_t columns);
    double GetValue(int32_t r, int32_t c) const;     // 0 for a text array or outside the dimensions
    bool SetValue(int32_t r, int32_t c, double value);
    const CXString* GetText(int32_t r, int32_t c) const;
    bool SetText(int32_t r, int32_t c, const char* text);
    // Bytes of the texts one after the other, each with its terminator; 0 for a numeric array.
    int32_t GetTextBytes() const;
    // The texts one after the other, each terminated, into a buffer of GetTextBytes() bytes.
    void WriteTexts(char* buffer) const;

    const CXString& GetName() const { return name_; }
    bool IsText() const { return isText_; }
    int32_t Rows() const { return rows_; }
    int32_t Columns() const { return columns_; }
    int32_t Size() const { return rows_ * columns_; }

private:
    bool Inside(int32_t r, int32_t c) const { return r >= 0 && c >= 0 && r < rows_ && c < columns_; }

    CXString name_;
    bool isText_ = false;
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    CXPagedArray<double> numbers_;
    CXPagedArray<CXString> texts_;
};
