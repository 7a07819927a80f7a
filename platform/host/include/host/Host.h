// The simulated CAD host: its function table, the add-ons it serves, its report window and its test controls.
#pragma once

#include "hostkit/HostApi.h"
#include "win/Resources.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// What the host throws from a service when a test arms a failure; the add-on's guarded layer swallows it.
struct HostException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One line of the report window.
struct ReportLine {
    std::string text;
    int32_t style = 0;
    int32_t flag = 0;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host the services of the function table act on: the most recently constructed live one.
    static Host& Current();
    static bool HasCurrent();

    // The table handed to SetImportedFuncAddrs. Tests may empty slots of it before handing it over.
    const hostkit::HostFunctionTable& FunctionTable() const { return table_; }
    hostkit::HostFunctionTable& MutableFunctionTable() { return table_; }

    // Makes a token for an add-on whose resources are registered as the given module.
    hostkit::AddOnToken AttachAddOn(win::ModuleHandle resourceModule);
    win::ModuleHandle ResourceModuleOf(hostkit::AddOnToken token) const;

    // Report window.
    void AppendReport(const char* text, int32_t style, int32_t flag);
    const std::vector<ReportLine>& ReportLines() const { return report_; }
    // The report as the window shows it: the texts joined, the pieces of one line not separated.
    std::string ReportText() const;
    void ClearReport() { report_.clear(); }

    // Test controls: the next call of a slot throws a HostException; allocations fail after n more succeed.
    void ThrowOnNextCall(hostkit::HostSlot slot) { throwOnce_[slot] = true; }
    void FailAllocationsAfter(int successes) { allocationBudget_ = successes; }
    void StopFailingAllocations() { allocationBudget_ = -1; }

    // Called by every service on entry: throws when a test armed that slot.
    void Enter(hostkit::HostSlot slot);
    // Called by the allocating services: false when a test made allocations fail.
    bool AllowAllocation();

    // Number of live memory handles (leak checks in tests).
    int LiveHandleCount() const { return liveHandles_; }
    void NoteHandleAllocated() { ++liveHandles_; }
    void NoteHandleReleased() { --liveHandles_; }

private:
    hostkit::HostFunctionTable table_{};
    std::map<hostkit::AddOnToken, win::ModuleHandle> addOns_;
    hostkit::AddOnToken nextToken_ = 0x4000;
    std::vector<ReportLine> report_;
    std::map<int32_t, bool> throwOnce_;
    int allocationBudget_ = -1;
    int liveHandles_ = 0;
    Host* previous_ = nullptr;
};

// Fills the foundation slots of a function table (text, byte order, GUIDs, memory, resources, report).
void InstallFoundationServices(hostkit::HostFunctionTable& table);

} // namespace host
