#include "order/rules/Captions.h"
#include "order/rules/Opis.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* caption;
    const char* format;
    const char* surface;
};

TEST(SplitFormatCaption, CutsFormatAndSurface)
{
    const SplitCase cases[] = {
        {"10x15 matowy", "10x15", "Matowy"},
        {"10x...30 błyszczący", "10x...30", "Błysk"},
        {"13x18 jedwab", "13x18", "Jedwab"},
        {"15x21 metalik", "15x21", "Metalik"},
        {"20x30", "20x30", ""},
        {"", "", ""},
        {"Album1", "Album1", ""},
        // Shorter than the cut: an empty format, no failure.
        {"owy", "", "Matowy"},
        {"ący", "", "Błysk"},
        // The tests run in order on what the previous ones left.
        {"9x13 metalik matowy", "9x13", "Metalik"},
        {"9x13 matowy błyszczący", "9x13 matowy", "Błysk"},
    };
    for (const auto& c : cases) {
        const auto parts = SplitFormatCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(parts.format, QString::fromUtf8(c.format)) << c.caption;
        EXPECT_EQ(parts.surface, QString::fromUtf8(c.surface)) << c.caption;
    }
}

TEST(SplitFormatCaption, EverySurfaceWordSplitsBackToItsDescription)
{
    for (int i = SurfaceGloss; i <= SurfaceSilk; ++i) {
        const auto parts = SplitFormatCaption("10x15" + SurfaceWord(i));
        EXPECT_EQ(parts.format, "10x15");
        EXPECT_EQ(parts.surface, SurfaceDescriptionWord(i));
    }
    EXPECT_TRUE(SurfaceWord(4).isEmpty());
    EXPECT_TRUE(SurfaceWord(-1).isEmpty());
}

TEST(ResolvePlaceholderFormat, TurnsPlaceholdersIntoPrintFormats)
{
    const std::pair<const char*, const char*> cases[] = {
        {"10x...30", "10x15"}, {"13x...", "13x18"}, {"15...", "15x21"},
        {"20x...30", "20x30"}, {"30x...", "30x45"}, {"9x...", "9x"},
        {"...", ".."},         {"10x15", "10x15"},  {"", ""},
        {"9x13", "9x13"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ResolvePlaceholderFormat(in), out) << in;
}

TEST(CaptionCopies, ReadsTheTextAfterThePrefix)
{
    EXPECT_EQ(CaptionCopies(kCopiesPrefix + "12", 1), "12");
    EXPECT_EQ(CaptionCopies(kCopiesPrefix + "999", 40), "999");
    EXPECT_EQ(CaptionCopies(kQuantityPrefix + "3", 10), "3");
    EXPECT_EQ(CaptionCopies(kQuantityPrefix + "3", 30), "3");
    EXPECT_EQ(CaptionCopies("", 1), "");
    EXPECT_EQ(CaptionCopies("Liczba", 1), "");
}

TEST(SortOrder, ComparesNamesCaseInsensitivelyThenPositionAsText)
{
    // b, A, a -> A, a, b: the tie between A and a broken by the position text.
    EXPECT_EQ(SortOrder({"b", "A", "a"}), (std::vector<int>{1, 2, 0}));
    // Equal names at positions 9 and 10: "10" sorts before "9".
    QStringList names;
    for (int i = 0; i < 11; ++i)
        names << (i == 9 || i == 10 ? "x" : "a" + QString::number(i));
    const auto order = SortOrder(names);
    EXPECT_EQ(order[9], 10);
    EXPECT_EQ(order[10], 9);
    // A name that is a prefix of another sorts first; the Polish letters in
    // their alphabet order, after their base letters.
    EXPECT_EQ(SortOrder({"img10.jpg", "img1.jpg"}), (std::vector<int>{1, 0}));
    EXPECT_EQ(SortOrder({"źdźbło", "zebra", "łąka", "lody", "ćma", "cyrk"}), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    // Names with the old key's separator stay in their places.
    EXPECT_EQ(SortOrder({"a*2", "a*10", "a"}), (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(SortOrder({}).empty());
}

TEST(TOpis, StartsEmpty)
{
    const TOpis o;
    EXPECT_TRUE(o.Backup.isNull());
    EXPECT_FALSE(o.WantProfile || o.WantAutoLevels || o.AutoLevelsBaked);
    EXPECT_EQ(o.PosX + o.PosY + o.ZoomWidth, 0);
    EXPECT_EQ(o.Price.value + o.FirstPrice.value + o.NextPrice.value, 0);
}

} // namespace
