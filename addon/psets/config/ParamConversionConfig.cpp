// The conversion configuration's tree items, tables, group matching and row iteration.
#include "psets/config/ParamConversionConfig.h"

#include "psets/config/ConfigConstants.h"
#include "psets/config/ConversionConfigFile.h"
#include "shell/ElemTable.h"

#include <memory>
#include <new>

using namespace psetcfg;

// ---- tree items -----------------------------------------------------------------------------------------------

void CXStringTI::SetText(const char* value) {
    // Text and hash change together because IsSame compares both. Clearing them first makes a null
    // value end as an empty text with hash 0.
    text.Clear();
    hash = 0;
    if (value) {
        text.Assign(value);
        hash = HashName(value);
    }
}

// The hash comparison rejects different names cheaply. Equal hashes can still belong to different
// names, so the text decides.
bool CXStringTI::IsSame(const CXStringTI& other) const {
    return hash == other.hash && text.IsEqual(other.text);
}

// The receiver holds the pattern and the argument the name to test, so swapping the two changes
// the meaning.
bool CXStringTI::MatchesPattern(const CXStringTI& other) const { return text.MatchWildcard(other.text); }

void CXLibNameTI::Set(int32_t type, const char* name, bool isGuid) {
    elemType = type;
    SetText(name);
    guidFlag = isGuid;
}

// The flag is part of the identity: the same text as a name pattern and as a parent-part
// identifier makes two different items.
bool CXLibNameTI::IsSame(const CXLibNameTI& other) const {
    return elemType == other.elemType && guidFlag == other.guidFlag && CXStringTI::IsSame(other);
}

// The element type has to be equal before the pattern is tried, so a pattern entered for type 6
// does not apply to a part of type 7 with the same name.
bool CXLibNameTI::Matches(const CXLibNameTI& key) const {
    return elemType == key.elemType && MatchesPattern(key);
}

// The content fields decide. The tree links (parent, firstChild, next, previous, self) are left
// out, so a detached copy equals the row stored in a table.
bool CXPsetConfRow::IsSame(const CXPsetConfRow& other) const {
    if (this == &other)
        return true;
    return kind == other.kind && ifcName.IsEqual(other.ifcName) && ifcType.IsEqual(other.ifcType) &&
           hostName.IsEqual(other.hostName) && hostType.IsEqual(other.hostType) &&
           calcIfcVal.IsEqual(other.calcIfcVal) && calcQVVal.IsEqual(other.calcQVVal) &&
           conversion == other.conversion && optional == other.optional;
}

// ---- groups ---------------------------------------------------------------------------------------------------

bool GroupTable::AddLibName(const char* groupName, int32_t elemType, const char* text, bool isGuid) {
    // The null parent makes the group a root. A negative index means the item could not be stored,
    // and nothing is hung below it.
    int32_t g = groups_.FindOrAppend<CXTreeItem>(CXStringTI(groupName), nullptr);
    if (g < 0)
        return false;
    CXLibNameTI name;
    name.Set(elemType, text, isGuid);
    return names_.FindOrAppend(name, &groups_.At(g)) >= 0;
}

int32_t GroupTable::IndexOf(const char* name) const {
    if (!name)
        return -1;
    for (int32_t i = 0; i < groups_.GetCount(); ++i)
        if (groups_.At(i).text.IsEqual(name))
            return i;
    return -1;
}

// Works in two passes, parent-part identifiers first and name patterns second. A group that
// matches in both is listed twice. This does not repeat its rows, because ConversionTable walks
// its own group items and looks up just the first position of a group in the list.
bool GroupTable::MatchGroups(const char* ownUnId, int32_t elemType, const char* libPartName,
                             CXPagedArray<int32_t>* groups) const {
    if (!groups)
        return false;
    // A parent-part identifier applies whatever the element type.
    for (int32_t g = 0; g < groups_.GetCount(); ++g) {
        // The children of a group form a ring through next, so the walk ends on coming back to the
        // first one. The step limit ends it even if the links never lead back, and the range check
        // covers a group without children.
        int32_t first = groups_.At(g).firstChild;
        int32_t i = first;
        for (int32_t steps = 0; steps < names_.GetCount() && names_.InRange(i); ++steps) {
            const CXLibNameTI& child = names_.At(i);
            // A result of 0 from CheckLibPartSubtype is the match. One matching child is enough,
            // so the walk stops there and the group is pushed once in this pass.
            if (child.guidFlag && ownUnId && CheckLibPartSubtype(ownUnId, child.text.GetText()) == 0) {
                groups->Push(g);
                break;
            }
            i = child.next;
            if (i == first)
                break;
        }
    }
    CXLibNameTI key;
    key.Set(elemType, libPartName, false);
    for (int32_t g = 0; g < groups_.GetCount(); ++g) {
        int32_t first = groups_.At(g).firstChild;
        int32_t i = first;
        for (int32_t steps = 0; steps < names_.GetCount() && names_.InRange(i); ++steps) {
            if (names_.At(i).Matches(key)) {
                groups->Push(g);
                break;
            }
            i = names_.At(i).next;
            if (i == first)
                break;
        }
    }
    return true;
}

// ---- conversion tables ----------------------------------------------------------------------------------------

bool ConversionTable::AddRow(int32_t groupIndex, const char* setName, const CXPsetConfRow& row) {
    // The row's place is built from the top: group item, then the set name below it, then the row
    // below the set. Each level needs the index of the one above, so a failure ends the call.
    int32_t g = groupItems_.FindOrAppend<CXTreeItem>(CXLongTI(groupIndex), nullptr);
    if (g < 0)
        return false;
    int32_t s = sets_.FindOrAppend(CXStringTI(setName), &groupItems_.At(g));
    if (s < 0)
        return false;
    // Links are indices into one table, so those of the passed row mean nothing here.
    // ParamConversionConfig::AddRow can hand the same row to three tables, which is why a copy is
    // detached and the argument left alone.
    CXPsetConfRow fresh;
    fresh.Assign(row);
    fresh.parent = fresh.firstChild = fresh.next = fresh.previous = fresh.self = -1;
    return rows_.FindOrAppend(fresh, &sets_.At(s)) >= 0;
}

int32_t ConversionTable::ListPosition(const CXPagedArray<int32_t>& groups, int32_t value) {
    for (int32_t i = 0; i < groups.GetCount(); ++i)
        if (groups.At(i) == value)
            return i;
    return -1;
}

// The cursor is written after both the set and the row are known to exist, so a refusal leaves it
// where it was. NextRow relies on this at the end of the iteration.
bool ConversionTable::EnterGroupItem(int32_t g, int32_t listPosition, ConfRowCursor& cursor) const {
    int32_t set = groupItems_.At(g).firstChild;
    if (!sets_.InRange(set))
        return false;
    int32_t row = sets_.At(set).firstChild;
    if (!rows_.InRange(row))
        return false;
    cursor.valid = true;
    cursor.groupItem = g;
    cursor.set = set;
    cursor.row = row;
    cursor.listPosition = listPosition;
    return true;
}

// The order is that of the table, not of the list. With group items of values 2 and 5 and a list
// {5, 2}, the item of value 2 comes first with list position 1, then that of value 5 with position
// 0.
bool ConversionTable::NextGroupItemFrom(int32_t start, const CXPagedArray<int32_t>& groups,
                                        ConfRowCursor& cursor) const {
    for (int32_t g = start; g < groupItems_.GetCount(); ++g) {
        int32_t position = ListPosition(groups, groupItems_.At(g).value);
        if (position >= 0 && EnterGroupItem(g, position, cursor))
            return true;
    }
    return false;
}

void ConversionTable::Fill(const ConfRowCursor& cursor, CXString* setName, CXPsetConfRow* row) const {
    *setName = sets_.At(cursor.set).text;
    *row = rows_.At(cursor.row);
}

// When nothing applies the cursor stays reset, so a following NextRow searches from the beginning
// again and fails the same way.
bool ConversionTable::FirstRow(const CXPagedArray<int32_t>& groups, ConfRowCursor& cursor, CXString* setName,
                               int32_t* started, CXPsetConfRow* row) const {
    if (!setName || !started || !row)
        return false;
    cursor.Reset();
    if (!NextGroupItemFrom(0, groups, cursor))
        return false;
    Fill(cursor, setName, row);
    return true;
}

bool ConversionTable::NextRow(const CXPagedArray<int32_t>& groups, ConfRowCursor& cursor, CXString* setName,
                              int32_t* started, CXPsetConfRow* row) const {
    if (!setName || !started || !row)
        return false;
    *started = 1;
    if (!cursor.valid)
        return FirstRow(groups, cursor, setName, started, row);
    // The cursor and the list come from the caller on each call. These checks keep a cursor used
    // with another table or a shorter list from indexing out of range.
    if (!groupItems_.InRange(cursor.groupItem) || cursor.listPosition < 0 ||
        cursor.listPosition >= groups.GetCount() || !sets_.InRange(cursor.set) || !rows_.InRange(cursor.row))
        return false;
    // Tries the next row of the set, then the first row of the next set, then the next matching
    // group item. A ring is finished when next leads back to the first child. With rows r0, r1 in
    // set A and r2 in set B, r1 leads back to r0, so B and r2 follow; r2 closes both rings and the
    // search moves on.
    const CXPsetConfRow& current = rows_.At(cursor.row);
    const CXStringTI& set = sets_.At(cursor.set);
    if (current.next != set.firstChild && rows_.InRange(current.next)) {
        cursor.row = current.next;
    } else if (set.next != groupItems_.At(cursor.groupItem).firstChild && sets_.InRange(set.next) &&
               rows_.InRange(sets_.At(set.next).firstChild)) {
        cursor.set = set.next;
        cursor.row = sets_.At(set.next).firstChild;
    } else if (!NextGroupItemFrom(cursor.groupItem + 1, groups, cursor)) {
        // The cursor still points at the last row and stays valid, so further calls answer false
        // instead of starting over.
        return false;
    }
    Fill(cursor, setName, row);
    return true;
}

// ---- link row -------------------------------------------------------------------------------------------------

void LinkRowHolder::Set(const CXString& setName, const CXPsetConfRow& row) {
    setName_ = setName;
    row_ = row;
    isSet_ = true;
}

bool LinkRowHolder::Get(CXString* setName, CXPsetConfRow* row) const {
    // On false both outputs keep their former values.
    if (!isSet_ || !setName || !row)
        return false;
    *setName = setName_;
    *row = row_;
    return true;
}

// ---- configuration --------------------------------------------------------------------------------------------

const ConversionTable* ParamConversionConfig::TableOfMode(int32_t mode) const {
    // An unknown mode gives null, which HasRows, FirstRow and NextRow turn into false.
    switch (mode) {
    case kModeExport: return &exportTable;
    case kModeLoad: return &loadTable;
    case kModeUpdate: return &updateTable;
    default: return nullptr;
    }
}

bool ParamConversionConfig::HasRows(int32_t mode) const {
    const ConversionTable* table = TableOfMode(mode);
    return table && table->GetRowCount() > 0;
}

int32_t ParamConversionConfig::GroupIndex(const char* name) const {
    if (!name || CXString(name).GetLength() < kMinGroupNameLength)
        return -1;
    return groups.IndexOf(name);
}

bool ParamConversionConfig::AddLibName(const char* groupName, int32_t elemType, const char* text, bool isGuid) {
    return groups.AddLibName(groupName, elemType, text, isGuid);
}

bool ParamConversionConfig::AddRow(int32_t command, int32_t groupIndex, const char* setName,
                                   const CXPsetConfRow& row) {
    switch (command) {
    case kCommandSave: return exportTable.AddRow(groupIndex, setName, row);
    case kCommandLoad: return loadTable.AddRow(groupIndex, setName, row);
    case kCommandUpdate: return updateTable.AddRow(groupIndex, setName, row);
    case kCommandAll:
        // A refusal is not rolled back: if the load table refuses the row, it stays in the export
        // table and the update table is not tried.
        return exportTable.AddRow(groupIndex, setName, row) && loadTable.AddRow(groupIndex, setName, row) &&
               updateTable.AddRow(groupIndex, setName, row);
    default: return false;
    }
}

bool ParamConversionConfig::SetLinkRow(const CXString& setName, const CXPsetConfRow& row) {
    if (link.IsSet())
        return false;
    link.Set(setName, row);
    return true;
}

bool ParamConversionConfig::FirstRow(int32_t mode, const CXPagedArray<int32_t>& list, ConfRowCursor& cursor,
                                     CXString* setName, int32_t* started, CXPsetConfRow* row) const {
    const ConversionTable* table = TableOfMode(mode);
    return table && table->FirstRow(list, cursor, setName, started, row);
}

bool ParamConversionConfig::NextRow(int32_t mode, const CXPagedArray<int32_t>& list, ConfRowCursor& cursor,
                                    CXString* setName, int32_t* started, CXPsetConfRow* row) const {
    const ConversionTable* table = TableOfMode(mode);
    return table && table->NextRow(list, cursor, setName, started, row);
}

// ---- the process-wide configuration ---------------------------------------------------------------------------

namespace {
// Sole owner of the configuration; null before the first IsConversionAvailable and after
// FreeConversionConfig.
std::unique_ptr<ParamConversionConfig> gConfig;
} // namespace

bool IsConversionAvailable(int32_t mode) {
    if (gConfig)
        return gConfig->HasRows(mode);
    // The nothrow form turns failed memory for the object itself into null, while the catch covers
    // an exception from its constructor. Both end in a false answer below.
    try {
        gConfig.reset(new (std::nothrow) ParamConversionConfig());
    } catch (...) {
        gConfig.reset();
    }
    if (!gConfig)
        return false;
    return LoadConversionConfig(gConfig.get()) && gConfig->HasRows(mode);
}

// The caller gets a borrowed pointer, null when nothing was created. It must not be kept across
// FreeConversionConfig.
ParamConversionConfig* GetConversionConfig() { return gConfig.get(); }

void FreeConversionConfig() { gConfig.reset(); }
