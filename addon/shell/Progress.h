// CXProgress, the progress window of a long operation: a title, one phase at a time with a text and a maximum,
// a value within the phase, and the user's cancel. Outside the interactive application it does nothing.
#pragma once

#include "foundation/CXMLParser.h"
#include "foundation/IFCXString.h"

#include <cstdint>

class CXProgress {
public:
    static constexpr int32_t kDefaultMaximum = 100;

    explicit CXProgress(const IFCXString& title);
    virtual ~CXProgress();
    CXProgress(const CXProgress&) = delete;
    CXProgress& operator=(const CXProgress&) = delete;

    int32_t Start(const CXString& phase, int32_t maximum);
    int32_t SetValue(int32_t value);
    int32_t Increment(int32_t step);

    bool IsOpen() const { return dialog_ != 0; }
    bool IsCancelled();
    int32_t GetValue() const { return value_; }
    int32_t GetMaximum() const { return maximum_; }
    const CXString& GetPhase() const { return phase_; }

private:
    bool Usable();
    void Update(bool newPhase);

    bool interactive_ = false;
    int32_t maximum_ = kDefaultMaximum;
    int32_t value_ = 0;
    CXString title_;
    CXString phase_;
    int32_t dialog_ = 0;
    bool cancelled_ = false;
};

// Moves a progress window through the values `from` to `to` of its phase while a loop goes through `total`
// items: the loop calls Advance with the items done so far, which costs one compare until the next value is
// due, so that a loop of millions of items can tell its progress. A null window makes it do nothing.
class CXProgressSpan {
public:
    CXProgressSpan(CXProgress* progress, int32_t from, int32_t to, int64_t total);
    // The span of the same window over the `part`-th of `parts` equal shares of this span's values, for a loop
    // of `total` items.
    CXProgressSpan Part(int32_t part, int32_t parts, int64_t total) const;
    void Advance(int64_t done) {
        if (done >= next_)
            Show(done);
    }

private:
    void Show(int64_t done);

    CXProgress* progress_;
    int32_t from_;
    int32_t to_;
    int64_t total_;
    int64_t next_;
};

// A progress window for an XML parse, for the parser's progress-window maker: the process window of the host;
// null while another progress window is open (the parse then shows in that one's run).
std::unique_ptr<CXProgressWindow> MakeParserProgressWindow(const CXString& title);
