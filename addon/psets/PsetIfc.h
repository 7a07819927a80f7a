// Small IFC writers and readers shared by the property-set exchanges: the target of a write (factory and owner
// history), new single values, complex properties, sets and their relationships, member lists, and the IFC
// text comparison.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcSimpleValues.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcComplexProperty.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcProperty.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcPropertySetDefinition.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "binding/generated/entities/IfcRelDefinesByProperties.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pset {

// Where an exchange writes: the export's factory and owner history (both the caller's).
struct ExportTarget {
    IfcFactory* factory = nullptr;
    IfcOwnerHistory_Hnd ownerHistory;
    bool IsValid() const { return factory != nullptr; }
};

// Complex properties nest at most this deep where a reader follows them (a file may nest them in a circle).
inline constexpr int32_t kMaxPropertyDepth = 64;

// The IFC text comparison: 2 equal, 0 different, 1 when a text is unset.
inline constexpr int32_t kTextsEqual = 2;
inline constexpr int32_t kTextsDiffer = 0;
inline constexpr int32_t kTextUnset = 1;
int32_t CompareText(const IfcString& value, const char* text);
// The text of a string value; empty when unset.
CXString TextOf(const IfcString& value);

IfcPropertySingleValue_Hnd NewSingleValue(const ExportTarget& target, const char* name, const IfcValue& value);
IfcComplexProperty_Hnd NewComplex(const ExportTarget& target, const char* name, const char* usageName,
                                  const std::vector<IfcProperty_Hnd>& members);
IfcPropertySet_Hnd NewPropertySet(const ExportTarget& target, const char* globalId, const char* name,
                                  const char* description, const std::vector<IfcProperty_Hnd>& members);
// A relationship of the set to the object alone; name and description unset when null.
IfcRelDefinesByProperties_Hnd RelateSet(const ExportTarget& target, const IfcAnyHandle& object,
                                        const IfcPropertySetDefinition_Hnd& set, const char* name,
                                        const char* description);

// The members of a set or complex property, in order; empty for an invalid handle.
std::vector<IfcProperty_Hnd> MembersOf(const IfcPropertySet_Hnd& set);
std::vector<IfcProperty_Hnd> MembersOf(const IfcComplexProperty_Hnd& complex);
// Appends one member and writes the list back; false for an invalid handle.
bool AppendMember(const IfcPropertySet_Hnd& set, const IfcProperty_Hnd& member);
bool AppendMember(const IfcComplexProperty_Hnd& complex, const IfcProperty_Hnd& member);
// Writes the member list.
void SetMembers(const IfcPropertySet_Hnd& set, const std::vector<IfcProperty_Hnd>& members);
void SetMembers(const IfcComplexProperty_Hnd& complex, const std::vector<IfcProperty_Hnd>& members);

// The object's IsDefinedBy relationships of properties, in order (empty when the handle is no object).
std::vector<IfcRelDefinesByProperties_Hnd> PropertyRelationsOf(const IfcAnyHandle& object);

// Deletes a complex property with all its members, members of members included. The members are collected
// before anything is deleted, so no inverse list is walked while it changes. A shared member (below) that another
// set still lists is left in place.
void DeleteComplexDeep(const IfcComplexProperty_Hnd& complex);
// Deletes a set with all its members (complex members through DeleteComplexDeep), then the set; shared members
// that another set still lists stay.
void DeletePropertySetDeep(const IfcPropertySet_Hnd& set);

// ---- members shared as they are made ----
// While a SharedMemberScope lives (one export run, on its thread), a member that says the same for many sets (the
// draughting sets' layer name and colour) is made once, kept under a key of its content, and handed to every set
// that asks for that content; each hand-out is counted. A writer that takes such a member out of a set, deletes it
// or changes it in place asks here first: a member still listed by another set is neither deleted
// (LeaveSharedMember) nor changed (IsSharedMember: the writer changes a copy of its own). Without a scope nothing
// is kept and every call answers as for a member of one set. Scopes do not nest: an inner one leaves the outer's
// members as they are.
class SharedMemberScope {
public:
    SharedMemberScope();
    ~SharedMemberScope();
    SharedMemberScope(const SharedMemberScope&) = delete;
    SharedMemberScope& operator=(const SharedMemberScope&) = delete;

private:
    bool owner_ = false;
};

// The member kept for the content key, handed to one more set (invalid when none is kept or no scope lives).
IfcProperty_Hnd TakeSharedMember(std::string_view key);
// Keeps a member just made for a set under the content key (counted as handed to that set); nothing without a
// scope or for an invalid member.
void KeepSharedMember(std::string_view key, const IfcProperty_Hnd& member);
// Whether the member was handed to more than one set that may still list it.
bool IsSharedMember(const IfcProperty_Hnd& member);
// A set no longer lists the member: true when the caller may delete it (not a kept member, or its last set; it is
// then no longer kept), false when another set still lists it (counted one set less).
bool LeaveSharedMember(const IfcProperty_Hnd& member);
// The member is no longer kept (its content is about to change, or it is deleted by the caller): later asks for
// its key make a new one.
void ForgetSharedMember(const IfcProperty_Hnd& member);

} // namespace pset
