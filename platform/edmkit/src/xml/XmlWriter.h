// The ifcXML writer: a model (and the texts of its header model) as a document in the form XmlReader.h
// describes, streamed through one buffer without a DOM.
//
// Instances are written in creation order at the top of the uos, each with the id "i<N>": N is the STEP id
// the instance was read with when it has one that no other instance has, else a number above the highest
// kept one. References are elements named after the referenced instance's entity with xsi:nil="true" and
// `ref`; unset attributes and attributes that the schema derives are left out; reals are the shortest text
// that reads back to the same bits; enumeration literals are written in lower case, as the ifcXML schema
// lists them. A string holding a character that XML 1.0 cannot carry (a control character other than tab,
// line feed and carriage return) fails the write rather than being changed.
#pragma once

#include "xml/XmlReader.h"

#include "model/Model.h"

#include <string>

namespace edmkit::xml {

struct XmlWriteOptions {
    std::string nameSpace;      // the schema's namespace; empty: DefaultNamespace of the model's schema
    std::string schemaLocation; // the XML schema file named with it; empty: DefaultSchemaLocation
    std::string configuration;  // the uos's configuration attribute; empty: none
};

struct XmlWriteStats {
    uint64_t instances = 0;
    uint64_t bytes = 0;
};

// Writes `model` to `path` through a temporary file that replaces the target only once everything was
// written. `header` (may be null) is a model of the STEP header schema whose file_name and file_description
// give the document's header.
bool WriteXmlFile(const std::string& path, const Model& model, const Model* header, const XmlWriteOptions& options,
                  XmlError& err, XmlWriteStats* stats = nullptr);
// The same into a string.
bool WriteXmlString(std::string& out, const Model& model, const Model* header, const XmlWriteOptions& options,
                    XmlError& err);

} // namespace edmkit::xml
