// Owner history, application and relations.
#include "export/ExportOwnerHistory.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcActorRole.h"
#include "binding/generated/entities/IfcAddress.h"
#include "binding/generated/entities/IfcOrganization.h"
#include "binding/generated/entities/IfcPerson.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcRelNests.h"
#include "export/CXPersonOrgDefaults.h"
#include "export/ExportConstants.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "geometry/ifc/CXIfcExporter.h"

namespace exportrun {

namespace {

// Sets up the run's application, user and owner history, and writes the relations that tie objects
// to their parent or spatial structure. CreateOwnerHistory first has CreateApplicationAndUser put
// the application and the user into the context, then reads both back from there for the new
// history and stores that too. The relation writers take the owner history from the context when
// they create a relation, so CreateOwnerHistory has to run before them. Each looks for a relation
// the object already has and refills its member list, and creates a new relation when there is
// none.
struct ApplicationRow {
    int32_t index;
    const char* fullName;
    const char* version;
};

// Rows are matched by their index field, not by their position in the array, so each index may
// occur once and gaps are allowed. Index 5 gives version "8.1"; 0 and 1 have no row and get the
// fallback texts.
constexpr ApplicationRow kApplications[] = {
    {2, "Quorvane 6.5", "6.5"},   {3, "Quorvane 7.0", "7.0"},   {4, "Quorvane 8.0", "8.0"},
    {5, "Quorvane 8.1", "8.1"},   {6, "Quorvane 9.0", "9.0"},   {7, "Quorvane 10.0", "10.0"},
    {8, "Quorvane 11.0", "11.0"}, {9, "Quorvane 12.0", "12.0"},
};

// E appears only in the return type, so the caller has to name it, as in
// EnumOf<IfcChangeActionEnum>("NOCHANGE").
template <class E>
E EnumOf(const char* text) {
    E value;
    value.SetFromText(text);
    return value;
}

IfcTimeStamp Now() { return IfcTimeStamp(int32_t(NowSeconds())); }

// Replaces the members of a relation's list by the given ones.
template <class H>
IfcTypedAggregate<H> CopyOf(const IfcTypedAggregate<H>& list) {
    // The result is a separate list with the same handles in the same order; the source is only
    // read. The count bounds the loop, and the iterator moves in step with it.
    IfcTypedAggregate<H> copy;
    IfcTypedIterator<H> it(list);
    for (int32_t k = 0; k < list.GetMemberCount(); ++k, it.Next())
        copy.AddHandle(*it);
    return copy;
}

} // namespace

// Both outputs get the fallback first, so an index without a row still leaves usable texts.
// Neither pointer may be null. The texts of the table are string literals, which the caller may
// keep and must not free.
void ApplicationTexts(int32_t hostVersionIndex, const char** fullName, const char** version) {
    *fullName = kFallbackApplicationName;
    *version = kFallbackApplicationVersion;
    for (const ApplicationRow& row : kApplications)
        if (row.index == hostVersionIndex) {
            *fullName = row.fullName;
            *version = row.version;
        }
}

IfcApplication_Hnd FindApplication(CXIfcExporter& context, const char* fullName) {
    IfcTypedAggregate<IfcApplication_Hnd> all;
    GetAllIfcApplication(context.Factory(), all);
    IfcTypedIterator<IfcApplication_Hnd> it(all);
    for (int32_t k = 0; k < all.GetMemberCount(); ++k, it.Next()) {
        IfcApplication_Hnd application = *it;
        IfcLabel name = application.GetApplicationFullName();
        // An application without a full name is skipped, and a null fullName matches nothing, so
        // the search then ends with the empty handle. Of several equal names the first one wins.
        if (name.IsSet() == kIfcTrue && fullName && CXString(name.GetText()).IsEqualExact(fullName))
            return application;
    }
    return IfcApplication_Hnd();
}

void CreateApplicationAndUser(CXIfcExporter& context, const char* identifier, const char* organizationDescription) {
    IfcFactory& f = context.Factory();
    // These two texts matter only if the application has to be created below; one that is found
    // keeps the identifier and organization it has.
    const char* id = identifier ? identifier : kApplicationIdentifier;
    const char* description = organizationDescription ? organizationDescription : kOrganizationDescription;
    const char* fullName = nullptr;
    const char* version = nullptr;
    ApplicationTexts(kHostVersionIndex, &fullName, &version);
    IfcApplication_Hnd application = FindApplication(context, fullName);
    if (!application.IsValid()) {
        IfcOrganization_Hnd developer =
            CreateIfcOrganization(f, IfcIdentifier(kDeveloperId), IfcLabel(kDeveloperName), IfcText(description),
                                  IfcTypedAggregate<IfcActorRole_Hnd>(), IfcTypedAggregate<IfcAddress_Hnd>());
        application = CreateIfcApplication(f, developer, IfcLabel(version), IfcLabel(fullName), IfcIdentifier(id));
    }
    // The defaults are asked first. If they give no valid user, a minimal one is made from a
    // person with just a family name and an organization with just a name, since the owner history
    // needs an owning user.
    IfcPersonAndOrganization_Hnd user = CreateDefaultPersonAndOrganization(context);
    if (!user.IsValid()) {
        IfcPerson_Hnd person = CreateIfcPerson(f, IfcIdentifier(), IfcLabel(kDefaultFamilyName), IfcLabel(),
                                               IfcTypedAggregate<IfcLabel>(), IfcTypedAggregate<IfcLabel>(),
                                               IfcTypedAggregate<IfcLabel>(), IfcTypedAggregate<IfcActorRole_Hnd>(),
                                               IfcTypedAggregate<IfcAddress_Hnd>());
        IfcOrganization_Hnd organization =
            CreateIfcOrganization(f, IfcIdentifier(), IfcLabel(kDefaultOrganizationName), IfcText(),
                                  IfcTypedAggregate<IfcActorRole_Hnd>(), IfcTypedAggregate<IfcAddress_Hnd>());
        user = CreateIfcPersonAndOrganization(f, person, organization, IfcTypedAggregate<IfcActorRole_Hnd>());
    }
    context.SetOwningApplication(application);
    context.SetOwningUser(user);
}

IfcOwnerHistory_Hnd CreateOwnerHistory(CXIfcExporter& context, const char* identifier,
                                       const char* organizationDescription) {
    CreateApplicationAndUser(context, identifier, organizationDescription);
    // State and the last modification (date, user, application) stay unset; the closing Now() is
    // the creation date.
    IfcOwnerHistory_Hnd history = CreateIfcOwnerHistory(
        context.Factory(), context.GetOwningUser(), context.GetOwningApplication(), IfcStateEnum(),
        EnumOf<IfcChangeActionEnum>("NOCHANGE"), IfcTimeStamp(), IfcPersonAndOrganization_Hnd(), IfcApplication_Hnd(),
        Now());
    context.SetOwnerHistory(history);
    return history;
}

namespace {

// The first relation of the object's decomposition, or an empty handle.
IfcRelDecomposes_Hnd FirstDecomposition(const IfcObject_Hnd& object) {
    // IfcRelDecomposes is the common supertype of aggregation and nesting, so the callers still
    // have to test which kind they got.
    IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = object.GetIsDecomposedBy();
    if (relations.GetMemberCount() == 0)
        return IfcRelDecomposes_Hnd();
    return relations.GetAt(0);
}

} // namespace

// A relation that is already there keeps its GlobalId, name and description; the name and
// description passed here are used just for a new one.
void ExportRelAggregates(CXIfcExporter& context, const IfcObject_Hnd& relating, const IfcLabel& name,
                         const IfcText& description, const IfcTypedAggregate<IfcObject_Hnd>& related) {
    if (related.GetMemberCount() == 0 || !relating.IsValid())
        return;
    IfcRelDecomposes_Hnd first = FirstDecomposition(relating);
    if (first.IsValid()) {
        // The list is replaced, not extended: a relation holding A and B that is given C
        // afterwards holds C alone, so the caller passes the full set of children. If the first
        // relation is of another kind, it stays as it is and no aggregation is added.
        if (IsIfcRelAggregates(first))
            first.SetRelatedObjects(CopyOf(related));
        return;
    }
    CreateIfcRelAggregates(context.Factory(), NewIfcGlobalId(),
                           context.GetOwnerHistory(), name, description, relating, CopyOf(related));
}

void ExportRelNests(CXIfcExporter& context, const IfcObject_Hnd& relating, const IfcLabel& name,
                    const IfcText& description, const IfcTypedAggregate<IfcObject_Hnd>& related) {
    if (related.GetMemberCount() == 0 || !relating.IsValid())
        return;
    IfcRelDecomposes_Hnd first = FirstDecomposition(relating);
    if (first.IsValid()) {
        // An existing aggregation is accepted as well as a nesting. It takes the new members and
        // remains an aggregation, so no IfcRelNests is created in that case.
        if (IsIfcRelNests(first) || IsIfcRelAggregates(first))
            first.SetRelatedObjects(CopyOf(related));
        return;
    }
    CreateIfcRelNests(context.Factory(), NewIfcGlobalId(),
                      context.GetOwnerHistory(), name, description, relating, CopyOf(related));
}

void ExportContainment(CXIfcExporter& context, const IfcSpatialStructureElement_Hnd& structure, const IfcLabel& name,
                       const IfcText& description, const IfcTypedAggregate<IfcProduct_Hnd>& related) {
    if (related.GetMemberCount() == 0 || !structure.IsValid())
        return;
    IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> relations = structure.GetContainsElements();
    // This inverse attribute holds containment relations alone, so no test of the kind is needed.
    // The first one has its elements replaced by the given list, as in the decomposition writers.
    if (relations.GetMemberCount() > 0) {
        IfcRelContainedInSpatialStructure_Hnd first = relations.GetAt(0);
        first.SetRelatedElements(CopyOf(related));
        return;
    }
    // The contained elements come before the structure here, the reverse of the
    // relating-then-related order used for aggregation and nesting.
    CreateIfcRelContainedInSpatialStructure(
        context.Factory(), NewIfcGlobalId(), context.GetOwnerHistory(),
        name, description, CopyOf(related), structure);
}

} // namespace exportrun
