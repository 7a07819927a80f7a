// CX_Expat_XMLParser: the SAX2 handler that builds a CXMLParser's tag tree while Xerces-C reads a document.
#pragma once

#include "foundation/CXMLParser.h"

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <memory>

// The documents come from outside (XML files and resources): the reader never loads an external DTD and
// never fetches an external entity (it reads as empty), a document makes at most kEntityExpansionLimit entity
// references and an internal entity holds at most kMaxEntityValueChars characters (so that its entities expand
// to a bounded text whatever the file's size; a longer entity, or attribute default, fails the parse at its
// declaration), and elements
// nest at most kMaxDepth deep. The XML platform must have been initialised (the host does that).
class CX_Expat_XMLParser : public CXMLParser, public xercesc::DefaultHandler {
public:
    static constexpr int32_t kMaxDepth = 256;                  // deeper documents fail to parse
    static constexpr XMLSize_t kEntityExpansionLimit = 10000; // entity references per document
    static constexpr XMLSize_t kMaxEntityValueChars = 1024;   // characters of an internal entity's text

    CX_Expat_XMLParser();
    ~CX_Expat_XMLParser() override;

    bool Parse(const CXString& title, const CXString& document) override;

    // Content events.
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                      const xercesc::Attributes& attributes) override;
    void characters(const XMLCh* chars, const XMLSize_t length) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
    // Refuses every external entity and DTD by handing over an empty document.
    xercesc::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;
    // Stops the parse at an internal entity longer than kMaxEntityValueChars.
    void internalEntityDecl(const XMLCh* name, const XMLCh* value) override;
    // Stops the parse at an attribute default longer than kMaxEntityValueChars: the reader copies a default into
    // every element that lacks the attribute, as it expands an entity, but without counting the copies.
    void attributeDecl(const XMLCh* elementName, const XMLCh* attributeName, const XMLCh* type, const XMLCh* mode,
                       const XMLCh* value) override;

private:
    void FinishOpenTags();

    std::unique_ptr<xercesc::SecurityManager> security_;
    std::unique_ptr<xercesc::SAX2XMLReader> reader_;
    CXMLTag* current_ = nullptr; // innermost open element, not owned
};
