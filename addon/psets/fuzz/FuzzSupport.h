// Hosting for the property-set fuzz targets: the add-on's code on a simulated host, as after Initialize.
#pragma once

#include "host/Host.h"
#include "hostlayer/AddOnModule.h"
#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"

#include <memory>

// Brought up once per fuzzing process and kept: the host owns the memory handles and the XML platform.
inline host::Host& FuzzHost() {
    static std::unique_ptr<host::Host> host = [] {
        auto made = std::make_unique<host::Host>();
        win::ModuleHandle module = RegisterAddOnResources("ifc2x2-fuzz");
        hostkit::AddOnToken token = made->AttachAddOn(module);
        InstallHostFunctionTable(&made->FunctionTable(), token);
        SetExtensionInitialised(true);
        return made;
    }();
    return *host;
}
