// libFuzzer target of the property formulas of the conversion configuration: any formula text and any value text
// put in for its placeholder either evaluate to a finite number, the same on a second evaluation, or are refused;
// nothing is read beyond the text's length.
#include "AddOnFuzz.h"
#include "foundation/CXExpEval.h"
#include "foundation/CXString.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using addonfuzz::Check;

// The input: the formula, a line break, then the value text that replaces its placeholder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    std::string formula = input.substr(0, split);
    std::string value = split == std::string::npos ? std::string() : input.substr(split + 1);
    formula.resize(std::strlen(formula.c_str())); // the texts come as zero-terminated strings
    value.resize(std::strlen(value.c_str()));

    addonfuzz::Hosted();
    CXString text(formula.c_str());
    CXString::ReplaceAllNoCase(text, "IfcParam", value.c_str());
    // The evaluator reads exactly the given length: an unterminated copy lets the sanitizer see an overrun.
    const std::string expression(text.GetText(), size_t(text.GetLength()));
    const std::vector<char> exact(expression.begin(), expression.end());
    CXExpEval evaluator(exact.data(), int32_t(exact.size()));
    double first = 0;
    const bool ok = evaluator.Evaluate(&first);
    if (ok)
        Check(std::isfinite(first), "an evaluated formula is a finite number");
    double second = 0;
    Check(evaluator.Evaluate(&second) == ok, "a second evaluation gives the same answer");
    if (ok)
        Check(second == first, "a second evaluation gives the same value");
    addonfuzz::EndRun();
    return 0;
}
