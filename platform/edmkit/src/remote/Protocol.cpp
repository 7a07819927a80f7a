// Hello and answer frame bodies, and the status codes a server may answer.
#include "remote/Protocol.h"

#include "model/Bytes.h"

#include <cstring>

namespace edmkit::remote {

// Acts as an allow list for DecodeAnswer. A status code newly used by a server has to be added
// here, or clients will reject the whole answer.
bool IsServerStatus(int32_t status) {
    switch (status) {
    case edmiOK:
    case edmiE_NOT_FOUND:
    case edmiE_BAD_PARAMETER:
    case edmiE_ALREADY_EXISTS:
    case edmiE_CORRUPT:
    case edmiE_IO:
    case edmiE_SCHEMA:
    case edmiE_NOT_SUPPORTED:
    case edmiE_WRONG_PASSWORD:
    case edmiE_READ_ONLY:
        return true;
    default:
        return false;
    }
}

// Credential lengths are not checked here, but DecodeHello refuses any over 1024 bytes. Two of
// that length make a body of 1 + 8 + 4 + 1028 + 1028 = 2069 bytes, within kMaxHelloFrame.
std::string EncodeHello(std::string_view user, std::string_view password) {
    ByteWriter w;
    w.U8(uint8_t(Message::Hello));
    w.Bytes(kHelloMagic, sizeof kHelloMagic);
    w.U32(kProtocolVersion);
    w.Str(user);
    w.Str(password);
    return std::move(w.Buffer());
}

bool DecodeHello(std::string_view body, uint32_t& version, std::string& user, std::string& password) {
    ByteReader r(body.data(), body.size());
    if (r.U8() != uint8_t(Message::Hello))
        return false;
    const char* magic = r.Bytes(sizeof kHelloMagic);
    if (!magic || std::memcmp(magic, kHelloMagic, sizeof kHelloMagic) != 0)
        return false;
    // The version is handed out without being judged; comparing it with kProtocolVersion is up to
    // the caller.
    version = r.U32();
    std::string_view u = r.Str();
    std::string_view p = r.Str();
    if (!r.ok() || r.Remaining() != 0 || u.size() > kMaxCredential || p.size() > kMaxCredential)
        return false;
    user.assign(u);
    password.assign(p);
    return true;
}

std::string EncodeAnswer(Message request, int32_t status, std::string_view message, std::string_view payload) {
    ByteWriter w;
    w.U8(uint8_t(request) | kAnswerBit);
    w.I32(status);
    w.Str(message.substr(0, kMaxMessage));
    // A payload given with a failure status is dropped, because DecodeAnswer rejects bytes after
    // such a status.
    if (status == edmiOK)
        w.Bytes(payload.data(), payload.size());
    return std::move(w.Buffer());
}

bool DecodeAnswer(std::string_view body, Message request, Answer& out) {
    ByteReader r(body.data(), body.size());
    if (r.U8() != (uint8_t(request) | kAnswerBit))
        return false;
    out.status = r.I32();
    std::string_view message = r.Str();
    if (!r.ok() || !IsServerStatus(out.status) || message.size() > kMaxMessage)
        return false;
    out.message.clear();
    // Bytes outside printable ASCII become '?', so text from the peer cannot bring control
    // characters into a log or terminal.
    for (char c : message)
        out.message.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    size_t rest = r.Remaining();
    if (out.status != edmiOK && rest != 0)
        return false;
    // The payload is a view into `body`, not a copy, so the caller must keep the frame buffer
    // alive and unchanged while using it. In a 40-byte answer with an empty message, 1 + 4 + 4
    // bytes precede it and the view covers the last 31.
    out.payload = body.substr(body.size() - rest);
    return true;
}

} // namespace edmkit::remote
