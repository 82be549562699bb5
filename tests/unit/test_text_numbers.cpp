/*
 * Table test for zk::StrToIntDef. Leading spaces and one sign are accepted, and digits may be
 * decimal, or hexadecimal after "$", "0x" or "0X". Anything else returns the default, including
 * tabs, trailing characters and values out of range.
 */
#include "platform/text/Numbers.h"

#include <gtest/gtest.h>

#include <climits>

TEST(TextNumbers, StrToIntDefTable)
{
    struct Case {
        const char16_t* text;
        int expected;
    };
    // -77 is no accepted value in the table, so every fallback shows.
    constexpr int D = -77; // the default
    // Hexadecimal is read as 32 bits, so $FFFFFFFF is -1 and $80000000 is INT_MIN, and zeros
    // beyond eight digits are allowed. $100000000 needs 33 bits and fails, and decimal must fit in
    // int.
    const Case cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"007", 7},
        {u"+5", 5},
        {u"-5", -5},
        {u"   12", 12},
        {u"  -12", -12},
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"$1F", 31},
        {u"$ff", 255},
        {u"0x10", 16},
        {u"0X10", 16},
        {u"-$10", -16},
        {u" $7FFFFFFF", INT_MAX},
        {u"$FFFFFFFF", -1},
        {u"$80000000", INT_MIN},
        {u"$000000000001", 1},
        // Everything else is the default.
        {u"", D},
        {u"   ", D},
        {u"+", D},
        {u"-", D},
        {u"$", D},
        {u"0x", D},
        {u"12 ", D},
        {u"12a", D},
        {u"1.5", D},
        {u"1,5", D},
        {u"1e3", D},
        {u"\t12", D},
        {u"- 1", D},
        {u"--1", D},
        {u"+-1", D},
        {u"$-1", D},
        {u"2147483648", D},
        {u"-2147483649", D},
        {u"99999999999999999999", D},
        {u"$100000000", D},
        {u"$G", D},
        {u"0x1G", D},
        {u"x10", D},
        {u"\u0661\u0662", D}, // Arabic-Indic digits are no digits here
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(zk::StrToIntDef(text, D), c.expected) << '"' << text.toStdString() << '"';
    }
}
