/*
 * Checks the lookup from format name to aspect and the shape check built on it. FormatAspect maps
 * an exact format name to a float row for a given use. CheckShape decides from the format, the
 * forced flag, the file name and the pixel size whether a photo is checked and marked.
 * ShapeGuideLines turns that result and the cell geometry into guide lines, and EditorCropAspect
 * picks the crop ratio the editor starts from. Expected aspects are compared as exact 32-bit
 * floats, so any change to how a row is stored or computed shows up here.
 */
#include "order/rules/ShapeCheck.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(FormatAspect, HoldsEveryFormatByItsExactName)
{
    // 32 names, and every one of them must have a ShapeCheck row.
    const char* names[] = {
        "9x13",  "10x13",     "10x15",     "13x17",   "13x18",   "15x20", "15x21",   "20x27",
        "20x30", "20,3x30,5", "30,5x20,3", "30,5x40", "30x40",   "30x45", "30,5x45", "30,5x24",
        "24x30", "30x60",     "30,5x60",   "30x90",   "30,5x90", "40x50", "40x60",   "50x50",
        "50x60", "50x70",     "50x80",     "60x70",   "70x70",   "70x80", "70x90",   "70x100",
    };
    int shapeRows = 0;
    int editorRows = 0;
    // Counts rows above 1, the ones held long side over short side, such as 24x30.
    int aboveOne = 0;
    for (const char* name : names) {
        const auto shape = FormatAspect(name, AspectUse::ShapeCheck);
        ASSERT_TRUE(shape.has_value()) << name;
        ++shapeRows;
        // The comparison adds 0 or 1. Three rows exceed 1, among them 24x30 and "30,5x20,3".
        aboveOne += *shape > 1.0f;
        // The Editor use may lack a row, but where it has one it must equal the ShapeCheck value
        // exactly.
        if (const auto editor = FormatAspect(name, AspectUse::Editor)) {
            ++editorRows;
            EXPECT_EQ(*editor, *shape) << name;
        }
    }
    EXPECT_EQ(shapeRows, 32);
    // 31 because only "30,5x20,3" lacks an editor row, as the next check confirms.
    EXPECT_EQ(editorRows, 31);
    EXPECT_EQ(aboveOne, 3);
    EXPECT_FALSE(FormatAspect("30,5x20,3", AspectUse::Editor).has_value());
    // 32-bit values, not doubles.
    EXPECT_EQ(*FormatAspect("10x15"), 0.68f);
    EXPECT_EQ(*FormatAspect("24x30"), 1.2708334f);
    // Called without a use, the lookup still finds "30,5x20,3", so the default use is not Editor.
    EXPECT_EQ(*FormatAspect("30,5x20,3"), 1.5024631f);
    // Only exact names match: an uppercase X, a trailing space or a suffix after the name finds no
    // row.
    for (const char* other : {"10x...30", "10X15", "10x15 ", "10x15 matowy", "Album1", ""})
        EXPECT_FALSE(FormatAspect(other).has_value()) << other;
}

// One CheckShape input, with the checked and marked flags and the guide lines ShapeGuideLines
// should give for it.
struct ShapeCase {
    const char* format;
    bool forced;
    const char* file;
    int width, height;
    bool checked, marked;
    std::vector<QLine> lines; // in the cell at (10, 20), 150 wide, thumbnail picture 143 wide
};

TEST(CheckShape, MarksPhotosWithoutTheShapeOfTheirForcedFormat)
{
    // Every row goes through both CheckShape and ShapeGuideLines. A marked photo may still get no
    // lines, as 3000x2000 for 10x15 shows. Landscape photos get two horizontal lines across the
    // picture and portrait ones get two vertical lines. For 10x13, 1900/2500 = 0.76 and 1850/2500
    // = 0.74 both sit 0.01 off the row, while 1876/2500 = 0.7504 stays inside. For 10x15,
    // 2070/3000 = 0.69 passes and 2071/3000 ≈ 0.6903 is marked.
    const ShapeCase cases[] = {
        {"10x15", true, "/p/a.jpg", 3000, 2040, true, false, {}},
        // a = 29 (2040.00002 taken with the 32-bit 0.68), v = 1.
        {"10x15", true, "/p/a.jpg", 3000, 2100, true, true, {QLine(13, 36, 156, 36), QLine(13, 129, 156, 129)}},
        {"10x15", true, "/p/a.jpg", 3000, 2000, true, true, {}}, // a = -20: no lines
        // a = 29 with the 32-bit 0.68 (30 with an exact 0.68), v = 6.
        {"10x15", true, "/p/a.jpg", 500, 400, true, true, {QLine(13, 41, 156, 41), QLine(13, 124, 156, 124)}},
        {"10x15", true, "/p/a.jpg", 2000, 3000, true, true, {QLine(52, 35, 52, 130), QLine(117, 35, 117, 130)}},
        {"10x15", true, "/p/a.jpg", 2040, 3000, true, false, {}},
        // Square photo of a 2:3 format: a = 159, v = 15.
        {"10x15", true, "/p/a.jpg", 1000, 1000, true, true, {QLine(13, 50, 156, 50), QLine(13, 115, 156, 115)}},
        {"50x50", true, "/p/a.jpg", 1000, 1000, true, false, {}},
        // Just under and just over 0.01 apart.
        {"10x15", true, "/p/a.jpg", 3000, 2070, true, false, {}},
        {"10x15", true, "/p/a.jpg", 3000, 2071, true, true, {QLine(13, 35, 156, 35), QLine(13, 130, 156, 130)}},
        // Exactly 0.01 apart on either side is marked.
        {"10x13", true, "/p/a.jpg", 2500, 1900, true, true, {QLine(13, 35, 156, 35), QLine(13, 130, 156, 130)}},
        {"10x13", true, "/p/a.jpg", 2500, 1850, true, true, {}},
        {"10x13", true, "/p/a.jpg", 2500, 1876, true, false, {}},
        // Rows held long side over short side are checked by their reciprocal.
        {"24x30", true, "/p/a.jpg", 2400, 3050, true, false, {}},
        {"24x30", true, "/p/a.jpg", 3050, 2400, true, false, {}},
        {"30,5x24", true, "/p/a.jpg", 2400, 3050, true, false, {}},
        {"30,5x20,3", true, "/p/a.jpg", 3000, 1997, true, false, {}},
        {"24x30", true, "/p/a.jpg", 2000, 3000, true, true, {QLine(47, 35, 47, 130), QLine(122, 35, 122, 130)}},
        // A format without a row passes, landscape or portrait.
        {"10x...30", true, "/p/a.jpg", 3000, 1000, true, false, {}},
        {"Album1", true, "/p/a.jpg", 1000, 3000, true, false, {}},
        {"", true, "/p/a.jpg", 1000, 3000, true, false, {}},
        // ".pdf" items are never checked; the extension compares exactly and comes from the name.
        {"10x15", true, "/p/album.pdf", 3000, 2000, false, false, {}},
        {"10x15", true, "/p/album.pdf", 2000, 3000, false, false, {}},
        {"10x15", true, "/p/ALBUM.PDF", 3000, 2000, true, true, {}},
        {"10x15", true, "/p.pdf/a.jpg", 3000, 2000, true, true, {}},
        {"10x15", true, "/p/a.pdf.jpg", 3000, 2000, true, true, {}},
        // Dynamic-format orders are never checked.
        {"10x15", false, "/p/a.jpg", 3000, 2000, false, false, {}},
        {"10x15", false, "/p/a.jpg", 2000, 3000, false, false, {}},
        {"10x...30", false, "/p/a.jpg", 100, 3000, false, false, {}},
        {"10x15", false, "/p/album.pdf", 3000, 2100, false, false, {}},
    };
    for (const auto& c : cases) {
        const ShapeCheckResult r = CheckShape(c.format, c.forced, c.file, c.width, c.height);
        // The failure message names the format, file, size and forced flag, because many rows
        // share one format.
        const QString what =
            QString("%1 %2 %3x%4 forced %5").arg(c.format, c.file).arg(c.width).arg(c.height).arg(c.forced);
        EXPECT_EQ(r.checked, c.checked) << what.toStdString();
        EXPECT_EQ(r.marked, c.marked) << what.toStdString();
        // Horizontal lines run from x 13 to 156, which is 3 in from the cell's left edge at 10 and
        // spans the 143-pixel thumbnail width.
        EXPECT_EQ(ShapeGuideLines(r, c.width, c.height, 10, 20, 150, 143), c.lines) << what.toStdString();
    }
}

TEST(CheckShape, SizesWithoutAPictureDrawNoLines)
{
    // A zero side is always marked, yet only 0x3000, whose height exceeds its width, gets its two
    // lines; 0x0 and 3000x0 get none.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {3000, 0}, {0, 3000}}) {
        const ShapeCheckResult r = CheckShape("10x15", true, "a.jpg", w, h);
        EXPECT_TRUE(r.marked) << w << "x" << h; // a zero side has no shape
        // The cell here sits at the origin, 150 wide, with a thumbnail just as wide.
        const auto lines = ShapeGuideLines(r, w, h, 0, 0, 150, 150);
        EXPECT_EQ(lines.size(), h > w ? 2u : 0u) << w << "x" << h;
    }
}

// A forced format with an Editor row gets that row: 24x30 gives 1.2708334 and 10x15 gives 0.68.
// Otherwise the ratio is height over width, 2000/3000 for a 3000x2000 photo. A width of zero or
// below falls back to 0.75 whether or not the format is forced.
TEST(EditorCropAspect, ForcedFormatsHandTheirRowElseThePhotosShape)
{
    struct Case {
        const char* format;
        bool forced;
        int width, height;
        float expected;
    };
    const Case cases[] = {
        {"24x30", true, 2400, 3000, 1.2708334f},
        {"10x15", true, 2000, 3000, 0.68f},
        {"30,5x20,3", true, 3000, 2000, float(2000.0 / 3000.0)}, // no editor row
        {"10x...30", true, 3000, 2000, float(2000.0 / 3000.0)},
        {"10x15", false, 3000, 2000, float(2000.0 / 3000.0)},
        {"10x15", false, 0, 2000, 0.75f},
        {"10x...30", true, -1, 2000, 0.75f},
    };
    // The message carries the format and the width, the two inputs that pick the branch.
    for (const auto& c : cases)
        EXPECT_EQ(EditorCropAspect(c.format, c.forced, c.width, c.height), c.expected) << c.format << " " << c.width;
}

} // namespace
