// The import trace: its records, written as the import visits the model's instances.
#include "import/ImportTrace.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcSimpleValues.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcWindow.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"
#include "shell/Diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace import {

namespace {

// A host GUID as the trace writes it: data4 in one group of sixteen digits.
std::string GuidText(const GUID& g) {
    char text[64];
    return FormatGuid(g, GuidTextForm::Joined, text, sizeof text);
}

// What a record tells of an instance of the model being imported.
struct InstanceIdentity {
    int32_t stepNumber = 0;
    CXString entityName;
    CXString globalId; // empty unless the instance is a rooted entity
    bool openingDoorOrWindow = false;
};

// The entity's name is asked of the data manager's dictionary once per entity and kept in `names`.
InstanceIdentity IdentityOf(SdaiInstance instance, std::unordered_map<SdaiEntity, CXString>& names) {
    InstanceIdentity identity;
    if (instance == 0)
        return identity;
    IfcAnyHandle handle{instance};
    if (!handle.IsValid())
        return identity;
    identity.stepNumber = handle.GetStepId();
    const SdaiEntity entity = handle.Imp()->GetEntityId();
    if (auto known = names.find(entity); known != names.end()) {
        identity.entityName = known->second;
    } else {
        handle.GetEntityName(identity.entityName);
        if (!identity.entityName.IsEmpty())
            names.emplace(entity, identity.entityName);
    }
    if (IsIfcRoot(handle)) {
        IfcGloballyUniqueId id = AsIfcRoot(handle).GetGlobalId();
        if (id.IsSet() == kIfcTrue && id.GetText())
            identity.globalId = id.GetText();
    }
    identity.openingDoorOrWindow = IsIfcOpeningElement(handle) || IsIfcDoor(handle) || IsIfcWindow(handle);
    return identity;
}

} // namespace

ImportTrace::~ImportTrace() { CloseFile(); }

void ImportTrace::CloseFile() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void ImportTrace::Clear() {
    CloseFile();
    opened_ = false;
    extended_ = false;
    path_.clear();
    pending_.clear();
    processed_.clear();
    entityNames_.clear();
}

bool ImportTrace::EnsureOpen() {
    if (opened_)
        return extended_ || file_ != nullptr;
    opened_ = true;
    std::filesystem::path folder = shell::TraceFolder();
    if (folder.empty())
        return false;
    std::error_code ec;
    if (std::filesystem::exists(folder / kExtendedTraceFile, ec)) {
        extended_ = true;
        path_ = folder / kExtendedTraceFile;
        // The run starts the file afresh, as the plain trace is: the report read back from it at the end is this
        // run's alone. Emptied where the user made it, never through a link.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return true;
    }
    path_ = folder / kTraceFile;
    // Made new for every run: the old trace goes, and the new one is created exclusively, so that a link
    // planted under its fixed name is never written through.
    ::unlink(path_.c_str());
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    file_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (fd >= 0 && !file_)
        ::close(fd);
    return file_ != nullptr;
}

void ImportTrace::Write(const char* text) {
    if (!opened_ || path_.empty())
        return;
    if (extended_) {
        // The extended trace survives a crash of the import: every record is on disk when it is written.
        // The user made the file; it is appended to, never through a link.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        if (std::FILE* f = ::fdopen(fd, "a")) {
            std::fputs(text, f);
            std::fclose(f);
        } else {
            ::close(fd);
        }
        return;
    }
    if (file_)
        std::fputs(text, file_);
}

void ImportTrace::QueueInstances(SdaiInstance first, SdaiInstance second) {
    if (first != 0 && second == 0)
        pending_.push_back(first);
    if (second != 0)
        pending_.push_back(second);
}

void ImportTrace::WriteRecord(SdaiInstance instance) {
    const InstanceIdentity info = IdentityOf(instance, entityNames_);
    if (info.openingDoorOrWindow && processed_.count(instance))
        return;
    if (!EnsureOpen())
        return;
    CXString head;
    head.Format("\n%d;%s;%s;", int(info.stepNumber), info.entityName.GetText(), info.globalId.GetText());
    Write(head.GetText());
}

void ImportTrace::FlushPending() {
    if (pending_.empty())
        return;
    const SdaiInstance first = pending_.front();
    pending_.pop_front();
    WriteRecord(first);
    processed_.insert(first);
}

void ImportTrace::LogElementResult(bool created, int32_t elemType, const GUID& guid) {
    FlushPending();
    if (!opened_ || (!extended_ && !file_))
        return;
    if (!created) {
        Write("F;");
        return;
    }
    std::string text = std::to_string(elemType) + ";" + GuidText(guid) + ";";
    Write(text.c_str());
}

} // namespace import
