// Start-up of the typed binding.
#include "binding/BindingStartup.h"

#include "binding/IfcGuidRegistry.h"

void InstallBindingServices() {
    // The sixty GUID tables exist from load on, so the first export finds them empty rather than absent.
    TheGuidRegistry();
}
