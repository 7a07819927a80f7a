// Requests to the model server and the checks of its answers.
#include "remote/RemoteClient.h"

#include "edmkit/sdai_server.h"
#include "model/Bytes.h"

namespace edmkit::remote {

namespace {
// Encodes each request, carries it over a fresh connection and decodes the answer strictly. The
// public methods write a type byte and length-prefixed strings, then pass the buffer to Exchange,
// which connects, logs in, sends and receives in that order and stops at the first failure. What
// Exchange yields is a view into the caller's body string, so that string must live until decoding
// is done. Failures leave their text in detail_, and all clients share this one timeout.
int g_timeoutMs = kDefaultTimeoutMs;
} // namespace

// Zero and negative values become 1 ms, so the channel is always given a positive wait.
void RemoteClient::SetTimeout(int milliseconds) { g_timeoutMs = milliseconds > 0 ? milliseconds : 1; }
int RemoteClient::Timeout() { return g_timeoutMs; }

EdmiError RemoteClient::FromIo(IoStatus status, const Channel& channel, const char* step) {
    detail_ = "server " + context_.Endpoint() + ", " + step + ": " + channel.Detail();
    switch (status) {
    case IoStatus::Refused:
        return edmiE_SERVER_UNREACHABLE;
    case IoStatus::Timeout:
        return edmiE_SERVER_TIMEOUT;
    // Any other failed status, such as a broken or oversized frame, counts as a bad answer from
    // the server.
    default:
        return edmiE_SERVER_ANSWER;
    }
}

EdmiError RemoteClient::Garbage(const char* what) {
    detail_ = "server " + context_.Endpoint() + ": " + what;
    return edmiE_SERVER_ANSWER;
}

EdmiError RemoteClient::Exchange(Message type, const std::string& request, std::string& answerBody,
                                 std::string_view& payload) {
    // Emptied first so that a success does not leave the text of an earlier request in a reused
    // client.
    detail_.clear();
    Channel ch;
    ch.SetTimeout(g_timeoutMs);
    if (IoStatus s = ch.Connect(context_.address, context_.port, g_timeoutMs); s != IoStatus::Ok)
        return FromIo(s, ch, "connecting");
    if (IoStatus s = ch.Send(EncodeHello(context_.User(), context_.Password())); s != IoStatus::Ok)
        return FromIo(s, ch, "sending the login");
    std::string body;
    // The login's answer has its own size limit, separate from the one for real answers, because
    // it carries no payload.
    if (IoStatus s = ch.Receive(body, kMaxHelloFrame); s != IoStatus::Ok)
        return FromIo(s, ch, "waiting for the login's answer");
    Answer welcome;
    // The shape is checked before the status is read, and a payload here is refused because a
    // login's answer has none.
    if (!DecodeAnswer(body, Message::Hello, welcome) || !welcome.payload.empty())
        return Garbage("the answer to the login is not one of this protocol");
    // A refused login returns the server's own code, and the request is not sent.
    if (welcome.status != edmiOK) {
        detail_ = "server " + context_.Endpoint() + " refused the login: " + welcome.message;
        return welcome.status;
    }
    if (IoStatus s = ch.Send(request); s != IoStatus::Ok)
        return FromIo(s, ch, "sending the request");
    if (IoStatus s = ch.Receive(answerBody, kMaxFrame); s != IoStatus::Ok)
        return FromIo(s, ch, "waiting for the answer");
    Answer answer;
    // The expected type is passed along so that an answer to another kind of request is rejected.
    if (!DecodeAnswer(answerBody, type, answer))
        return Garbage("the answer does not fit the request");
    if (answer.status != edmiOK) {
        detail_ = "server " + context_.Endpoint() + " answered: " + answer.message;
        return answer.status;
    }
    // A view, not a copy: it is valid only while answerBody is neither changed nor destroyed.
    payload = answer.payload;
    return edmiOK;
}

EdmiError RemoteClient::DecodeNames(std::string_view payload, std::vector<std::string>& names) {
    names.clear();
    ByteReader r(payload.data(), payload.size());
    // The count is not used until the check below. With 12 bytes left after it, at most 12 / 4 = 3
    // names can follow, so a count of 4 is refused.
    uint32_t n = r.U32();
    // Each name needs at least its 4-byte length, so a count beyond that is garbage before any allocation.
    if (!r.ok() || n > kMaxListEntries || n > r.Remaining() / 4)
        return Garbage("the listing's count does not fit its length");
    names.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Empty names and names holding a NUL are refused, since the C calls hand names out as
        // NUL-terminated texts and such a name would be cut short.
        std::string_view s = r.Str();
        if (!r.ok() || s.empty() || s.find('\0') != std::string_view::npos)
            return Garbage("a listing entry is malformed");
        names.emplace_back(s);
    }
    // The entries must use up the payload exactly; extra bytes mean that the count and the content
    // disagree.
    if (r.Remaining() != 0)
        return Garbage("bytes left over after the listing");
    return edmiOK;
}

EdmiError RemoteClient::ListRepositories(std::string_view query, std::vector<std::string>& names) {
    ByteWriter w;
    w.U8(uint8_t(Message::ListRepositories));
    w.Str(query);
    std::string body;
    std::string_view payload;
    if (EdmiError e = Exchange(Message::ListRepositories, w.Buffer(), body, payload))
        return e;
    return DecodeNames(payload, names);
}

EdmiError RemoteClient::ListModels(std::string_view repositoryQuery, std::string_view modelQuery,
                                   std::vector<std::string>& names) {
    ByteWriter w;
    w.U8(uint8_t(Message::ListModels));
    w.Str(repositoryQuery);
    w.Str(modelQuery);
    std::string body;
    std::string_view payload;
    if (EdmiError e = Exchange(Message::ListModels, w.Buffer(), body, payload))
        return e;
    return DecodeNames(payload, names);
}

EdmiError RemoteClient::CreateRepository(std::string_view name) {
    ByteWriter w;
    w.U8(uint8_t(Message::CreateRepository));
    w.Str(name);
    std::string body;
    std::string_view payload;
    if (EdmiError e = Exchange(Message::CreateRepository, w.Buffer(), body, payload))
        return e;
    return payload.empty() ? edmiOK : Garbage("bytes left over after the answer");
}

EdmiError RemoteClient::PutModel(std::string_view repository, std::string_view model, const ModelPackage& package) {
    ByteWriter w;
    w.U8(uint8_t(Message::PutModel));
    w.Str(repository);
    w.Str(model);
    w.Str(package.schemaName);
    w.Str(package.schemaText);
    w.Str(package.modelBytes);
    // Checked before connecting, so an oversized model fails locally with its own code and no
    // traffic.
    if (w.Size() > kMaxFrame) {
        detail_ = "the model is larger than a transfer may be";
        return edmiE_NOT_SUPPORTED;
    }
    std::string body;
    std::string_view payload;
    if (EdmiError e = Exchange(Message::PutModel, w.Buffer(), body, payload))
        return e;
    return payload.empty() ? edmiOK : Garbage("bytes left over after the answer");
}

EdmiError RemoteClient::GetModel(std::string_view repository, std::string_view model, ModelPackage& package) {
    ByteWriter w;
    w.U8(uint8_t(Message::GetModel));
    w.Str(repository);
    w.Str(model);
    std::string body;
    std::string_view payload;
    if (EdmiError e = Exchange(Message::GetModel, w.Buffer(), body, payload))
        return e;
    ByteReader r(payload.data(), payload.size());
    // The three reads follow the order of the fields in the answer, and one check of the reader
    // afterwards covers them all.
    std::string_view schemaName = r.Str();
    std::string_view schemaText = r.Str();
    std::string_view modelBytes = r.Str();
    // The package is filled only after this check, so a malformed answer leaves it unchanged. The
    // schema text and model bytes may be empty here; compiling and decoding judge them later.
    if (!r.ok() || r.Remaining() != 0 || schemaName.empty() || schemaName.size() > kMaxName)
        return Garbage("the model's answer is malformed");
    package.schemaName.assign(schemaName);
    package.schemaText.assign(schemaText);
    package.modelBytes.assign(modelBytes);
    return edmiOK;
}

} // namespace edmkit::remote
