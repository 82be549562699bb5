/*
 * Tests the customer-message rules. IsMessageValidNow checks a message's two date texts against a
 * given moment. ParseCustomerMessages and ReadCustomerMessages turn an XML file into
 * CustomerMessage records. MessageKey, IsMessageSwitchedOff, SwitchMessageOff and
 * ShouldShowMessage keep a per-topic "switched off" mark in an ini file, keyed by a digest of the
 * topic. IsOpenableLink decides which link texts may be opened.
 */
#include "order/rules/CustomerMessages.h"
#include "order/rules/Md5.h"
#include "platform/text/IniFile.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

// Builds a local-time moment; the defaults make a bare date midnight, and the millisecond argument
// lets cases sit one millisecond either side of a bound.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// One row of the validity table: the two texts go to IsMessageValidNow unchanged and `valid` is
// the expected answer.
struct ValidityCase {
    const char* from;
    const char* to;
    QDateTime now;
    bool valid;
};

TEST(IsMessageValidNow, Table)
{
    const char* aug = "2009-08-01 00:00";
    const char* sep = "2009-09-01 00:00";
    // Almost every row changes one thing from the August–September baseline, so a failing row
    // points at a single rule. For example, at 2009-08-01 00:00:00.000 the answer is false and one
    // millisecond later it is true, so the lower bound is compared down to the millisecond.
    const ValidityCase cases[] = {
        {aug, sep, at(2009, 8, 15, 12), true},
        // Both bounds are strict.
        {aug, sep, at(2009, 8, 1), false},
        {aug, sep, at(2009, 8, 1, 0, 0, 0, 1), true},
        {aug, sep, at(2009, 8, 31, 23, 59, 59, 999), true},
        {aug, sep, at(2009, 9, 1), false},
        {aug, sep, at(2009, 7, 31, 23, 59), false},
        {aug, sep, at(2009, 9, 2), false},
        {sep, aug, at(2009, 8, 15, 12), false},
        // Exactly 16 characters.
        {"2009-8-1 00:00", sep, at(2009, 8, 15, 12), false},
        {aug, "2009-09-01 00:00 ", at(2009, 8, 15, 12), false},
        {"", sep, at(2009, 8, 15, 12), false},
        {aug, "", at(2009, 8, 15, 12), false},
        // The separators are not read.
        {"2009/08/01T00.00", "2009x09x01x00x00", at(2009, 8, 15, 12), true},
        // Fields that are not numbers, moments that do not exist.
        {"2009-0a-01 00:00", sep, at(2009, 8, 15, 12), false},
        {"2009- 8-01 00:00", sep, at(2009, 8, 15, 12), false},
        {"2009-+8-01 00:00", sep, at(2009, 8, 15, 12), false},
        {"-009-08-01 00:00", sep, at(2009, 8, 15, 12), false},
        {"0000-08-01 00:00", sep, at(2009, 8, 15, 12), false},
        {"2009-13-01 00:00", sep, at(2009, 8, 15, 12), false},
        {"2009-00-01 00:00", sep, at(2009, 8, 15, 12), false},
        {"2009-04-31 00:00", sep, at(2009, 8, 15, 12), false},
        {"2009-08-01 24:00", sep, at(2009, 8, 15, 12), false},
        {"2009-08-01 23:60", sep, at(2009, 8, 15, 12), false},
        {aug, "2009-09-00 00:00", at(2009, 8, 15, 12), false},
        // 29 February exists in leap years only.
        {"2008-02-29 00:00", "2008-03-01 00:00", at(2008, 2, 29, 12), true},
        {"2009-02-28 00:00", "2009-02-29 00:00", at(2009, 2, 28, 12), false},
        {"2000-02-29 10:00", "2100-02-28 00:00", at(2050, 1, 1), true},
        {"2000-02-29 10:00", "2100-02-29 00:00", at(2050, 1, 1), false},
        {aug, sep, QDateTime(), false},
    };
    // The failure text prints `now` with milliseconds, since several rows differ only there.
    for (const auto& c : cases)
        EXPECT_EQ(IsMessageValidNow(c.from, c.to, c.now), c.valid)
            << c.from << " | " << c.to << " | " << c.now.toString(Qt::ISODateWithMs).toStdString();
}

// Only lowercase <warning> elements become messages. <info>, <Warning> and <other/> are skipped,
// unknown children such as <extra> are ignored, and the &amp; entity is decoded.
TEST(ParseCustomerMessages, ReadsWarningsInDocumentOrder)
{
    // The bytes are Windows-1250 with CRLF line ends. The expected text further down can only
    // match if the encoding named in the prolog is used to decode them. Literals such as "wi\xea"
    // "cej" are split because 'c' and 'e' are hex digits and would otherwise extend the escape.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
        "<wiadomosci>\r\n"
        "  <info validfrom=\"2009-08-01 00:00\" validto=\"2009-09-01 00:00\"><topic>Informacja</topic></info>\r\n"
        "  <warning validfrom=\"2009-08-01 00:00\" validto=\"2009-09-01 00:00\">\r\n"
        "    <topic>Przerwa \xb9 \xbf\xf3\xb3</topic><extra>x</extra>\r\n"
        "    <body>Tre\x9c\xe6 &amp; wi\xea"
        "cej</body><link>https://example.com/a?b=1</link>\r\n"
        "  </warning>\r\n"
        "  <Warning validfrom=\"2009-08-01 00:00\" validto=\"2009-09-01 00:00\"><topic>Wielka "
        "litera</topic></Warning>\r\n"
        "  <other/>\r\n"
        "  <warning><topic>Stary</topic><Topic>Pomini\xeaty</Topic><topic>Nowy</topic><body></body></warning>\r\n"
        "</wiadomosci>\r\n";
    const auto messages = ParseCustomerMessages(xml);
    // Two of the five elements under the root qualify.
    ASSERT_EQ(messages.size(), 2u);

    EXPECT_EQ(messages[0].validFrom, "2009-08-01 00:00");
    EXPECT_EQ(messages[0].validTo, "2009-09-01 00:00");
    EXPECT_EQ(messages[0].topic, QString::fromUtf8("Przerwa ą żół"));
    EXPECT_EQ(messages[0].body, QString::fromUtf8("Treść & więcej"));
    EXPECT_EQ(messages[0].link, "https://example.com/a?b=1");

    // Missing attributes read as empty text; the later of two topics wins.
    EXPECT_EQ(messages[1].validFrom, "");
    EXPECT_EQ(messages[1].validTo, "");
    // The <Topic> between the two topics is not taken, because element names are compared with
    // case.
    EXPECT_EQ(messages[1].topic, "Nowy");
    EXPECT_EQ(messages[1].body, "");
    EXPECT_EQ(messages[1].link, "");
}

// Parsing is all or nothing. A damaged file yields no messages even when a complete warning came
// before the damage, and so does content after the root closes. A well-formed root with no
// warnings also gives an empty result.
TEST(ParseCustomerMessages, DamagedOrMissingFileGivesNoMessages)
{
    const QByteArray valid =
        "<w><warning validfrom=\"2009-08-01 00:00\" validto=\"2009-09-01 00:00\"><topic>A</topic></warning>";
    const QByteArray damaged[] = {
        "",
        valid,                   // never closed
        valid + "<warning></w>", // mismatched tag after a good message
        "<w><warning><topic>A</topic></warning></w><extra/>",
        "\x01\x02 not xml",
        "<w/>",
    };
    for (const QByteArray& bytes : damaged)
        EXPECT_TRUE(ParseCustomerMessages(bytes).empty()) << bytes.toStdString();

    // A missing file gives no messages, the same as a damaged one.
    zk::test::TempHome home;
    EXPECT_TRUE(ReadCustomerMessages(home.file(kMessagesFile)).empty());
    // The first 40 bytes are "<w>" (3), "<warning" (8), " validfrom=" (11), a quote, the
    // 16-character date and its closing quote. The cut therefore falls inside the start tag.
    zk::test::writeAll(home.file(kMessagesFile), valid.left(40));
    EXPECT_TRUE(ReadCustomerMessages(home.file(kMessagesFile)).empty());
    zk::test::writeAll(home.file(kMessagesFile), valid + "</w>");
    EXPECT_EQ(ReadCustomerMessages(home.file(kMessagesFile)).size(), 1u);
}

// The digest of a topic's Windows-1250 bytes, computed apart from the system's code.
QString win1250Digest(const QByteArray& bytes)
{
    // The reference digest is MD5 over the raw bytes via Qt, written as uppercase hex. It is
    // computed without MessageKey, so the comparison checks MessageKey against something
    // independent.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// The UTF-8 topic and the byte string are the same words. MessageKey must encode the topic to
// Windows-1250 before hashing, or the digests differ.
TEST(MessageKey, DigestsTheTopicsWindows1250Bytes)
{
    const QString topic = QString::fromUtf8("Zażółć gęślą jaźń ZAŻÓŁĆ");
    const QByteArray cp1250 = "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1 ZA\xaf\xd3\xa3\xc6";
    EXPECT_EQ(MessageKey(topic), win1250Digest(cp1250));
    EXPECT_EQ(MessageKey(""), "D41D8CD98F00B204E9800998ECF8427E");

    // A mark stored from the Windows-1250 text hides the message read from XML.
    zk::test::TempHome home;
    // A key in an earlier section comes first, so the mark must be found under [Warning]
    // specifically.
    zk::test::writeAll(home.file("zenkavo.ini"),
                       "[Odbior]\r\nMiasto=X\r\n[Warning]\r\n" + win1250Digest(cp1250).toLatin1() + "=1\r\n");
    const zk::IniFile settings(home.file("zenkavo.ini"));
    EXPECT_TRUE(IsMessageSwitchedOff(settings, topic));
    // The same words with one part in lower case give different bytes and so a different key. The
    // mark does not carry over.
    EXPECT_FALSE(IsMessageSwitchedOff(settings, QString::fromUtf8("Zażółć gęślą jaźń zażółć")));
}

// Only a value that reads as 1 switches a message off. Surrounding spaces and quotes are ignored,
// but "01", "0", "2", an empty value and words all leave it shown. An empty file or an empty
// section also leaves it shown.
TEST(ShouldShowMessage, OnlyAnEntryOfOneSwitchesOff)
{
    zk::test::TempHome home;
    const QString ini = home.file("zenkavo.ini");
    const std::pair<QByteArray, bool> cases[] = {
        {"", true},   {"[Warning]\r\n", true}, {"=1", false}, {"= 1 ", false}, {"=\"1\"", false}, {"=0", true},
        {"=2", true}, {"=01", true},           {"=", true},   {"=tak", true},
    };
    const CustomerMessage m{"2009-08-01 00:00", "2009-09-01 00:00", "Temat", "", ""};
    for (const auto& [entry, shown] : cases) {
        // Rows starting with '=' are completed with the section and key; the rest are written as
        // they are. The section and key are deliberately written in lower case, and the "=1" row
        // still expects the message hidden. This shows that section and key lookup ignore case.
        const QByteArray text =
            entry.startsWith('=') ? "[warning]\r\n" + MessageKey(m.topic).toLower().toLatin1() + entry + "\r\n" : entry;
        zk::test::writeAll(ini, text);
        // A new IniFile is made each round so it reads the file just written.
        EXPECT_EQ(ShouldShowMessage(m, zk::IniFile(ini), at(2009, 8, 15, 12)), shown) << text.toStdString();
    }
    // Out of its dates a message is not shown, switched off or not.
    EXPECT_FALSE(ShouldShowMessage(m, zk::IniFile(ini), at(2009, 9, 15)));
}

TEST(SwitchMessageOff, StaysOffAcrossStarts)
{
    zk::test::TempHome home;
    const QString ini = home.file("zenkavo.ini");
    const CustomerMessage m{"2009-08-01 00:00", "2009-09-01 00:00", QString::fromUtf8("Święta"), "", ""};
    {
        zk::IniFile settings(ini);
        EXPECT_TRUE(ShouldShowMessage(m, settings, at(2009, 8, 15, 12)));
        EXPECT_TRUE(SwitchMessageOff(settings, m.topic));
    }
    const zk::IniFile next(ini);
    EXPECT_FALSE(ShouldShowMessage(m, next, at(2009, 8, 20)));
    // The default "0" keeps a missing entry from passing. The literal is split so that 't' is not
    // read as part of the \xea escape... 't' is not a hex digit, but 'a' after it would be, so the
    // split keeps the escape at two digits.
    EXPECT_EQ(next.readString("Warning",
                              win1250Digest("\x8cwi\xea"
                                            "ta"),
                              "0"),
              "1");
    // A topic changed by one letter is shown again.
    EXPECT_TRUE(
        ShouldShowMessage({m.validFrom, m.validTo, QString::fromUtf8("Święto"), "", ""}, next, at(2009, 8, 20)));
}

// The scheme is matched without case. http and https need a host after "//" and mailto needs an
// address. Every other scheme, bare host names and local or network paths are refused, as is a
// space inside the host.
TEST(IsOpenableLink, OnlyWebAndMailLinks)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com", true},
        {"https://example.com/a/b?c=d#e", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"mailto:lab@example.com", true},
        {"", false},
        {"example.com", false},
        {"www.example.com/strona", false},
        {"http://", false},
        {"http:/example.com", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/plik", false},
        {"javascript:alert(1)", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"\\\\serwer\\udzial\\plik.exe", false},
        {"/usr/bin/xterm", false},
        {"smb://serwer/udzial", false},
        {"http://exa mple.com", false},
    };
    for (const auto& [link, openable] : cases)
        EXPECT_EQ(IsOpenableLink(QString::fromUtf8(link)), openable) << link;
}

} // namespace
