// The type object of an imported element as text parameters of its library part.
#include "libparts/TypeObjectParams.h"

#include "libparts/LibPartConstants.h"
#include "shell/ElemTable.h"

namespace libparts {

namespace {

// Carries an IFC type object through the text parameters of a library part, in both directions.
// One table pairs each parameter name with a field of CarriedTypeObject, and the functions for
// adding, setting and reading loop over it. The class parameter decides whether a type object is
// present.
constexpr int32_t kTextValue = 2; // the value kind of a text parameter

struct TypeParam {
    const char* name;
    const char* description;
    CXString CarriedTypeObject::*value;
};

// A new field needs only a row here to be added, set and read along with the others.
constexpr TypeParam kTypeParams[] = {
    {kTypeObjectClassParam, "Type object", &CarriedTypeObject::entity},
    {kTypeObjectNameParam, "Type object name", &CarriedTypeObject::name},
    {kTypeObjectElementTypeParam, "Type object element type", &CarriedTypeObject::elementType},
    {kTypeObjectPredefinedParam, "Type object predefined type", &CarriedTypeObject::predefined},
};

} // namespace

void AddTypeObjectParams(const CarriedTypeObject& type, LibPartDescriptor& params) {
    if (!type.IsSet())
        return;
    for (const TypeParam& p : kTypeParams)
        params.Add(CXParam(p.name, p.description, type.*p.value, kParamText, false, false));
}

void ApplyTypeObjectParams(const CarriedTypeObject& type, ElemTable& table, RecordIndex i) {
    if (!type.IsSet())
        return;
    for (const TypeParam& p : kTypeParams)
        table.SetLibPartParam(i, p.name, kTextValue, 0.0, (type.*p.value).GetText()); // a refusal changes nothing
}

// Only the class parameter is asked for, and its text is ignored: an empty one still counts here,
// whereas ReadTypeObjectParams answers false for it.
bool HasTypeObjectParams(ElemTable& table, RecordIndex i) {
    CXString ignored;
    return table.GetLibPartParamText(i, kTypeObjectClassParam, ignored);
}

bool ReadTypeObjectParams(ElemTable& table, RecordIndex i, CarriedTypeObject& type) {
    type = CarriedTypeObject();
    if (!table.GetLibPartParamText(i, kTypeObjectClassParam, type.entity) || type.entity.IsEmpty()) {
        type.entity.Clear();
        return false;
    }
    // The class was read above. Another parameter that cannot be read only leaves its own field
    // empty, and the result stays true.
    for (const TypeParam& p : kTypeParams)
        if (p.value != &CarriedTypeObject::entity && !table.GetLibPartParamText(i, p.name, type.*p.value))
            (type.*p.value).Clear();
    return true;
}

} // namespace libparts
