// The formula evaluator: tokens to postfix order by operator precedence, then a stack reduction.
#include "foundation/CXExpEval.h"

#include "foundation/CXString.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipSpaces(const char* text, int32_t length, int32_t& pos) {
    while (pos < length && text[pos] == ' ')
        ++pos;
}

// Lowers the count without freeing pages: the lists are reused by the next evaluation.
template <class T>
void Empty(CXPagedArray<T>& list) {
    while (list.Pop()) {
    }
}

} // namespace

// A small state machine: a number moves the state to kOperandSeen, an operator moves it back, and
// both parentheses leave it as it is. So "2 3", "2(3)", "()" and "(2+)" are refused here, at the
// first token that does not fit the state.
bool CXExpEvalItem::ReadToken(const char* text, int32_t length, int32_t& pos, State& state) {
    SkipSpaces(text, length, pos);
    position = pos;
    kind = kOperator;
    value = 0;
    if (pos >= length)
        return false;
    char c = text[pos];
    if (state == kOperandExpected) {
        if (c == '(') {
            kind = kOpen;
            ++pos;
        } else if (c == '-' && pos + 1 < length && text[pos + 1] == '(') {
            // Evaluate looks for the '-' at this position to tell a negated parenthesis from a
            // plain one. The two characters must be adjacent: in "- (" the '-' is taken for the
            // start of a number and refused for want of digits.
            kind = kOpen; // starts at the '-', which negates the parenthesis
            pos += 2;
        } else {
            // The sign belongs to the number, so "2*-3" reads as 2, * and -3, while "--3" is
            // refused.
            int32_t p = pos;
            if (text[p] == '-')
                ++p;
            bool digits = false;
            // A second point ends the number: "1.2.3" yields 1.2, and the next call refuses the
            // '.' where an operator is due.
            bool point = false;
            for (; p < length; ++p) {
                if (IsDigit(text[p]))
                    digits = true;
                else if (text[p] == '.' && !point)
                    point = true;
                else
                    break;
            }
            // A lone '-' or '.' is not a number (it would read as 0).
            if (!digits)
                return false;
            kind = kNumber;
            pos = p;
            state = kOperandSeen;
        }
    } else {
        if (c == ')') {
            kind = kClose;
        } else if (c == '+' || c == '-' || c == '*' || c == '/') {
            kind = kOperator;
            state = kOperandExpected;
        } else {
            return false;
        }
        ++pos;
    }
    // Blanks after the token go too, so that pos reaches length after the last one. Otherwise "1 "
    // would make Evaluate ask for one more token and fail.
    SkipSpaces(text, length, pos);
    return true;
}

double CXExpEval::Divide(double a, double b) {
    if (std::fabs(b) > kNearZero)
        return a / b;
    if (std::fabs(a) < kNearZero)
        return 0;
    // The sign comes from the product, so an exact zero divisor (whose product is a zero) gives +1e20.
    return a * b < 0 ? -kSaturated : kSaturated;
}

// Takes a count grown by exactly one as the proof that the item was stored; callers give up the
// evaluation on false.
bool CXExpEval::PushItem(CXPagedArray<CXExpEvalItem>& list, const CXExpEvalItem& item) {
    int32_t before = list.GetCount();
    list.Push(item);
    return list.GetCount() == before + 1;
}

bool CXExpEval::MoveTopToOutput() {
    CXExpEvalItem top;
    return operators_.Pop(&top) && PushItem(output_, top);
}

// Orders the tokens first, then converts the numbers, moves the remaining operators over and
// reduces. "2-3*4" becomes 2 3 4 * -, which reduces to 2 - 12 = -10.
bool CXExpEval::Evaluate(double* result) {
    CXExpEvalItem::State state = CXExpEvalItem::kOperandExpected;
    // An evaluation that failed midway leaves items in the lists, so they are emptied at the start
    // rather than at the end.
    Empty(output_);
    Empty(operators_);
    Empty(marks_);
    Empty(negated_);
    if (!text || length <= 0)
        return false;

    int32_t pos = 0;
    while (pos < length) {
        CXExpEvalItem item;
        if (!item.ReadToken(text, length, pos, state))
            return false;
        // The operators below mark belong to the formula outside the innermost open parenthesis
        // and must not move before it closes.
        int32_t mark = marks_.GetCount() > 0 ? marks_.At(marks_.GetCount() - 1) : 0;
        switch (item.kind) {
        case CXExpEvalItem::kNumber:
            if (!PushItem(output_, item))
                return false;
            break;
        case CXExpEvalItem::kOpen: {
            int32_t before = marks_.GetCount();
            // In "2*(3+4)" the '*' is already stacked, so the mark is 1 and the '+' cannot push
            // the '*' out ahead of the sum.
            marks_.Push(operators_.GetCount());
            negated_.Push(text[item.position] == '-' ? 1 : 0);
            if (marks_.GetCount() != before + 1 || negated_.GetCount() != before + 1)
                return false;
            break;
        }
        case CXExpEvalItem::kClose: {
            if (marks_.GetCount() == 0)
                return false;
            int32_t negated = 0;
            marks_.Pop();
            negated_.Pop(&negated);
            // mark was read before the Pop above, so it is still that of the parenthesis being
            // closed.
            while (operators_.GetCount() > mark)
                if (!MoveTopToOutput())
                    return false;
            // Placed right after the group's own items, the negation applies to the whole group
            // and before any operator outside: "-(1+2)*3" becomes 1 2 + negate 3 *, giving -9.
            if (negated) {
                CXExpEvalItem negate;
                negate.kind = CXExpEvalItem::kNegate;
                negate.position = item.position;
                if (!PushItem(output_, negate))
                    return false;
            }
            break;
        }
        case CXExpEvalItem::kOperator: {
            char op = text[item.position];
            bool multiplicative = op == '*' || op == '/';
            while (operators_.GetCount() > mark) {
                char top = text[operators_.At(operators_.GetCount() - 1).position];
                // Operators of equal rank are moved out first, which makes them group from the
                // left: "8-3-2" becomes 8 3 - 2 -, giving 3. A '*' or '/' stops at a '+' or '-',
                // whereas a '+' or '-' moves everything down to the mark.
                if (multiplicative && top != '*' && top != '/')
                    break;
                if (!MoveTopToOutput())
                    return false;
            }
            if (!PushItem(operators_, item))
                return false;
            break;
        }
        default:
            return false;
        }
    }
    // Catches a parenthesis left open. A trailing operator as in "2+" gets past this test and
    // fails in Reduce, which finds one operand instead of two.
    if (output_.GetCount() == 0 || marks_.GetCount() != 0)
        return false;

    for (int32_t i = 0; i < output_.GetCount(); ++i) {
        CXExpEvalItem& item = output_.At(i);
        if (item.kind != CXExpEvalItem::kNumber)
            continue;
        const char* first = text + item.position;
        // from_chars does not take a leading '-' before a '.', nor does it depend on the locale.
        bool negative = *first == '-';
        if (negative)
            ++first;
        double v = 0;
        // The range runs to the end of the formula because from_chars stops by itself at the first
        // character that cannot continue the number. A number too large for a double is reported
        // in ec and fails the formula.
        auto [end, ec] = std::from_chars(first, text + length, v, std::chars_format::fixed);
        if (ec != std::errc() || end == first)
            return false;
        item.value = negative ? -v : v;
    }
    while (operators_.GetCount() > 0)
        if (!MoveTopToOutput())
            return false;
    // Without a result pointer the formula is still reduced, so its form is checked, but an
    // infinite value does not fail it.
    return Reduce(result != nullptr, result);
}

bool CXExpEval::Reduce(bool computeValues, double* result) {
    // Values stack on the operator stack's pages, which are free by now.
    Empty(operators_);
    for (int32_t i = 0; i < output_.GetCount(); ++i) {
        const CXExpEvalItem& item = output_.At(i);
        int32_t n = operators_.GetCount();
        if (item.kind == CXExpEvalItem::kNumber) {
            if (!PushItem(operators_, item))
                return false;
        } else if (item.kind == CXExpEvalItem::kNegate) {
            if (n < 1)
                return false;
            CXExpEvalItem& operand = operators_.At(n - 1);
            operand.value = -operand.value;
        } else if (item.kind == CXExpEvalItem::kOperator) {
            if (n < 2)
                return false;
            // The left operand lies below the right one. It is changed in place and becomes the
            // result once the right one is popped: 8 2 / leaves 4.
            CXExpEvalItem& a = operators_.At(n - 2);
            double b = operators_.At(n - 1).value;
            switch (text[item.position]) {
            case '+': a.value += b; break;
            case '-': a.value -= b; break;
            case '*': a.value *= b; break;
            default: a.value = Divide(a.value, b); break;
            }
            operators_.Pop();
        } else {
            return false;
        }
    }
    // A well-formed formula leaves exactly one value.
    if (operators_.GetCount() != 1)
        return false;
    if (computeValues) {
        const double value = operators_.At(0).value;
        if (!std::isfinite(value))
            return false;
        *result = value;
    }
    return true;
}
