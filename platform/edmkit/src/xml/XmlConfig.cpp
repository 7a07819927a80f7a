// XML configurations kept with the database, and the default namespaces of schemas.
#include "xml/XmlConfig.h"

#include "xml/XmlNames.h"
#include "xml/XmlText.h"

#include "core/IdSpace.h"
#include "core/ReplacingFile.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace edmkit::xml {

namespace fs = std::filesystem;

// Supplies default namespaces and schema locations, takes a configuration's name from its XML
// text, and keeps configurations in one file in the database folder. ConfigurationName runs a SAX
// parse with RootId as handler and needs the Xerces platform initialised by its caller. An
// XmlConfigurations object loads the file when it is made, and Put changes the list and has Save
// rewrite the file whole. Ids are not stored: IdFor gives them out from a map that lasts as long
// as the process, so a store loaded again shows the same ones.
std::string DefaultNamespace(const SchemaDef& schema) {
    if (NamesEqual(schema.name, kIfc2x2SchemaName)) return kIfc2x2Namespace;
    return "urn:edmkit:schema:" + schema.name;
}

// Only ASCII capitals are lowered, independent of the locale: a schema named Abc_1 gives
// abc_1.xsd.
std::string DefaultSchemaLocation(const SchemaDef& schema) {
    if (NamesEqual(schema.name, kIfc2x2SchemaName)) return kIfc2x2SchemaLocation;
    std::string s = schema.name;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s + ".xsd";
}

namespace {

// The file must begin with exactly these bytes, line end included, or the store starts empty.
constexpr const char* kFileMagic = "EDMKIT-XML-CONFIGURATIONS 1\n";
// The bound is 16777216 bytes, a number of eight digits, so the nine digits ReadField accepts are
// enough for every permitted length.
constexpr size_t kMaxField = 16u << 20; // a stored text longer than this is damage, not a configuration

// C++ has no arrays of length zero, so one byte stands here and the source made from it is given
// length 0.
const XMLByte kNoBytes[] = {0};

// Takes the root element's id and refuses every external entity.
class RootId : public xercesc::DefaultHandler {
public:
    // An empty reason means nothing has gone wrong. ConfigurationName treats any text in it as
    // failure, even when the parse came to its end.
    std::string id, reason;
    bool seenRoot = false;
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes& attrs) override {
        // Only the first start tag is looked at, so ids of nested elements cannot replace the
        // root's.
        if (seenRoot) return;
        seenRoot = true;
        for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
            const XMLCh* n = attrs.getLocalName(i);
            const XMLCh* u = attrs.getURI(i);
            // The attribute must be in no namespace, so xml:id does not count. The name is
            // compared unit by unit because XMLCh holds UTF-16.
            if ((!u || !*u) && n && n[0] == 'i' && n[1] == 'd' && n[2] == 0) {
                const XMLCh* v = attrs.getValue(i);
                std::u16string_view view(reinterpret_cast<const char16_t*>(v));
                AppendUtf8(id, view.data(), view.size());
            }
        }
    }
    // The base class throws on a fatal error and ignores an ordinary one; here both are noted, so
    // either makes the configuration fail.
    void fatalError(const xercesc::SAXParseException& e) override { Note(e); }
    void error(const xercesc::SAXParseException& e) override { Note(e); }
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
        if (reason.empty()) reason = "the configuration uses an external entity";
        // The parser takes ownership of the source and deletes it. An empty source is given
        // because null would leave the entity to the parser's default handling.
        return new xercesc::MemBufInputSource(kNoBytes, 0, "", false);
    }
    // The same bound on entities as the ifcXML reader's (XmlNames.h); a longer entity stops the read at once.
    void internalEntityDecl(const XMLCh* const, const XMLCh* const value) override {
        const size_t length = std::u16string_view(reinterpret_cast<const char16_t*>(value)).size();
        if (length <= kMaxEntityValueChars) return;
        if (reason.empty())
            reason = "the configuration declares an entity of " + std::to_string(length) + " characters, more than " +
                     std::to_string(kMaxEntityValueChars);
        // Leaves the parser at once and ends in the catch of ConfigurationName, which keeps the
        // reason set above.
        throw TooLarge{};
    }
    struct TooLarge {};

private:
    void Note(const xercesc::SAXParseException& e) {
        // The first problem is kept, since later ones often only follow from it.
        if (!reason.empty()) return;
        std::u16string_view m(reinterpret_cast<const char16_t*>(e.getMessage()));
        reason = "line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) + ": ";
        AppendUtf8(reason, m.data(), m.size());
    }
};

// Ids by database folder, schema and name, for the life of the process.
std::map<std::string, SdaiId>& KnownIds() {
    static std::map<std::string, SdaiId> ids;
    return ids;
}

// Reads a length line, that many bytes and a line feed: "3", line feed, "abc", line feed gives
// abc. Counting bytes lets a text hold line breaks of its own. The end of the file also answers
// false.
bool ReadField(std::istream& in, std::string& out) {
    std::string len;
    // Nine digits at most keep the conversion from overflowing, and the limit below is checked
    // before any memory is taken.
    if (!std::getline(in, len) || len.empty() || len.size() > 9) return false;
    for (char c : len)
        if (c < '0' || c > '9') return false;
    const size_t n = size_t(std::stoul(len));
    if (n > kMaxField) return false;
    out.assign(n, '\0');
    if (n && !in.read(out.data(), std::streamsize(n))) return false;
    return in.get() == '\n';
}

void WriteField(std::ostream& out, const std::string& s) { out << s.size() << '\n' << s << '\n'; }

} // namespace

// An empty text gets the default name without a parse. On success only name is set, on failure
// only reason.
bool ConfigurationName(std::string_view text, std::string& name, std::string& reason) {
    if (text.empty()) {
        name = kDefaultConfigurationName;
        return true;
    }
    using xercesc::XMLUni;
    // The reader keeps plain pointers to the handler and the security manager, so both are
    // declared before it and outlive it.
    RootId handler;
    try {
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(XMLSize_t(kEntityExpansionLimit));
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        reader->setEntityResolver(&handler);
        reader->setDeclarationHandler(&handler);
        // Only well-formedness matters for finding the id, so validation and the loading of
        // schemas and external DTDs are switched off.
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgXercesSchema, false);
        reader->setFeature(XMLUni::fgXercesLoadSchema, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), XMLSize_t(text.size()),
                                          "", false);
        reader->parse(source);
    } catch (...) {
        // A reason noted by the handler says more than the exception, so the general text is used
        // only when there is none.
        if (handler.reason.empty()) handler.reason = "the configuration text cannot be read";
    }
    if (!handler.reason.empty()) {
        reason = handler.reason;
        return false;
    }
    if (handler.id.empty()) {
        reason = "the configuration's root element has no id";
        return false;
    }
    name = handler.id;
    return true;
}

// A missing file, or one with another beginning, gives an empty store and no error.
XmlConfigurations::XmlConfigurations(std::string folder) : folder_(std::move(folder)) {
    std::ifstream in(fs::path(folder_) / kConfigurationFile, std::ios::binary);
    if (!in) return;
    std::string magic(std::strlen(kFileMagic), '\0');
    if (!in.read(magic.data(), std::streamsize(magic.size())) || magic != kFileMagic) return;
    // A damaged file keeps what was read before the damage.
    for (;;) {
        // The regular end of the file leaves the loop the same way as damage does: a record that
        // lacks any of its five fields is dropped.
        auto c = std::make_unique<XmlConfiguration>();
        if (!ReadField(in, c->schemaName) || !ReadField(in, c->name) || !ReadField(in, c->nameSpace) ||
            !ReadField(in, c->schemaLocation) || !ReadField(in, c->text))
            break;
        c->id = IdFor(c->schemaName, c->name);
        items_.push_back(std::move(c));
    }
}

SdaiId XmlConfigurations::IdFor(const std::string& schemaName, const std::string& name) const {
    std::error_code ec;
    // Different spellings of the same folder must lead to the same ids, so the path is made
    // canonical; if that fails, the text as given is used.
    fs::path p = fs::weakly_canonical(fs::path(folder_), ec);
    // The null characters keep the parts apart, so schema AB with name C and schema A with name BC
    // have different keys.
    std::string key = (ec ? folder_ : p.string()) + '\0' + ToUpperName(schemaName) + '\0' + name;
    // A new key starts with the value 0, which marks an id not yet given out.
    SdaiId& id = KnownIds()[key];
    if (!id) id = IdSpace::Instance().Allocate(ObjectKind::Other, nullptr);
    return id;
}

// The entries are held through unique_ptr, so the pointer stays good when the list grows, but not
// beyond the life of the store.
const XmlConfiguration* XmlConfigurations::Find(const SchemaDef& schema, std::string_view name) const {
    for (const auto& c : items_)
        if (NamesEqual(c->schemaName, schema.name) && c->name == name) return c.get();
    return nullptr;
}

const XmlConfiguration* XmlConfigurations::ById(SdaiId id) const {
    for (const auto& c : items_)
        if (c->id == id) return c.get();
    return nullptr;
}

std::vector<const XmlConfiguration*> XmlConfigurations::Of(const SchemaDef& schema) const {
    std::vector<const XmlConfiguration*> out;
    for (const auto& c : items_)
        if (NamesEqual(c->schemaName, schema.name)) out.push_back(c.get());
    return out;
}

// Adds a configuration or replaces the one of the same schema and name. The id is handed out only
// after the file is saved; if saving fails, the list is put back as it was.
EdmiError XmlConfigurations::Put(const SchemaDef& schema, const std::string& name, const std::string& nameSpace,
                                 const std::string& schemaLocation, const std::string& text, SdaiId& id) {
    XmlConfiguration* c = const_cast<XmlConfiguration*>(Find(schema, name));
    std::unique_ptr<XmlConfiguration> added;
    XmlConfiguration before;
    if (c) {
        before = *c;
    } else {
        added = std::make_unique<XmlConfiguration>();
        c = added.get();
        c->schemaName = schema.name;
        c->name = name;
        // Moving the unique_ptr does not move the object, so c still points to the entry now in
        // the list.
        items_.push_back(std::move(added));
    }
    c->nameSpace = nameSpace;
    c->schemaLocation = schemaLocation;
    c->text = text;
    if (!Save()) {
        // A replaced entry got its id when it was loaded or put, so a non-zero id here means
        // restoring it; otherwise the entry is the new one at the end and is removed.
        if (before.id) *c = before;
        else items_.pop_back();
        return edmiE_IO;
    }
    c->id = IdFor(c->schemaName, c->name);
    id = c->id;
    return edmiOK;
}

// The fields must be written in the order the constructor reads them. The whole content is built
// in memory first and handed over in one call.
bool XmlConfigurations::Save() const {
    const fs::path target = fs::path(folder_) / kConfigurationFile;
    std::ostringstream out;
    out << kFileMagic;
    for (const auto& c : items_) {
        WriteField(out, c->schemaName);
        WriteField(out, c->name);
        WriteField(out, c->nameSpace);
        WriteField(out, c->schemaLocation);
        WriteField(out, c->text);
    }
    const std::string bytes = out.str();
    return WriteFileReplacing(target.string(), bytes.data(), bytes.size());
}

} // namespace edmkit::xml
