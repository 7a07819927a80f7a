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

// A progress window for an XML parse, for the parser's progress-window maker: the process window of the host.
std::unique_ptr<CXProgressWindow> MakeParserProgressWindow(const CXString& title);
