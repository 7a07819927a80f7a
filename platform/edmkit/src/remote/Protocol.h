// The model server's wire protocol: message types, limits and the name rule shared by the client calls and
// the server program. The byte layout is described in docs/edmkit-server-protocol.md.
#pragma once

#include "edmkit/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace edmkit::remote {

// Version of the protocol; a server refuses a hello of another version.
constexpr uint32_t kProtocolVersion = 1;
// The first bytes of a hello, so a stray connection (or another program's server) is told apart at once.
constexpr char kHelloMagic[8] = {'E', 'D', 'M', 'K', 'S', 'R', 'V', '1'};

// Upper bound of one frame's body. Models travel whole in one frame.
constexpr uint32_t kMaxFrame = 256u << 20;
// Upper bound of a hello frame: the server reads at most this before the login is checked.
constexpr uint32_t kMaxHelloFrame = 4096;
// Longest user name and password a hello may carry.
constexpr size_t kMaxCredential = 1024;
// Longest repository or model name.
constexpr size_t kMaxName = 127;
// Longest query text.
constexpr size_t kMaxQuery = 4096;
// Longest error message a server answer may carry; longer ones are cut by the client.
constexpr size_t kMaxMessage = 1024;
// Most names a listing may carry.
constexpr uint32_t kMaxListEntries = 1u << 20;

// Default time a connection waits for the peer before it gives up, in milliseconds.
constexpr int kDefaultTimeoutMs = 10000;
// A transfer that keeps moving at this rate or faster never runs out of time; a slower one gets cut off
// once it falls behind (bytes per second).
constexpr uint64_t kMinTransferRate = 64u * 1024;

// Message types. An answer carries its request's type with kAnswerBit set.
enum class Message : uint8_t {
    Hello = 0x01,
    ListRepositories = 0x02,
    ListModels = 0x03,
    CreateRepository = 0x04,
    PutModel = 0x05,
    GetModel = 0x06,
};
constexpr uint8_t kAnswerBit = 0x80;

// Whether a repository or model name is acceptable: 1 to kMaxName characters among letters, digits, '_'
// and '-'. Names are data: nothing else (no path separator, no dot, no space, no control character) passes,
// so no name can ever reach outside the server's data folder or split the "repository.model" listing texts.
bool IsValidName(std::string_view name);

// The status codes a server may answer; any other marks the answer as garbage.
bool IsServerStatus(int32_t status);

// ---- Frame bodies -------------------------------------------------------------------------------------
// Strings travel as a 32-bit little-endian length and the bytes; integers little-endian.

std::string EncodeHello(std::string_view user, std::string_view password);
// False when the body is not a well-formed hello (wrong magic, lengths over the limits, bytes left over).
bool DecodeHello(std::string_view body, uint32_t& version, std::string& user, std::string& password);

// An answer: the request's type with kAnswerBit, a status, a message (empty on success) and, on success,
// the payload of the request type.
std::string EncodeAnswer(Message request, int32_t status, std::string_view message, std::string_view payload = {});
struct Answer {
    int32_t status = 0;
    std::string message; // printable ASCII only, at most kMaxMessage characters
    std::string_view payload;
};
// False when the body is not an answer to `request` (other type, unknown status, malformed message, a
// payload after a failure status).
bool DecodeAnswer(std::string_view body, Message request, Answer& out);

} // namespace edmkit::remote
