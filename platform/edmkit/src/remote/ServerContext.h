// Named server contexts: the connection texts through which the client calls reach a model server.
//
// A context is defined with eleven connection texts, in their context positions:
//   1 user name            4 communication type ("TCP")     6 host (a loopback IPv4 address, "localhost"
//   2 group (kept, unused) 5 kept, unused                     or empty for 127.0.0.1)
//   3 password             7, 8, 9, 11 kept, unused       10 port (decimal, 1 to 65535)
// The four texts that identify a connection (host, port, user and password) are those the add-on names
// its contexts after. Only loopback addresses are accepted: the login travels unencrypted, so it must
// never leave the machine. Contexts live for the process; their ids are never reused.
#pragma once

#include "edmkit/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace edmkit::remote {

constexpr size_t kContextTexts = 11;
// Indexes into the connection texts (context position - 1).
constexpr size_t kUserText = 0;
constexpr size_t kPasswordText = 2;
constexpr size_t kCommunicationText = 3;
constexpr size_t kHostText = 5;
constexpr size_t kPortText = 9;

struct ServerContext {
    SdaiId id = 0;
    std::string name;
    std::array<std::string, kContextTexts> texts;
    uint32_t address = 0; // IPv4, host byte order
    uint16_t port = 0;

    const std::string& User() const { return texts[kUserText]; }
    const std::string& Password() const { return texts[kPasswordText]; }
    std::string Endpoint() const; // "127.0.0.1:port", for messages
    ~ServerContext();
};

class ServerContexts {
public:
    static ServerContexts& Instance();

    // Checks the texts and defines the context. edmiE_ALREADY_EXISTS when the name is taken (the existing
    // context stays as it was), edmiE_NOT_SUPPORTED for a communication type other than TCP or a host that
    // is not a loopback address, edmiE_BAD_PARAMETER for an empty name or a port that is not one.
    EdmiError Define(std::string_view name, const std::array<std::string, kContextTexts>& texts, SdaiId& id,
                     std::string& detail);
    const ServerContext* Find(std::string_view name) const;
    const ServerContext* FindById(SdaiId id) const;

private:
    std::vector<std::unique_ptr<ServerContext>> contexts_;
};

} // namespace edmkit::remote
