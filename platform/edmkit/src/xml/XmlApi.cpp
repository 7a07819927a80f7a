// The C API of ifcXML documents over the reader, the writer and the configurations: argument checks, model
// lookup, the XML platform, error texts and codes.
#include "edmkit/sdai_memory.h"
#include "edmkit/sdai_xml.h"

#include "core/Errors.h"
#include "model/Database.h"
#include "xml/XmlConfig.h"
#include "xml/XmlNames.h"
#include "xml/XmlReader.h"
#include "xml/XmlWriter.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace edmkit::xml {
namespace {

// Carries out the C calls that store and find XML configurations, make and free document handles,
// and write or read a model as an XML document. The configuration and document calls clear the
// last error text, check their arguments, find the current database and the model's slot, and only
// then hand over to the store, the writer or the reader. Failures of these calls pass through
// Report, whose text edmiGetXMLErrorText gives back. The error text and the report lines are
// globals shared by the whole process, so they describe the latest call that set them.
std::string g_lastXmlError;
std::vector<std::string> g_lastXmlReport; // the lines of the last lenient read

bool Empty(const char* s) { return !s || !*s; }

// Records a failure's text, then reports the code. Last thing a call does: the installed handler may throw.
EdmiError Report(EdmiError code, std::string text) {
    g_lastXmlError = std::move(text);
    return Fail(code);
}

// The XML platform for the length of a call; the host normally holds it initialised already, and the
// platform counts its initialisations.
struct XmlPlatform {
    bool ok = false;
    XmlPlatform() {
        // An exception must not leave through the C functions that use this, so a failed start
        // only leaves ok false, which the callers test.
        try {
            xercesc::XMLPlatformUtils::Initialize();
            ok = true;
        } catch (...) {
        }
    }
    ~XmlPlatform() {
        // Only an initialisation that succeeded is undone, which keeps the platform's count in
        // balance with the host's own.
        if (ok) xercesc::XMLPlatformUtils::Terminate();
    }
};

// The id comes straight from the host, so callers must test the result for null before using the
// slot.
ModelSlot* SlotOf(SdaiModel id) { return IdSpace::Instance().Find<ModelSlot>(id, ObjectKind::Model); }

// A model opened for the call, closed again at the end when it was closed before.
struct OpenedModel {
    // Both pointers stay null unless the call itself opened the model, so a model the host had
    // open is left open.
    Database* db = nullptr;
    ModelSlot* slot = nullptr;
    ~OpenedModel() {
        if (db && slot && slot->model) db->CloseModel(*slot);
    }
};

} // namespace
} // namespace edmkit::xml

using namespace edmkit;
using namespace edmkit::xml;

// Stores the text under the id of its root element, or under the default name when the text is
// empty or null. A configuration with the same schema and name is replaced. The unnamed parameters
// are ignored.
extern "C" EdmiError edmiCreateXMLConfiguration(SdaiSchema schema, const char* configurationText,
                                                const char* nameSpace, const char*, const char* schemaLocation,
                                                SdaiInteger, SdaiInteger* reserved3,
                                                SdaiXmlConfiguration* configuration) {
    LogCall("edmiCreateXMLConfiguration");
    g_lastXmlError.clear();
    // Results are zeroed before any check, so a failed call leaves 0 behind and not an old value.
    if (reserved3) *reserved3 = 0;
    if (configuration) *configuration = 0;
    const SchemaDef* s = SchemaById(schema);
    if (!configuration || !s || Empty(nameSpace))
        return Report(edmiE_BAD_PARAMETER, "a schema, a namespace and a place for the id are required");
    Database* db = Database::Current();
    if (!db) return Report(edmiE_NOT_OPEN, "no database is open");
    std::string name, reason;
    {
        // The block ends the platform's use once the name is known. The parser lives inside
        // ConfigurationName and is therefore gone before the platform is terminated.
        XmlPlatform platform;
        if (!platform.ok) return Report(edmiE_NOT_SUPPORTED, "the XML platform cannot be initialised");
        if (!ConfigurationName(configurationText ? configurationText : "", name, reason))
            return Report(edmiE_BAD_PARAMETER, "configuration text: " + reason);
    }
    // Each call reads the store anew from the database folder. Ids still agree between calls
    // because XmlConfigurations keeps them in a map for the whole process.
    XmlConfigurations store(db->Path());
    SdaiId id = 0;
    // The test relies on edmiOK being 0, so the branch is taken for errors only. The id reaches
    // the caller only after the store was saved.
    if (EdmiError e = store.Put(*s, name, nameSpace, schemaLocation ? schemaLocation : "",
                                configurationText ? configurationText : "", id))
        return Report(e, "the configurations of the database cannot be saved");
    *configuration = id;
    ClearError();
    return edmiOK;
}

// The configuration's name must match exactly, letter case included. The entry found belongs to
// the local store, so only its id leaves the call.
extern "C" EdmiError edmiGetXMLConfigurationId(SdaiSchema schema, const char* name,
                                               SdaiXmlConfiguration* configuration) {
    LogCall("edmiGetXMLConfigurationId");
    g_lastXmlError.clear();
    if (configuration) *configuration = 0;
    const SchemaDef* s = SchemaById(schema);
    if (!configuration || !s || Empty(name))
        return Report(edmiE_BAD_PARAMETER, "a schema, a name and a place for the id are required");
    Database* db = Database::Current();
    if (!db) return Report(edmiE_NOT_OPEN, "no database is open");
    XmlConfigurations store(db->Path());
    const XmlConfiguration* c = store.Find(*s, name);
    if (!c) return Report(edmiE_NOT_FOUND, std::string("no XML configuration ") + name + " of " + s->name);
    *configuration = c->id;
    ClearError();
    return edmiOK;
}

// The handle is zeroed, so it names no file at first, and the document calls refuse it until the
// host sets one.
extern "C" EdmiError edmiNewXML(EdmiXml** xml) {
    LogCall("edmiNewXML");
    if (!xml) return Fail(edmiE_BAD_PARAMETER);
    *xml = static_cast<EdmiXml*>(std::calloc(1, sizeof(EdmiXml)));
    if (!*xml) return Fail(edmiE_BAD_PARAMETER);
    ClearError();
    return edmiOK;
}

// Frees the handle alone, which must come from edmiNewXML since calloc and free belong together.
// Nothing its fields refer to is released.
extern "C" EdmiError edmiFreeXML(EdmiXml* xml) {
    LogCall("edmiFreeXML");
    if (!xml) return Fail(edmiE_BAD_PARAMETER);
    std::free(xml);
    ClearError();
    return edmiOK;
}

// Writes the whole model; the aggregate and the other unnamed parameters have no effect. The count
// of instances stays 0 unless the write succeeds.
extern "C" EdmiError edmiWriteXMLDocument(SdaiModel model, SdaiAggr, SdaiInteger, const char*,
                                          SdaiInteger* instancesWritten, const char*, SdaiModel headerModel,
                                          SdaiXmlConfiguration configuration, const char*, SdaiInteger, SdaiInteger,
                                          EdmiXml* xml) {
    LogCall("edmiWriteXMLDocument");
    g_lastXmlError.clear();
    if (instancesWritten) *instancesWritten = 0;
    if (!xml || Empty(xml->fileName)) return Report(edmiE_BAD_PARAMETER, "the XML handle names no file");
    Database* db = Database::Current();
    if (!db) return Report(edmiE_NOT_OPEN, "no database is open");
    ModelSlot* slot = SlotOf(model);
    if (!slot) return Report(edmiE_BAD_PARAMETER, "no model has the id " + std::to_string(model));
    if (!slot->model) return Report(edmiE_NOT_OPEN, "the model " + slot->name + " is not open");
    // An open model may still have its stored content waiting to be decoded, so this comes before
    // the writer walks it.
    if (EdmiError e = db->Decoded(*slot)) return Report(e, "the model " + slot->name + " cannot be read");
    const SchemaDef& schema = slot->model->Schema();

    // The header model may be closed: it is opened for the write and closed again.
    OpenedModel header;
    const Model* headerData = nullptr;
    if (headerModel) {
        ModelSlot* hs = SlotOf(headerModel);
        if (!hs || !NamesEqual(hs->schemaName, kHeaderSchemaName))
            return Report(edmiE_BAD_PARAMETER, "the header model is not a model of " + std::string(kHeaderSchemaName));
        if (!hs->model) {
            if (EdmiError e = db->OpenModel(*hs, true))
                return Report(e, "the header model " + hs->name + " cannot be opened");
            // Set only once the open has succeeded, so the destructor closes exactly what this
            // call opened. It runs at the return, after the writer has finished with headerData.
            header.db = db;
            header.slot = hs;
        } else if (EdmiError e = db->Decoded(*hs)) {
            return Report(e, "the header model " + hs->name + " cannot be read");
        }
        headerData = hs->model.get();
    }

    XmlWriteOptions options;
    if (configuration) {
        XmlConfigurations store(db->Path());
        const XmlConfiguration* c = store.ById(configuration);
        if (!c) return Report(edmiE_BAD_PARAMETER, "no XML configuration has the id " + std::to_string(configuration));
        // The namespace and schema location come from the configuration, so one made for another
        // schema would label the document wrongly.
        if (!NamesEqual(c->schemaName, schema.name))
            return Report(edmiE_BAD_PARAMETER, "the XML configuration " + c->name + " is one of " + c->schemaName +
                                                   ", not of " + schema.name);
        options.nameSpace = c->nameSpace;
        options.schemaLocation = c->schemaLocation;
        options.configuration = c->name;
    }
    XmlError err;
    XmlWriteStats stats;
    bool ok = false;
    try {
        ok = WriteXmlFile(xml->fileName, *slot->model, headerData, options, err, &stats);
    } catch (const std::bad_alloc&) {
        // The error is started afresh, so nothing a half-done write had recorded mixes with this
        // one.
        err = XmlError{};
        err.code = edmiE_OUT_OF_MEMORY;
        err.detail = "out of memory while writing the document";
    }
    if (!ok) return Report(err.code, std::string(xml->fileName) + ": " + err.Message());
    if (instancesWritten) *instancesWritten = SdaiInteger(stats.instances);
    ClearError();
    return edmiOK;
}

// Replaces the content of an open, writable model with that of a document. Until the swap near the
// end the old model is untouched, so a failed read leaves it as it was.
extern "C" EdmiError edmiReadXMLDocument(EdmiXml* xml, SdaiModel model, SdaiInteger* instancesRead,
                                         SdaiInteger readOptions) {
    LogCall("edmiReadXMLDocument");
    g_lastXmlError.clear();
    g_lastXmlReport.clear();
    if (instancesRead) *instancesRead = 0;
    if (!xml || Empty(xml->fileName)) return Report(edmiE_BAD_PARAMETER, "the XML handle names no file");
    Database* db = Database::Current();
    if (!db) return Report(edmiE_NOT_OPEN, "no database is open");
    ModelSlot* slot = SlotOf(model);
    if (!slot) return Report(edmiE_BAD_PARAMETER, "no model has the id " + std::to_string(model));
    if (!slot->model) return Report(edmiE_NOT_OPEN, "the model " + slot->name + " is not open");
    if (slot->readOnly || slot->model->IsReadOnly())
        return Report(edmiE_READ_ONLY, "the model " + slot->name + " is open read-only");
    const SchemaDef& schema = slot->model->Schema();

    XmlReadOptions options;
    options.namespaces.push_back(DefaultNamespace(schema));
    const XmlConfigurations store(db->Path());
    // Documents may use the schema's default namespace or one from its stored configurations. The
    // comparison keeps the default from being listed again.
    for (const XmlConfiguration* c : store.Of(schema))
        if (c->nameSpace != options.namespaces.front()) options.namespaces.push_back(c->nameSpace);

    // The document is read into a model of its own, which takes the old one's place only once it is whole.
    std::unique_ptr<Model> fresh;
    XmlError err;
    XmlReadStats stats;
    ReadReport report;
    // The option is tested as a bit, so others may be set beside it. Without it the report stays
    // empty, and so do the lines kept for the host.
    if (readOptions & EDMI_XML_LENIENT) options.lenient = &report;
    bool ok = false;
    {
        XmlPlatform platform;
        if (!platform.ok) return Report(edmiE_NOT_SUPPORTED, "the XML platform cannot be initialised");
        try {
            fresh = std::make_unique<Model>(slot->id, slot->name, slot->repository, schema);
            ok = ReadXmlFile(xml->fileName, *fresh, options, err, &stats);
        } catch (const std::bad_alloc&) {
            err = XmlError{};
            err.code = edmiE_OUT_OF_MEMORY;
            err.detail = "out of memory while reading the document";
        }
    }
    // Taken over before the result is checked, so a lenient read that fails still leaves its lines
    // to look at.
    g_lastXmlReport = report.Lines();
    if (!ok) {
        // The partly filled model is released before the error handler gets to run.
        fresh.reset();
        return Report(err.code, std::string(xml->fileName) + ": " + err.Message());
    }
    fresh->SetDirty(true);
    // This destroys the old model, so pointers and references into it are dead from here on.
    slot->model = std::move(fresh);
    slot->decodePending = false; // the stored content is replaced whole
    if (instancesRead) *instancesRead = SdaiInteger(stats.instances);
    ClearError();
    return edmiOK;
}

// The pointer holds only until the next call that clears or sets the text. After a configuration
// or document call that succeeded the text is empty.
extern "C" const char* edmiGetXMLErrorText(void) { return g_lastXmlError.c_str(); }

extern "C" SdaiInteger edmiGetXMLReportCount(void) { return SdaiInteger(g_lastXmlReport.size()); }

// Indexes start at 0: with three lines, 2 gives the last and 3 gives null. The next read clears
// the lines and ends the life of the pointer.
extern "C" const char* edmiGetXMLReportLine(SdaiInteger index) {
    if (index < 0 || size_t(index) >= g_lastXmlReport.size()) return nullptr;
    return g_lastXmlReport[size_t(index)].c_str();
}
