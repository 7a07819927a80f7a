// CXPropertySet: a named, ordered list of owned properties with its attributes, and its stored form.
//
// Stored form, after the stream version (CXStream::GetVersion) that the owner of the stream sets:
//   above 8      the attribute set (GlobalId, Name, Description); above 10 also the 32-bit definition index
//   7 and 8      the GlobalId text, then the Name text
//   6 and below  the Name text
// then the 32-bit property count and per property its class code and its stored form (CXProperty.h).
// A set filled from a definition stores only the properties that have a value. Write and Read use the form
// of the stream's version, so a stream read in one version writes back the same bytes in it; the model
// tree stores its sets in the newest version.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "psets/CXAttribute.h"

#include <cstdint>

class CXProperty;
class CXPropertySetFactory;
class CXStream;

class CXPropertySet {
public:
    explicit CXPropertySet(const char* name = "");
    ~CXPropertySet();
    CXPropertySet(const CXPropertySet&) = delete;
    CXPropertySet& operator=(const CXPropertySet&) = delete;

    // Deletes every property; definition index 0, filter flag clear.
    void Clear();

    CXString GetName() const;
    void SetName(const char* name);
    void SetName(const CXString& name) { SetName(name.GetText()); }
    CXString GetGlobalId() const;
    void SetGlobalId(const char* globalId);

    void AddProperty(CXProperty* property); // takes ownership; null is ignored
    int32_t GetCount() const { return properties_.GetCount(); }
    CXProperty* GetProperty(int32_t i) const { return properties_.GetOrNull(i); }
    // The first property of that name (letter case ignored); complex properties are searched, not compared.
    CXProperty* FindProperty(const CXString& name) const;
    // For each property of other, in order: a clone replaces this set's first property of the same name
    // (letter case counts) or is appended. True.
    bool ReplaceFrom(const CXPropertySet& other);
    // Filter flag, definition index, attributes and clones of the other's properties.
    void Assign(const CXPropertySet& other);
    // A copy under this set's name; with newGlobalId a fresh GlobalId. Null without memory.
    CXPropertySet* Clone(bool newGlobalId) const;

    void Write(CXStream& stream) const;
    // Reads a stored set in the stream's version. A set whose stored definition index asks for it is first
    // filled from the factory's definition of its name (null: no definitions); stored properties then give
    // their values to defined namesakes or are appended. A version that is unknown or newer than
    // psets::kNewestStreamVersion, a count that the data left cannot hold, an unknown property class and
    // short data throw ExceptionCXStream; the set is then left as it was.
    void Read(CXStream& stream, CXPropertySetFactory* factory);

    CXAttributeSet& Attributes() { return attributes_; }
    const CXAttributeSet& Attributes() const { return attributes_; }

    bool filter = false;         // filled from a definition: only properties with a value are stored
    int32_t definitionIndex = -1; // -1: re-expanded from the definitions whenever read

private:
    void DeleteProperties();
    // Takes over other's properties, attributes and flags; other is left empty.
    void TakeFrom(CXPropertySet& other);
    void WriteHead(CXStream& stream) const;
    void ReadHead(CXStream& stream);

    CXPagedArray<CXProperty*> properties_;
    CXAttributeSet attributes_;
};
