// In-process hosting of the add-on's code for tests.
#include "support/HostedAddOn.h"

#include "hostlayer/AddOnModule.h"
#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"

HostedAddOn::HostedAddOn() : host_(std::make_unique<host::Host>()) {
    win::ModuleHandle module = RegisterAddOnResources("ifc2x2-test");
    hostkit::AddOnToken token = host_->AttachAddOn(module);
    // The token comes from AttachAddOn, which takes the module handle, so these calls keep their
    // order.
    InstallHostFunctionTable(&host_->FunctionTable(), token);
    SetExtensionInitialised(true);
}

HostedAddOn::~HostedAddOn() {
    // Undoes the constructor's last steps in reverse; host_ is destroyed after this body, so the
    // host still exists while its table is withdrawn.
    SetExtensionInitialised(false);
    InstallHostFunctionTable(nullptr, 0);
}

void HostedAddOn::EmptySlot(hostkit::HostSlot slot) { g_hostFunctionTable.slot[slot] = nullptr; }
