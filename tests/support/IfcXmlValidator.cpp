// ifcxml_validate: an ifcXML file checked against the IFC 2x2 XML schema by the validating parser, with the
// ISO 10303-28 common namespace mapped to a local copy, and every `ref` checked against the file's `id`s.
//
//   ifcxml_validate --schema IFC2X2_FINAL.xsd --common ex.xsd FILE
//
// Exit 0: valid; 1: errors (one line each: line, column, message); 2: the file or a schema cannot be read.
// The schema's import names the common part by a URL that is never fetched: the parser is given the local file
// for that namespace, and any other entity outside the file is refused.
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace xercesc;

// Both names have to equal the target namespaces of the schemas, because the parser pairs a
// namespace with its local file by them.
constexpr const char* kIfcNamespace = "http://www.iai-tech.org/ifcXML/IFC2x2/FINAL";
constexpr const char* kCommonNamespace = "urn:iso.org:standard:10303:part(28):version(2):xmlschema:common";
// The limit applies to parser errors and to dangling refs separately, so up to 100 such lines can
// be listed.
constexpr size_t kMaxReported = 50;  // errors listed; the count says how many more

std::string Utf8(const XMLCh* text) {
    if (!text)
        return {};
    // The buffer comes from the Xerces allocator and has to go back through XMLString::release, so
    // this may run only between Initialize and Terminate.
    char* bytes = XMLString::transcode(text);
    std::string out = bytes ? bytes : "";
    XMLString::release(&bytes);
    return out;
}

// Owns a transcoded string for the length of one call: the pointer from get() dies with the
// object, which for a temporary is the end of the full expression. Copying is disabled because two
// owners would release the same buffer.
class XStr {
public:
    explicit XStr(const std::string& text) : text_(XMLString::transcode(text.c_str())) {}
    ~XStr() { XMLString::release(&text_); }
    XStr(const XStr&) = delete;
    XStr& operator=(const XStr&) = delete;
    const XMLCh* get() const { return text_; }

private:
    XMLCh* text_;
};

// The two schemas are read from their local files; everything else outside the file is refused (an unreachable
// URL would otherwise stall the run or let a file pull in what it likes).
class LocalSchemas : public EntityResolver {
public:
    LocalSchemas(std::string schema, std::string common) : schema_(std::move(schema)), common_(std::move(common)) {}

    // The parser takes ownership of the returned source. A null result would make it open the
    // system id itself, so every path through here returns a local file.
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
        const std::string system = Utf8(systemId);
        const std::string file = std::filesystem::path(system).filename().string();
        if (file == "ex.xsd")
            return new LocalFileInputSource(XStr(common_).get());
        if (system == schema_ || file == std::filesystem::path(schema_).filename().string())
            return new LocalFileInputSource(XStr(schema_).get());
        // Kept for Validate, which counts each refusal as an error, whatever the parser makes of
        // the substitute path.
        refused.push_back(system);
        return new LocalFileInputSource(XStr(std::filesystem::path(common_).parent_path() / "refused").get());
    }

    std::vector<std::string> refused;

private:
    std::string schema_;
    std::string common_;
};

// Serves one reader as both content handler and error handler, gathering ids, refs and messages
// during the parse; Validate compares them afterwards.
class Collector : public DefaultHandler {
public:
    void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const Attributes& attributes) override {
        line_ = locator_ ? locator_->getLineNumber() : 0;
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
            const std::string name = Utf8(attributes.getLocalName(i));
            // Only attributes without a namespace are collected, so a prefixed one such as
            // xlink:ref is passed over.
            if (!attributes.getURI(i) || *attributes.getURI(i) == 0) {
                if (name == "id")
                    ids.insert(Utf8(attributes.getValue(i)));
                else if (name == "ref")
                    refs.emplace_back(Utf8(attributes.getValue(i)), line_);
            }
        }
    }
    // The locator belongs to the parser; it is read only inside startElement, while the parse is
    // running.
    void setDocumentLocator(const Locator* locator) override { locator_ = locator; }
    void startDocument() override {}
    void error(const SAXParseException& e) override { Add(e); }
    // Recorded rather than thrown, so parse() returns normally and Validate can still print what
    // was gathered.
    void fatalError(const SAXParseException& e) override { Add(e); }
    void warning(const SAXParseException&) override {}

    void Add(const SAXParseException& e) {
        // Counted before the limit is tested, so errorCount stays exact when the message is
        // dropped.
        ++errorCount;
        if (errors.size() < kMaxReported)
            errors.push_back(std::to_string(e.getLineNumber()) + ":" + std::to_string(e.getColumnNumber()) + ": " +
                             Utf8(e.getMessage()));
    }

    std::set<std::string> ids;
    // Each ref is kept with its line until the end, since the id it names may come later in the
    // file.
    std::vector<std::pair<std::string, XMLFileLoc>> refs;
    std::vector<std::string> errors;
    size_t errorCount = 0;

private:
    const Locator* locator_ = nullptr;
    XMLFileLoc line_ = 0;
};

int Validate(const std::string& schema, const std::string& common, const std::string& file) {
    // The reader is destroyed when Validate returns or throws, and so before main calls Terminate.
    std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgSAX2CoreValidation, true);
    // With dynamic validation on, a document that names no grammar would go unvalidated; off, it
    // is reported as invalid.
    reader->setFeature(XMLUni::fgXercesDynamic, false);
    reader->setFeature(XMLUni::fgXercesSchema, true);
    reader->setFeature(XMLUni::fgXercesSchemaFullChecking, true);
    // Makes parse() use the grammars that loadGrammar caches below.
    reader->setFeature(XMLUni::fgXercesUseCachedGrammarInParse, true);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    LocalSchemas resolver(schema, common);
    reader->setEntityResolver(&resolver);
    Collector collector;
    reader->setContentHandler(&collector);
    reader->setErrorHandler(&collector);
    // The file's own xsi:schemaLocation names a file beside it; the schemas given here are what counts.
    const std::string locations = std::string(kIfcNamespace) + " " + schema + " " + kCommonNamespace + " " + common;
    // The value is a list of namespace and location pairs split at white space, so neither path
    // may contain a blank.
    reader->setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation, const_cast<XMLCh*>(XStr(locations).get()));
    // The common schema is loaded first because the other one imports it. A schema with errors may
    // still yield a grammar, hence the look at errorCount as well; anything collected here is the
    // schemas' fault and gives 2, not 1.
    if (!reader->loadGrammar(LocalFileInputSource(XStr(common).get()), Grammar::SchemaGrammarType, true) ||
        !reader->loadGrammar(LocalFileInputSource(XStr(schema).get()), Grammar::SchemaGrammarType, true) ||
        collector.errorCount > 0) {
        std::fprintf(stderr, "ifcxml_validate: cannot read the schemas %s and %s\n", schema.c_str(), common.c_str());
        for (const std::string& e : collector.errors)
            std::fprintf(stderr, "  %s\n", e.c_str());
        return 2;
    }
    // Tested before the parse so that a missing file or a folder gives exit code 2 instead of
    // being reported as an invalid document.
    if (!std::filesystem::is_regular_file(file)) {
        std::fprintf(stderr, "ifcxml_validate: %s: no such file\n", file.c_str());
        return 2;
    }
    reader->parse(LocalFileInputSource(XStr(file).get()));
    // These lines are not limited, but each one also counts in the total below, so the two stay in
    // step.
    for (const std::string& r : resolver.refused)
        collector.errors.push_back("refused to read " + r);
    size_t dangling = 0;
    for (const auto& [ref, line] : collector.refs)
        if (!collector.ids.count(ref) && ++dangling <= kMaxReported)
            collector.errors.push_back(std::to_string(line) + ": ref=\"" + ref + "\" names no id of the file");
    // With 120 parser errors, 60 dangling refs and no refusal the total is 180; 50 + 50 lines are
    // listed, and the last line says "and 80 more".
    const size_t total = collector.errorCount + dangling + resolver.refused.size();
    if (total == 0)
        return 0;
    // Findings about the file go to standard output, while failures to run the check go to
    // standard error.
    for (const std::string& e : collector.errors)
        std::printf("%s: %s\n", file.c_str(), e.c_str());
    if (total > collector.errors.size())
        std::printf("%s: and %zu more\n", file.c_str(), total - collector.errors.size());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string schema, common, file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option needs a value after it; as the last argument it is handled like a file name.
        if ((a == "--schema" || a == "--common") && i + 1 < argc)
            (a == "--schema" ? schema : common) = argv[++i];
        else if (file.empty())
            file = a;
        else
            file.clear(), schema.clear();
    }
    // Also reached with two file names: for "--schema S --common C A B", A becomes the file, then
    // B clears both file and schema.
    if (schema.empty() || common.empty() || file.empty()) {
        std::fprintf(stderr, "usage: ifcxml_validate --schema IFC2X2_FINAL.xsd --common ex.xsd FILE\n");
        return 2;
    }
    // Has to come before any other use of Xerces, the transcoding in XStr and Utf8 included.
    XMLPlatformUtils::Initialize();
    // Stays 2 when Validate throws, so a parser that breaks off is never taken for a valid or an
    // invalid file.
    int code = 2;
    try {
        code = Validate(schema, common, file);
    } catch (const XMLException& e) {
        std::fprintf(stderr, "ifcxml_validate: %s: %s\n", file.c_str(), Utf8(e.getMessage()).c_str());
    } catch (const SAXException& e) {
        std::fprintf(stderr, "ifcxml_validate: %s: %s\n", file.c_str(), Utf8(e.getMessage()).c_str());
    } catch (...) {
        // Catches what has neither Xerces base class, such as the standard library's exceptions or
        // the Xerces out-of-memory exception.
        std::fprintf(stderr, "ifcxml_validate: %s: the parser failed\n", file.c_str());
    }
    // Comes after the handlers, when the reader, the transcoded strings and a caught exception
    // have all been destroyed; they need the platform to release their memory.
    XMLPlatformUtils::Terminate();
    return code;
}
