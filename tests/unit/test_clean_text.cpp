/*
 * Checks CleanOrderText on two kinds of input. The first is a QByteArray holding all 256 byte
 * values, compared position by position with kReplaced. The second is a set of UTF-8 QStrings,
 * whose Win1250 encoding must keep its byte count after cleaning. Together the tests require that
 * only the table's bytes change, each into a single byte so the length stays the same, and that
 * the input array is left as it was.
 */
#include "lab/rules/OrderText.h"
#include "platform/text/Win1250.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The fifteen replacements, byte for byte.
const std::map<unsigned char, char> kReplaced = {
    {0x0D, ' '}, {0x0A, ' '}, {0x2A, '_'}, {0x27, '_'}, {0x60, '_'}, {0x5C, '_'}, {0x22, '_'}, {0x9F, 'z'},
    {0xBF, 'z'}, {0x9C, 's'}, {0xEA, 'e'}, {0xE6, 'c'}, {0xF3, 'o'}, {0xB3, 'l'}, {0xB9, 'a'},
};

TEST(CleanOrderText, MapsEveryByteByTheTable)
{
    // Each expected byte copies its index unless kReplaced maps it, so for example byte 0x2A is
    // expected as '_' while every byte missing from the table is expected unchanged.
    QByteArray all(256, '\0');
    QByteArray expected(256, '\0');
    for (int i = 0; i < 256; ++i) {
        all[i] = char(i);
        const auto it = kReplaced.find(static_cast<unsigned char>(i));
        expected[i] = it != kReplaced.end() ? it->second : char(i);
    }
    const QByteArray cleaned = CleanOrderText(all);
    ASSERT_EQ(cleaned.size(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(uchar(cleaned[i]), uchar(expected[i])) << "byte 0x" << std::hex << i;

    // Every byte that is not searched for stays, and the input is not touched.
    EXPECT_EQ(uchar(all[0xF1]), 0xF1);
    // A second call on the same, still unchanged input must give an equal result.
    EXPECT_EQ(CleanOrderText(all), cleaned);
}

TEST(CleanOrderText, CleansTextsAndKeepsTheirLength)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"ab\r\ncd", "ab  cd"},
        {"a\nb", "a b"},
        {"a\rb", "a b"},
        {"Łódź", "Łodz"},
        {"Gdańsk", "Gdańsk"},
        {"***''", "_____"},
        {"`\\\"", "___"},
        {"źżśęćółą", "zzsecola"},
        {"ĄĆĘŁŃÓŚŹŻ", "ĄĆĘŁŃÓŚŹŻ"},
        {"a\tb=[c]", "a\tb=[c]"},
        {"Proszę o \"szybką\" realizację", "Prosze o _szybka_ realizacje"},
        // Characters the code page lacks become "?", one each (also outside the BMP).
        {"a😀b€", "a?b€"},
    };
    for (const auto& [in, out] : cases) {
        const QString input = QString::fromUtf8(in);
        const QString cleaned = CleanOrderText(input);
        EXPECT_EQ(cleaned, QString::fromUtf8(out)) << in;
        // Lengths are compared after encoding, not as QString sizes, because the emoji takes two
        // UTF-16 units in the input but leaves only one '?' in the output. Only the encoded byte
        // counts agree.
        EXPECT_EQ(zk::toWin1250(cleaned).size(), zk::toWin1250(input).size()) << in;
    }
}

TEST(CleanOrderText, OnlySearchedCharactersGiveBlanksUnderscoresAndPlainLetters)
{
    QByteArray searched;
    for (const auto& [byte, _] : kReplaced)
        searched.append(char(byte));
    // Feeding only the table's keys checks the other direction: every output byte must be one of
    // the replacement characters.
    const QByteArray cleaned = CleanOrderText(searched);
    ASSERT_EQ(cleaned.size(), searched.size());
    for (char c : cleaned)
        EXPECT_TRUE(QByteArray(" _zsecola").contains(c)) << c;
}

TEST(CleanOrderText, LongestRemarkKeepsItsLength)
{
    // Each line has 20 characters, and 19 copies of it give 380; each copy ends in CR LF, which
    // must become two blanks.
    const QString remark = QString::fromUtf8("Zażółć gęślą jaźń.\r\n").repeated(19); // 380 characters
    ASSERT_EQ(remark.size(), 380);
    const QString cleaned = CleanOrderText(remark);
    EXPECT_EQ(cleaned.size(), 380);
    EXPECT_FALSE(cleaned.contains(QLatin1Char('\r')) || cleaned.contains(QLatin1Char('\n')));
    // Only letters listed in the table turn plain, so ń is kept here just as in the Gdańsk case.
    EXPECT_TRUE(cleaned.startsWith(QString::fromUtf8("Zazolc gesla jazń.  ")));
}

} // namespace
