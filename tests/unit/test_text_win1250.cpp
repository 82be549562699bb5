#include "platform/text/Win1250.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Bytes 0x80..0xFF as the Unicode consortium's CP1250 table (and glibc's
// charmap) give them; the five bytes the table leaves undefined map to the
// same C1 control, as Windows does.
// clang-format off
constexpr std::array<char16_t, 128> UpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};
// clang-format on

QByteArray allBytes()
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    return all;
}

} // namespace

TEST(TextWin1250, EveryByteDecodesToItsCharacterAndBack)
{
    const QString decoded = zk::fromWin1250(allBytes());
    ASSERT_EQ(decoded.size(), 256);
    for (int i = 0; i < 256; ++i) {
        const char16_t expected = i < 0x80 ? char16_t(i) : UpperHalf[i - 0x80];
        EXPECT_EQ(decoded.at(i).unicode(), expected) << "byte 0x" << std::hex << i;
    }
    EXPECT_EQ(zk::toWin1250(decoded), allBytes());
}

TEST(TextWin1250, PolishLetters)
{
    const QString lower = QStringLiteral(u"ąćęłńóśźż");
    const QString upper = QStringLiteral(u"ĄĆĘŁŃÓŚŹŻ");
    EXPECT_EQ(zk::toWin1250(lower), QByteArray("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"));
    EXPECT_EQ(zk::toWin1250(upper), QByteArray("\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"));
    EXPECT_EQ(zk::fromWin1250(zk::toWin1250(lower + upper)), lower + upper);
}

TEST(TextWin1250, MissingCharactersBecomeOneQuestionMarkEach)
{
    // À and Ж are not in the code page; the emoji is one code point of two
    // UTF-16 units; a lone surrogate is no character at all. U+001A must
    // stay itself: it is the substitute ICU would use.
    QString text = QStringLiteral(u"aÀ€Ж😀b") + QChar(0xD800) + QStringLiteral("c") + QChar(0x1A);
    EXPECT_EQ(zk::toWin1250(text), QByteArray("a?\x80??b?c\x1A"));
    EXPECT_TRUE(zk::toWin1250(QString()).isEmpty());
    EXPECT_TRUE(zk::fromWin1250(QByteArray()).isEmpty());
}
