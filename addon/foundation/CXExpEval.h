// CXExpEval: evaluates the arithmetic formulas of the property-set configuration (+ - * /, parentheses).
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/Tolerances.h"

#include <cstdint>

class CXString;

// One token of a formula, or one item of its postfix form.
class CXExpEvalItem {
public:
    enum Kind : int32_t {
        kNumber = 0,
        kOpen = 1,
        kClose = 2,
        kOperator = 3,
        kNone = 4,
        kNegate = 5, // postfix only: negates the operand before it, from a '-' written before a '('
    };
    // What the tokenizer expects next.
    enum State : int32_t { kOperandExpected = 0, kOperandSeen = 3 };

    CXExpEvalItem() = default;
    CXExpEvalItem(const CXExpEvalItem& other) = default;
    CXExpEvalItem& operator=(const CXExpEvalItem& other) = default;
    virtual ~CXExpEvalItem() = default;

    // Reads one token at pos (advanced past it and the blanks after it) from text of the given length;
    // false for a character that the state does not allow.
    bool ReadToken(const char* text, int32_t length, int32_t& pos, State& state);

    int32_t kind = kNone;
    int32_t position = -1; // where the token starts in the text; an operator is the character there
    double value = 0;
};

class CXExpEval {
public:
    // Quotients whose divisor is this close to 0 saturate (see Divide).
    static constexpr double kNearZero = foundation::kNearZeroDivisor;
    static constexpr double kSaturated = 1e20;

    CXExpEval() = default;
    CXExpEval(const char* text, int32_t length) : text(text), length(length) {}
    virtual ~CXExpEval() = default;

    // Evaluates text[0 .. length); stores the value in *result when it is given. False for a malformed
    // formula, which leaves *result alone, and, when a result is wanted, for one whose value overflows to an
    // infinity or no number: the caller keeps the value as read rather than hand the host a number that no
    // project can store.
    bool Evaluate(double* result);

    // a / b, with a divisor within kNearZero of 0 giving 0 (dividend near 0 too), -1e20 or 1e20 by sign.
    static double Divide(double a, double b);

    const char* text = nullptr; // not owned
    int32_t length = 0;

private:
    bool PushItem(CXPagedArray<CXExpEvalItem>& list, const CXExpEvalItem& item);
    bool MoveTopToOutput();
    bool Reduce(bool computeValues, double* result);

    CXPagedArray<CXExpEvalItem> output_;    // postfix order
    CXPagedArray<CXExpEvalItem> operators_; // operator stack
    CXPagedArray<int32_t> marks_;           // operator-stack size at each open parenthesis
    CXPagedArray<int32_t> negated_;         // per open parenthesis: 1 when a '-' came before it
};
