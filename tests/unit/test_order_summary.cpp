/*
 * Tests how OrderSummary turns a list of item captions and a paper code into entries, an optional
 * header and one line of text. The photos helper builds captions from format and copy pairs,
 * writing each count after a fixed prefix, so the summary has to read the count back out of the
 * caption text. The cases cover merging items of one format and surface, case-insensitive keys,
 * sorting by text, choosing the header by paper code, and totals that are not valid numbers or
 * that overflow 32 bits.
 */
#include "order/rules/OrderSummary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One item as the tests write it: the format caption, such as "10x15 matowy", and its number of
// copies.
struct Photo {
    const char* format;
    int copies;
};

// Builds one caption pair per photo: the format text as is, and the copy count as decimal text
// after the "Liczba kopii: " prefix.
QList<OrderItemCaptions> photos(const std::vector<Photo>& list)
{
    QList<OrderItemCaptions> items;
    for (const Photo& p : list)
        items.append({QString::fromUtf8(p.format), "Liczba kopii: " + QString::number(p.copies)});
    return items;
}

// One table row: the name is streamed on failure, and text is the exact summary expected, header
// line included.
struct SummaryCase {
    const char* name;
    std::vector<Photo> photos;
    int paperCode;
    const char* text;
};

TEST(OrderSummary, TextOfTheOrder)
{
    // In the first case the three "10x15 błyszczący" items merge into 2 + 1 + 4 = 7, written as
    // "[10x15B=7]". Paper code 4 adds "Papier: Theta" and CRLF before the entries. Each entry is
    // followed by four spaces. The surface words map to one letter each: błyszczący B, matowy M,
    // jedwab J, metalik E. Album names have no surface word, so they stay whole and get no letter.
    const SummaryCase cases[] = {
        {"example with the device header",
         {{"10x15 błyszczący", 2}, {"13x18 matowy", 1}, {"10x15 błyszczący", 1}, {"10x15 błyszczący", 4}},
         4,
         "Papier: Theta\r\n[10x15B=7]    [13x18M=1]    "},
        {"example without a header",
         {{"10x15 błyszczący", 2}, {"10x15 błyszczący", 1}, {"10x15 błyszczący", 4}, {"13x18 matowy", 1}},
         1,
         "[10x15B=7]    [13x18M=1]    "},
        {"one format, two surfaces",
         {{"10x15 matowy", 2}, {"10x15 błyszczący", 1}, {"10x15 matowy", 3}},
         1,
         "[10x15B=1]    [10x15M=5]    "},
        {"every surface letter",
         {{"15x21 jedwab", 1}, {"20x30 metalik", 2}, {"10x...30 błyszczący", 3}, {"9x13 matowy", 4}},
         1,
         "[10x...30B=3]    [15x21J=1]    [20x30E=2]    [9x13M=4]    "},
        {"keys differing in case are one entry, written as first met",
         {{"10X15 matowy", 2}, {"10x15 matowy", 3}, {"album1", 1}, {"ALBUM1", 1}},
         1,
         "[10X15M=5]    [album1=2]    "},
        {"sorted by the whole text, ignoring case",
         {{"ALBUM3", 1}, {"album2", 1}, {"Album1", 1}, {"Album1", 1}},
         1,
         "[Album1=2]    [album2=1]    [ALBUM3=1]    "},
        {"photo book with a template name",
         {{"Album1", 1}, {"Album1", 1}, {"Album1", 1}, {"Album1", 1}},
         40,
         "Fotoksiążka\r\n[Album1=4]    "},
        {"no photos", {}, 4, "Papier: Theta\r\n"},
        {"no photos, no header", {}, 1, ""},
    };
    // Each case builds a fresh summary; only the text field is compared here.
    for (const SummaryCase& c : cases)
        EXPECT_EQ(OrderSummary(photos(c.photos), c.paperCode).text, QString::fromUtf8(c.text)) << c.name;
}

// Keys compare as text character by character, so a longer number can come first.
TEST(OrderSummary, EntriesSortAsTextNotAsNumbers)
{
    // "1" sorts before "9", so 10x15 comes before 9x13.
    const auto text = OrderSummary(photos({{"9x13 matowy", 1}, {"10x15 matowy", 1}, {"13x18 matowy", 1}}), 1).text;
    EXPECT_EQ(text, "[10x15M=1]    [13x18M=1]    [9x13M=1]    ");
}

TEST(OrderSummary, HeaderByPaperCode)
{
    // Codes 1, 10 and -1 give an empty header. 40 gives the photo book header, which has no
    // "Papier:" prefix.
    const std::pair<int, const char*> cases[] = {
        {0, "Papier: AGFA"},  {1, ""},  {3, "Papier: Fuji"}, {4, "Papier: Theta"},
        {5, "Papier: Xerox"}, {10, ""}, {40, "Fotoksiążka"}, {-1, ""}};
    for (const auto& [code, header] : cases) {
        const auto data = OrderSummary(photos({{"10x15 matowy", 1}}), code);
        EXPECT_EQ(data.header, QString::fromUtf8(header)) << code;
        // The header and CRLF come before the entries only when the header is non-empty. With no
        // header the text starts directly with the first entry.
        const QString line = data.header.isEmpty() ? QString() : data.header + "\r\n";
        EXPECT_EQ(data.text, line + "[10x15M=1]    ") << code;
    }
}

TEST(OrderSummary, RowsCarryFormatLetterAndTotal)
{
    // The two "13x18 matowy" items merge into 2 + 5 = 7, giving three entries for four items.
    // Paper 4 adds a header, but the entries are not affected by it.
    const auto data =
        OrderSummary(photos({{"13x18 matowy", 2}, {"Album1", 3}, {"10x15 błyszczący", 1}, {"13x18 matowy", 5}}), 4);
    // ASSERT rather than EXPECT, so the loop below never indexes past a shorter list.
    ASSERT_EQ(data.entries.size(), 3);
    const struct {
        const char* format;
        QChar letter;
        qint64 copies;
    } rows[] = {{"10x15", 'B', 1}, {"13x18", 'M', 7}, {"Album1", QChar(), 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data.entries[i].format, rows[i].format) << i;
        EXPECT_EQ(data.entries[i].letter, rows[i].letter) << i;
        EXPECT_EQ(data.entries[i].copies, rows[i].copies) << i;
    }
}

TEST(OrderSummary, CopiesThatAreNoNumberCountZero)
{
    // The count "x" and the empty caption both count as zero. Two copies of 2147483647 sum to
    // 4294967294, which only fits if the total is wider than 32 bits. That is why copies is qint64
    // in the row check above.
    const QList<OrderItemCaptions> items = {{"10x15 matowy", "Liczba kopii: x"},
                                            {"10x15 matowy", "Liczba kopii: 3"},
                                            {"13x18 matowy", ""},
                                            {"13x18 matowy", "Liczba kopii: 2147483647"},
                                            {"13x18 matowy", "Liczba kopii: 2147483647"}};
    EXPECT_EQ(OrderSummary(items, 1).text, "[10x15M=3]    [13x18M=4294967294]    ");
}

} // namespace
