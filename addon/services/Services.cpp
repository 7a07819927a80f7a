// The service registry and the least bodies of the upward services: they keep the shell's handlers running end
// to end before the subsystems above exist, doing nothing that could harm a project.
#include "services/Services.h"

#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "services/LeastServices.h"

using namespace hostkit;

namespace services {
namespace {

// HostAlert's answer for its first button; AskYesNo passes "Yes" first, so 1 means yes.
constexpr int32_t kYesButton = 1;

// One slot: the installed implementation, or null for the least body.
template <typename Interface>
struct Slot {
    Interface* installed = nullptr;
    Interface* Install(Interface* service) {
        // The previous pointer goes back to the caller, which is what lets ScopedService restore
        // it. With A installed, installing B answers A, and B's scope ends by installing A again,
        // so nested scopes must end in reverse order.
        Interface* previous = installed;
        installed = service;
        return previous;
    }
};

struct Registry {
    Slot<IfcRuns> runs;
    Slot<ModelTree> tree;
    Slot<UserInterface> ui;
    Slot<PropertySideFile> sideFile;
    Slot<EdmCommands> edm;
    Slot<ElementParameters> elemParams;
    Slot<ElementCommands> elements;
    Slot<ZoneTools> zones;
};

// The function-local static is built on first use, so a service can be installed during static
// initialisation of another source file without depending on the order.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Both arguments are evaluated before the choice, so the least body is constructed on the first
// call even when an implementation is installed.
template <typename Interface>
Interface& Current(const Slot<Interface>& slot, Interface& leastBody) {
    return slot.installed ? *slot.installed : leastBody;
}

} // namespace

void LeastUserInterface::Alert(AlertKind kind, const char* text) {
    IFCXString button(MessageKind::Word, kWordNoticed);
    HostAlert(kind == AlertKind::Error ? kAlertError : kAlertWarning, text ? text : "", nullptr, button.GetText(),
              nullptr, nullptr);
}

// The title is not passed on, and the alert is of the error kind whatever the text says.
void LeastUserInterface::AlertWithTitle(const char*, const char* text, const char* button) {
    HostAlert(kAlertError, text ? text : "", nullptr, button ? button : "", nullptr, nullptr);
}

bool LeastUserInterface::AskYesNo(const char* question) {
    return HostAlert(kAlertQuestion, question ? question : "", nullptr, "Yes", "No", nullptr) == kYesButton;
}

bool LeastUserInterface::ChooseFolder(CXString& path, int32_t titleIndex) {
    IFCXString title(MessageKind::Word, titleIndex);
    // The location starts at the caller's path and must be disposed of below once it exists.
    HostFileLocation* location = HostNewLocation(path.GetText());
    if (!location)
        return false;
    bool chosen = HostChooseFolder(title.GetText(), location) == kOk;
    char buffer[1024];
    // path is replaced only when a folder was chosen and its path could be read into the buffer;
    // in the other cases it keeps its text and the answer is false.
    if (chosen && HostLocationPath(location, buffer, sizeof buffer))
        path = buffer;
    else
        chosen = false;
    HostDisposeLocation(location);
    return chosen;
}

namespace least {
// Each least body is one static object, so repeated calls answer the same address. Installing it
// by name makes the slot's pointer non-null, and DescribeSlots then reports the slot as installed.
IfcRuns& Runs() {
    static LeastIfcRuns body;
    return body;
}
ModelTree& Tree() {
    static LeastModelTree body;
    return body;
}
UserInterface& Ui() {
    static LeastUserInterface body;
    return body;
}
PropertySideFile& SideFile() {
    static LeastPropertySideFile body;
    return body;
}
EdmCommands& Edm() {
    static LeastEdmCommands body;
    return body;
}
ElementParameters& ElemParams() {
    static LeastElementParameters body;
    return body;
}
ElementCommands& Elements() {
    static LeastElementCommands body;
    return body;
}
ZoneTools& Zones() {
    static LeastZoneTools body;
    return body;
}
} // namespace least

// The slot is read on each call, so a reference kept across an Install still names the earlier
// implementation.
IfcRuns& Runs() { return Current(TheRegistry().runs, least::Runs()); }
ModelTree& Tree() { return Current(TheRegistry().tree, least::Tree()); }
UserInterface& Ui() { return Current(TheRegistry().ui, least::Ui()); }
PropertySideFile& SideFile() { return Current(TheRegistry().sideFile, least::SideFile()); }
EdmCommands& Edm() { return Current(TheRegistry().edm, least::Edm()); }
ElementParameters& ElemParams() { return Current(TheRegistry().elemParams, least::ElemParams()); }
ElementCommands& Elements() { return Current(TheRegistry().elements, least::Elements()); }
ZoneTools& Zones() { return Current(TheRegistry().zones, least::Zones()); }

// The overload is picked by pointer type, so a bare nullptr is ambiguous; clearing a slot needs a
// typed null such as static_cast<IfcRuns*>(nullptr).
IfcRuns* Install(IfcRuns* service) { return TheRegistry().runs.Install(service); }
ModelTree* Install(ModelTree* service) { return TheRegistry().tree.Install(service); }
UserInterface* Install(UserInterface* service) { return TheRegistry().ui.Install(service); }
PropertySideFile* Install(PropertySideFile* service) { return TheRegistry().sideFile.Install(service); }
EdmCommands* Install(EdmCommands* service) { return TheRegistry().edm.Install(service); }
ElementParameters* Install(ElementParameters* service) { return TheRegistry().elemParams.Install(service); }
ElementCommands* Install(ElementCommands* service) { return TheRegistry().elements.Install(service); }
ZoneTools* Install(ZoneTools* service) { return TheRegistry().zones.Install(service); }

// Entries are matched by position, and the order differs from Registry: ElementParameters comes
// last, at index 7. A new slot needs a line here and a larger kSlotCount.
void DescribeSlots(SlotState (&slots)[kSlotCount]) {
    const Registry& r = TheRegistry();
    slots[0] = {"IfcRuns", r.runs.installed != nullptr};
    slots[1] = {"ModelTree", r.tree.installed != nullptr};
    slots[2] = {"UserInterface", r.ui.installed != nullptr};
    slots[3] = {"PropertySideFile", r.sideFile.installed != nullptr};
    slots[4] = {"EdmCommands", r.edm.installed != nullptr};
    slots[5] = {"ElementCommands", r.elements.installed != nullptr};
    slots[6] = {"ZoneTools", r.zones.installed != nullptr};
    slots[7] = {"ElementParameters", r.elemParams.installed != nullptr};
}

// Overwrites the pointers with null and destroys no service. A ScopedService still alive puts its
// previous pointer back when it ends.
void UninstallAll() { TheRegistry() = Registry{}; }

} // namespace services
