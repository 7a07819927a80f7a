// CXMLParser: an XML document read into a tree of CXMLTag, and the progress of a parse.
#pragma once

#include "foundation/CXString.h"
#include "foundation/CXTree.h"

#include <cstdint>
#include <memory>

class CXMLTag;

// A progress window that a parse reports to. A parser starts with the process-wide maker that the running
// program installs once when it loads (the shell's process window); a caller may give a parser another maker,
// or none. Without a maker a parse shows no progress.
class CXProgressWindow {
public:
    virtual ~CXProgressWindow() = default;
    virtual void Start(const CXString& phase, int32_t maximum) = 0;
    virtual void SetValue(int32_t value) = 0;
};
using CXProgressWindowMaker = std::unique_ptr<CXProgressWindow> (*)(const CXString& title);

class CXMLParser {
public:
    CXMLParser() = default;
    virtual ~CXMLParser() = default;
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // Reads a document held in memory; its elements are added to the tag tree (a further root after an
    // earlier parse). True when the document was read to its end.
    virtual bool Parse(const CXString& title, const CXString& document) = 0;

    // Index of the first tag at or after start whose name matches (ignoring case); -1 when there is none.
    int32_t FindTag(const CXString& name, int32_t start) const;
    int32_t FindTag(const char* name, int32_t start) const;
    // The tag at a table index, or null for a free or invalid index.
    CXMLTag* GetTag(int32_t index) const;

    CXTree tags;
    int32_t depth = 0; // nesting depth during a parse; 0 outside elements
    // Opens the progress window of a parse with a title; null for none.
    CXProgressWindowMaker progressWindowMaker = DefaultProgressWindowMaker();

    // The maker every parser made afterwards starts with; null (the default) for none.
    static void SetDefaultProgressWindowMaker(CXProgressWindowMaker maker);
    static CXProgressWindowMaker DefaultProgressWindowMaker();
};


// The progress of one parse: estimates the position by finding the names of opened elements in the source.
class CXXMLProgress {
public:
    static constexpr int32_t kScale = 100;         // the progress maximum
    static constexpr int32_t kStepInterval = 100;  // elements between two position updates
    static constexpr int32_t kPhaseTextEntry = 44; // "XML Parsing" in the list of names

    CXXMLProgress(const CXString& title, const CXString& source, CXProgressWindowMaker maker);
    ~CXXMLProgress();
    CXXMLProgress(const CXXMLProgress&) = delete;
    CXXMLProgress& operator=(const CXXMLProgress&) = delete;

    void Step(const CXString& name);
    int32_t GetPosition() const { return position_; }
    bool HasWindow() const { return window_ != nullptr; }

    // The tracker of the parse that runs now; null outside parsing.
    static CXXMLProgress* Current();
    static void SetCurrent(CXXMLProgress* progress);

private:
    const CXString& source_;
    int32_t position_ = 0;
    int32_t total_ = 0;
    int32_t calls_ = 0;
    std::unique_ptr<CXProgressWindow> window_;
};
