// libFuzzer target of the model server's protocol readers; the first byte of an input chooses the reader
// (see ProtocolSeeds.h):
//  - a hello: one that decodes encodes back to the same bytes;
//  - an answer to a request type: one that decodes has a known status, a printable message within the
//    limit, and a payload inside the body that is empty after a failure;
//  - frames arriving on a connection: each received frame is within the limit, and the frames end when the
//    bytes do;
//  - a request body, handled by the server's store (a database in a scratch folder, holding one repository
//    and model from the start): every answer is one a client accepts as an answer to that request.
#include "FuzzSupport.h"
#include "ModelStore.h"
#include "ProtocolSeeds.h"
#include "remote/Channel.h"
#include "remote/Protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

using namespace edmkit;
using namespace edmkit::remote;

using fuzzsupport::Check;

namespace fs = std::filesystem;

namespace {

void Hello(std::string_view body) {
    uint32_t version = 0;
    std::string user, password;
    if (!DecodeHello(body, version, user, password))
        return;
    Check(user.size() <= kMaxCredential && password.size() <= kMaxCredential, "credentials within the limit");
    if (version == kProtocolVersion)
        Check(EncodeHello(user, password) == body, "a hello encodes back to its bytes");
}

void AnswerTo(Message request, std::string_view body) {
    Answer a;
    if (!DecodeAnswer(body, request, a))
        return;
    Check(IsServerStatus(a.status), "an answer has a known status");
    Check(a.message.size() <= kMaxMessage, "the message within the limit");
    for (char c : a.message)
        Check(c >= 0x20 && c < 0x7F, "the message is printable");
    Check(a.payload.data() >= body.data() && a.payload.data() + a.payload.size() == body.data() + body.size(),
          "the payload is the end of the body");
    Check(a.status == edmiOK || a.payload.empty(), "no payload after a failure");
}

void Frames(uint8_t limitChoice, std::string_view bytes) {
    int fds[2];
    Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "a socket pair");
    // What fits the socket's buffer is sent (inputs are at most 64 KiB, so all of it where the system allows
    // a buffer that large); the writer's end is then shut, so the receiver sees the bytes and the end of the
    // stream and never waits.
    int size = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t w = ::send(fds[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w <= 0)
            break;
        sent += size_t(w);
    }
    ::shutdown(fds[1], SHUT_WR);
    const uint32_t limit = limitChoice % 2 ? kMaxHelloFrame : kMaxFrame;
    Channel ch(fds[0]);
    ch.SetTimeout(2000);
    std::string body;
    uint64_t framed = 0;
    IoStatus s;
    while ((s = ch.Receive(body, limit)) == IoStatus::Ok) {
        Check(!body.empty() && body.size() <= limit, "a frame is within the limit");
        framed += 4 + body.size();
    }
    Check(framed <= sent, "no more frames than bytes");
    Check(s != IoStatus::Timeout && s != IoStatus::Failed, "the end of the bytes ends the frames");
    if (s == IoStatus::Closed)
        Check(framed == sent, "a clean end only after whole frames");
    Check(body.empty(), "a failed receive leaves no body");
    ::close(fds[1]);
}

// The server's store in a scratch folder, with the seed repository and model; made again now and then, so
// that what earlier inputs stored does not pile up.
class Store {
public:
    edmserver::ModelStore& Get() {
        if (uses_++ % 2000 == 0)
            Reset();
        return store_;
    }
    ~Store() {
        store_.Close();
        std::error_code ec;
        if (!folder_.empty())
            fs::remove_all(folder_, ec);
    }

private:
    void Reset() {
        store_.Close();
        std::error_code ec;
        if (folder_.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "edmkit_fuzz_protocol_XXXXXX").string();
            Check(::mkdtemp(tmpl.data()) != nullptr, "a scratch folder");
            folder_ = tmpl;
        }
        fs::remove_all(folder_ / "data", ec);
        std::string detail;
        Check(store_.Open(folder_ / "data", detail) == edmiOK, "the store opens");
        Answer a;
        const std::string created =
            store_.Handle(fuzzprotocol::Request(Message::CreateRepository, {fuzzprotocol::kSeedRepository}));
        Check(DecodeAnswer(created, Message::CreateRepository, a) && a.status == edmiOK, "the seed repository");
        const std::string put =
            store_.Handle(fuzzprotocol::PutSeedModel(fuzzprotocol::kSeedRepository, fuzzprotocol::kSeedModel));
        Check(DecodeAnswer(put, Message::PutModel, a) && a.status == edmiOK, "the seed model");
    }

    edmserver::ModelStore store_;
    fs::path folder_;
    uint64_t uses_ = 0;
};

void Request(std::string_view body) {
    static Store store;
    const std::string answer = store.Get().Handle(body);
    const Message type = body.empty() ? Message::Hello : Message(uint8_t(body[0]) & uint8_t(~kAnswerBit));
    Answer a;
    Check(DecodeAnswer(answer, type, a), "the store's answer is an answer to the request");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % fuzzprotocol::kReaders) {
    case fuzzprotocol::HelloReader:
        Hello(rest);
        break;
    case fuzzprotocol::AnswerReader:
        if (!rest.empty())
            AnswerTo(Message(uint8_t(rest[0])), rest.substr(1));
        break;
    case fuzzprotocol::FrameReader:
        if (!rest.empty())
            Frames(uint8_t(rest[0]), rest.substr(1));
        break;
    default:
        Request(rest);
        break;
    }
    return 0;
}
