// The host's solid-operation links asked pair by pair: the code of the link by which one element acts on
// another. The links themselves (creation, the lists of targets and operators) are element services.
#include "host/Host.h"

namespace host {

using namespace hostkit;

namespace {

HostResult GetSolidLinkOperation(AddOnToken, const HostGuid* target, const HostGuid* op, int32_t* code) {
    Host& host = Host::Current();
    host.Enter(kSlotGetSolidLinkOperation);
    if (!target || !op || !code)
        return kErrBadParameter;
    for (const SolidLink& l : host.CurrentProject().solidLinks)
        if (SameGuid(l.target, *target) && SameGuid(l.op, *op)) {
            *code = l.kind;
            return kOk;
        }
    return kErrNotFound;
}

} // namespace

void InstallSolidLinkServices(HostFunctionTable& table) {
    PutService<GetSolidLinkOperationFn>(table, kSlotGetSolidLinkOperation, GetSolidLinkOperation);
}

} // namespace host
