// The simulated host object: the current host, add-on tokens, the report window and test controls.
#include "host/Host.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace host {
namespace {
Host* g_current = nullptr;
} // namespace

Host::Host() : previous_(g_current) {
    // The host brings up the XML platform before any add-on builds a parser (reference-counted).
    xercesc::XMLPlatformUtils::Initialize();
    InstallFoundationServices(table_);
    g_current = this;
}

Host::~Host() {
    if (g_current == this)
        g_current = previous_;
    xercesc::XMLPlatformUtils::Terminate();
}

Host& Host::Current() {
    if (!g_current)
        throw HostException("no host is running");
    return *g_current;
}

bool Host::HasCurrent() { return g_current != nullptr; }

hostkit::AddOnToken Host::AttachAddOn(win::ModuleHandle resourceModule) {
    hostkit::AddOnToken token = nextToken_++;
    addOns_[token] = resourceModule;
    return token;
}

win::ModuleHandle Host::ResourceModuleOf(hostkit::AddOnToken token) const {
    auto it = addOns_.find(token);
    return it == addOns_.end() ? win::kNoModule : it->second;
}

void Host::AppendReport(const char* text, int32_t style, int32_t flag) {
    report_.push_back(ReportLine{text ? text : "", style, flag});
}

std::string Host::ReportText() const {
    std::string out;
    for (const ReportLine& line : report_)
        out += line.text;
    return out;
}

void Host::Enter(hostkit::HostSlot slot) {
    auto it = throwOnce_.find(slot);
    if (it != throwOnce_.end() && it->second) {
        it->second = false;
        throw HostException("host service failed on request");
    }
}

bool Host::AllowAllocation() {
    if (allocationBudget_ < 0)
        return true;
    if (allocationBudget_ == 0)
        return false;
    --allocationBudget_;
    return true;
}

} // namespace host
