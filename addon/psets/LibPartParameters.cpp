// The library part and its parameters in the extended properties.
#include "psets/LibPartParameters.h"

#include "binding/IfcAnyValue_Imp.h"
#include "psets/ElementProperties.h"
#include "shell/CXParamArray.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace pset {

namespace {

// Writes an element's library part, by name and with its parameter values, into property sets that
// are already built, and reads it back into a record. On export the part's name becomes the first
// member of one complex property, followed by the parameters as single values or nested array
// properties. Import walks the same tree in member order: the name must resolve to a part before
// parameter values are applied to the record. Array cells carry their 1-based row and column
// numbers as property names, so writer and reader must agree on that numbering.
constexpr int32_t kTypeWindow = 4, kTypeDoor = 5, kTypeObject = 6, kTypeLamp = 7;
constexpr int32_t kKindNumber = 1, kKindText = 2;

CXString Decimal(int32_t n) {
    CXString text;
    text.Format("%d", n);
    return text;
}

// Row i is named i + 1, so row 0 becomes "1"; ReadArray subtracts the 1 again. A text cell without
// a string is written as an empty label, which keeps the cell count equal to the row count.
IfcProperty_Hnd Element(const ExportTarget& target, const CXParamArray& array, int32_t i, int32_t j) {
    const CXString name = Decimal(i + 1);
    if (array.IsText()) {
        const CXString* text = array.GetText(i, j);
        return NewSingleValue(target, name.GetText(), IfcValue(IfcLabel(text ? text->GetText() : "")));
    }
    return NewSingleValue(target, name.GetText(), IfcValue(IfcNumericMeasure(array.GetValue(i, j))));
}

IfcProperty_Hnd ArrayProperty(const ExportTarget& target, const CXParamArray& array) {
    std::vector<IfcProperty_Hnd> members;
    // An array of fewer than two columns is stored flat, its cells directly under the array
    // property. With 3 rows and 2 columns there are instead two vectors, "1" and "2", each holding
    // cells "1" to "3". ReadArray tells the two forms apart by the member's type.
    if (array.Columns() < 2) {
        for (int32_t i = 0; i < array.Rows(); ++i)
            members.push_back(Element(target, array, i, 0));
    } else {
        for (int32_t j = 0; j < array.Columns(); ++j) {
            std::vector<IfcProperty_Hnd> column;
            for (int32_t i = 0; i < array.Rows(); ++i)
                column.push_back(Element(target, array, i, j));
            if (!column.empty())
                members.push_back(NewComplex(target, Decimal(j + 1).GetText(), kVectorUsage, column));
        }
    }
    // An array without cells gives an invalid handle, which the caller tests before adding it, so
    // such a parameter leaves no trace in the set.
    if (members.empty())
        return IfcProperty_Hnd();
    return NewComplex(target, array.GetName().GetText(), kArrayUsage, members);
}

// Gates the export only; import relies on the part lookup by element type instead.
bool HasLibPart(int32_t type) {
    return type == kTypeObject || type == kTypeLamp || type == kTypeDoor || type == kTypeWindow;
}

// A number or a text value of a single value; false for other values and for a number that is not finite.
bool NumberOf(const IfcValue& value, double* number) {
    if (!value.Imp() || !(value.IsNumberValue() || value.IsRealValue()))
        return false;
    int32_t whole = 0;
    // The real reading is tried first; a value that holds no real falls through to the integer
    // reading and is widened to double.
    if (value.Imp()->GetReal(number))
        return std::isfinite(*number);
    if (!value.Imp()->GetIntOrBoolean(&whole))
        return false;
    *number = whole;
    return true;
}
bool TextOfValue(const IfcValue& value, CXString* text) {
    if (!value.Imp() || !value.IsStringValue())
        return false;
    IfcString held;
    if (!value.Imp()->GetString(&held))
        return false;
    *text = TextOf(held);
    return true;
}

// Rebuilds one array parameter from its "Array" complex property (see the file's head).
CXParamArray ReadArray(const IfcComplexProperty_Hnd& complex) {
    // The array is dimensioned lazily, because whether it holds text or numbers is known only once
    // the first readable cell has been seen. That cell also supplies the row and column counts;
    // cells that are neither number nor text are skipped.
    CXParamArray array;
    bool setUp = false;
    const std::vector<IfcProperty_Hnd> columns = MembersOf(complex);
    auto store = [&](const IfcPropertySingleValue_Hnd& single, int32_t i, int32_t j, int32_t rows, int32_t cols) {
        IfcValue value = single.GetNominalValue();
        double number = 0;
        CXString text;
        const bool isNumber = NumberOf(value, &number);
        const bool isText = !isNumber && TextOfValue(value, &text);
        if (!isNumber && !isText)
            return;
        if (!setUp) {
            // The dimensions come from the file: refuse what no host array could hold.
            if (rows < 0 || cols < 0 || (cols > 0 && rows > kMaxArrayCells / cols))
                return;
            array.Set(TextOf(complex.GetName()).GetText(), isText, rows, cols);
            setUp = true;
        }
        if (isNumber)
            array.SetValue(i, j, number);
        else
            array.SetText(i, j, text.GetText());
    };
    for (const IfcProperty_Hnd& member : columns) {
        if (IfcComplexProperty_Hnd vector = AsIfcComplexProperty(member); vector.IsValid()) {
            // The column comes from the vector's name and not from its position, so "2" fills
            // column 1 wherever it stands among the members.
            const int32_t j = ParseDecimalDigits(TextOf(vector.GetName()).GetText()) - 1;
            const std::vector<IfcProperty_Hnd> cells = MembersOf(vector);
            for (const IfcProperty_Hnd& cell : cells) {
                IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(cell);
                if (single.IsValid())
                    store(single, ParseDecimalDigits(TextOf(single.GetName()).GetText()) - 1, j,
                          int32_t(cells.size()), int32_t(columns.size()));
            }
        } else if (IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member); single.IsValid()) {
            // In the flat form the members themselves are the rows, so their number is the row
            // count and the one column has index 0.
            store(single, ParseDecimalDigits(TextOf(single.GetName()).GetText()) - 1, 0, int32_t(columns.size()), 1);
        }
    }
    // With no usable cell the result still carries the parameter's name, as a numeric array of 0
    // by 0.
    if (!setUp)
        array.Set(TextOf(complex.GetName()).GetText(), false, 0, 0);
    return array;
}

} // namespace

int32_t ParseDecimalDigits(const char* text) {
    // Saturates at the largest index rather than wrapping into a negative one.
    int64_t value = 0;
    // "Col 07" gives 7 and "-5" gives 5, as the sign is skipped too. The value is clamped after
    // each digit, so the next multiplication by ten stays far inside 64 bits; "4294967296" ends at
    // 2147483647. A null text gives 0.
    for (const char* c = text; c && *c; ++c)
        if (*c >= '0' && *c <= '9')
            value = std::min<int64_t>(value * 10 + (*c - '0'), INT32_MAX);
    return int32_t(value);
}

void ExportLibPartParameters(const ExportTarget& target, ElemTable& table, RecordIndex record,
                             const std::vector<IfcPropertySet_Hnd>& sets) {
    // A library index of zero or less counts as having no part.
    if (!table.IsValidIndex(record) || !HasLibPart(table.GetTypeId(record)) || table.GetLibIndex(record) <= 0)
        return;
    table.EnsureMemo(record);
    const CXString identity = ApplicationIdentity();
    for (const IfcPropertySet_Hnd& set : sets) {
        if (CompareText(set.GetDescription(), identity.GetText()) != kTextsEqual)
            continue;
        char libName[kParamNameSize] = {};
        if (!table.GetLibPartExportInfo(record, libName, nullptr, nullptr))
            return;
        // The name has to be the first member: import accepts it at position 1 only and ignores
        // the parameters if it is not there.
        std::vector<IfcProperty_Hnd> members{NewSingleValue(target, kLibNameMember, IfcValue(IfcLabel(libName)))};
        // The number of parameters is not asked for beforehand; the loop ends at the first index
        // for which the table returns false.
        for (int32_t k = 0;; ++k) {
            char name[kParamNameSize] = {}, text[kParamNameSize * 4] = {};
            int32_t kind = 0, count = 0, type = 0;
            double number = 0;
            if (!table.GetLibPartParamForExport(record, k, -1, &count, name, &kind, &number, text, &type))
                break;
            // A positive count marks an array and is tested before the kind, so the scalar number
            // and text are not used for arrays. A scalar of another kind is left out.
            if (count > 0) {
                CXParamArray array;
                if (table.GetLibPartParamArray(record, k, array))
                    if (IfcProperty_Hnd property = ArrayProperty(target, array); property.IsValid())
                        members.push_back(property);
            } else if (kind == kKindNumber) {
                members.push_back(NewSingleValue(target, name, IfcValue(IfcNumericMeasure(number))));
            } else if (kind == kKindText) {
                members.push_back(NewSingleValue(target, name, IfcValue(IfcLabel(text))));
            }
        }
        // Appended even when no parameter was written, since the name alone is enough for import
        // to find the part.
        AppendMember(set, NewComplex(target, kLibParamName, kExtendedUsageName, members));
    }
}

bool ImportExtendedProperties(const IfcAnyHandle& object, ElemTable& table, RecordIndex record) {
    if (!object.IsValid() || !table.IsValidIndex(record))
        return false;
    bool placed = false;
    for (const IfcPropertySet_Hnd& set : ExtendedPropertySetsOf(object)) {
        for (const IfcProperty_Hnd& member : MembersOf(set)) {
            IfcComplexProperty_Hnd complex = AsIfcComplexProperty(member);
            if (!complex.IsValid())
                continue;
            // The type is switched before this member loop reaches a following library part
            // property, because the part lookup below depends on the record's type.
            if (CompareText(complex.GetName(), "LAMP") == kTextsEqual && table.GetTypeId(record) == kTypeObject)
                table.SetTypeId(record, kTypeLamp);
            if (CompareText(complex.GetName(), kLibParamName) != kTextsEqual)
                continue;
            // partSet covers just this one property and guards its parameters, while placed
            // carries the result over all sets.
            bool partSet = false;
            int32_t position = 0;
            for (const IfcProperty_Hnd& parameter : MembersOf(complex)) {
                ++position;
                IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(parameter);
                if (position == 1 && single.IsValid()) {
                    CXString libName;
                    if (CompareText(single.GetName(), kLibNameMember) != kTextsEqual ||
                        !TextOfValue(single.GetNominalValue(), &libName))
                        break;
                    // The lookup takes the element type as well as the name. If no part is found
                    // or the record refuses it, the break drops the remaining parameters, so none
                    // are applied to a part they do not belong to.
                    const int32_t index = FindLibPartForElemType(table.GetTypeId(record), libName.GetText());
                    if (index <= 0 || !table.SetLibIndex(record, index) || !table.SetLibPartByIndex(record, index))
                        break;
                    partSet = placed = true;
                    continue;
                }
                // Reached with partSet false when the first member was not a single value;
                // everything after it is then passed over.
                if (!partSet)
                    continue;
                const CXString name = TextOf(parameter.GetName());
                if (single.IsValid()) {
                    double number = 0;
                    CXString text;
                    // The stored value decides the kind, with number tried before text. A value
                    // that is neither causes no call, so the record's parameter is not touched
                    // here.
                    if (NumberOf(single.GetNominalValue(), &number))
                        table.SetLibPartParam(record, name.GetText(), kKindNumber, number, nullptr);
                    else if (TextOfValue(single.GetNominalValue(), &text))
                        table.SetLibPartParam(record, name.GetText(), kKindText, 0.0, text.GetText());
                } else if (IfcComplexProperty_Hnd array = AsIfcComplexProperty(parameter); array.IsValid()) {
                    table.SetLibPartParamArray(record, ReadArray(array));
                }
            }
        }
    }
    return placed;
}

} // namespace pset
