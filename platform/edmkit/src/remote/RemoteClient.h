// The client side of the model server: one connection per request, logged in with the context's user and
// password, every answer checked before anything of it is used.
#pragma once

#include "edmkit/Types.h"
#include "remote/Channel.h"
#include "remote/Protocol.h"
#include "remote/ServerContext.h"

#include <string>
#include <string_view>
#include <vector>

namespace edmkit::remote {

// A model as it travels: its schema's name and EXPRESS text, and the model in the stored model format.
struct ModelPackage {
    std::string schemaName;
    std::string schemaText;
    std::string modelBytes;
};

class RemoteClient {
public:
    explicit RemoteClient(const ServerContext& context) : context_(context) {}

    // Each answers edmiOK or the failure's code; Detail() then says what happened.
    EdmiError ListRepositories(std::string_view query, std::vector<std::string>& names);
    EdmiError ListModels(std::string_view repositoryQuery, std::string_view modelQuery,
                         std::vector<std::string>& names);
    EdmiError CreateRepository(std::string_view name);
    EdmiError PutModel(std::string_view repository, std::string_view model, const ModelPackage& package);
    EdmiError GetModel(std::string_view repository, std::string_view model, ModelPackage& package);

    const std::string& Detail() const { return detail_; }

    // The wait of every step, for all clients of the process.
    static void SetTimeout(int milliseconds);
    static int Timeout();

private:
    // Connects, logs in, sends the request and receives its answer; `payload` views into `answerBody`.
    EdmiError Exchange(Message type, const std::string& request, std::string& answerBody, std::string_view& payload);
    EdmiError FromIo(IoStatus status, const Channel& channel, const char* step);
    EdmiError Garbage(const char* what);
    EdmiError DecodeNames(std::string_view payload, std::vector<std::string>& names);

    const ServerContext& context_;
    std::string detail_;
};

} // namespace edmkit::remote
