/* The data manager's C API for ifcXML documents (ISO 10303-28, second edition, in the form of the ifcXML
   schemas): XML configurations, and reading and writing a model as a document.

   XML configurations are kept per schema in the open database (they persist with it) and are named by the
   `id` of their configuration text's root element ("i-ifc2x2"). A configuration gives a document its
   namespace, its schema location and its name on the uos element; the reader accepts documents in the
   namespace of any configuration of the model's schema, and in the schema's own default namespace (that of
   ifcXML 2x2 for IFC2X2_FINAL).

   An XML handle (edmiNewXML) carries the document's file name in its first field, which the caller sets and
   keeps alive while the handle is used. Reads and writes report failures as the other calls do
   (sdaiErrorQuery, the installed error handler): 12 for a missing argument or an unknown model, header model
   or configuration, 13 when a model or the database is not open, 15 for a read into a model opened
   read-only, 20 when the file cannot be read or written, 28 (edmiE_XML_SYNTAX) for a document that is not
   well-formed or does not fit the schema. A failed read leaves the model as it was; a failed write leaves
   the target file as it was. edmiGetXMLErrorText gives the last failure's text with its line and column.
   Not thread-safe. */
#pragma once

#include "edmkit/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A document that is not well-formed XML, or whose content does not fit the ifcXML form of the schema. */
#define edmiE_XML_SYNTAX 28

/* Option bit of the read and the write: the document is an IFC exchange document (no effect here). */
#define EDMI_XML_IFC_DOCUMENT 0x2000000
/* Option bit of the read: skip what does not map onto the schema (an unknown entity or attribute element, a
   value that does not parse or fit, a reference to a missing instance or one of the wrong entity), with a
   report line for each case, and read everything else (docs/edmkit-lenient-reading.md). Strict without it. */
#define EDMI_XML_LENIENT 0x1000

typedef SdaiId SdaiXmlConfiguration;

/* The handle of one document read or write. */
typedef struct EdmiXml {
    const char* fileName; /* set by the caller; not copied, not freed */
    SdaiInteger reserved[7];
} EdmiXml;

/* Creates (or, for a name that exists, replaces the text of) a configuration of `schema` in the open
   database. `configurationText`: an ISO 10303-28 configuration document whose root element's `id` names the
   configuration; null or empty makes the configuration "default". `nameSpace`: the documents' namespace
   (required). `schemaLocation`: the XML schema file named in documents (may be null). `reserved1` (null),
   `reserved2` (0) and `reserved3` (may be null, receives 0) are not used. `*configuration` receives the id,
   which stays the same for that name in that database for the life of the process. */
EdmiError edmiCreateXMLConfiguration(SdaiSchema schema, const char* configurationText, const char* nameSpace,
                                     const char* reserved1, const char* schemaLocation, SdaiInteger reserved2,
                                     SdaiInteger* reserved3, SdaiXmlConfiguration* configuration);

/* The id of the configuration `name` of `schema` in the open database; 4 (and *configuration 0) when none. */
EdmiError edmiGetXMLConfigurationId(SdaiSchema schema, const char* name, SdaiXmlConfiguration* configuration);

/* A new handle, all fields zero; release it with edmiFreeXML. */
EdmiError edmiNewXML(EdmiXml** xml);
EdmiError edmiFreeXML(EdmiXml* xml);

/* Writes the open model `model` as a document to xml->fileName, with the header texts of `headerModel` (an
   open or closed model of schema "header_section_schema"; 0 for none) and the namespace of `configuration`
   (0: the schema's default). `*instancesWritten` (may be null) receives the number of instances written.
   `reserved1` to `reserved3`, `reserved4`, `reserved5` and `reserved6`: pass 0. */
EdmiError edmiWriteXMLDocument(SdaiModel model, SdaiAggr reserved1, SdaiInteger reserved2, const char* reserved3,
                               SdaiInteger* instancesWritten, const char* reserved4, SdaiModel headerModel,
                               SdaiXmlConfiguration configuration, const char* reserved5, SdaiInteger reserved6,
                               SdaiInteger options, EdmiXml* xml);

/* Reads the document xml->fileName into `model` (open read-write), replacing its instances once the whole
   document has been read. `*instancesRead` (may be null) receives the number of instances read. No header
   model is written. Both envelope forms of ifcXML 2x2 documents and both value styles are read (see
   docs/edmkit-ifcxml.md); `options` may hold EDMI_XML_LENIENT. */
EdmiError edmiReadXMLDocument(EdmiXml* xml, SdaiModel model, SdaiInteger* instancesRead, SdaiInteger options);

/* The report of the last edmiReadXMLDocument: the number of its lines, and line `index` (from 0) or null
   when there is no such line ("line 12, column 5 (i42): unknown entity element <IfcFoo>: element skipped").
   Lines exist only after a lenient read; at most 10000 are kept, a last line counts the rest. Owned by the
   data manager, valid until the next edmiReadXMLDocument. */
SdaiInteger edmiGetXMLReportCount(void);
const char* edmiGetXMLReportLine(SdaiInteger index);

/* The text of the last failed read or write ("line 12, column 5 (i42): expected ..."), empty after a
   success. Owned by the data manager, valid until the next XML call. */
const char* edmiGetXMLErrorText(void);

/* The same calls under the spelling with "Xml". */
#define edmiCreateXmlConfiguration edmiCreateXMLConfiguration
#define edmiGetXmlConfigurationId edmiGetXMLConfigurationId
#define edmiWriteXmlDocument edmiWriteXMLDocument
#define edmiReadXmlDocument edmiReadXMLDocument
#define edmiNewXml edmiNewXML
#define edmiFreeXml edmiFreeXML

#ifdef __cplusplus
}
#endif
