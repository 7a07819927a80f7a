// The import trace: which IFC instances an import processed and which host element each became, one record per
// instance in a file of the trace folder (shell::TraceFolder), which the import reads back into its report at the
// end (CXIfcImporter::WriteImportReport).
// The trace learns an instance's identity (STEP number, entity name, GlobalId) from the model being imported.
#pragma once

#include "edmkit/Types.h"
#include "foundation/CXString.h"
#include "foundation/Guid.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace import {

class ImportTrace {
public:
    static constexpr const char* kTraceFile = "process_trace.txt";
    static constexpr const char* kExtendedTraceFile = "process_trace_ext.txt";

    ImportTrace() = default;
    ~ImportTrace();
    ImportTrace(const ImportTrace&) = delete;
    ImportTrace& operator=(const ImportTrace&) = delete;

    // Closes the file and clears both lists.
    void Clear();
    // Queues the first instance when it is valid and the second is not, and the second when it is valid
    // (instance ids of the model being imported; 0 is no instance).
    void QueueInstances(SdaiInstance first, SdaiInstance second);
    // Writes the head of an instance's record; an opening, door or window already written is not repeated.
    void WriteRecord(SdaiInstance instance);
    // Writes the first pending instance and moves it to the processed list.
    void FlushPending();
    // Flushes the first pending instance and writes what it became: the element type and GUID, or "F;" when
    // its creation failed (created false).
    void LogElementResult(bool created, int32_t elemType, const GUID& guid);

    bool IsOpened() const { return opened_; }
    bool IsExtended() const { return extended_; }
    const std::filesystem::path& Path() const { return path_; }
    int32_t PendingCount() const { return int32_t(pending_.size()); }

private:
    bool EnsureOpen();
    void Write(const char* text);
    void CloseFile();

    bool opened_ = false;
    bool extended_ = false;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::deque<SdaiInstance> pending_;          // in the order queued
    std::unordered_set<SdaiInstance> processed_; // instances written and moved out of the queue
    std::unordered_map<SdaiEntity, CXString> entityNames_; // the names of the entities written so far
};

} // namespace import
