// Reads STEP files with an independent IFC reader and prints how many products of each type it found.
//
//   ifcpp_product_counts FILE.ifc
// prints "IfcType count" lines, one per product type, sorted by type; the reader's warnings and errors go to
// standard error. Exit 0: read; 1: the reader found no instance at all; 2: the file could not be opened or the
// reader gave up with an exception.
//
// The reader is used through loadModelFromString: loadModelFromFile first switches the process to an
// "en-US" locale and reads nothing when the machine has no such locale.
#include <ifcpp/model/BuildingException.h>
#include <ifcpp/model/BuildingModel.h>
#include <ifcpp/reader/ReaderSTEP.h>
#include <IfcProduct.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The reader calls this for every message; progress reports are dropped, the rest is passed on.
void OnReaderMessage(void*, shared_ptr<StatusCallback::Message> message) {
    switch (message->m_message_type) {
    case StatusCallback::MESSAGE_TYPE_MINOR_WARNING:
    case StatusCallback::MESSAGE_TYPE_WARNING:
    case StatusCallback::MESSAGE_TYPE_ERROR: {
        std::string text;
        for (wchar_t c : message->m_message_text)
            text += c < 128 ? char(c) : '?';
        std::fprintf(stderr, "reader: %s\n", text.c_str());
        break;
    }
    default:
        break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ifcpp_product_counts FILE.ifc\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be opened\n", argv[1]);
        return 2;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto model = std::make_shared<BuildingModel>();
    auto reader = std::make_shared<ReaderSTEP>();
    // The reader passes messages on only when it has a non-null object to call them on.
    reader->setMessageCallBack(reader.get(), &OnReaderMessage);
    try {
        reader->loadModelFromString(content, model);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the reader gave up: %s\n", argv[1], e.what());
        return 2;
    }
    const auto& entities = model->getMapIfcEntities();
    if (entities.empty()) {
        std::fprintf(stderr, "%s: the reader found no instance\n", argv[1]);
        return 1;
    }
    std::map<std::string, int> counts;
    for (const auto& [id, entity] : entities)
        if (std::dynamic_pointer_cast<IfcProduct>(entity))
            ++counts[entity->className()];
    for (const auto& [type, count] : counts)
        std::printf("%s %d\n", type.c_str(), count);
    return 0;
}
