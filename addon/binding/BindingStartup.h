// Start-up of the typed binding: its objects built at load.
#pragma once

// Builds the GlobalId registry, so the first export finds its tables empty rather than absent.
// Called once when the add-on library is loaded (and by tests that run the whole add-on in-process).
void InstallBindingServices();
