// Test fixture: the add-on's code running in-process on a simulated host, as after Initialize.
#pragma once

#include "host/Host.h"

#include <memory>

// Builds a host, registers the add-on's resources with it, hands the add-on the host's function table and a
// token, and marks the extension initialised. Undone on destruction.
class HostedAddOn {
public:
    HostedAddOn();
    ~HostedAddOn();
    HostedAddOn(const HostedAddOn&) = delete;
    HostedAddOn& operator=(const HostedAddOn&) = delete;

    host::Host& Host() { return *host_; }
    // Empties one slot of the table the add-on holds (the "missing service" path).
    void EmptySlot(hostkit::HostSlot slot);

private:
    std::unique_ptr<host::Host> host_;
};
