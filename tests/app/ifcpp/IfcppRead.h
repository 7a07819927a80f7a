// A STEP file read by IFC++ for the test tools that read exports independently of the add-on.
//
// The reader is used through loadModelFromString: loadModelFromFile first switches the process to an "en-US"
// locale and reads nothing when the machine has no such locale.
#pragma once

#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/model/StatusCallback.h>
#include <ifcpp/reader/ReaderSTEP.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace ifcpp_read {

// The reader calls this for every message; progress reports are dropped, the rest goes to standard error.
inline void OnReaderMessage(void*, shared_ptr<StatusCallback::Message> message) {
    switch (message->m_message_type) {
    case StatusCallback::MESSAGE_TYPE_MINOR_WARNING:
    case StatusCallback::MESSAGE_TYPE_WARNING:
    case StatusCallback::MESSAGE_TYPE_ERROR: {
        std::string text;
        for (wchar_t c : message->m_message_text)
            text += c < 128 ? char(c) : '?';
        if (message->m_entity)
            text += " (#" + std::to_string(message->m_entity->m_entity_id) + ")";
        std::fprintf(stderr, "reader: %s\n", text.c_str());
        break;
    }
    default:
        break;
    }
}

// Reads the file into the model. 0 when it holds at least one instance; otherwise one line on standard error and
// the tool's exit code: 2 when the file cannot be opened or the reader gave up, 1 when it found no instance or,
// with `whole`, when the file ends before its END-ISO-10303-21 line (a file cut short reads as far as it goes).
inline int ReadFile(const char* path, const shared_ptr<BuildingModel>& model, const shared_ptr<ReaderSTEP>& reader,
                    bool whole) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        std::fprintf(stderr, "%s: cannot be opened: no regular file\n", path);
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be opened\n", path);
        return 2;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (whole && content.find("END-ISO-10303-21;") == std::string::npos) {
        std::fprintf(stderr, "%s: the file ends before its END-ISO-10303-21 line\n", path);
        return 1;
    }
    // The reader passes messages on only when it has a non-null object to call them on.
    reader->setMessageCallBack(reader.get(), &OnReaderMessage);
    try {
        shared_ptr<BuildingModel> target = model;
        reader->loadModelFromString(content, target);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the reader gave up: %s\n", path, e.what());
        return 2;
    }
    if (model->getMapIfcEntities().empty()) {
        std::fprintf(stderr, "%s: the reader found no instance\n", path);
        return 1;
    }
    return 0;
}

}  // namespace ifcpp_read
