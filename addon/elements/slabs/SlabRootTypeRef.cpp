/*
 * Wraps a slab's root-type parameters as an untyped pointer with two functions, so that the
 * geometry conversion can compare a part with them or apply them without knowing their type.
 */
#include "elements/slabs/SlabRootTypeRef.h"

#include "libparts/IfcRootTypeParams.h"
#include "shell/ElemTable.h"

#include <cstring>

namespace elements {

namespace {

constexpr const char* kRootTypeParam = "Ifc2xRootType";

// The cast is unchecked: params must be the pointer that SlabRootTypeRef stored beside this
// function.
bool Matches(const void* params, ElemTable& table, RecordIndex i) {
    const auto* root = static_cast<const libparts::IfcRootTypeParams*>(params);
    if (!root)
        return false;
    // A part made for another element's type object would hand its values on as this element's defaults.
    if (libparts::HasTypeObjectParams(table, i) != root->typeObject.IsSet())
        return false;
    CXString text;
    // A part without the parameter matches only an empty root type; otherwise the texts must be
    // equal, case included.
    if (!table.GetLibPartParamText(i, kRootTypeParam, text))
        return root->rootType.IsEmpty();
    return std::strcmp(text.GetText(), root->rootType.GetText()) == 0;
}

void Apply(const void* params, ElemTable& table, RecordIndex i) {
    if (const auto* root = static_cast<const libparts::IfcRootTypeParams*>(params))
        root->ApplyToElement(table, i);
}

} // namespace

geo::RootTypeParamsRef SlabRootTypeRef(const libparts::IfcRootTypeParams* params) {
    geo::RootTypeParamsRef ref;
    // Only the pointer is stored, so later changes to the parameters show in both functions.
    ref.params = params;
    ref.matches = Matches;
    ref.apply = Apply;
    return ref;
}

} // namespace elements
