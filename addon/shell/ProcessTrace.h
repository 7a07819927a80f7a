// Diagnostics: the import trace (which IFC instances an import processed and which host element each became,
// turned into a processing report at the end) and the report of the selected elements' IFC identities.
#pragma once

#include "foundation/Guid.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <unordered_set>

class ProcessTrace {
public:
    static constexpr const char* kTraceFile = "process_trace.txt";
    static constexpr const char* kExtendedTraceFile = "process_trace_ext.txt";

    ProcessTrace() = default;
    ~ProcessTrace();
    ProcessTrace(const ProcessTrace&) = delete;
    ProcessTrace& operator=(const ProcessTrace&) = delete;

    // Closes the file and clears both lists.
    void Clear();
    // Queues the first instance when it is valid and the second is not, and the second when it is valid
    // (instance ids; 0 is no instance).
    void QueueInstances(int32_t first, int32_t second);
    // Writes the head of an instance's record; an opening, door or window already written is not repeated.
    void WriteRecord(int32_t instanceId);
    // Writes the first pending instance and moves it to the processed list.
    void FlushPending();
    // Flushes the first pending instance and writes what it became: the element type and GUID, or "F;" when
    // its creation failed (created false).
    void LogElementResult(bool created, int32_t elemType, const GUID& guid);
    // Reads the trace back and writes the processing report to the report log.
    void WriteProcessingReport();

    bool IsOpened() const { return opened_; }
    bool IsExtended() const { return extended_; }
    const std::filesystem::path& Path() const { return path_; }
    int32_t PendingCount() const { return int32_t(pending_.size()); }
    // The folder of the trace files: the add-on data folder, the maker folder, "EDMDB"; empty when unknown.
    static std::filesystem::path TraceFolder();

private:
    bool EnsureOpen();
    void Write(const char* text);
    void CloseFile();

    bool opened_ = false;
    bool extended_ = false;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::deque<int32_t> pending_;          // in the order queued
    std::unordered_set<int32_t> processed_; // instances written and moved out of the queue
};

// One selection line for an element: its host identity, IFC instance number and GlobalId; false for types that
// have no line or an element the host does not give.
bool ReportSelectedElement(int32_t elemType, const GUID& guid);
// The menu command: one line per selected element.
void ReportSelection();
