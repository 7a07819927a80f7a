// The process's server contexts and the checks of their connection texts.
#include "remote/ServerContext.h"

#include "core/IdSpace.h"

#include <arpa/inet.h>
#include <cctype>

namespace edmkit::remote {

namespace {

// Keeps the process's named contexts and turns their connection texts into a numeric address and
// port. Define trims and checks the texts in turn, registers the context only when all of them
// pass, and gives out its id; Find and FindById then search the same list by name or id. Addresses
// are held in host byte order and converted only at the inet calls. Contexts are added but not
// removed, so pointers from the lookups stay valid.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string ServerContext::Endpoint() const {
    in_addr a{};
    // inet_ntop expects network byte order, so the stored host-order address is converted back.
    a.s_addr = htonl(address);
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(port);
}

// The volatile pointer keeps the compiler from dropping these writes as useless just before the
// string is freed.
ServerContext::~ServerContext() {
    // The password does not outlive the context in freed memory.
    volatile char* p = texts[kPasswordText].data();
    for (size_t i = 0; i < texts[kPasswordText].size(); ++i)
        p[i] = 0;
}

ServerContexts& ServerContexts::Instance() {
    // Allocated and not deleted, so contexts remain usable by code that runs during process exit.
    static ServerContexts* instance = new ServerContexts;
    return *instance;
}

EdmiError ServerContexts::Define(std::string_view name, const std::array<std::string, kContextTexts>& texts,
                                 SdaiId& id, std::string& detail) {
    id = 0;
    if (name.empty()) {
        detail = "a server context needs a name";
        return edmiE_BAD_PARAMETER;
    }
    if (Find(name)) {
        detail = "a server context named " + std::string(name) + " exists";
        return edmiE_ALREADY_EXISTS;
    }
    auto ctx = std::make_unique<ServerContext>();
    std::string_view comm = Trim(texts[kCommunicationText]);
    if (!EqualNoCase(comm, "TCP")) {
        detail = "communication type '" + std::string(comm) + "' is not supported; the server speaks TCP";
        return edmiE_NOT_SUPPORTED;
    }
    std::string host(Trim(texts[kHostText]));
    if (host.empty() || EqualNoCase(host, "localhost"))
        host = "127.0.0.1";
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127) {
        detail = "host '" + host + "' is not a loopback address; the server is reached on this machine only";
        return edmiE_NOT_SUPPORTED;
    }
    std::string_view portText = Trim(texts[kPortText]);
    uint32_t port = 0;
    // At most five digits keeps the sum within 32 bits: "99999" is still computed correctly and
    // then refused by the range check, while "80a" clears digits at the letter.
    bool digits = !portText.empty() && portText.size() <= 5;
    for (char c : portText) {
        digits = digits && c >= '0' && c <= '9';
        if (digits)
            port = port * 10 + uint32_t(c - '0');
    }
    if (!digits || port == 0 || port > 65535) {
        detail = "port '" + std::string(portText) + "' is not a port number";
        return edmiE_BAD_PARAMETER;
    }
    ctx->name = std::string(name);
    ctx->texts = texts;
    ctx->address = ntohl(a.s_addr);
    ctx->port = uint16_t(port);
    // The id is taken only after every check has passed, so a refused definition uses none up.
    ctx->id = IdSpace::Instance().Allocate(ObjectKind::Other, ctx.get());
    id = ctx->id;
    contexts_.push_back(std::move(ctx));
    return edmiOK;
}

const ServerContext* ServerContexts::Find(std::string_view name) const {
    for (const auto& c : contexts_)
        if (c->name == name)
            return c.get();
    return nullptr;
}

const ServerContext* ServerContexts::FindById(SdaiId id) const {
    // Zero is the id of a context not yet registered and what failed calls hand back, so it
    // matches nothing.
    if (id == 0)
        return nullptr;
    for (const auto& c : contexts_)
        if (c->id == id)
            return c.get();
    return nullptr;
}

} // namespace edmkit::remote
