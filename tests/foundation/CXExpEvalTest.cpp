// The formula evaluator and the placeholder replacement of property formulas.
#include "foundation/CXExpEval.h"

#include "foundation/CXString.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool Eval(const char* formula, double& value) {
    CXExpEval eval(formula, int32_t(std::strlen(formula)));
    value = -12345;
    return eval.Evaluate(&value);
}

struct Case {
    const char* formula;
    double expected;
};

TEST(CXExpEval, PrecedenceParenthesesAndSigns) {
    const Case cases[] = {
        {"2+3*4", 14},      {"(2+3)*4", 20},    {"8/2/2", 2},       {"2-3-4", -5},
        {"-1.5*2", -3},     {".5+.5", 1},       {" 7 ", 7},         {"2*(3+(4-1))*2", 24},
        {"10-2*3+8/4", 6},  {"1/0", 1e20},      {"-1/0", 1e20},    {"0/0", 0},
        {"-1/0.000001", -1e20}, {"5.", 5},      {"-(2+3)*4", -20},  {"8/-(2)", -4},
        {"1-(2-(3-4))", -2},
    };
    for (const Case& c : cases) {
        double v = 0;
        ASSERT_TRUE(Eval(c.formula, v)) << c.formula;
        EXPECT_DOUBLE_EQ(v, c.expected) << c.formula;
    }
}

TEST(CXExpEval, MalformedFormulasFailAndLeaveTheResult) {
    for (const char* formula : {"2 3", "+2", "2+", "(2+3", "2)", ")", "()", "2*/3", "2(3)", "", "   ", "-", "2*-",
                                ".", "1.2.3", "2x", "IFCPARAM*2", "2+(3))"}) {
        double v = 0;
        EXPECT_FALSE(Eval(formula, v)) << formula;
        EXPECT_EQ(v, -12345) << formula;
    }
}

// A value read from a file may be near the largest number: a formula that overflows it answers false, so the
// value read stays, rather than an infinity or no number reaching the element.
TEST(CXExpEval, AResultThatOverflowsFails) {
    const std::string big(300, '9'); // about 1e300
    for (const std::string& formula : {big + "*" + big, "-" + big + "*" + big, big + "*" + big + "-" + big + "*" + big}) {
        double v = 0;
        EXPECT_FALSE(Eval(formula.c_str(), v)) << formula.substr(0, 20);
        EXPECT_EQ(v, -12345);
    }
    // What is finite in the end is kept, even past an infinity on the way.
    double v = 0;
    ASSERT_TRUE(Eval(("1/(" + big + "*" + big + ")").c_str(), v));
    EXPECT_EQ(v, 0);
}

TEST(CXExpEval, ReadsOnlyTheGivenLengthAndReusesItsLists) {
    CXExpEval eval("2+3*4", 3);
    double v = 0;
    ASSERT_TRUE(eval.Evaluate(&v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(eval.Evaluate(nullptr)); // syntax check only
    eval.text = "(1";
    eval.length = 2;
    EXPECT_FALSE(eval.Evaluate(&v));
    eval.text = "6/3";
    eval.length = 3;
    ASSERT_TRUE(eval.Evaluate(&v));
    EXPECT_EQ(v, 2);
}

TEST(CXExpEval, DeepNestingStaysIterative) {
    std::string formula(20000, '(');
    formula += "1";
    formula += std::string(20000, ')');
    double v = 0;
    ASSERT_TRUE(Eval(formula.c_str(), v));
    EXPECT_EQ(v, 1);
}

TEST(ReplaceAllNoCase, PlaceholderInAnyCase) {
    HostedAddOn hosted;
    CXString formula("ifcparam*2");
    EXPECT_TRUE(CXString::ReplaceAllNoCase(formula, "IfcParam", "2.5"));
    EXPECT_STREQ(formula.GetText(), "2.5*2");

    CXString twice("IFCPARAM+IfcParam");
    CXString::ReplaceAllNoCase(twice, "IfcParam", "-1");
    EXPECT_STREQ(twice.GetText(), "-1+-1");

    CXString plain("1+2*3");
    CXString::ReplaceAllNoCase(plain, "IfcParam", "7");
    EXPECT_STREQ(plain.GetText(), "1+2*3");

    // What stays of the formula comes back upper-cased.
    CXString other("x+ifcparam");
    CXString::ReplaceAllNoCase(other, "IfcParam", "abc");
    EXPECT_STREQ(other.GetText(), "X+abc");

    CXString unchanged("IfcParam");
    EXPECT_FALSE(CXString::ReplaceAllNoCase(unchanged, "", "1"));
    EXPECT_STREQ(unchanged.GetText(), "IfcParam");
}

} // namespace
