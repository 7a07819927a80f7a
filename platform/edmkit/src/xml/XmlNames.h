// Names, namespaces and limits of ifcXML documents (ISO 10303-28, second edition, as the ifcXML 2x2 schema
// uses it), shared by the reader, the writer and the configurations.
#pragma once

#include <cstddef>
#include <string>

namespace edmkit {
class SchemaDef;
}

namespace edmkit::xml {

// The namespace of the envelope (iso_10303_28, its header, uos) and of the wrappers of base-type members.
inline constexpr const char* kCommonNamespace = "urn:iso.org:standard:10303:part(28):version(2):xmlschema:common";
// Envelopes of other documents: the namespaces of ISO 10303-28 ed2 share this prefix (common, and its
// siblings), and the first ifcXML 2x2 documents put their envelope in an OID namespace of the draft standard.
inline constexpr const char* kPart28NamespacePrefix = "urn:iso.org:standard:10303:part(28):version(2):xmlschema:";
inline constexpr const char* kEarlyCommonNamespace = "urn:oid:1.0.10303.28.2.1.1";
// The document namespace of the same draft, which the ifcXML files of most modelling programs use: the root
// (doc:iso_10303_28) is in it, together with doc:express and doc:schema_population, which say which schema
// the data is of and carry nothing else for the model; the header and the wrappers are in
// kEarlyCommonNamespace, the uos in the schema's namespace.
inline constexpr const char* kEarlyDocumentNamespace = "urn:oid:1.0.10303.28.2.1.3";
// Elements named "<type>-wrapper" carry a value of that type (IfcLabel-wrapper, double-wrapper).
inline constexpr const char* kWrapperSuffix = "-wrapper";
inline constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// The target namespace of the ifcXML schema of IFC 2x2 FINAL, and the file name it is published under.
inline constexpr const char* kIfc2x2Namespace = "http://www.iai-tech.org/ifcXML/IFC2x2/FINAL";
inline constexpr const char* kIfc2x2SchemaLocation = "ifc2x2_final.xsd";
inline constexpr const char* kIfc2x2SchemaName = "IFC2X2_FINAL";

// The name of the configuration made from an empty configuration text.
inline constexpr const char* kDefaultConfigurationName = "default";

// Element names of the envelope (common namespace, except uos, which is in the schema's namespace).
inline constexpr const char* kRootElement = "iso_10303_28";
inline constexpr const char* kHeaderElement = "iso_10303_28_header";
inline constexpr const char* kUosElement = "uos";
// doc:express of the draft's document namespace, and its attribute naming the schema of the data.
inline constexpr const char* kExpressElement = "express";
inline constexpr const char* kSchemaNameAttribute = "schema_name";
// The draft standard's name of the wrapper of an integer member; the final edition calls it long-wrapper.
inline constexpr const char* kIntegerWrapper = "integer-wrapper";
// An aggregate member that is itself an aggregate of no named type. The ifcXML schema of IFC 2x2 has no such
// member (its nested aggregates are always named types such as IfcComplexNumber), so the name is this data
// manager's own choice, in the common namespace.
inline constexpr const char* kNestedAggregateElement = "aggregate";

// Limits against hostile documents. Every entity reference (in content, in attribute values and in the DTD,
// nested ones too) brings in the replacement text of one entity, so the two entity limits together bound what
// a document's entities can expand to: 10,000 x 1,024 characters, about 10 million (20 MB as the XML reader's
// UTF-16), whatever the file's size.
constexpr size_t kMaxElementDepth = 256;        // nesting of elements
constexpr size_t kEntityExpansionLimit = 10000; // internal entity references per document
constexpr size_t kMaxEntityValueChars = 1024;   // characters of an internal entity's replacement text

// The namespace and schema file a schema's documents use when no configuration names them: those of ifcXML
// 2x2 for IFC2X2_FINAL, a name of this data manager for any other schema.
std::string DefaultNamespace(const SchemaDef& schema);
std::string DefaultSchemaLocation(const SchemaDef& schema);

} // namespace edmkit::xml
