/*
 * Pins down the exact text that the string helpers produce, mostly through tables of input and
 * expected output. Splitting and joining are tested apart and then against each other, since slash
 * paths and permission lists depend on empty pieces being kept. Number formatting is tested first
 * with literal results and then against snprintf for extreme values. The tests share no state and
 * can run in any order.
 */
#include "Classes/quorl/utils/StringUtils.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <list>

#include <gtest/gtest.h>

using quorl::utils::StringUtils;
using Pieces = std::vector<std::string>;

// The rule behind the table is that n separators give n + 1 pieces, so even an empty text yields
// one empty piece and the result is never empty.
TEST(QuorlStringUtils, SplitKeepsEveryEmptyPiece) {
    struct Case {
        std::string text;
        std::string separator;
        Pieces pieces;
    };
    // Matching runs from left to right without overlap: in "a:::b" the separator "::" is found at
    // index 1, two characters are skipped, and ":b" is left.
    const Case cases[] = {
        {"a/b", "/", {"a", "b"}},
        {"/a", "/", {"", "a"}},
        {"a/", "/", {"a", ""}},
        {"a//", "/", {"a", "", ""}},
        {"a//b", "/", {"a", "", "b"}},
        {"/", "/", {"", ""}},
        {"", "/", {""}},
        {"abc", "/", {"abc"}},
        {"me/friends/data", "/", {"me", "friends", "data"}},
        // a separator of several characters is skipped whole
        {"a::b::::c", "::", {"a", "b", "", "c"}},
        {"a:::b", "::", {"a", ":b"}},
        {"::", "::", {"", ""}},
        {"email, user_likes", ", ", {"email", "user_likes"}},
        // an empty separator cannot cut (and must not loop forever)
        {"a/b", "", {"a/b"}},
        {"", "", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::split(c.text, c.separator), c.pieces) << '"' << c.text << "\" by \"" << c.separator << '"';
}

TEST(QuorlStringUtils, JoinVectorAndListAlike) {
    struct Case {
        Pieces pieces;
        std::string separator;
        std::string text;
    };
    // No pieces and a single empty piece both join to an empty text, so join alone cannot tell
    // them apart.
    const Case cases[] = {
        {{}, ",", ""},
        {{"a"}, ",", "a"},
        {{""}, ",", ""},
        {{"a", "", "b"}, ",", "a,,b"},
        {{"", ""}, "/", "/"},
        {{"email", "user_location", "user_likes"}, ", ", "email, user_location, user_likes"},
        {{"1", "2"}, "", "12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::join(c.pieces, c.separator), c.text);
        // The same pieces go through the list overload, which must not drift from the vector one.
        const std::list<std::string> asList(c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(StringUtils::join(asList, c.separator), c.text);
    }
}

// Holds in this direction only: joining no pieces gives an empty text, which splits into one empty
// piece.
TEST(QuorlStringUtils, JoinUndoesSplit) {
    for (const std::string text : {"", "/", "a//b/", "/x/y", "no-separator"})
        EXPECT_EQ(StringUtils::join(StringUtils::split(text, "/"), "/"), text);
}

TEST(QuorlStringUtils, IntegerAndBooleanForms) {
    EXPECT_EQ(StringUtils::toString(-3), "-3");
    EXPECT_EQ(StringUtils::toString(0), "0");
    // The smallest int has no positive counterpart, so formatting it by negating first would
    // overflow.
    EXPECT_EQ(StringUtils::toString(INT_MIN), "-2147483648");
    EXPECT_EQ(StringUtils::toString(12L), "12");
    EXPECT_EQ(StringUtils::toString(-12345678901L), "-12345678901");
    // The width of long differs between platforms, so the expected text is computed and not
    // written out.
    EXPECT_EQ(StringUtils::toString(LONG_MIN), std::to_string(LONG_MIN));
    // digits, unlike the dynamic value's own true/false
    EXPECT_EQ(StringUtils::toString(true), "1");
    EXPECT_EQ(StringUtils::toString(false), "0");
}

TEST(QuorlStringUtils, FloatFormsAreFixedPointWithSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // 16777217 is 2 to the power 24 plus 1, which a float cannot hold, so it is already 16777216
    // before formatting. 1e-8 vanishes at seven digits, and negative zero keeps its sign.
    const Case cases[] = {
        {0.1f, "0.1000000"},   {1.5f, "1.5000000"},      {-2.5f, "-2.5000000"},
        {0.0f, "0.0000000"},   {-0.0f, "-0.0000000"},    {1e-8f, "0.0000000"},
        {1e10f, "10000000000.0000000"},                  {16777217.0f, "16777216.0000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtils::toString(c.value), c.text) << c.value;
}

TEST(QuorlStringUtils, DoubleFormsAreFixedPointWithSixteenDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.5, "1.5000000000000000"},
        {0.1, "0.1000000000000000"},
        {0.25, "0.2500000000000000"},
        {-1.0 / 3.0, "-0.3333333333333333"},
        {1e-20, "0.0000000000000000"},
        {1e20, "100000000000000000000.0000000000000000"},
        {12345678901.0, "12345678901.0000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtils::toString(c.value), c.text) << c.value;
}

TEST(QuorlStringUtils, NumberFormsMatchPrintfAcrossRange) {
    // Extremes and rounding cases, checked against the C library's "%.*f".
    const double doubles[] = {DBL_MAX, -DBL_MAX, DBL_MIN, 5e-324, 0.5e-16, 1.5e-16, 2.675, 1e300, 0.1 + 0.2, 123.456};
    for (double d : doubles) {
        // The longest result is that of -DBL_MAX: a sign, 309 digits, the point, 16 decimals and
        // the terminator make 328 bytes, which fits in 400.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.16f", d);
        EXPECT_EQ(StringUtils::toString(d), buf);
    }
    const float floats[] = {FLT_MAX, -FLT_MAX, FLT_MIN, 0.05e-6f, 0.15e-6f, 3.14159265f, 2.675f};
    for (float f : floats) {
        char buf[400];
        // Widening a float to double is exact, so both sides round the same value. For 0.15e-6f,
        // close to halfway at seven digits, the stored binary value decides the last digit.
        std::snprintf(buf, sizeof buf, "%.7f", static_cast<double>(f));
        EXPECT_EQ(StringUtils::toString(f), buf);
    }
}
