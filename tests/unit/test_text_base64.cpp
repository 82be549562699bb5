/*
 * Checks zk::base64Lines, which writes standard Base64 in lines of at most 76 characters, each
 * ended by CRLF. It also checks zk::base64Decode, which reads such text back while skipping
 * characters outside the alphabet and coping with missing padding and cut-off input.
 */
#include "platform/text/Base64.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

// Deterministic test bytes. Multiplying by the odd 37 modulo 256 makes any 256 consecutive values
// distinct, so larger samples contain every byte value.
QByteArray sample(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 37 + 11) & 0xFF);
    return data;
}

} // namespace

TEST(TextBase64, LinesOf76EachEndedByCrLf)
{
    // Empty input gives empty output, without even a line break.
    EXPECT_EQ(zk::base64Lines(QByteArray()), QByteArray());
    EXPECT_EQ(zk::base64Lines("M"), QByteArray("TQ==\r\n"));
    EXPECT_EQ(zk::base64Lines("Ma"), QByteArray("TWE=\r\n"));
    EXPECT_EQ(zk::base64Lines("Man"), QByteArray("TWFu\r\n"));

    // 57 bytes fill exactly one line.
    const QByteArray one = zk::base64Lines(sample(57));
    // 57 bytes are 19 groups of 3, which gives 76 characters plus CRLF, 78 in all.
    EXPECT_EQ(one.size(), 78);
    EXPECT_EQ(one.indexOf("\r\n"), 76);
    EXPECT_TRUE(one.endsWith("\r\n"));

    // 58 bytes: a full line, then 4 characters ending in "==".
    const QByteArray two = zk::base64Lines(sample(58));
    ASSERT_EQ(two.size(), 76 + 2 + 4 + 2);
    EXPECT_EQ(two.mid(76, 2), QByteArray("\r\n"));
    EXPECT_TRUE(two.endsWith("==\r\n"));
    // With the line break removed, the text equals Qt's single-line toBase64 of the same bytes.
    EXPECT_EQ(two.left(76) + two.mid(78, 4), sample(58).toBase64());
}

TEST(TextBase64, LongInputsKeepTheLayoutAndRoundTrip)
{
    // The sizes cover each padding remainder, one line just short and just full (56, 57), exactly
    // two lines (114) and many lines.
    for (int size : {1, 2, 3, 56, 57, 114, 1000, 100000}) {
        const QByteArray data = sample(size);
        const QByteArray text = zk::base64Lines(data);
        ASSERT_TRUE(text.endsWith("\r\n")) << size;
        QList<QByteArray> lines = text.split('\n');
        // Splitting on LF leaves an empty last piece, because the text ends with CRLF.
        ASSERT_TRUE(lines.takeLast().isEmpty()) << size;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(lines[i].endsWith('\r')) << size;
            // Line length without its trailing CR.
            const qsizetype length = lines[i].size() - 1;
            if (i + 1 < lines.size())
                EXPECT_EQ(length, 76) << size << " line " << i;
            else
                EXPECT_TRUE(length > 0 && length <= 76) << size;
            EXPECT_EQ(lines[i].indexOf('\r'), length) << "no stray CR inside a line";
        }
        EXPECT_EQ(zk::base64Decode(text), data) << size;
    }
}

TEST(TextBase64, DecoderSkipsForeignCharactersAndSurvivesDamage)
{
    struct Case {
        QByteArray text;
        QByteArray expected;
    };
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TW\r\nFu\r\n", "Man"},
        {" T W F u ", "Man"},
        {"TW*F#u\x80\xFF", "Man"},
        {"TQ", "M"}, // padding missing
        {"TWE", "Ma"},
        {"TWFuT", "Man"},    // a lone last character makes no byte
        {"TQ==TWE=", "MMa"}, // two padded pieces one after the other
        {"====", ""},
        {"!!!\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zk::base64Decode(c.text), c.expected) << c.text.toStdString();

    // Arbitrary bytes never crash the decoder.
    EXPECT_LE(zk::base64Decode(sample(4096)).size(), 4096 * 3 / 4);
}
