/*
 * Parses an integer by skipping spaces, reading an optional sign and hex prefix, then accumulating
 * digits in 64 bits with a range check after each one, and finally wrapping the result to 32 bits.
 */
#include "platform/text/Numbers.h"

#include <cstdint>

namespace zk {
namespace {

// Returns a value for hex digits too; decimal parsing rejects 10 to 15 through the base check.
int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int StrToIntDef(const QString& s, int def)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s.at(i) == u' ')
        ++i;

    bool negative = false;
    if (i < n && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }

    bool hex = false;
    if (i < n && s.at(i) == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s.at(i) == u'0' && (s.at(i + 1) == u'x' || s.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }

    if (i >= n)
        return def; // no digits at all

    // "-2147483648" reaches 0x80000000, which is allowed only with the minus sign and then negates
    // to INT_MIN.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    const int base = hex ? 16 : 10;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(s.at(i).unicode());
        if (d < 0 || d >= base)
            return def;
        value = value * std::uint64_t(base) + std::uint64_t(d);
        // Checking after every digit keeps the value below 2^36, so the 64-bit accumulator never
        // overflows.
        if (value > limit)
            return def;
    }

    // Two's-complement wrap, done in unsigned arithmetic to stay defined.
    std::uint32_t bits = std::uint32_t(value);
    // "-$1" gives bits 0xFFFFFFFF, which is -1.
    if (negative)
        bits = 0u - bits;
    return static_cast<int>(bits);
}

} // namespace zk
