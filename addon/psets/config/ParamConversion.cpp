// The parameter conversion runs: one element at a time, row by row of the conversion configuration.
#include "psets/config/ParamConversion.h"

#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcElementQuantity.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcPropertySetDefinition.h"
#include "binding/generated/entities/IfcRoot.h"
#include "foundation/CXExpEval.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "psets/config/ConfigConstants.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <cstdio>
#include <cstring>

using namespace psetcfg;

namespace {

// Carries values between element parameters and IFC property or quantity sets, following the rows
// of the conversion configuration. RunParamConversion handles one element: it finds the groups
// that match it and passes their rows one by one to a ParamConversionState, which exports or
// imports according to the mode. The state caches parameter names, property names and the current
// sets, and PrepareSet has to bring them up to date before a row uses them. A failing row does not
// stop the rows after it. UpdateElementsFromIfcModel pairs products with host elements by GlobalId
// and runs the import for each pair.
bool IsPseudoName(const CXString& name) { return name.GetLength() > 0 && name.CharAt(0) == '@'; }

// Replaces every occurrence of the variable (letter case ignored) by the value and evaluates the result. True
// with the value replaced by the result written as AppendReal writes it; false, value unchanged, for an
// expression that does not evaluate.
bool ApplyExpression(const CXString& expression, const char* variable, CXString& value) {
    // The callers ignore the answer, so a row without an expression simply goes on with its value
    // as it was.
    if (expression.IsEmpty())
        return false;
    CXString text(expression);
    // The value goes in as plain text: with "QVParam*1000" and the value "2.5" the evaluator gets
    // "2.5*1000", and the new value is 2500.
    CXString::ReplaceAllNoCase(text, variable, value.GetText());
    CXExpEval evaluator(text.GetText(), text.GetLength());
    double result = 0.0;
    if (!evaluator.Evaluate(&result))
        return false;
    value.Clear();
    value.AppendReal(result);
    return true;
}

// The format with each "%s" replaced by the next argument and "%%" by "%"; grows as needed, so no name is cut.
CXString FormatReport(const CXString& format, const char* const* args, int32_t count) {
    CXString out;
    int32_t next = 0;
    const char* f = format.GetText();
    // Only the format is scanned, so a percent sign inside an argument is copied as it is. A "%s"
    // with no argument left gives nothing, and a lone "%" stays.
    for (int32_t i = 0; f[i]; ++i) {
        if (f[i] == '%' && f[i + 1] == 's') {
            out.Append(next < count && args[next] ? args[next] : "");
            ++next;
            ++i;
        } else if (f[i] == '%' && f[i + 1] == '%') {
            out.AppendChar('%');
            ++i;
        } else {
            out.AppendChar(f[i]);
        }
    }
    return out;
}

CXString ErrorTextOf(int32_t code) {
    // Codes 1 to 6 use the entries from kWordFirstConversionError on, so code 3 takes that entry
    // plus 2. The upper range subtracts 2 instead of 1, and a code outside both ranges keeps the
    // entry set here.
    int32_t entry = kWordUndefinedError;
    if (code >= 1 && code <= 6)
        entry = kWordFirstConversionError + code - 1;
    else if (code >= kErrUndefinedParameter && code <= kLastMappedErrorCode)
        entry = kWordFirstConversionError + code - 2;
    IFCXString text(MessageKind::Word, entry);
    // When the entry has no text, the report still shows the number of the code.
    if (text.IsEmpty()) {
        text = "Undefined error message for the error type = ";
        text.AppendInt(code);
    }
    return text;
}

IfcLabel DescriptionLabel(const IfcPropertySetDefinition_Hnd& set) {
    // An unset description gives an unset label, which SameTextNoCase never finds equal, not even
    // to an empty set name.
    IfcText description = set.GetDescription();
    return description.IsSet() == kIfcTrue ? IfcLabel(description.GetText()) : IfcLabel();
}

bool SameTextNoCase(const IfcString& value, const CXString& text) {
    return value.IsSet() == kIfcTrue && CXString(value.GetText()).IsEqual(text);
}

// A name of the list equal to the given one, letter case ignored as the host's own look-ups of parameters and
// properties do (the cached hash counts case, so it cannot stand in for the comparison).
int32_t FindNameNoCase(const CXPagedArray<CXHashString>& names, const CXString& name) {
    // The first of several equal names wins. Callers use the index as the position of the
    // parameter or property itself, so the name lists must keep the order of their source.
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (names.At(i).GetString().IsEqual(name))
            return i;
    return -1;
}

} // namespace

// ---- names ----------------------------------------------------------------------------------------------------

bool ParseParamName(const char* text, int32_t* first, CXString* name, int32_t* second) {
    // Both indexes are set before the name is tested, so they hold -1, meaning none given, on
    // every early return.
    if (first)
        *first = -1;
    if (second)
        *second = -1;
    if (!name)
        return false;
    char copy[kMaxParamNameChars + 1] = {};
    StrCopyBounded(copy, text ? text : "", sizeof copy);
    const char* open = std::strchr(copy, '(');
    if (!open) {
        name->Assign(copy);
        return false;
    }
    // Indexes in the text count from 1, the results from 0: "A(3)(2)" gives "A", 2 and 1. "A(3)"
    // gives 2 and 0, because a missing second index counts as 1.
    int a = 0, b = 0;
    bool read = true;
    if (std::sscanf(open, "(%d)(%d)", &a, &b) != 2) {
        b = 1;
        read = std::sscanf(open, "(%d)", &a) == 1;
    }
    name->Clear();
    name->Append(copy, int32_t(open - copy));
    // Brackets without a number, as in "A(x)", still cut the name to "A" and answer true, but
    // leave both indexes at -1.
    if (read) {
        if (first)
            *first = a - 1;
        if (second)
            *second = b - 1;
    }
    return true;
}

double UnitFactorOfConversion(int32_t conversion) {
    const UnitFactors& factors = GetUnitFactors();
    // A row without a conversion gets the neutral factor 1.0.
    switch (conversion) {
    case kConversionLength: return factors.length;
    case kConversionAngle: return factors.angle;
    case kConversionArea: return factors.area;
    case kConversionVolume: return factors.volume;
    default: return 1.0;
    }
}

// ---- state ----------------------------------------------------------------------------------------------------

void ParamConversionState::Reset() {
    // Only the property side is forgotten. The parameter names belong to the element and stay
    // valid for every set, and the set handles are left for PrepareSet to replace. A count of -1
    // makes it look the set up again.
    prepared_ = false;
    propertyCount_ = -1;
    propertyNames_.Clear();
}

int32_t ParamConversionState::FindPropertyName(const CXString& name) const {
    return FindNameNoCase(propertyNames_, name);
}

int32_t ParamConversionState::FindParamName(const CXString& name) const { return FindNameNoCase(paramNames_, name); }

IfcElementQuantity_Hnd ParamConversionState::QuantityOfSet(const CXString& setName) const {
    // Holds only the quantity sets that ExportRow created through this state; one that was in the
    // model before is not found here.
    for (int32_t i = 0; i < madeQuantities_.GetCount(); ++i)
        if (SameTextNoCase(madeQuantities_.At(i).GetMethodOfMeasurement(), setName))
            return madeQuantities_.At(i);
    return IfcElementQuantity_Hnd();
}

bool ParamConversionState::PrepareSet(const CXString& setName, ElementParams& element) {
    if (!object_.IsValid())
        return false;
    // A count of -1 means the parameters are not read yet. They are read once for all rows; an
    // element without parameters goes back to -1, so its next row asks again.
    if (paramCount_ == -1) {
        paramCount_ = element.GetParamCount();
        if (paramCount_ <= 0) {
            paramCount_ = -1;
            return false;
        }
        for (int32_t i = 0; i < paramCount_; ++i) {
            const char* name = element.GetParamName(i);
            // An unnamed parameter gets a blank as its placeholder. Leaving it out would shift the
            // names after it, and their positions are handed to the element as parameter indexes.
            paramNames_.Push(CXHashString(name && *name ? name : " "));
        }
    }
    if (propertySet_.IsValid() && !SameTextNoCase(DescriptionLabel(propertySet_), setName))
        Reset();
    if (elementQuantity_.IsValid() && !SameTextNoCase(elementQuantity_.GetMethodOfMeasurement(), setName)) {
        Reset();
        // The quantities of another set name are not this set's: its own (made earlier) or a new one.
        elementQuantity_ = QuantityOfSet(setName);
    }
    // A set the object does not have leaves no handle to compare: the rows of the next set name look again.
    if (!propertySet_.IsValid() && propertyCount_ != -1 && !lookedUpSet_.IsEqual(setName))
        Reset();
    if (propertyCount_ == -1) {
        lookedUpSet_ = setName;
        propertySet_ = FindPropertySetByName(object_, setName.GetText());
        // Zero instead of -1 marks the look-up as done even when no set was found, so further rows
        // of the same set need not repeat it.
        propertyCount_ = 0;
        CXString name;
        // Runs until GetPropertyNameAt answers false for the first index past the members, so each
        // name sits at the position of its property.
        for (int32_t i = 0; propertySet_.IsValid() && GetPropertyNameAt(propertySet_, i, name); ++i) {
            propertyNames_.Push(CXHashString(name));
            ++propertyCount_;
        }
    }
    prepared_ = true;
    return true;
}

bool ParamConversionState::ConvertRow(const ConfExportContext* context, ElementParams& element,
                                      const CXString& setName, int32_t source, const CXPsetConfRow& row,
                                      int32_t mode) {
    // Only export needs the context, because it writes to the IFC model; the import runs pass
    // null. Load and update treat a row alike and differ only at the end of RunParamConversion.
    switch (mode) {
    case kModeExport: return context && ExportRow(*context, element, setName, source, row);
    case kModeLoad:
    case kModeUpdate: return ImportRow(element, setName, source, row);
    default: return false;
    }
}

bool ParamConversionState::ExportRow(const ConfExportContext& context, ElementParams& element,
                                     const CXString& setName, int32_t, const CXPsetConfRow& row) {
    if (!PrepareSet(setName, element) || !prepared_)
        return false;
    int32_t first = -1, second = -1;
    CXString name;
    ParseParamName(row.hostName.GetText(), &first, &name, &second);
    // The value of this row comes from the zone tree and not from a parameter, so it is written
    // before any parameter is looked up.
    if (row.kind == kRowListValue && row.hostName.IsEqualExact("Zone")) {
        CXPagedArray<CXString> zones;
        services::Tree().ZoneNamesOfElement(element.GetGuid(), zones);
        return WriteZoneListProperty(context, object_, setName.GetText(), row.ifcName.GetText(), zones);
    }
    CXString type, value;
    int16_t result = 0;
    // A name starting with '@' is not searched in the parameter list; the element is asked for it
    // directly.
    if (IsPseudoName(name)) {
        result = element.GetParamText(name.GetText(), type, value);
    } else {
        int32_t position = FindParamName(name);
        if (position < 0) {
            // For an optional row a missing parameter is expected and leaves no report, though the
            // row still counts as not converted.
            if (!row.optional)
                ReportError(kErrUndefinedParameter, element, setName, row);
            return false;
        }
        // The parameter's own name: the accessor wants it letter for letter at a given position.
        result = element.GetParamTypeAndValue(position, paramNames_.At(position).GetText(), first, second, type,
                                              value);
    }
    // Zero means success; any other result is itself the code that ErrorTextOf turns into text.
    if (result != 0) {
        ReportError(result, element, setName, row);
        return false;
    }
    ConfValueRow write;
    write.setName = setName;
    write.index = FindPropertyName(row.ifcName);
    write.name = row.ifcName;
    write.dataType = row.ifcType;
    write.value = value;
    write.unit = row.unit;
    write.factor = UnitFactorOfConversion(row.conversion);
    // Changes only the copy to be written. If the expression is empty or does not evaluate, the
    // parameter's own value is written.
    ApplyExpression(row.calcQVVal, "QVParam", write.value);
    bool written = false;
    if (row.kind == kRowSimpleProperty || row.kind == kRowListValue) {
        written = WriteConfProperty(context, object_, propertySet_, write);
    } else {
        // A set created by this call is remembered. When the rows go from set A to B and back to
        // A, PrepareSet finds the first A again and no second one is created.
        bool had = elementQuantity_.IsValid();
        written = WriteConfQuantity(context, object_, elementQuantity_, write);
        if (!had && elementQuantity_.IsValid())
            madeQuantities_.Push(elementQuantity_);
    }
    if (!written) {
        ReportError(kErrWriteFailure, element, setName, row);
        return false;
    }
    // The new name joins the cached list, so a later row with the same name gets a position
    // instead of -1.
    if (write.index < 0) {
        propertyNames_.Push(CXHashString(row.ifcName));
        ++propertyCount_;
    }
    return true;
}

bool ParamConversionState::ImportRow(ElementParams& element, const CXString& setName, int32_t source,
                                     const CXPsetConfRow& row) {
    if (!PrepareSet(setName, element) || !prepared_)
        return false;
    int32_t first = -1, second = -1;
    CXString name;
    ParseParamName(row.hostName.GetText(), &first, &name, &second);
    // Looked up before the parameter, so when both are missing only the property is reported.
    int32_t position = FindPropertyName(row.ifcName);
    if (position < 0) {
        if (!row.optional)
            ReportError(kErrPropertyNotFound, element, setName, row);
        return false;
    }
    ConfValueRow read;
    read.setName = setName;
    read.name = row.ifcName;
    read.dataType = row.ifcType;
    read.factor = UnitFactorOfConversion(row.conversion);
    bool ok = true;
    if (source == kSourcePropertySet)
        ok = ReadConfPropertyValue(propertySet_, position, read);
    else if (source == kSourceElementQuantity)
        ok = ReadConfQuantityValue(elementQuantity_, position, read);
    // An unreadable value is reported with the same code as a missing property, and here also for
    // an optional row.
    if (!ok) {
        ReportError(kErrPropertyNotFound, element, setName, row);
        return false;
    }
    int16_t result = 0;
    if (IsPseudoName(name)) {
        result = element.SetSizeFromText(name.GetText(), read.value.GetText());
    } else {
        int32_t param = FindParamName(name);
        if (param < 0) {
            if (!row.optional)
                ReportError(kErrUndefinedParameter, element, setName, row);
            return false;
        }
        ApplyExpression(row.calcIfcVal, "IfcParam", read.value);
        result = element.SetParamFromText(param, paramNames_.At(param).GetText(), first, second,
                                          read.value.GetText());
    }
    if (result != 0) {
        ReportError(result, element, setName, row);
        return false;
    }
    return true;
}

void ParamConversionState::ReportError(int32_t code, ElementParams& element, const CXString& setName,
                                       const CXPsetConfRow& row) {
    CXString libName, unId;
    int32_t libIndex = 0;
    element.GetLibPart(libName, libIndex, unId);
    CXString codeText = ErrorTextOf(code);
    IFCXString format(MessageKind::Word, kWordConversionReport);
    // The order must follow the "%s" places of the format text. The pointers lead into the strings
    // above, which have to stay unchanged until FormatReport returns.
    const char* args[] = {codeText.GetText(), libName.GetText(), row.hostName.GetText(), row.hostType.GetText(),
                          setName.GetText(),  row.ifcName.GetText(), row.ifcType.GetText()};
    CXString line = FormatReport(format, args, int32_t(sizeof args / sizeof args[0]));
    gMessageLog.Append(line).Append("\n");
}

// ---- runs -----------------------------------------------------------------------------------------------------

bool RunParamConversion(const ConfExportContext* context, int32_t elemType, const hostkit::HostGuid& guid,
                        const IfcObject_Hnd& object, int32_t mode) {
    ParamConversionConfig* config = GetConversionConfig();
    if (!config)
        return false;
    ParamConversionState state(object);
    ElementParams element(elemType, guid);
    if (!element.LoadElement())
        return false;
    CXString libName, ownUnId;
    int32_t libIndex = 0;
    element.GetLibPart(libName, libIndex, ownUnId);
    CXPagedArray<int32_t> groups;
    config->groups.MatchGroups(ownUnId.IsEmpty() ? nullptr : ownUnId.GetText(), elemType, libName.GetText(),
                               &groups);
    // An element that no group matches is mentioned in the log only if the configuration asked for
    // it with absentWarning.
    if (groups.GetCount() == 0) {
        if (config->absentWarning)
            gMessageLog.Append("Warning: LibName=")
                .Append(libName)
                .Append(" has no conversion. TypeID:")
                .AppendInt(elemType)
                .Append(" !\n");
        return false;
    }
    // Comes after the group test, so elements without a conversion skip this load.
    element.LoadMemo();
    CXString setName;
    CXPsetConfRow row;
    // The link row is converted before the group rows and on export only; its result does not
    // enter the answer.
    if (mode == kModeExport && config->link.Get(&setName, &row))
        state.ConvertRow(context, element, setName, kSourcePropertySet, row, mode);
    bool result = false;
    ConfRowCursor cursor;
    int32_t started = 0;
    bool more = config->FirstRow(mode, groups, cursor, &setName, &started, &row);
    while (more) {
        // The answer is that of the last row converted, and false when there was none. Failures of
        // earlier rows show in the log.
        result = state.ConvertRow(context, element, setName, kSourcePropertySet, row, mode);
        more = config->NextRow(mode, groups, cursor, &setName, &started, &row);
    }
    // Done once after the last row, for all changed parameters together. Load mode leaves this
    // step out.
    if (mode == kModeUpdate)
        element.ApplyParams();
    return result;
}

bool ConvertParamsOnExport(const ConfExportContext& context, int32_t elemType, const hostkit::HostGuid& guid,
                           const IfcObject_Hnd& object) {
    if (!IsConversionAvailable(kModeExport))
        return false;
    return RunParamConversion(&context, elemType, guid, object, kModeExport);
}

void RunImportConversion(int32_t elemType, const hostkit::HostGuid& guid, const IfcObject_Hnd& object, bool apply) {
    int32_t mode = apply ? kModeUpdate : kModeLoad;
    if (IsConversionAvailable(mode))
        RunParamConversion(nullptr, elemType, guid, object, mode);
}

void ConvertParamsOnImport(int32_t elemType, const hostkit::HostGuid& guid, const IfcObject_Hnd& object,
                           bool apply) {
    RunImportConversion(elemType, guid, object, apply);
}

bool UpdateElementsFromIfcModel(const IfcTypedAggregate<IfcRoot_Hnd>& roots) {
    struct Product {
        IfcObject_Hnd object;
        CXHashString globalId;
    };
    struct Element {
        int32_t type;
        hostkit::HostGuid guid;
        CXHashString globalId;
    };
    CXPagedArray<Product> products;
    for (int32_t i = 0; i < roots.GetMemberCount(); ++i) {
        IfcRoot_Hnd root = roots.GetAt(i);
        if (!IsIfcProduct(root))
            continue;
        IfcGloballyUniqueId id = root.GetGlobalId();
        Product product;
        product.object = AsIfcObject(root);
        product.globalId = CXHashString(id.IsSet() == kIfcTrue ? id.GetText() : "");
        products.Push(product);
    }
    static const int32_t kTypes[] = {kElemDoor, kElemWindow, kElemObject, kElemLamp, kElemZone};
    // The elements are gathered once before the comparison, so they are not loaded again for every
    // product.
    CXPagedArray<Element> elements;
    for (int32_t type : kTypes) {
        int32_t count = GetElemCountOfType(type);
        // Host indexes start at 1, so the count itself is the last index.
        for (int32_t index = 1; index <= count; ++index) {
            if (!ElementPassesFilter(type, index, kUpdateFilterFlags))
                continue;
            ElementParams element(type, GetElemGuidByIndex(index, type));
            CXString globalId;
            // An element that cannot be loaded or holds no stored GlobalId has nothing to be
            // paired by and is left out.
            if (!element.LoadElement() || !element.GetStoredGlobalId(globalId))
                continue;
            elements.Push(Element{type, element.GetGuid(), CXHashString(globalId)});
        }
    }
    for (int32_t p = 0; p < products.GetCount(); ++p) {
        const Product& product = products.At(p);
        // A product whose GlobalId was not set carries an empty text from the first loop and is
        // skipped.
        if (product.globalId.GetString().IsEmpty())
            continue;
        for (int32_t e = 0; e < elements.GetCount(); ++e) {
            // The first element with the same id takes the product; the break keeps it from being
            // applied to a second one.
            if (elements.At(e).globalId == product.globalId) {
                RunImportConversion(elements.At(e).type, elements.At(e).guid, product.object, true);
                break;
            }
        }
    }
    // Each import above takes the shared configuration from GetConversionConfig, so it may be
    // released only after the last one.
    FreeConversionConfig();
    return true;
}
