// Reading an XML document with the Xerces-C SAX2 reader into the tag tree.
#include "foundation/CX_Expat_XMLParser.h"

#include "foundation/CXMLTag.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <climits>
#include <string>

using namespace xercesc;

namespace {

// Thrown from a handler to stop a document that nests too deep or declares too long an entity; Parse answers
// false.
struct TooDeep {};
struct TooLong {};

const XMLByte kNoBytes[] = {0};

// Names and texts from the reader, through the host's conversion. An empty text keeps a buffer, so that an
// empty attribute value is still an attribute.
CXString Narrow(const XMLCh* text) {
    CXString s(static_cast<const char16_t*>(text));
    if (!s.HasBuffer())
        s.Reserve(1);
    return s;
}

} // namespace

CX_Expat_XMLParser::CX_Expat_XMLParser() {
    try {
        security_ = std::make_unique<SecurityManager>();
        security_->setEntityExpansionLimit(kEntityExpansionLimit);
        reader_.reset(XMLReaderFactory::createXMLReader());
        reader_->setContentHandler(this);
        reader_->setErrorHandler(this);
        reader_->setEntityResolver(this);
        reader_->setDeclarationHandler(this);
        reader_->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader_->setFeature(XMLUni::fgXercesSchema, false);
        reader_->setFeature(XMLUni::fgXercesLoadSchema, false);
        reader_->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader_->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader_->setProperty(XMLUni::fgXercesSecurityManager, security_.get());
    } catch (...) {
        // Without a reader every Parse answers false.
        reader_.reset();
    }
}

CX_Expat_XMLParser::~CX_Expat_XMLParser() {
    // The reader goes first: it refers to the security manager and to this handler.
    reader_.reset();
}

bool CX_Expat_XMLParser::Parse(const CXString& title, const CXString& document) {
    if (!reader_)
        return false;
    CXXMLProgress* outer = CXXMLProgress::Current();
    std::unique_ptr<CXXMLProgress> progress;
    bool ok = false;
    try {
        progress = std::make_unique<CXXMLProgress>(title, document, progressWindowMaker);
        CXXMLProgress::SetCurrent(progress.get());
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.GetText()),
                                 XMLSize_t(document.GetLength()), "", false);
        reader_->parse(source);
        ok = true;
    } catch (...) {
        ok = false;
    }
    CXXMLProgress::SetCurrent(outer);
    FinishOpenTags();
    current_ = nullptr;
    depth = 0;
    return ok;
}

void CX_Expat_XMLParser::startElement(const XMLCh*, const XMLCh*, const XMLCh* qName,
                                      const Attributes& attributes) {
    ++depth;
    if (depth > kMaxDepth)
        throw TooDeep();
    try {
        CXString name = Narrow(qName);
        if (CXXMLProgress* progress = CXXMLProgress::Current())
            progress->Step(name);
        auto tag = std::make_unique<CXMLTag>();
        tag->name = name;
        tag->level = depth;
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            tag->AddAttribute(Narrow(attributes.getQName(i)), Narrow(attributes.getValue(i)));
        CXMLTag* added = static_cast<CXMLTag*>(tags.AddNode(current_, tag.get()));
        if (added) {
            tag.release();
            current_ = added;
        }
    } catch (...) {
        // The element is lost; its children go under its parent.
    }
}

void CX_Expat_XMLParser::characters(const XMLCh* chars, const XMLSize_t length) {
    if (!current_ || !chars || length == 0)
        return;
    try {
        // The reader hands over pieces of any size; the text is trimmed once the element closes, so that
        // where the pieces break does not change it.
        std::u16string piece(reinterpret_cast<const char16_t*>(chars), length);
        CXString converted(piece.c_str());
        CXString& text = current_->text;
        // Strings grow by a fixed step; a long text in many pieces grows geometrically here instead.
        int64_t needed = int64_t(text.GetLength()) + converted.GetLength() + 1;
        if (needed > text.GetCapacity() && needed <= INT32_MAX / 2)
            text.Reserve(int32_t(std::max<int64_t>(needed, int64_t(text.GetCapacity()) * 2)));
        text.Append(converted);
    } catch (...) {
    }
}

void CX_Expat_XMLParser::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
    // A lost element has no tag; only the closing of the current tag moves up.
    if (current_ && current_->level == depth) {
        current_->text.Trim();
        CXTreeNode* up = tags.GetUp(current_);
        current_ = up && up->GetNodeType() == CXMLTag::kNodeType ? static_cast<CXMLTag*>(up) : nullptr;
    }
    --depth;
}

InputSource* CX_Expat_XMLParser::resolveEntity(const XMLCh*, const XMLCh*) {
    return new MemBufInputSource(kNoBytes, 0, "", false);
}

void CX_Expat_XMLParser::FinishOpenTags() {
    for (CXMLTag* tag = current_; tag;) {
        tag->text.Trim();
        CXTreeNode* up = tags.GetUp(tag);
        tag = up && up->GetNodeType() == CXMLTag::kNodeType ? static_cast<CXMLTag*>(up) : nullptr;
    }
}

void CX_Expat_XMLParser::internalEntityDecl(const XMLCh*, const XMLCh* value) {
    if (value && XMLString::stringLen(value) > kMaxEntityValueChars)
        throw TooLong{};
}

void CX_Expat_XMLParser::attributeDecl(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh* value) {
    if (value && XMLString::stringLen(value) > kMaxEntityValueChars)
        throw TooLong{};
}
