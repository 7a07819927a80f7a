// A fast scanner of the XML that ifcXML documents are written in: UTF-8 in memory, elements, attributes,
// namespaces, character data with the predefined entities and character references, CDATA sections, comments
// and processing instructions. It hands the events of the general XML reader's SAX2 interface to a handler,
// with names, attributes, their values and character data as UTF-8 where it has them (an element's name
// looked up by the handler once per distinct name), and builds no document tree.
//
// What it does not take (a DTD, another encoding, names that are not ASCII, more entity references than the
// general reader allows) and whatever is not well-formed make it answer false: the document is then read
// again by the general XML reader, which takes the rest of XML and words the errors. It reports no places
// (line, column) either: a read that fails or has something to report is read again by the general reader,
// which gives them.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace edmkit::xml {

// What an element's local name means to the handler: the handler's own record, made once per distinct name
// (ScanHandler::NameOf) and kept by the scanner with the name for the whole scan.
struct ElementName;

// An attribute of an element other than a namespace declaration: its namespace (as an element's), its local
// name and its value with references replaced and white space made spaces (UTF-8, held until the next event).
struct ScanAttribute {
    std::string_view uri;
    std::string_view local;
    std::string_view value;
};

class ScanHandler {
public:
    virtual ~ScanHandler() = default;
    // The handler's record of an element's local name (ASCII), asked the first time the scan meets the name.
    virtual const ElementName& NameOf(std::string_view local) = 0;
    // An element: its namespace (UTF-8, empty for none; one text per namespace for the whole scan, so that where
    // the text is tells namespaces apart), its local name as NameOf answered, and its `count` attributes. Both
    // answer whether the read goes on.
    virtual bool StartElement(std::string_view uri, const ElementName& name, const ScanAttribute* attrs,
                              size_t count) = 0;
    virtual bool EndElement() = 0;
    // Character data, in pieces that together are the element's text. White space that follows the end of an
    // element (its end tag, or an empty element's tag) or comes just before a start tag is not handed over: the
    // reader ignores it, as it ignores white space between elements and around a value's wrapper element.
    // Answers whether the read goes on.
    virtual bool Text(std::string_view utf8) = 0;
    // After the root element and what may follow it.
    virtual void endDocument() = 0;
    // Whether the handler stopped the read (it recorded why).
    virtual bool Stopped() const = 0;
};

// Told the scanner's place in the document (bytes from its start) as it passes each kScanPassedStep bytes.
using ScanPassed = std::function<void(size_t offset)>;
inline constexpr size_t kScanPassedStep = size_t(1) << 20;

// Scans the whole document. False when the document is outside what the scanner takes, is not well-formed,
// or the handler stopped. `passed` (may be empty) follows the scan.
bool ScanXmlDocument(const char* data, size_t size, ScanHandler& handler, const ScanPassed& passed = {});

} // namespace edmkit::xml
