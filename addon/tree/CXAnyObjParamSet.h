// CXAnyObjParamSet: the model behind the IFC page of the element settings. For one host element type it builds
// the template node of the type's IFC export, turns the node's attributes and the properties of its standard
// property sets into configuration rows, shows one group of rows at a time as typed parameters, offers lists
// of allowed values from the rows' enumerations and from "config_ifc2xp_typeenum.xml", and stores the edited
// values with the element as the node's stream record (the node part of the 'TREE' stream, version 14).
//
// The configuration file (folder "XML_IFC_WP" of the maker's preferences folder; without it, the default the
// add-on carries as DATA 1006) is matched by tag name and depth: depth 2 "IfcPropertySet" Name=...; depth 3
// "IfcSimpleProperty" Name=... Type=...; depth 4 "TypeEnum" Name=... (one allowed value). The root's name is
// free; other tags and attributes are ignored.
#pragma once

#include "foundation/CXString.h"
#include "tree/CXTypeEnumRow.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class CXMLParser;
class CXStream;
class IFCRealObjectNode;

class CXAnyObjParamSet {
public:
    // libPartKind: for objects (host type 6) the kind of the element's library part, which is known above the
    // tree; -1 when unknown (no template node, so no rows).
    CXAnyObjParamSet(int32_t hostType, int32_t subKind, int32_t libPartKind = -1);
    virtual ~CXAnyObjParamSet();
    CXAnyObjParamSet(const CXAnyObjParamSet&) = delete;
    CXAnyObjParamSet& operator=(const CXAnyObjParamSet&) = delete;

    bool GetSetName(CXString* label, int16_t* icon) const;
    int32_t CountGroups() const;
    const char* GetGroupName(int32_t n) const;
    int32_t ListGroupNames(std::vector<CXString>& names) const;
    bool SelectGroup(int32_t n);
    int32_t GetCount() const { return int32_t(params_.size()); }
    bool GetParamWithValues(int32_t i, CXAnyObjParam& out, std::vector<CXString>* values);
    bool SetParam(int32_t i, const CXAnyObjParam& param);
    bool IsParamActive(int32_t i) const;
    void SetParamFlag(int32_t i, bool value);
    void SetParamFlag2(int32_t i, bool value);
    const char* GetListName(int32_t i) const;
    bool AddRowFromXml(const CXString& group, const CXString& name, const CXString& typeName);
    bool MergeRowsFrom(const CXAnyObjParamSet& other);
    bool MergeRowsFrom2(const CXAnyObjParamSet& other);
    bool WriteParametersToStream(CXStream* stream);
    bool ReadParametersFromStream(CXStream& stream, bool includeReadOnly);

    const std::vector<CXTypeEnumRow>& Rows() const { return rows_; }
    std::vector<CXTypeEnumRow>& Rows() { return rows_; }
    bool HasConfiguration() const { return parser_ != nullptr; }

    // Reads a configuration file whole; false, with a report line, for one longer than the limit (nothing of it
    // is used) and, silently, for a missing or empty one.
    bool ReadConfiguration(const std::filesystem::path& file);
    // The file the constructor reads.
    static std::filesystem::path ConfigurationPath();

private:
    std::unique_ptr<IFCRealObjectNode> MakeTemplate(CXString* label, int16_t* icon) const;
    void BuildRows(IFCRealObjectNode& node);
    void AddPropertyRows(IFCRealObjectNode& node);
    bool ParseConfiguration(const CXString& text);
    void ApplyConfigurationLists();
    void GiveValues(const CXString& group, const CXString& name, const std::vector<CXString>& values);
    // Index of the row of group and name (exact), or -1.
    int32_t FindRow(const CXString& group, const CXString& name) const;
    void ParamToRow(const CXAnyObjParam& param);
    void RowToParam(CXAnyObjParam& param) const;
    bool MergeRows(const CXAnyObjParamSet& other, bool byChanged);

    int32_t hostType_;
    int32_t subKind_;
    int32_t libPartKind_;
    CXString label_;
    int16_t icon_;
    std::vector<CXAnyObjParam> params_;
    std::vector<CXString> valueNames_;
    std::unique_ptr<CXMLParser> parser_;
    std::vector<CXTypeEnumRow> rows_;
};
