// Small operations over the guarded layer: host attributes by name, stories, library parts, the application
// information and a few text helpers. Every host failure gives the operation's fallback without an alert.
#pragma once

#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "hostkit/HostApi.h"

#include <cstdint>

inline constexpr int32_t kAttributeNameSize = 256;

// Attributes: kinds 1 pen, 2 layer, 3 line type, 4 fill, 5 composite, 6 material.
int32_t FindAttributeByName(int32_t kind, const char* name);              // 0 when none
bool GetAttributeName(int32_t kind, int32_t index, char* name);            // 256-byte buffer; empty on failure
// By index, or by name when a non-empty name is given (an empty name buffer receives the host's name).
bool GetCompositeInfo(int32_t index, char* name, int32_t* skins, double* thickness);
bool GetCompositeSkin(int32_t index, char* name, int32_t skin, int32_t* fill, char* fillName, double* thickness);
bool FindLayerByName(const char* name, int32_t* index);                    // shows and unlocks the layer
bool GetLayerFlags(int32_t index, bool* hidden, bool* locked);
bool SetLayerFlags(int32_t index, bool hidden, bool locked);
CXString GetLayerName(int32_t index);                                      // "Undefined layer" on failure
int32_t GetLayerCount();
bool IsLayerShown(int32_t index);
// Index above 0: the fill's name; 0 or below: the name of the composite whose index is the negated value.
bool GetFillOrCompositeName(int32_t index, char* name);
// A composite first (answered negated), else a fill; 0 when neither.
int32_t FindFillOrCompositeIndex(const char* name);
int32_t FindFillByName(const char* name);
int32_t FindPenByName(const char* name);
int32_t FindLineTypeByName(const char* name);
int32_t FindMaterialByName(const char* name);
bool GetMaterialName(int32_t index, char* name);
// The name, or "Missing Fill (%d)" (pen, line) with the index and false when the host has none.
bool GetFillNameOrMissing(int32_t index, CXString* name);
bool GetPenNameOrMissing(int32_t index, CXString* name);
bool GetLineTypeNameOrMissing(int32_t index, CXString* name);

// The story table of the host ('GSTO').
class StoryInfo {
public:
    StoryInfo() = default;
    ~StoryInfo();
    StoryInfo(const StoryInfo&) = delete;
    StoryInfo& operator=(const StoryInfo&) = delete;

    int32_t Load();                    // number of stories, 0 on error
    int32_t GetCount() const;
    CXString GetName(int32_t i) const; // entry i from 0; empty without table
    GUID GetGuid(int32_t i) const;     // the story's identifier as GUID; null without table
    double GetLevel(int32_t i) const;
    int32_t GetIndex(int32_t i) const;
    int32_t GetId(int32_t i) const;
    int32_t First() const { return first_; }
    int32_t Last() const { return last_; }
    int32_t Active() const { return active_; }
    void Release();

private:
    const void* Entry(int32_t i) const;
    hostkit::HostHandle entries_ = nullptr;
    int32_t first_ = 0;
    int32_t last_ = -1;
    int32_t active_ = 0;
};

GUID StoryIdToGuid(int32_t id);
bool GetStoryGuidByIndex(int32_t index, GUID* guid);
bool GetStoryNameByIndex(int32_t index, CXString* name);
bool FindStoryIndexById(const GUID& id, int32_t* index);
bool RenameStory(const GUID& id, const char* name);
bool SetCurrentStory(int32_t index, bool cache);
bool GetFirstStoryIndex(int32_t* index);
bool ResetStoriesForImport();
void ClearStoryCache();
bool GetStoryCache(int32_t* index, double* level);

// Library parts.
int32_t GetLibPartCount();
bool GetLibPartInfo(int32_t index, int32_t* kind, CXString* name);
int32_t FindLibPartByName(const char* name, int32_t kind);               // 0 when missing
bool GetLibPartNameByIndex(int32_t index, int32_t* kind, char* name, int32_t size);
void GetLibPartDefaultSize(int32_t index, double* a, double* b);         // 1.0 both on failure
int32_t GetElemCountOfType(int32_t elemType);
// Makes a generated part's name unique: the time and a call counter in hexadecimal follow it, the whole within 123
// characters. The name gives way to the suffix (a name of 123 characters keeps its first ones), so that two names
// made in the same second differ.
void MakeUniqueLibPartName(char* name /* 256 bytes */);

// Releases the file location that the host attached to a library-part record.
namespace hostkit {
struct HostLibPartRecord;
}
void ReleaseLibPartLocation(hostkit::HostLibPartRecord* part);
// Application and texts.
bool IsFullApplication();
bool Is3DEngineApplication();
bool GetHostVersion(double* version, int32_t* release);
// The integer that the 3D component request of kind 7 answers for the index (the count of bodies, polygons,
// edge indices, edges or vertices: k3DCompBody to k3DCompVertex); 0 when the request fails.
int32_t Get3DComponentValue(int32_t index);
int32_t StrToUpperAscii(char* text);
int32_t CompareNoCaseAscii(const char* a, const char* b);
// Appends item n of the warning list, with its "Warning: " lead, to the report log.
void AppendWarningToLog(int32_t number);
