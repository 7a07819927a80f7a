// The ifcXML reader: a document (ISO 10303-28, second edition, in the form of the ifcXML 2x2 schema) read with
// the Xerces-C SAX2 reader straight into a model, without a DOM.
//
// The document: an ex:iso_10303_28 root holding an optional ex:iso_10303_28_header (skipped) and one or more
// uos elements in the schema's namespace. Each child of a uos is an instance: an element named after its
// entity with an `id`, holding one element per explicit attribute that has a value, named after the
// attribute. An attribute's content follows its type:
//   - base and simple defined types: the value as text (xs:long, xs:double, xs:boolean, ex:logical
//     "true"/"false"/"unknown", strings as they stand, enumeration literals in any case);
//   - an entity: one element named after the referenced instance's entity, either a reference
//     (`ref` = the id, usually with xsi:nil="true") or the instance itself, written inline;
//   - a select: one element, an entity element as above or an element named after the defined type of the
//     value (<IfcLabel>text</IfcLabel>);
//   - an aggregate: one element per member: entity and defined-type elements as above, ex:long-wrapper,
//     ex:double-wrapper, ex:string-wrapper, ex:boolean-wrapper, ex:logical-wrapper or ex:hexBinary-wrapper
//     for members of a base type, ex:aggregate for a member that is an aggregate of no named type. A member
//     with xsi:nil="true" and no `ref` is unset (arrays of OPTIONAL members only).
// Three envelope forms are read: the envelope (root, header, base-type wrappers) in the ISO 10303-28 common
// namespace or a sibling of it; in the OID namespace of the draft standard that the first ifcXML 2x2 documents
// used; or, as most modelling programs write it, the root in the draft's document namespace with doc:express
// (whose schema name is checked) and doc:schema_population, the header and wrappers in the draft's OID
// namespace (ex:integer-wrapper for integers). The uos is in the schema's namespace or in the envelope's (its
// instances then give the schema's namespace). Both value
// styles are read: a defined-type value as <IfcLabel> or <IfcLabel-wrapper>, a base-type member as a
// wrapper in the envelope's namespace or in the schema's.
// An attribute that is absent, or present with xsi:nil="true", is unset. References may point forward; they
// are resolved when the document ends. Ids of the form "i<N>" become the instances' STEP ids.
//
// Safety: no DTD or schema is loaded, nothing is validated, every external entity is refused (a document that
// uses one fails), an internal entity holds at most kMaxEntityValueChars characters and a document makes at most
// kEntityExpansionLimit entity references (so its entities expand to a bounded text whatever the file's size),
// and elements nest at most kMaxElementDepth deep. The
// first problem stops the read with its line, column and what was expected, and the model is emptied: a read
// either fills the model completely or leaves nothing in it. The XML platform must be initialised.
#pragma once

#include "core/ReadReport.h"
#include "edmkit/sdai_xml.h"
#include "model/Model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace edmkit::xml {

struct XmlError {
    EdmiError code = edmiOK;   // edmiE_IO (the file), or XML syntax and content errors (see sdai_xml.h)
    uint32_t line = 0;         // 1-based; 0 when the error has no place (a file that cannot be opened)
    uint32_t column = 0;
    std::string instance;      // the id of the instance being read, when there is one
    std::string detail;
    explicit operator bool() const { return code != edmiOK; }
    // "line 12, column 5 (i42): expected ..." or the detail alone when there is no place.
    std::string Message() const;
};

struct XmlReadOptions {
    // Namespaces a uos may be in (its instances then use the same); empty accepts any.
    std::vector<std::string> namespaces;
    // Lenient reading: elements and values that do not map onto the schema are skipped (docs/
    // edmkit-lenient-reading.md), each with a line here, instead of failing the read. Null reads strictly.
    ReadReport* lenient = nullptr;
    // Read with the general XML reader alone. A document is otherwise read by the fast scanner first, which takes
    // the XML that ifcXML writers write, and by the general reader only when the scanner does not read it (the
    // two read the same documents to the same models).
    bool generalReader = false;
    // Told as the fast scanner's read of a file (ReadXmlFile) passes each megabyte or so: the bytes passed and
    // the file's size. May be empty.
    std::function<void(uint64_t bytesRead, uint64_t fileSize)> progress;
};

struct XmlReadStats {
    uint64_t instances = 0;
    bool scanned = false; // read by the fast scanner (else by the general XML reader)
};

// Reads a document from memory into `model` (which should be empty). On failure the model is emptied.
bool ReadXmlBuffer(const char* data, size_t size, Model& model, const XmlReadOptions& options, XmlError& err,
                   XmlReadStats* stats = nullptr);
// The same from a file, read where it is mapped (no copy of it is held; the pages read leave memory as the read
// goes on). A file cut short, grown or rewritten while it is read is refused (edmiE_IO, "changed while it was
// read") and the model emptied.
bool ReadXmlFile(const std::string& path, Model& model, const XmlReadOptions& options, XmlError& err,
                 XmlReadStats* stats = nullptr);

} // namespace edmkit::xml
