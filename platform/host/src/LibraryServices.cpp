// Library-part services: count, search, get, sections, default parameters, creation section by section, save.
#include "host/FileSystem.h"
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "host/SafeFiles.h"

#include "JsonCodec.h"
#include "ParamHandles.h"
#include "hostkit/Library.h"

#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace host {

using namespace hostkit;

namespace {

std::string NameOf(const HostLibPartRecord& part) { return codec::Utf16ToUtf8(part.name, 128); }

// The field may fill its array without a closing zero, so the length is bounded by the array.
std::string TextOf(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Turns a stored part into the add-on's fixed record. The name array is zeroed and at most 127
// units are copied, so the last unit stays 0 as the end mark. snprintf cuts and closes the ids in
// the same way. A part without a file gets a null location.
void FillRecord(HostLibPartRecord& record, const LibPart& part, int32_t index) {
    record.kind = part.kind;
    record.index = index;
    std::memset(record.name, 0, sizeof record.name);
    std::u16string name = codec::Utf8ToUtf16(part.name);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 127), record.name);
    record.missing = part.missing ? 1 : 0;
    std::snprintf(record.ownUnId, sizeof record.ownUnId, "%s", part.unId.c_str());
    std::snprintf(record.parentUnId, sizeof record.parentUnId, "%s", part.parentUnId.c_str());
    record.location = part.file.empty() ? nullptr : MakeLocation(part.file);
}

// Two new GUIDs in the "{GUID}-{GUID}" form; UnIdMain later takes the first as the part's
// identity.
std::string NewUnId() { return "{" + GuidText(NewGuidValue()) + "}-{" + GuidText(NewGuidValue()) + "}"; }

HostResult GetLibPartCount(AddOnToken, int32_t* count) {
    Host& host = Host::Current();
    host.Enter(kSlotGetLibPartCount);
    if (!count)
        return kErrBadParameter;
    *count = host.Library().Count();
    return kOk;
}

// A name in the record decides the search, together with the kind (0 for any). Only with an empty
// name is ownUnId used, and then the kind plays no role. When nothing is found, `missing` is 1 and
// the index 0, while name and ids stay as the caller set them.
HostResult SearchLibPart(AddOnToken, HostLibPartRecord* part) {
    Host& host = Host::Current();
    host.Enter(kSlotSearchLibPart);
    if (!part)
        return kErrBadParameter;
    std::string name = NameOf(*part);
    int32_t index = name.empty() ? host.Library().FindByUnId(TextOf(part->ownUnId, sizeof part->ownUnId))
                                 : host.Library().FindByName(part->kind, name);
    // Cleared before the result is known, so that a record for a part not found carries no old
    // location.
    part->location = nullptr;
    if (!index) {
        part->missing = 1;
        part->index = 0;
        return kErrNotFound;
    }
    // The const Find is chosen on purpose: the other one drops the lookup tables, and each search
    // would then rebuild them. The index comes from the lookup just made, so the result is not
    // null.
    FillRecord(*part, *std::as_const(host.Library()).Find(index), index);
    return kOk;
}

// Looks up by the record's own index, 1 to the count; any other index answers kErrBadIndex with
// the location cleared and the other fields unchanged.
HostResult GetLibPart(AddOnToken, HostLibPartRecord* part) {
    Host& host = Host::Current();
    host.Enter(kSlotGetLibPart);
    if (!part)
        return kErrBadParameter;
    const LibPart* found = std::as_const(host.Library()).Find(part->index);
    part->location = nullptr;
    if (!found)
        return kErrBadIndex;
    FillRecord(*part, *found, part->index);
    return kOk;
}

// Three failures are kept apart: no such part, a part without that section, and no memory for the
// block. `*data` is null after each of them.
HostResult GetLibPartSection(AddOnToken, int32_t index, const HostSectionHeader* section, HostHandle* data) {
    Host& host = Host::Current();
    host.Enter(kSlotGetLibPartSection);
    if (!section || !data)
        return kErrBadParameter;
    *data = nullptr;
    const LibPart* part = std::as_const(host.Library()).Find(index);
    if (!part)
        return kErrBadIndex;
    const LibSection* s = part->Section(section->code, section->subIndex);
    if (!s)
        return kErrNotFound;
    *data = NewBlockFrom(s->bytes);
    return *data ? kOk : kErrNoMemory;
}

// `a`, `b` and `count` may be null when the caller does not want them; `params` may not.
HostResult GetLibPartParams(AddOnToken, int32_t index, double* a, double* b, int32_t* count, HostHandle* params) {
    Host& host = Host::Current();
    host.Enter(kSlotGetLibPartParams);
    if (!params)
        return kErrBadParameter;
    *params = nullptr;
    const LibPart* part = std::as_const(host.Library()).Find(index);
    if (!part)
        return kErrBadIndex;
    if (a)
        *a = part->a;
    if (b)
        *b = part->b;
    if (count)
        *count = int32_t(part->params.size());
    // A part without parameters is a success with a null handle, so callers must go by the result
    // or the count and not by the handle.
    if (part->params.empty())
        return kOk;
    *params = HandleFromParams(part->params);
    return *params ? kOk : kErrNoMemory;
}

// Only begins a part in memory. The sections and parameters follow through the services below, and
// the file is made by SaveLibPart. A part begun earlier and not saved is replaced.
HostResult CreateLibPart(AddOnToken, HostLibPartRecord* part) {
    Host& host = Host::Current();
    host.Enter(kSlotCreateLibPart);
    if (!part || !part->location || part->kind < kLibWindow || part->kind > kLibZoneStamp)
        return kErrBadParameter;
    std::string name = NameOf(*part);
    // The name becomes a file name: a slash in it would lead to another folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return kErrBadParameter;
    LibPart fresh;
    fresh.kind = part->kind;
    fresh.name = name;
    fresh.file = LocationPath(part->location) / (name + kLibPartExtension);
    std::error_code ec;
    if (std::filesystem::exists(fresh.file, ec))
        return kErrLibPartExists;
    std::string own = TextOf(part->ownUnId, sizeof part->ownUnId);
    // An id whose first GUID parses is kept as given, any other text is replaced by a new id. The
    // id in use is written back into the record, so that the add-on learns it.
    fresh.unId = UnIdMain(own).empty() ? NewUnId() : own;
    fresh.parentUnId = TextOf(part->parentUnId, sizeof part->parentUnId);
    std::snprintf(part->ownUnId, sizeof part->ownUnId, "%s", fresh.unId.c_str());
    host.Library().creating = std::move(fresh);
    // A section still open belonged to the part just replaced and must not end up in the new one.
    host.Library().openSection.reset();
    return kOk;
}

// Needs a part begun by CreateLibPart and no other section open: sections are written one after
// another, never nested.
HostResult StartLibPartSection(AddOnToken, const HostSectionHeader* section) {
    Host& host = Host::Current();
    host.Enter(kSlotStartLibPartSection);
    if (!section || !host.Library().creating || host.Library().openSection)
        return kErrBadParameter;
    host.Library().openSection = LibSection{section->code, section->subIndex, {}};
    return kOk;
}

// May be called many times for one section, each piece being appended. A null pointer is accepted
// only with length 0.
HostResult WriteLibPartSection(AddOnToken, const char* data, int32_t length) {
    Host& host = Host::Current();
    host.Enter(kSlotWriteLibPartSection);
    if (!host.Library().openSection || length < 0 || (length > 0 && !data))
        return kErrBadParameter;
    host.Library().openSection->bytes.append(data, size_t(length));
    return kOk;
}

HostResult EndLibPartSection(AddOnToken) {
    Host& host = Host::Current();
    host.Enter(kSlotEndLibPartSection);
    LibraryStore& library = host.Library();
    if (!library.openSection || !library.creating)
        return kErrBadParameter;
    std::vector<LibSection>& sections = library.creating->sections;
    // A section written twice replaces the earlier one, so the pair of code and subIndex stays
    // unique and LibPart::Section has one match to find.
    std::erase_if(sections, [&](const LibSection& s) {
        return s.code == library.openSection->code && s.subIndex == library.openSection->subIndex;
    });
    sections.push_back(std::move(*library.openSection));
    // Moving out of the optional does not empty it; without the reset the next StartLibPartSection
    // would be refused.
    library.openSection.reset();
    return kOk;
}

HostResult WriteLibPartParams(AddOnToken, double defaultSizeA, double defaultSizeB, HostHandle params, int32_t count) {
    Host& host = Host::Current();
    host.Enter(kSlotWriteLibPartParams);
    LibraryStore& library = host.Library();
    // The product is computed in size_t, so a large count does not overflow 32 bits. The block may
    // be larger than `count` records need but not smaller.
    if (!library.creating || count < 0 || size_t(BlockSize(params)) < size_t(count) * sizeof(HostLibPartParam))
        return kErrBadParameter;
    std::vector<StoredParam> all = ParamsFromHandle(params);
    // Records beyond `count` in a larger block are dropped.
    all.resize(size_t(count));
    // Tested before anything is stored, so a refused call leaves the part as it was. A number that
    // is not finite has no JSON form and could not be saved.
    if (!std::isfinite(defaultSizeA) || !std::isfinite(defaultSizeB) || !NonFiniteParameterOf(all).empty())
        return kErrNotFinite;
    library.creating->a = defaultSizeA;
    library.creating->b = defaultSizeB;
    library.creating->params = std::move(all);
    return kOk;
}

// Refuses while a section is open, since its bytes are not yet in the part. When the write fails,
// `creating` is kept and the add-on may call again.
HostResult SaveLibPart(AddOnToken, HostLibPartRecord* part) {
    Host& host = Host::Current();
    host.Enter(kSlotSaveLibPart);
    LibraryStore& library = host.Library();
    if (!part || !library.creating || library.openSection)
        return kErrBadParameter;
    std::string error;
    {
        // A stop waits until the new part is in the run's journal, which it takes away on a stop. A kill cannot
        // be held off: a new part's name goes into the journal before its file is made, so that no part a
        // killed run made is left out of its journal (a name without a file takes nothing away).
        const StopSignalsHeld held;
        std::error_code ec;
        // When the file system cannot tell whether the file is there, it is treated as not new and
        // goes into the journal only after the save.
        const bool fresh = !std::filesystem::exists(library.creating->file, ec) && !ec;
        if (fresh)
            JournalMadeFile(library.creating->file);
        if (!library.Save(*library.creating, error))
            return kErrFileIO; // errno tells the add-on why, as Save left it (docs/host-library-format.md)
        // Only after a successful save: entered earlier, a failed write would leave a file in the
        // journal that this call had not written.
        if (!fresh)
            JournalMadeFile(library.creating->file);
    }
    // The path must be copied before the next line moves the part away.
    library.createdFiles.push_back(library.creating->file);
    int32_t index = library.Add(std::move(*library.creating));
    library.creating.reset();
    part->index = index;
    part->creating = 0;
    return kOk;
}

// Sets the caller's handle to null after freeing it, so that it does not keep pointing at freed
// memory.
void DisposeLibPartParams(AddOnToken, HostHandle* params) {
    Host::Current().Enter(kSlotDisposeLibPartParams);
    if (!params)
        return;
    FreeParamHandle(*params);
    *params = nullptr;
}

} // namespace

// Each service goes under the same slot it passes to Enter; keep the two in step when adding one.
// The template argument names the function type of the slot.
void InstallLibraryServices(HostFunctionTable& table) {
    PutService<GetLibPartCountFn>(table, kSlotGetLibPartCount, GetLibPartCount);
    PutService<SearchLibPartFn>(table, kSlotSearchLibPart, SearchLibPart);
    PutService<GetLibPartFn>(table, kSlotGetLibPart, GetLibPart);
    PutService<GetLibPartSectionFn>(table, kSlotGetLibPartSection, GetLibPartSection);
    PutService<GetLibPartParamsFn>(table, kSlotGetLibPartParams, GetLibPartParams);
    PutService<CreateLibPartFn>(table, kSlotCreateLibPart, CreateLibPart);
    PutService<StartLibPartSectionFn>(table, kSlotStartLibPartSection, StartLibPartSection);
    PutService<WriteLibPartSectionFn>(table, kSlotWriteLibPartSection, WriteLibPartSection);
    PutService<EndLibPartSectionFn>(table, kSlotEndLibPartSection, EndLibPartSection);
    PutService<WriteLibPartParamsFn>(table, kSlotWriteLibPartParams, WriteLibPartParams);
    PutService<SaveLibPartFn>(table, kSlotSaveLibPart, SaveLibPart);
    PutService<DisposeLibPartParamsFn>(table, kSlotDisposeLibPartParams, DisposeLibPartParams);
}

} // namespace host
