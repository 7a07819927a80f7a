// Property sets: lookup, merging, copies and the stored form in every stream version.
#include "psets/CXPropertySet.h"

#include "foundation/CXStream.h"
#include "foundation/Guid.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/PsetConstants.h"
#include "psets/SetPropertyIndex.h"
#include "psets/StreamChecks.h"

#include <memory>

// Keeps an ordered list of owned properties with the attributes that hold the set's name and
// GlobalId, and moves both to and from a stream. The constructor builds the attributes before
// naming the set, because the name and GlobalId accessors only look up an attribute that already
// exists. Merging and copying work on clones, while TakeFrom moves the pointers themselves. Read
// fills a separate set, if asked from a factory definition first, and hands it over through
// TakeFrom as its last step.
CXPropertySet::CXPropertySet(const char* name) {
    propattr::BuildPropertySetAttributes(attributes_);
    SetName(name);
}

CXPropertySet::~CXPropertySet() { Clear(); }

void CXPropertySet::DeleteProperties() {
    for (int32_t i = 0; i < properties_.GetCount(); ++i)
        delete properties_.At(i);
    properties_.Clear();
}

// The attributes stay, so a cleared set keeps its name and GlobalId.
void CXPropertySet::Clear() {
    DeleteProperties();
    definitionIndex = 0;
    filter = false;
}

CXString CXPropertySet::GetName() const {
    const CXAttribute* name = attributes_.FindByKey(psets::kKeyName);
    return name ? name->value.ToString() : CXString();
}

// Without a name attribute the call has no effect, and GetName then returns an empty string.
void CXPropertySet::SetName(const char* name) {
    if (CXAttribute* attribute = attributes_.FindByKey(psets::kKeyName))
        attribute->SetTextC(name);
}

CXString CXPropertySet::GetGlobalId() const {
    const CXAttribute* id = attributes_.FindByKey(psets::kKeyGlobalId);
    return id ? id->value.ToString() : CXString();
}

void CXPropertySet::SetGlobalId(const char* globalId) {
    if (CXAttribute* attribute = attributes_.FindByKey(psets::kKeyGlobalId))
        attribute->SetTextC(globalId);
}

void CXPropertySet::AddProperty(CXProperty* property) { AppendOwned(properties_, property); }

CXProperty* CXPropertySet::FindProperty(const CXString& name) const { return FindPropertyIn(properties_, name); }

bool CXPropertySet::ReplaceFrom(const CXPropertySet& other) {
    if (&other == this)
        return true;
    for (int32_t i = 0; i < other.properties_.GetCount(); ++i) {
        const CXProperty* incoming = other.properties_.At(i);
        if (!incoming)
            continue;
        // Cloned before the old property is deleted, so a failed clone leaves the existing one in
        // place.
        CXProperty* clone = incoming->Clone();
        if (!clone)
            continue;
        const CXString name = incoming->GetName();
        bool replaced = false;
        for (int32_t k = 0; k < properties_.GetCount(); ++k) {
            // A reference to the list slot, so the clone takes over the old position. Merging B
            // and C into a set of A and B gives A, new B, C. If other holds B twice, the second
            // clone replaces the first.
            CXProperty*& slot = properties_.At(k);
            if (slot && slot->GetName().IsEqualExact(name)) {
                delete slot;
                slot = clone;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            AppendOwned(properties_, clone);
    }
    return true;
}

void CXPropertySet::Assign(const CXPropertySet& other) {
    // Without this test DeleteProperties would empty the source before its properties are cloned.
    if (&other == this)
        return;
    filter = other.filter;
    definitionIndex = other.definitionIndex;
    attributes_.Assign(other.attributes_);
    DeleteProperties();
    for (int32_t i = 0; i < other.properties_.GetCount(); ++i) {
        if (const CXProperty* property = other.properties_.At(i))
            AppendOwned(properties_, property->Clone());
    }
}

CXPropertySet* CXPropertySet::Clone(bool newGlobalId) const {
    auto* copy = new (std::nothrow) CXPropertySet(GetName().GetText());
    if (!copy)
        return nullptr;
    copy->Assign(*this);
    // Must follow Assign, which copies the source's attributes and with them its GlobalId.
    if (newGlobalId)
        copy->SetGlobalId(NewGlobalIdString().GetText());
    return copy;
}

void CXPropertySet::TakeFrom(CXPropertySet& other) {
    DeleteProperties();
    for (int32_t i = 0; i < other.properties_.GetCount(); ++i) {
        CXProperty* property = other.properties_.At(i);
        // The slot is emptied before the pointer moves on, so only one of the two lists refers to
        // the property and it cannot be deleted twice.
        other.properties_.At(i) = nullptr;
        AppendOwned(properties_, property);
    }
    other.properties_.Clear();
    attributes_.Assign(other.attributes_);
    filter = other.filter;
    definitionIndex = other.definitionIndex;
}

// ---- Stored form ---------------------------------------------------------------------------------------

void CXPropertySet::WriteHead(CXStream& stream) const {
    const int32_t version = stream.GetVersion();
    if (version > psets::kVersionTextIds) {
        attributes_.Write(stream);
        // Nested because the index came later than the attribute set: versions 9 and 10 write the
        // attributes without it, 11 writes both.
        if (version > psets::kVersionNoDefinitionIndex)
            stream << definitionIndex;
    } else if (version > psets::kVersionNameOnly) {
        stream << GetGlobalId() << GetName();
    } else {
        stream << GetName();
    }
}

void CXPropertySet::Write(CXStream& stream) const {
    WriteHead(stream);
    const int32_t countPos = stream.GetWritePos();
    // Placeholder for the count, which is known only after the loop because null slots and, under
    // the filter, properties without a value are skipped. With five properties of which two have a
    // value, a filtered set stores 2 here.
    stream << int32_t(0);
    int32_t written = 0;
    for (int32_t i = 0; i < properties_.GetCount(); ++i) {
        const CXProperty* property = properties_.At(i);
        if (!property || (filter && !property->HasValue()))
            continue;
        stream << property->TypeCode();
        property->Write(stream);
        ++written;
    }
    const int32_t endPos = stream.GetWritePos();
    if (stream.SetWritePos(countPos)) {
        stream << written;
        // Back to the end, so that whatever is written next follows the last property instead of
        // overwriting the first.
        stream.SetWritePos(endPos);
    }
}

void CXPropertySet::ReadHead(CXStream& stream) {
    const int32_t version = stream.GetVersion();
    if (version > psets::kVersionTextIds) {
        CXAttributeSet stored;
        stored.Read(stream);
        attributes_.CopyValuesFrom(stored);
        if (version > psets::kVersionNoDefinitionIndex)
            definitionIndex = psets::ReadInt32(stream);
    } else if (version > psets::kVersionNameOnly) {
        CXString globalId, name;
        stream >> globalId >> name;
        SetGlobalId(globalId.GetText());
        SetName(name);
    } else {
        CXString name;
        stream >> name;
        SetName(name);
    }
}

void CXPropertySet::Read(CXStream& stream, CXPropertySetFactory* factory) {
    const int32_t version = stream.GetVersion();
    if (version < 0 || version > psets::kNewestStreamVersion)
        throw ExceptionCXStream(ExceptionCXStream::kType);

    // Everything is read into a set of its own first, so a damaged stream leaves this set untouched.
    CXPropertySet incoming;
    // Sets the definition index to 0 in place of the initial -1. Versions that store no index keep
    // the 0 and are therefore not expanded from a definition.
    incoming.Clear();
    incoming.ReadHead(stream);
    const int32_t count = psets::ReadCount(stream, psets::kMinStoredPropertyBytes);
    if (incoming.definitionIndex == psets::kDefinitionIndexExpand && factory)
        factory->CreatePropertySet(incoming.GetName(), &incoming);
    else
        incoming.filter = false;

    // Built after the factory has run, so that the defined properties are already in the set when
    // stored ones look for their namesakes.
    psets::SetPropertyIndex byName(incoming);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = psets::ReadInt32(stream);
        // The base class code ends the list, even when fewer than count properties have been read.
        if (code == psets::kCodeBase)
            break;
        // Owned here until it is appended, so an exception from its Read or a match with a defined
        // property frees it.
        std::unique_ptr<CXProperty> property(CreatePropertyByTypeCode(code));
        if (!property)
            throw ExceptionCXStream(ExceptionCXStream::kType);
        property->Read(stream);
        if (CXProperty* defined = byName.Find(property->GetName())) {
            defined->AssignValue(*property); // a property of another class than its namesake is dropped
        } else {
            CXProperty* appended = property.release();
            if (!AppendOwned(incoming.properties_, appended))
                throw ExceptionCXStream(ExceptionCXStream::kAllocation);
            // Tells the index about the new property, so that a later stored one of the same name
            // can find it.
            byName.Added(appended, false);
        }
    }
    // Reached only when nothing has thrown; this is the first change to the set being read into.
    TakeFrom(incoming);
}
