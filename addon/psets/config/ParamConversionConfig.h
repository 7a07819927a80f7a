// ParamConversionConfig: the in-memory conversion configuration (groups of library parts, the export, load and
// update tables of conversion rows, the link row) and the lookups the conversion runs make. Built once from the
// configuration file and read-only afterwards.
#pragma once

#include "psets/config/ConfTreeItems.h"

#include <cstdint>

// The groups: named roots, each with library-name patterns and parent-part identifiers as children.
class GroupTable {
public:
    bool AddLibName(const char* groupName, int32_t elemType, const char* text, bool isGuid);
    // The first group whose name equals name, ignoring letter case; -1 when none.
    int32_t IndexOf(const char* name) const;
    // Appends the indices of the groups that apply to an element of a library part; false only for a null
    // list. ownUnId: the part's own unique identifier (the null identifier when unknown).
    bool MatchGroups(const char* ownUnId, int32_t elemType, const char* libPartName,
                     CXPagedArray<int32_t>* groups) const;
    int32_t GetCount() const { return groups_.GetCount(); }
    const CXTreeTable<CXStringTI>& Groups() const { return groups_; }
    const CXTreeTable<CXLibNameTI>& Names() const { return names_; }

private:
    CXTreeTable<CXStringTI> groups_;
    CXTreeTable<CXLibNameTI> names_;
};

// Where a row iteration stands.
struct ConfRowCursor {
    void Reset() { *this = ConfRowCursor(); }
    bool valid = false;
    int32_t groupItem = -1;
    int32_t set = -1;
    int32_t row = -1;
    int32_t listPosition = -1;
};

// One table of conversion rows: group items, under them set names, under those rows.
class ConversionTable {
public:
    bool AddRow(int32_t groupIndex, const char* setName, const CXPsetConfRow& row);
    // The rows that apply to an element of the listed groups: group items in index order, sets and rows in
    // ring order. On true, setName and row hold copies of the current ones. NextRow sets *started to 1 and
    // begins with FirstRow when the cursor is not valid.
    bool FirstRow(const CXPagedArray<int32_t>& groups, ConfRowCursor& cursor, CXString* setName, int32_t* started,
                  CXPsetConfRow* row) const;
    bool NextRow(const CXPagedArray<int32_t>& groups, ConfRowCursor& cursor, CXString* setName, int32_t* started,
                 CXPsetConfRow* row) const;
    int32_t GetRowCount() const { return rows_.GetCount(); }

private:
    // Position of value in the list, -1 when absent.
    static int32_t ListPosition(const CXPagedArray<int32_t>& groups, int32_t value);
    // Moves the cursor to the first set and row of group item g; false when it has none.
    bool EnterGroupItem(int32_t g, int32_t listPosition, ConfRowCursor& cursor) const;
    bool NextGroupItemFrom(int32_t start, const CXPagedArray<int32_t>& groups, ConfRowCursor& cursor) const;
    void Fill(const ConfRowCursor& cursor, CXString* setName, CXPsetConfRow* row) const;

    CXTreeTable<CXLongTI> groupItems_;
    CXTreeTable<CXStringTI> sets_;
    CXTreeTable<CXPsetConfRow> rows_;
};

// The one extra row written on every export conversion.
class LinkRowHolder {
public:
    void Set(const CXString& setName, const CXPsetConfRow& row);
    bool Get(CXString* setName, CXPsetConfRow* row) const;
    bool IsSet() const { return isSet_; }

private:
    CXString setName_;
    CXPsetConfRow row_;
    bool isSet_ = false;
};

class ParamConversionConfig {
public:
    bool HasRows(int32_t mode) const;
    // GroupTable::IndexOf for a name longer than two characters, else -1 (also for null).
    int32_t GroupIndex(const char* name) const;
    bool AddLibName(const char* groupName, int32_t elemType, const char* text, bool isGuid);
    // Command 1, 2 or 3 adds to one table; 4 to the export, load and update tables in that order, stopping
    // at the first refusal; other codes add nothing.
    bool AddRow(int32_t command, int32_t groupIndex, const char* setName, const CXPsetConfRow& row);
    bool AddRowForCommand(int32_t command, int32_t groupIndex, const CXString& setName, const CXPsetConfRow& row) {
        return AddRow(command, groupIndex, setName.GetText(), row);
    }
    // Only the first link row is kept; later calls answer false.
    bool SetLinkRow(const CXString& setName, const CXPsetConfRow& row);
    bool FirstRow(int32_t mode, const CXPagedArray<int32_t>& groups, ConfRowCursor& cursor, CXString* setName,
                  int32_t* started, CXPsetConfRow* row) const;
    bool NextRow(int32_t mode, const CXPagedArray<int32_t>& groups, ConfRowCursor& cursor, CXString* setName,
                 int32_t* started, CXPsetConfRow* row) const;

    const ConversionTable* TableOfMode(int32_t mode) const;

    bool absentWarning = false;
    GroupTable groups;
    ConversionTable loadTable;
    ConversionTable exportTable;
    ConversionTable updateTable;
    LinkRowHolder link;
};

// The process-wide configuration of the current run. IsConversionAvailable creates and loads it at the first
// request (loading once: a failed load leaves the object in place, answered from as it is); FreeConversionConfig
// deletes it, so that the next run reads the file again.
bool IsConversionAvailable(int32_t mode);
ParamConversionConfig* GetConversionConfig();
void FreeConversionConfig();
