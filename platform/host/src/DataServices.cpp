// Project add-on data, module data and the preference store, each kept under the calling add-on's identity.
#include "host/Host.h"

#include "hostkit/Environment.h"

#include <cstring>

namespace host {

using namespace hostkit;

namespace {

ModuleId IdentityOf(Host& host, AddOnToken token) {
    AddOnRecord* r = host.AddOn(token);
    return r ? ModuleId{r->developerId, r->localId} : ModuleId{0, 0};
}

HostResult GetProjectAddOnData(AddOnToken token, int32_t* size, HostHandle data) {
    Host& host = Host::Current();
    host.Enter(kSlotGetProjectAddOnData);
    if (!size)
        return kErrBadParameter;
    *size = 0;
    auto& all = host.CurrentProject().projectData;
    auto it = all.find(IdentityOf(host, token));
    if (it == all.end())
        return kErrNotFound;
    *size = int32_t(it->second.size());
    if (data) {
        if (BlockSize(data) < *size)
            return kErrBadParameter;
        std::memcpy(*data, it->second.data(), it->second.size());
    }
    return kOk;
}

HostResult SetProjectAddOnData(AddOnToken token, HostHandle data) {
    Host& host = Host::Current();
    host.Enter(kSlotSetProjectAddOnData);
    auto& all = host.CurrentProject().projectData;
    if (!data)
        all.erase(IdentityOf(host, token));
    else
        all[IdentityOf(host, token)] = BlockBytes(data);
    return kOk;
}

HostResult GetModuleDataSize(AddOnToken token, int32_t* size) {
    Host& host = Host::Current();
    host.Enter(kSlotGetModuleDataSize);
    if (!size)
        return kErrBadParameter;
    *size = 0;
    auto& all = host.CurrentProject().moduleData;
    auto it = all.find(IdentityOf(host, token));
    if (it == all.end())
        return kErrNoModuleData;
    *size = int32_t(it->second.bytes.size());
    return kOk;
}

HostResult GetModuleData(AddOnToken token, HostModuleDataInfo* info, HostHandle data) {
    Host& host = Host::Current();
    host.Enter(kSlotGetModuleData);
    auto& all = host.CurrentProject().moduleData;
    auto it = all.find(IdentityOf(host, token));
    if (it == all.end())
        return kErrNoModuleData;
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->version = it->second.version;
        info->platformSign = it->second.platformSign;
    }
    if (data) {
        if (size_t(BlockSize(data)) < it->second.bytes.size())
            return kErrBadParameter;
        std::memcpy(*data, it->second.bytes.data(), it->second.bytes.size());
    }
    return kOk;
}

HostResult StoreModuleData(AddOnToken token, const HostModuleDataInfo* info, HostHandle data) {
    Host& host = Host::Current();
    host.Enter(kSlotStoreModuleData);
    if (!info)
        return kErrBadParameter;
    // The bytes go into the add-on's block in place: a block stored again (the model tree, again and again)
    // reuses the memory of the one it replaces. Bytes given up that do not fit there are taken as they are: a
    // large block stored for the first time is then not held twice (taking every block instead, a block stored
    // again and again would leave the memory of each one before it free but too small for the next).
    DataBlock& block = host.CurrentProject().moduleData[IdentityOf(host, token)];
    block.version = info->version;
    block.platformSign = info->platformSign;
    const size_t size = size_t(BlockSize(data));
    if (!data || !*data)
        block.bytes.clear();
    else if (!info->handOver || size <= block.bytes.capacity() || !TakeBlockBytes(data, block.bytes))
        block.bytes.assign(*data, size);
    return kOk;
}

HostResult GetPreferenceInt(AddOnToken, int32_t domain, const char* key, const char* name, int32_t* value,
                            int32_t defaultValue, int32_t createWhenMissing) {
    Host& host = Host::Current();
    host.Enter(kSlotGetPreferenceInt);
    if (!key || !name || !value)
        return kErrBadParameter;
    std::optional<int32_t> stored = host.Prefs().Get(domain, key, name);
    if (stored) {
        *value = *stored;
        return kOk;
    }
    *value = defaultValue;
    if (createWhenMissing)
        host.Prefs().Set(domain, key, name, defaultValue);
    return kOk;
}

HostResult SetPreferenceInt(AddOnToken, int32_t domain, const char* key, const char* name, int32_t value) {
    Host& host = Host::Current();
    host.Enter(kSlotSetPreferenceInt);
    if (!key || !name)
        return kErrBadParameter;
    host.Prefs().Set(domain, key, name, value);
    return kOk;
}

} // namespace

void InstallDataServices(HostFunctionTable& table) {
    PutService<GetProjectAddOnDataFn>(table, kSlotGetProjectAddOnData, GetProjectAddOnData);
    PutService<SetProjectAddOnDataFn>(table, kSlotSetProjectAddOnData, SetProjectAddOnData);
    PutService<GetModuleDataSizeFn>(table, kSlotGetModuleDataSize, GetModuleDataSize);
    PutService<GetModuleDataFn>(table, kSlotGetModuleData, GetModuleData);
    PutService<StoreModuleDataFn>(table, kSlotStoreModuleData, StoreModuleData);
    PutService<GetPreferenceIntFn>(table, kSlotGetPreferenceInt, GetPreferenceInt);
    PutService<SetPreferenceIntFn>(table, kSlotSetPreferenceInt, SetPreferenceInt);
}

} // namespace host
