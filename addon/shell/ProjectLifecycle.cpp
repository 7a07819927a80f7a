// The project's lifecycle as the add-on follows it: the per-project reset, switching the element observers
// and the notification handlers on and off, the wake-up preference, and applying the queued element changes.
#include "shell/ProjectLifecycle.h"

#include "hostlayer/HostLayer.h"
#include "services/Services.h"
#include "shell/CXDataContainer.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemEventQueue.h"
#include "shell/EnvironmentServices.h"
#include "shell/Handlers.h"
#include "shell/LibPartUnIdIndex.h"
#include "shell/ShellConstants.h"
#include "shell/ShellState.h"

#include <memory>

using namespace hostkit;
using namespace shell;

namespace {

struct ObservedType {
    int32_t elemType;
    HostCode variation;
};

const ObservedType kObservedTypes[] = {
    {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, MakeCode("CRWD")}, {5, 0}, {6, 0}, {6, MakeCode("SYST")},
    {6, MakeCode("SKLT")}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {17, 0},
};

} // namespace

void ResetProjectState() {
    services::Runs().CloseFileState();
    CXIfcProjectStore::DropRecords();
    CXIfcProjectStore::InitRecords(true);
    CXIfcProjectStore::Save(nullptr);
    ClearStoryCache();
    CXIfcProjectStore::Free();
    CreateDataContainer();
    DeleteElemEvents();
    FreeLibPartUnIdIndex();
}

void ForgetPreviousProject() {
    services::Runs().CloseFileState();
    // Freed, not saved: the host shows the next project already, and its data must not take the old records.
    CXIfcProjectStore::Free();
    ClearStoryCache();
    CreateDataContainer();
    DeleteElemEvents();
    FreeLibPartUnIdIndex();
}

HostResult InstallElementObserver(int32_t elemType, HostCode variation, bool on) {
    return HostInstallElementObserver(elemType, variation, on ? ElementNotificationHandler : nullptr);
}

void SetNotifications(bool on) {
    if (on == gShellFlags.notificationsOn)
        return;
    gShellFlags.notificationsOn = on;
    for (const ObservedType& t : kObservedTypes)
        InstallElementObserver(t.elemType, t.variation, on);
    HostInstallNewElementHandler(on ? ElementNotificationHandler : nullptr);
    if (on) {
        HostInstallProjectEventHandler(kProjectEventMaskNotifications, ProjectEventHandler);
        EnsureTreeViewerHolder();
    } else {
        HostInstallProjectEventHandler(kProjectEventMaskNotifications, nullptr);
    }
}

void PassApplicationModeToHost() {
    try {
        HostSetApplicationMode(IsFullApplication());
    } catch (...) {
    }
}

void WakeUp(bool load) {
    int32_t mode = 0;
    if (HostGetPreferenceInt(kPreferenceDomain, kPreferenceKey, kWakeUpModeName, &mode, 0, true) != kOk)
        mode = 0;
    if (mode != kWakeUpFollow)
        return;
    if (load) {
        services::SideFile().Run(services::SideFileCommand::Open);
        if (ShellTreeViewerHolder* holder = EnsureTreeViewerHolder())
            holder->LoadTreeFromProject();
    }
    SetNotifications(true);
}

void FlushElemEvents() {
    // The queue is taken out first: applying an event may call back into the host, which may queue again.
    std::unique_ptr<CXElemEventQueue> queue = TakeElemEvents();
    if (!queue)
        return;
    int32_t count = queue->GetCount();
    if (count > 0) {
        ShellModelTree* tree = HolderTree();
        if (tree && !tree->IsSynchronised()) {
            tree->Refresh(TreeRefresh::BeforeElementEvents);
            SetNotifications(true);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const ElemEvent& event = queue->At(i);
        if (event.kind == ElemEvent::kCreated) {
            if (HolderTree())
                ApplyElementUserData(event.elemType, event.guid);
        } else if (event.kind == ElemEvent::kModified) {
            ApplyModifiedEvent(event.elemType, event.guid);
        }
    }
}
