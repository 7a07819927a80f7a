// The element-type parameter set of the settings pages: rows, groups, parameters, allowed values and the
// stored node record.
#include "tree/CXAnyObjParamSet.h"

#include "foundation/CXMLTag.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXStream.h"
#include "foundation/CX_Expat_XMLParser.h"
#include "foundation/IFCXString.h"
#include "foundation/IfcSimpleTypeTables.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "shell/RecordUtilities.h"
#include "tree/AttributeKeys.h"
#include "tree/IFCTreeNode.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/TreeConstants.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace {

// Loaded by the constructor when no configuration file exists on disk.
constexpr int32_t kDefaultConfigurationResource = 1006; // DATA: the configuration the add-on carries
// The index is the number Classify returns, here and in kValueTypes, so both arrays must keep the
// same order: 2 is "Real" in one and "IfcReal" in the other.
constexpr const char* kTypeNames[] = {"Boolean", "Integer", "Real", "String"};
constexpr const char* kValueTypes[] = {"IfcBoolean", "IfcInteger", "IfcReal", "IfcString"};

// Visits the attributes of a set depth first, nested sets in place.
template <class F>
void WalkAttributes(CXAttributeSet& set, F&& visit) {
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        // A null child passes the cast as null and is then dropped by the second test. A return
        // inside the visitor ends the visit of one attribute, not the walk.
        CXAttribute* child = set.GetAt(i);
        if (auto* nested = dynamic_cast<CXAttributeSet*>(child))
            WalkAttributes(*nested, visit);
        else if (child)
            visit(*child);
    }
}

const char* LabelOf(int32_t key) {
    // A key outside the table gives an empty label instead of null, so callers can build a
    // CXString from the result without a check.
    const AttributeKeyRecord* record = AttributeKeyTable(key);
    return record ? record->label : "";
}

const IfcSimpleTypeTables& SimpleTypes() {
    // Built on first use and never deleted, so the tables stay usable while other static objects
    // are being destroyed at exit.
    static IfcSimpleTypeTables* tables = [] {
        auto* made = new IfcSimpleTypeTables();
        made->Build();
        return made;
    }();
    return *tables;
}

// 0 boolean, 1 integer, 2 real, 3 string, 4 other.
int32_t Classify(const CXString& dataType) {
    // The lookup tables answer first. Only their "other" answer, 4, leads to the four names in
    // kValueTypes, so "IfcReal" ends as 2 whether or not the tables know it.
    const int32_t kind = SimpleTypes().Lookup(dataType.GetText() ? dataType.GetText() : "");
    if (kind != 4)
        return kind;
    // The value types that the rows themselves use.
    for (int32_t i = 0; i < 4; ++i)
        if (dataType.IsEqualExact(kValueTypes[i]))
            return i;
    return 4;
}

const char* TextOf(const CXString& text) { return text.GetText() ? text.GetText() : ""; }

// Takes the value of an attribute into its row.
void AttributeIntoRow(const CXAttribute& attribute, CXTypeEnumRow& row) {
    const char* text = attribute.value.GetText();
    switch (row.kind) {
    case CXTypeEnumRow::kInteger: row.number = IntegerOfText(text); break;
    case CXTypeEnumRow::kReal: row.number = std::strtod(text, nullptr); break;
    case CXTypeEnumRow::kBoolean: row.number = std::strcmp(text, "TRUE") == 0 ? 1.0 : 0.0; break;
    case CXTypeEnumRow::kText: row.text = attribute.value.GetText(); break;
    case CXTypeEnumRow::kEnumeration: {
        char* end = nullptr;
        const long position = std::strtol(text, &end, 10);
        // The value of an enumeration attribute is a 1-based position written as text: "3" selects
        // the third item. When no digits were read, end still equals text and the row keeps its
        // selection.
        if (end != text)
            row.SelectEnumItem(int32_t(position));
        break;
    }
    default: break;
    }
}

void PropertyIntoRow(const CXPropertySingleValue& property, CXTypeEnumRow& row) {
    const char* text = TextOf(property.value.GetText());
    switch (row.kind) {
    // Both spellings of true are accepted: "1" through the number and "TRUE" through the
    // comparison, as strtol gives 0 for it. "0", "FALSE" and an empty text give false.
    case CXTypeEnumRow::kBoolean: row.SetBool(std::strtol(text, nullptr, 10) != 0 || std::strcmp(text, "TRUE") == 0); break;
    case CXTypeEnumRow::kInteger: row.SetInt(IntegerOfText(text)); break;
    case CXTypeEnumRow::kReal: row.SetReal(std::strtod(text, nullptr)); break;
    default: row.SetText(property.value.GetText()); break;
    }
}

} // namespace

CXAnyObjParamSet::CXAnyObjParamSet(int32_t hostType, int32_t subKind, int32_t libPartKind)
    : hostType_(hostType), subKind_(subKind), libPartKind_(libPartKind), label_("Undefined"), icon_(tree::kIconDefault) {
    // Without a template node the label stays "Undefined", the icon stays the default one and no
    // rows are built. The allowed values are still loaded below.
    if (std::unique_ptr<IFCRealObjectNode> node = MakeTemplate(&label_, &icon_))
        BuildRows(*node);
    std::error_code error;
    const std::filesystem::path file = ConfigurationPath();
    // The choice rests on whether the file exists. One that exists but is empty or too long is not
    // replaced by the built-in default; the set then has no configuration.
    if (!file.empty() && std::filesystem::exists(file, error)) {
        ReadConfiguration(file);
    } else {
        IFCXString text;
        text.AppendDataResource(kDefaultConfigurationResource);
        if (!text.IsEmpty())
            ParseConfiguration(text);
    }
}

// Defined here rather than in the header because the header only forward-declares CXMLParser, and
// unique_ptr needs the complete type to delete it.
CXAnyObjParamSet::~CXAnyObjParamSet() = default;

std::unique_ptr<IFCRealObjectNode> CXAnyObjParamSet::MakeTemplate(CXString* label, int16_t* icon) const {
    // Makes a new node on each call, owned by the caller. The result can be null, which the
    // callers check, and label and icon may be null when they are not wanted.
    return std::unique_ptr<IFCRealObjectNode>(CreateTreeNodeForIfcType(hostType_, subKind_, label, icon, libPartKind_));
}

std::filesystem::path CXAnyObjParamSet::ConfigurationPath() {
    std::filesystem::path folder;
    // An empty path tells the constructor that there is no preferences folder to look in.
    if (!Location::ToMakerPrefsFolder(folder))
        return {};
    return folder / tree::kTypeEnumFolder / tree::kTypeEnumFile;
}

bool CXAnyObjParamSet::ReadConfiguration(const std::filesystem::path& file) {
    // Dropped first, so that after a failed read HasConfiguration answers false instead of
    // reporting the earlier file.
    parser_.reset();
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size == 0)
        return false;
    if (size > uint64_t(tree::kTypeEnumMaxBytes)) {
        // Reading a part of it would leave the last property's values cut off without a word.
        gMessageLog.AppendFormat("\nWarning: %s is longer than %lld bytes and was not read",
                                 file.filename().string().c_str(), static_cast<long long>(tree::kTypeEnumMaxBytes));
        gMessageLog.EndLine();
        return false;
    }
    // Binary mode keeps the bytes delivered equal to file_size. Translated line ends would make
    // the read come up short and fail the test below.
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), std::streamsize(size)))
        return false;
    // The text is handed over as a C string, so it ends at the first zero byte in the file.
    return ParseConfiguration(CXString(bytes.c_str()));
}

bool CXAnyObjParamSet::ParseConfiguration(const CXString& text) {
    // The parser is filled as a local object and moved into the member afterwards, so an exception
    // from Parse leaves parser_ as it was.
    auto parser = std::make_unique<CX_Expat_XMLParser>();
    parser->Parse(CXString("TypeEnum"), text);
    parser_ = std::move(parser);
    return true;
}

// ---- rows -------------------------------------------------------------------------------------------------------------

void CXAnyObjParamSet::BuildRows(IFCRealObjectNode& node) {
    rows_.clear();
    // Attribute rows come first and get no group name, so they form the unnamed group ahead of the
    // property sets. WriteParametersToStream and ReadParametersFromStream find them again by empty
    // group and label, which is why the name must be the label of the key.
    WalkAttributes(node.Attributes(), [&](CXAttribute& attribute) {
        if (attribute.kind < 1 || attribute.kind > 5)
            return;
        CXTypeEnumRow row;
        row.name.Assign(LabelOf(attribute.key));
        // Attribute kinds are numbered differently from row kinds and are translated here: 1
        // integer, 2 real, 3 boolean, 4 text, 5 enumeration. Kinds outside 1 to 5 were left out
        // above.
        switch (attribute.kind) {
        case 1: row.kind = CXTypeEnumRow::kInteger; break;
        case 2: row.kind = CXTypeEnumRow::kReal; break;
        case 3: row.kind = CXTypeEnumRow::kBoolean; break;
        case 4: row.kind = CXTypeEnumRow::kText; break;
        default:
            row.kind = CXTypeEnumRow::kEnumeration;
            row.list = attribute.Enumeration();
            break;
        }
        // An optional attribute that is not set gets a row too, but the row keeps its initial
        // value.
        if (!attribute.isOptional || attribute.isSet)
            AttributeIntoRow(attribute, row);
        row.isReadOnly = attribute.isReadOnly;
        rows_.push_back(row);
    });
    AddPropertyRows(node);
}

void CXAnyObjParamSet::AddPropertyRows(IFCRealObjectNode& node) {
    for (int32_t s = 0; s < node.GetPropertySetCount(); ++s) {
        const CXPropertySet* set = node.GetPropertySet(s);
        const CXString group = set->GetName();
        for (int32_t p = 0; p < set->GetCount(); ++p) {
            const auto* property = dynamic_cast<const CXPropertySingleValue*>(set->GetProperty(p));
            // Skipping rows that exist makes the method repeatable: ReadParametersFromStream calls
            // it again for a node it has just read. It also means that of two properties with one
            // name in one set, the first supplies the row.
            if (!property || FindRow(group, property->GetName()) >= 0)
                continue;
            // Properties whose data type is none of the four basic kinds get no row.
            const int32_t kind = Classify(property->value.GetDataType());
            if (kind > 3)
                continue;
            CXTypeEnumRow row;
            row.InitFromProperty(group, property->GetName(), CXString(kTypeNames[kind]), property->value.GetDataType());
            if (property->HasValue())
                PropertyIntoRow(*property, row);
            rows_.push_back(row);
        }
    }
}

int32_t CXAnyObjParamSet::FindRow(const CXString& group, const CXString& name) const {
    // The comparison is exact in both parts, and with duplicates the first row wins.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].group.IsEqualExact(group) && rows_[i].name.IsEqualExact(name))
            return int32_t(i);
    return -1;
}

bool CXAnyObjParamSet::GetSetName(CXString* label, int16_t* icon) const {
    // Either pointer may be null when the caller wants just the other value.
    if (label)
        *label = label_;
    if (icon)
        *icon = icon_;
    return true;
}

int32_t CXAnyObjParamSet::CountGroups() const {
    int32_t groups = 0;
    // A group is a run of neighbouring rows with the same group name, not a distinct name. Rows
    // grouped "", "P", "P", "Q" count as 3, while "P", "Q", "P" also count as 3 because the second
    // "P" starts a new run.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (i == 0 || !rows_[i].group.IsEqualExact(rows_[i - 1].group))
            ++groups;
    return groups;
}

const char* CXAnyObjParamSet::GetGroupName(int32_t n) const {
    // Starting at -1 makes n zero-based: the first run raises it to 0. A negative n or one past
    // the last run gives null, while the unnamed attribute group gives an empty text. The pointer
    // refers to the row's own text, so do not keep it across changes to the rows.
    int32_t groups = -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if ((i == 0 || !rows_[i].group.IsEqualExact(rows_[i - 1].group)) && ++groups == n)
            return TextOf(rows_[i].group);
    return nullptr;
}

int32_t CXAnyObjParamSet::ListGroupNames(std::vector<CXString>& names) const {
    names.clear();
    // The unnamed group is left out, so positions here can differ from those of GetGroupName and
    // SelectGroup. With groups "", "P", "Q" the list is "P", "Q", and "P" is at 0 here but is
    // group 1 there.
    for (const CXTypeEnumRow& row : rows_)
        if (!row.group.IsEmpty() && (names.empty() || !names.back().IsEqualExact(row.group)))
            names.push_back(row.group);
    return int32_t(names.size());
}

bool CXAnyObjParamSet::AddRowFromXml(const CXString& group, const CXString& name, const CXString& typeName) {
    for (int32_t i = 0; i < 4; ++i) {
        // The type name must match one of kTypeNames exactly, including case. For an unknown one
        // nothing is added and the answer is false.
        if (!typeName.IsEqualExact(kTypeNames[i]))
            continue;
        CXTypeEnumRow row;
        row.InitFromDefinition(group, name, typeName, CXString(kValueTypes[i]), nullptr);
        row.isActive = 1;
        row.isReadOnly = 0;
        // Marked as changed so that MergeRowsFrom lets this row overwrite a matching one in
        // another set.
        row.isChanged = 1;
        // The row goes to the end without a search for an existing one, and the parameters on show
        // are not rebuilt. It becomes a parameter when SelectGroup is next called for its group.
        rows_.push_back(row);
        return true;
    }
    return false;
}

bool CXAnyObjParamSet::MergeRows(const CXAnyObjParamSet& other, bool byChanged) {
    for (const CXTypeEnumRow& theirs : other.rows_) {
        bool matched = false;
        for (CXTypeEnumRow& ours : rows_) {
            // Rows belong together when group, name and kind all agree. A row with the same name
            // but another kind counts as unmatched and is appended.
            if (!ours.group.IsEqualExact(theirs.group) || !ours.name.IsEqualExact(theirs.name) || ours.kind != theirs.kind)
                continue;
            // Set before the flag test, so a matching row that may not be copied is still not
            // appended as a duplicate.
            matched = true;
            if (byChanged ? theirs.isChanged == 1 : theirs.isReadOnly == 0)
                ours.CopyFrom(theirs);
        }
        // Unmatched rows are taken over whatever their flags say. Appending keeps the row indexes
        // held by the current parameters valid.
        if (!matched)
            rows_.push_back(theirs);
    }
    return true;
}

// Takes over the values of matching rows that are marked as changed in the other set.
bool CXAnyObjParamSet::MergeRowsFrom(const CXAnyObjParamSet& other) { return MergeRows(other, true); }

// Takes over the values of matching rows that are not read-only in the other set, changed or not.
bool CXAnyObjParamSet::MergeRowsFrom2(const CXAnyObjParamSet& other) { return MergeRows(other, false); }

// ---- groups and parameters ------------------------------------------------------------------------------------------

bool CXAnyObjParamSet::SelectGroup(int32_t n) {
    // Tested before anything is cleared, so a number that is too high leaves the current
    // parameters in place. A negative number clears them and succeeds.
    if (n >= CountGroups())
        return false;
    params_.clear();
    valueNames_.clear();
    if (n < 0)
        return true;
    size_t first = 0;
    // Finds the first row of run n by the same counting as GetGroupName. For groups "", "", "P",
    // "P" and n = 1 it stops at row 2.
    for (int32_t groups = -1; first < rows_.size(); ++first)
        if ((first == 0 || !rows_[first].group.IsEqualExact(rows_[first - 1].group)) && ++groups == n)
            break;
    bool allKnown = true;
    for (size_t i = first; i < rows_.size() && rows_[i].group.IsEqualExact(rows_[first].group); ++i) {
        const CXTypeEnumRow& row = rows_[i];
        const char* name = TextOf(row.name);
        CXAnyObjParam param;
        switch (row.kind) {
        case CXTypeEnumRow::kBoolean: param = CXAnyObjParam(name, row.isReadOnly, false, false, row.number != 0.0); break;
        case CXTypeEnumRow::kReal: param = CXAnyObjParam(name, row.isReadOnly, false, false, row.number); break;
        case CXTypeEnumRow::kInteger: param = CXAnyObjParam(name, row.isReadOnly, false, false, int32_t(row.number)); break;
        case CXTypeEnumRow::kText:
        case CXTypeEnumRow::kEnumeration: param = CXAnyObjParam(name, row.isReadOnly, false, false, TextOf(row.text)); break;
        // A row of another kind is skipped, and the rest of the group is still shown; the answer
        // false reports that something was left out.
        default: allKnown = false; continue;
        }
        param.isActive = row.isActive;
        param.isChanged = row.isChanged;
        // The link back to the row. A parameter's own position differs from it by the rows before
        // the group and by skipped rows.
        param.rowIndex = int32_t(i);
        if (param.kind != CXAnyObjParam::kUndefined && param.valueNameCount == 0)
            params_.push_back(param);
    }
    // The configuration's lists go first, the rows' own enumerations second. GiveValues overwrites
    // the earlier assignment, so for a parameter with both, the list of the row wins.
    ApplyConfigurationLists();
    for (const CXTypeEnumRow& row : rows_) {
        if (row.kind != CXTypeEnumRow::kEnumeration || row.CountEnumItems() == 0)
            continue;
        std::vector<CXString> items;
        // Enumeration items are counted from 1.
        for (int32_t k = 1; k <= row.CountEnumItems(); ++k) {
            CXString item;
            row.GetEnumItem(k, item);
            items.push_back(item);
        }
        GiveValues(row.group, row.name, items);
    }
    return allKnown;
}

void CXAnyObjParamSet::GiveValues(const CXString& group, const CXString& name, const std::vector<CXString>& values) {
    for (CXAnyObjParam& param : params_) {
        if (param.kind < CXAnyObjParam::kShort || param.kind > CXAnyObjParam::kText || param.rowIndex < 0)
            continue;
        const CXTypeEnumRow& row = rows_[size_t(param.rowIndex)];
        if (!row.group.IsEqualExact(group) || !row.name.IsEqualExact(name))
            continue;
        // The list becomes a slice of valueNames_: with 4 names already there and 3 new ones,
        // first is 4 and count is 3. Positions are stored rather than pointers, so later growth of
        // the vector does no harm. A list that is replaced stays in the vector unreferenced until
        // the next SelectGroup.
        param.firstValueName = int32_t(valueNames_.size());
        param.valueNameCount = int32_t(values.size());
        valueNames_.insert(valueNames_.end(), values.begin(), values.end());
    }
}

void CXAnyObjParamSet::ApplyConfigurationLists() {
    if (!parser_)
        return;
    CXString set, property;
    bool haveProperty = false;
    std::vector<CXString> values;
    // The allowed values of a property are collected from the tags that follow it and handed over
    // when its end is noticed. Properties without values are passed by, so they do not replace a
    // list with an empty one.
    auto flush = [&] {
        if (haveProperty && !values.empty())
            GiveValues(set, property, values);
        values.clear();
    };
    const CXTree& tags = parser_->tags;
    for (int32_t i = 0; i < tags.GetSize(); ++i) {
        const CXMLTag* tag = parser_->GetTag(i);
        if (!tag)
            continue;
        // Must run before set and property are changed below, because the collected values belong
        // to the old names. After tags "A" and "B" at level 4, the next tag at level 1 to 3 gives
        // both to the property before it.
        if (tag->level >= 1 && tag->level <= 3)
            flush();
        const bool oneName = tag->GetAttributeCount() == 1 && tag->names.At(0).IsEqualExact("Name");
        if (tag->level == 2) {
            haveProperty = false;
            if (tag->name.IsEqualExact("IfcPropertySet") && oneName)
                set = tag->values.At(0);
        } else if (tag->level == 3) {
            // Exactly these two attributes are accepted, in this order; with Type first or a third
            // attribute, the property and its values are passed over. The value of Type is not
            // compared with the row.
            haveProperty = tag->name.IsEqualExact("IfcSimpleProperty") && tag->GetAttributeCount() == 2 &&
                           tag->names.At(0).IsEqualExact("Name") && tag->names.At(1).IsEqualExact("Type");
            if (haveProperty)
                property = tag->values.At(0);
        } else if (tag->level == 4 && haveProperty && tag->name.IsEqualExact("TypeEnum") && oneName) {
            values.push_back(tag->values.At(0));
        }
    }
    // No tag follows the last property to trigger its handover.
    flush();
}

void CXAnyObjParamSet::RowToParam(CXAnyObjParam& param) const {
    if (param.rowIndex < 1 || param.rowIndex >= int32_t(rows_.size()))
        return;
    const CXTypeEnumRow& row = rows_[size_t(param.rowIndex)];
    // The changed mark travels with the value. When the kinds do not fit, neither is copied and
    // the parameter keeps both.
    bool exchanged = true;
    if (row.kind == CXTypeEnumRow::kBoolean && param.kind == CXAnyObjParam::kBoolean)
        param.boolValue = row.number != 0.0;
    else if (row.kind == CXTypeEnumRow::kReal && (param.kind == CXAnyObjParam::kReal || param.kind == CXAnyObjParam::kPositiveReal))
        param.realValue = row.number;
    else if (row.kind == CXTypeEnumRow::kInteger && (param.kind == CXAnyObjParam::kShort || param.kind == CXAnyObjParam::kInteger))
        param.intValue = int32_t(row.number);
    else if ((row.kind == CXTypeEnumRow::kText || row.kind == CXTypeEnumRow::kEnumeration) && param.kind == CXAnyObjParam::kText)
        param.textValue = row.text;
    else
        exchanged = false;
    if (exchanged)
        param.isChanged = row.isChanged;
}

void CXAnyObjParamSet::ParamToRow(const CXAnyObjParam& param) {
    if (param.rowIndex < 1 || param.rowIndex >= int32_t(rows_.size()))
        return;
    CXTypeEnumRow& row = rows_[size_t(param.rowIndex)];
    // The counterpart of RowToParam, with the same pairs of kinds. A whole number is held exactly
    // by the row's floating-point number.
    bool exchanged = true;
    if (row.kind == CXTypeEnumRow::kBoolean && param.kind == CXAnyObjParam::kBoolean)
        row.number = param.boolValue ? 1.0 : 0.0;
    else if (row.kind == CXTypeEnumRow::kReal && (param.kind == CXAnyObjParam::kReal || param.kind == CXAnyObjParam::kPositiveReal))
        row.number = param.realValue;
    else if (row.kind == CXTypeEnumRow::kInteger && (param.kind == CXAnyObjParam::kShort || param.kind == CXAnyObjParam::kInteger))
        row.number = param.intValue;
    else if ((row.kind == CXTypeEnumRow::kText || row.kind == CXTypeEnumRow::kEnumeration) && param.kind == CXAnyObjParam::kText)
        row.text = param.textValue; // an enumeration changes its item text, not its number
    else
        exchanged = false;
    if (exchanged)
        row.isChanged = param.isChanged;
}

bool CXAnyObjParamSet::GetParamWithValues(int32_t i, CXAnyObjParam& out, std::vector<CXString>* values) {
    if (i < 0 || i >= GetCount())
        return false;
    out = params_[size_t(i)];
    // Works on the copy, so reading a parameter does not alter the stored one.
    RowToParam(out);
    // For a parameter without a list, values is left as the caller passed it; look at
    // out.valueNameCount before using it.
    if (values && out.valueNameCount > 0) {
        values->clear();
        for (int32_t k = 0; k < out.valueNameCount; ++k)
            values->push_back(valueNames_[size_t(out.firstValueName + k)]);
    }
    return true;
}

bool CXAnyObjParamSet::SetParam(int32_t i, const CXAnyObjParam& param) {
    if (i < 0 || i >= GetCount())
        return false;
    // Just the value and the changed mark are taken from the caller. The list, the active flag and
    // the row link remain those set up by SelectGroup.
    CXAnyObjParam& mine = params_[size_t(i)];
    bool stored = false;
    switch (mine.kind) {
    case CXAnyObjParam::kBoolean: stored = param.kind == mine.kind && mine.SetBool(param.boolValue != 0); break;
    case CXAnyObjParam::kShort:
    // The assignment runs when the kinds agree, and the comma makes the result true, so storing 0
    // also counts as success.
    case CXAnyObjParam::kInteger: stored = param.kind == mine.kind && (mine.intValue = param.intValue, true); break;
    case CXAnyObjParam::kReal:
    case CXAnyObjParam::kPositiveReal: stored = param.kind == mine.kind && mine.SetReal(param.realValue); break;
    case CXAnyObjParam::kText: stored = param.kind == mine.kind && mine.SetText(param.textValue); break;
    default: break;
    }
    if (!stored)
        return false;
    // Set before ParamToRow, which passes this mark on to the row.
    mine.isChanged = param.isChanged;
    ParamToRow(mine);
    return true;
}

bool CXAnyObjParamSet::IsParamActive(int32_t i) const { return i >= 0 && i < GetCount() && params_[size_t(i)].isActive; }

void CXAnyObjParamSet::SetParamFlag(int32_t i, bool value) {
    if (i < 0 || i >= GetCount())
        return;
    params_[size_t(i)].isActive = value ? 1 : 0;
    // The row needs the flag as well: WriteParametersToStream reads rows, not parameters, and
    // skips inactive ones. It also survives the next SelectGroup this way.
    const int32_t row = params_[size_t(i)].rowIndex;
    if (row >= 0 && row < int32_t(rows_.size()))
        rows_[size_t(row)].isActive = value ? 1 : 0;
}

void CXAnyObjParamSet::SetParamFlag2(int32_t i, bool value) {
    if (i < 0 || i >= GetCount())
        return;
    // The row keeps the mark too, as it keeps the active flag: the merge into other sets reads the rows.
    params_[size_t(i)].isChanged = value ? 1 : 0;
    const int32_t row = params_[size_t(i)].rowIndex;
    if (row >= 0 && row < int32_t(rows_.size()))
        rows_[size_t(row)].isChanged = value ? 1 : 0;
}

const char* CXAnyObjParamSet::GetListName(int32_t i) const {
    // The index runs over the names of all parameters together. Name k of a parameter is at its
    // firstValueName + k.
    if (i < 0 || i >= int32_t(valueNames_.size()))
        return nullptr;
    return TextOf(valueNames_[size_t(i)]);
}

// ---- the stored node record -----------------------------------------------------------------------------------------

bool CXAnyObjParamSet::WriteParametersToStream(CXStream* stream) {
    if (!stream)
        return false;
    // The record is built in a new template node: active rows are written over its values, rows it
    // has no property for are added, and then the node is streamed. An inactive row leaves the
    // template's own value in place.
    std::unique_ptr<IFCRealObjectNode> node = MakeTemplate(nullptr, nullptr);
    if (!node)
        return false;
    const CXString noGroup("");
    WalkAttributes(node->Attributes(), [&](CXAttribute& attribute) {
        if (attribute.kind < 1 || attribute.kind > 5)
            return;
        const int32_t r = FindRow(noGroup, CXString(LabelOf(attribute.key)));
        if (r < 0 || !rows_[size_t(r)].isActive)
            return;
        CXTypeEnumRow& row = rows_[size_t(r)];
        CXString text;
        switch (attribute.kind) {
        case 1: text.Format("%ld", long(row.number)); break;
        // Width 1 with 15 decimals, so 0.5 is stored as "0.500000000000000".
        case 2: text.Format("%*.*f", 1, 15, row.number); break;
        case 3: text.Format("%d", row.number != 0.0 ? 1 : 0); break;
        case 4: text = row.text; break;
        default: {
            if (row.isReadOnly)
                return;
            // The position is looked up from the text because ParamToRow changes an enumeration's
            // text and not its number. With the list "A|B|C" and the text "B", "2" is stored. A
            // text that is not in the list leaves the attribute untouched.
            const int32_t position = FindEnumerationItem(TextOf(row.list), TextOf(row.text));
            if (position < 1 || position > row.CountEnumItems())
                return;
            text.AppendInt(position);
            break;
        }
        }
        attribute.SetText(text);
    });

    // Remembers which rows met a property of the template, so that the pass after this one adds
    // just the others.
    std::vector<bool> used(rows_.size(), false);
    for (int32_t s = 0; s < node->GetPropertySetCount(); ++s) {
        CXPropertySet* set = node->GetPropertySet(s);
        const CXString group = set->GetName();
        for (int32_t p = 0; p < set->GetCount(); ++p) {
            auto* property = dynamic_cast<CXPropertySingleValue*>(set->GetProperty(p));
            if (!property)
                continue;
            const int32_t kind = Classify(property->value.GetDataType());
            const int32_t r = FindRow(group, property->GetName());
            if (r < 0)
                continue;
            // Marked before the kinds are compared, so a row whose kind does not fit the property
            // is not added a second time under the same name.
            used[size_t(r)] = true;
            CXTypeEnumRow& row = rows_[size_t(r)];
            if (!row.isActive)
                continue;
            // An integer property also accepts a real row and drops the fraction: 2.7 is stored as
            // 2.
            if (kind == 0 && row.kind == CXTypeEnumRow::kBoolean)
                property->SetValueBool(row.number != 0.0);
            else if (kind == 1 && (row.kind == CXTypeEnumRow::kInteger || row.kind == CXTypeEnumRow::kReal))
                property->SetValueLong(int32_t(row.number));
            else if (kind == 2 && row.kind == CXTypeEnumRow::kReal)
                property->SetValueReal(row.number);
            else if (kind == 3)
                property->SetValueText(TextOf(row.text));
        }
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        CXTypeEnumRow& row = rows_[r];
        // Handles rows unknown to the template, such as those from AddRowFromXml. Rows without a
        // group are attributes and have no set to go into. The kind limits also keep the index
        // into kByKind within its five entries.
        if (used[r] || row.group.IsEmpty() || !row.isActive || row.kind < 1 || row.kind > 4)
            continue;
        CXPropertySet* set = node->FindPropertySet(TextOf(row.group));
        if (!set) {
            auto fresh = std::make_unique<CXPropertySet>(TextOf(row.group));
            // The local pointer owns the new set until the node has accepted it. If the node
            // refuses, the set is deleted and the row is skipped; otherwise release leaves it to
            // the node.
            if (!node->AddPropertySetIfNew(fresh.get()))
                continue;
            set = fresh.release();
        }
        // Indexed by row kind, where real comes before integer, unlike in kValueTypes. The two
        // arrays cannot stand in for each other.
        static constexpr const char* kByKind[] = {"", "IfcBoolean", "IfcReal", "IfcInteger", "IfcString"};
        // A real goes in as the property's own real value, every digit kept: the row's value text shows six
        // decimals only.
        const bool real = row.kind == CXTypeEnumRow::kReal;
        CXString value = row.kind == CXTypeEnumRow::kBoolean ? CXString(row.number != 0.0 ? "1" : "0")
                         : real                              ? CXString()
                                                             : row.GetValueText();
        CXPropertySingleValue* property = CXPropertySetFactory::CreateSingleValue(
            TextOf(row.name), kByKind[row.kind], false, true, TextOf(value));
        if (property && real)
            property->SetValueReal(row.number);
        set->AddProperty(property);
    }

    bool result = false;
    // Exceptions raised while writing end here as a message and the answer false. The stream may
    // then hold part of a record, so the caller must check the result.
    try {
        stream->Reset();
        stream->SetVersion(tree::kTreeVersion);
        node->WriteToStream(*stream);
        result = true;
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText());
    } catch (...) {
        gMessageLog.Append("Error in WriteParametersToStream !!!");
    }
    return result;
}

bool CXAnyObjParamSet::ReadParametersFromStream(CXStream& stream, bool includeReadOnly) {
    std::unique_ptr<IFCRealObjectNode> node = MakeTemplate(nullptr, nullptr);
    // A record must be longer than the minimum; one of exactly that length is refused.
    if (!node || stream.GetDataLength() <= tree::kMinParameterRecord)
        return false;
    try {
        // Reading starts at the beginning, wherever earlier use left the position. The rows are
        // not touched until the whole node has been read, so a failed read leaves them as they
        // were.
        stream.SetReadPos(0);
        node->ReadFromStream(stream);
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText());
        return false;
    } catch (...) {
        gMessageLog.Append("Fatal Error in Stream Read!\n");
        return false;
    }
    const CXString noGroup("");
    WalkAttributes(node->Attributes(), [&](CXAttribute& attribute) {
        // Rows of unset optional attributes keep their present value, as do those of read-only
        // attributes unless the caller includes them.
        if ((attribute.isOptional && !attribute.isSet) || (attribute.isReadOnly && !includeReadOnly))
            return;
        const int32_t r = FindRow(noGroup, CXString(LabelOf(attribute.key)));
        if (r < 0)
            return;
        CXTypeEnumRow& row = rows_[size_t(r)];
        if (row.kind == CXTypeEnumRow::kEnumeration) {
            // The raw value goes in before the selection, so the text of the previously selected
            // item cannot outlast the read.
            row.text = attribute.value.GetText();
            row.SelectEnumItem(int32_t(std::strtol(attribute.value.GetText(), nullptr, 10)));
        } else {
            AttributeIntoRow(attribute, row);
        }
        // A value found in the record makes its row active, so the next WriteParametersToStream
        // stores it again.
        row.isActive = 1;
        row.isReadOnly = attribute.isReadOnly;
    });
    for (int32_t s = 0; s < node->GetPropertySetCount(); ++s) {
        const CXPropertySet* set = node->GetPropertySet(s);
        const CXString group = set->GetName();
        for (int32_t p = 0; p < set->GetCount(); ++p) {
            const auto* property = dynamic_cast<const CXPropertySingleValue*>(set->GetProperty(p));
            if (!property || !property->HasValue())
                continue;
            const int32_t kind = Classify(property->value.GetDataType());
            if (kind > 3)
                continue;
            int32_t r = FindRow(group, property->GetName());
            // The record can hold properties that the template lacks, namely those added from
            // extra rows when it was written. They get their rows back here.
            if (r < 0) {
                CXTypeEnumRow row;
                row.InitFromProperty(group, property->GetName(), CXString(kTypeNames[kind]),
                                     property->value.GetDataType());
                rows_.push_back(row);
                r = int32_t(rows_.size()) - 1;
            }
            PropertyIntoRow(*property, rows_[size_t(r)]);
            rows_[size_t(r)].isActive = 1;
        }
    }
    // Adds rows for properties of the four kinds that have no value and were passed over above.
    // They are not activated here. Call SelectGroup afterwards to show new rows as parameters.
    AddPropertyRows(*node);
    return true;
}
