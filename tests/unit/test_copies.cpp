/*
 * Tests the copy-count rules and the album order produced after a drag. CopiesFromText turns field
 * text and a step into a count, and the caption helpers turn a count into its label and back.
 * AlbumDragOrder returns the new order of count items as old indexes.
 */
#include "order/rules/Copies.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Copies, TextAndStepGiveOneToNineHundredNinetyNine)
{
    const struct {
        const char* text;
        int step;
        int copies;
    } cases[] = {
        {"999", +1, 999},
        {"998", +1, 999},
        {"1", -1, 1},
        {"2", -1, 1},
        {"5", +1, 6},
        {"", 0, 1},
        {"", +1, 2},
        {"", -1, 1},
        {"0", 0, 1},
        {"0", +1, 1},
        {"-5", 0, 1},
        {"abc", 0, 1},
        {"abc", +1, 2},
        {"12a", 0, 1},
        {"1000", 0, 999},
        {"07", 0, 7},
        {"2147483647", +1, 999},
        {"-2147483648", -1, 1},
    };
    // Text that does not parse as a whole number counts as 1 before the step, so "" with +1 gives
    // 2. A parsed 0 takes the step as it is, so "0" with +1 gives 1. The result is held to 1..999,
    // and the extreme int values still land on those bounds.
    for (const auto& c : cases)
        EXPECT_EQ(CopiesFromText(c.text, c.step), c.copies) << '"' << c.text << "\" " << c.step;
}

TEST(Copies, CaptionRoundTrip)
{
    EXPECT_EQ(CopiesCaptionFor(7), "Liczba kopii: 7");
    for (int n : {1, 42, 999})
        EXPECT_EQ(CopiesFromText(CopiesOfCaption(CopiesCaptionFor(n))), n);
    EXPECT_EQ(CopiesOfCaption(""), "");
}

// One drop case, holding the selected indexes, the insertion point between items, and the expected
// new order written as old indexes.
struct Drop {
    const char* name;
    int count;
    QList<int> selected;
    int dropPoint;
    std::vector<int> order;
};

TEST(AlbumDragOrder, SelectedPhotosEndAsOneRunAtTheDropPoint)
{
    const Drop cases[] = {
        {"before the selection", 6, {3, 4}, 1, {0, 3, 4, 1, 2, 5}},
        {"before the selection, apart", 6, {2, 4}, 1, {0, 2, 4, 1, 3, 5}},
        {"inside the selection", 6, {1, 3}, 2, {0, 1, 3, 2, 4, 5}},
        {"onto the first selected", 6, {2, 3}, 2, {0, 1, 2, 3, 4, 5}},
        {"after the selection", 6, {0, 2}, 5, {1, 3, 4, 0, 2, 5}},
        {"at the front", 6, {2, 4}, 0, {2, 4, 0, 1, 3, 5}},
        {"at the end", 6, {0, 3}, 6, {1, 2, 4, 5, 0, 3}},
        {"beyond the end", 6, {1}, 99, {0, 2, 3, 4, 5, 1}},
        {"unordered, repeated and foreign indexes", 6, {4, 1, 4, 9, -1}, 0, {1, 4, 0, 2, 3, 5}},
        {"nothing selected", 3, {}, 1, {0, 1, 2}},
        {"empty list", 0, {0}, 0, {}},
    };
    // Selected items keep ascending order and go before the item at the drop point among the rest.
    // Duplicate and out-of-range indexes are ignored, and a drop point past the end appends the
    // selection.
    for (const Drop& d : cases)
        EXPECT_EQ(AlbumDragOrder(d.count, d.selected, d.dropPoint), d.order) << d.name;
}

} // namespace
