// Registration of the add-on's embedded resources with the platform's resource manager.
#include "hostlayer/AddOnModule.h"

#include <string>

namespace {

// Function-local so that registration from another translation unit's static initialiser finds it built.
struct ModuleState {
    win::ModuleHandle module = win::kNoModule;
    win::ResourceTable namedTable{};
    std::string name;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

} // namespace

win::ModuleHandle RegisterAddOnResources(const char* moduleName) {
    ModuleState& s = State();
    if (s.module != win::kNoModule)
        return s.module;
    s.name = moduleName ? moduleName : "ifc2x2";
    s.namedTable = g_addOnResources;
    s.namedTable.moduleName = s.name.c_str();
    s.module = win::RegisterResourceModule(&s.namedTable);
    return s.module;
}

void UnregisterAddOnResources() {
    ModuleState& s = State();
    if (s.module == win::kNoModule)
        return;
    win::UnregisterResourceModule(s.module);
    s.module = win::kNoModule;
}

win::ModuleHandle AddOnResourceModule() { return State().module; }
