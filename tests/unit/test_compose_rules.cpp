/*
 * Exercises the photo-composition rules: limits for shrinking and growing a photo,
 * nearest-neighbour scaling and the quarter turn, clamped photo moves, and the starting selection.
 * It also covers layer merging through a greyscale mask and the naming of template folders,
 * template files and composed output. The ComposeMerge fixture builds one background, template,
 * mask-derived alpha and gradient photo in SetUp. Each merge case changes only the photo offset,
 * so every expected pixel can be worked out from the photo's formula qRgb(x * 8, y * 8, 77).
 */
#include "compose/rules/ComposeImage.h"
#include "compose/rules/ComposeTemplates.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>

namespace {

TEST(ComposePhotoSize, ShrinksAndGrowsOnlyWithinTheirBounds)
{
    struct Case {
        QSize from;
        // An empty optional means the operation is refused for that size. The rows sit on both
        // sides of each limit: 801x601 may shrink but 800x601 and 801x600 may not, and 2999x1999
        // may grow but 3000x1000, 1000x3000 and 2000x2000 may not. For example, 2000x1000 shrinks
        // to 1500x750 and grows to 3000x1500.
        std::optional<QSize> shrunk, grown;
    } cases[] = {
        {{801, 601}, QSize(600, 450), QSize(1201, 901)},
        {{800, 601}, std::nullopt, QSize(1200, 902)},
        {{801, 600}, std::nullopt, QSize(1201, 900)},
        {{1999, 2999}, QSize(1499, 2249), QSize(2998, 4498)},
        {{2999, 1999}, QSize(2249, 1499), QSize(4498, 2998)},
        {{3000, 1000}, QSize(2250, 750), std::nullopt},
        {{1000, 3000}, QSize(750, 2250), std::nullopt},
        {{2000, 1000}, QSize(1500, 750), QSize(3000, 1500)},
        {{2000, 2000}, QSize(1500, 1500), std::nullopt},
        {{1, 1}, std::nullopt, QSize(1, 1)},
        {{0, 0}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height());
        EXPECT_EQ(ShrunkPhotoSize(c.from), c.shrunk);
        EXPECT_EQ(GrownPhotoSize(c.from), c.grown);
    }
}

TEST(ComposePhotoSize, ScalesWithoutSmoothingAndTurnsClockwise)
{
    QImage two(2, 1, QImage::Format_RGB888);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 0, 255));
    // Scaling 2x1 to 5x2 must only repeat source pixels, because any smoothing filter would put a
    // blended colour into the set below.
    const QImage wide = ScaledNearest(two, {5, 2});
    ASSERT_EQ(wide.size(), QSize(5, 2));
    std::set<QRgb> colours;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            colours.insert(wide.pixel(x, y));
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)})); // no blended pixel
    EXPECT_EQ(wide.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(wide.pixel(4, 1), qRgb(0, 0, 255));

    // 3 x 2, every pixel its own: (x, y) goes to (H - 1 - y, x).
    QImage photo(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            photo.setPixel(x, y, qRgb(x * 50, y * 50, 7));
    const QImage turned = QuarterTurn(photo);
    ASSERT_EQ(turned.size(), QSize(2, 3));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(turned.pixel(1 - y, x), photo.pixel(x, y)) << x << "," << y;
    // A null image must turn into a null image rather than fail.
    EXPECT_TRUE(QuarterTurn(QImage()).isNull());
}

TEST(ComposeMoves, NeverGoBelowMinusTwentyAndHaveNoUpperLimit)
{
    struct Case {
        QPoint from;
        PhotoMove move;
        QPoint to;
    } cases[] = {
        {{0, 0}, PhotoMove::Up, {0, -20}},
        {{0, -20}, PhotoMove::Up, {0, -20}},
        {{0, 0}, PhotoMove::Left, {-20, 0}},
        {{-20, 0}, PhotoMove::Left, {-20, 0}},
        {{0, -20}, PhotoMove::Down, {0, 0}},
        {{-20, 0}, PhotoMove::Right, {0, 0}},
        {{0, 980}, PhotoMove::Down, {0, 1000}},
        {{980, 0}, PhotoMove::Right, {1000, 0}},
        {{40, 40}, PhotoMove::Up, {40, 20}},
        {{40, 40}, PhotoMove::Left, {20, 40}},
        {{0, INT_MAX - 5}, PhotoMove::Down, {0, INT_MAX}},
    };
    // Each move is a 20-pixel step, and only the lower bound of -20 clamps a coordinate. A Down
    // move from INT_MAX - 5 must end at INT_MAX instead of wrapping around.
    for (const Case& c : cases)
        EXPECT_EQ(MovedPhoto(c.from, c.move), c.to) << c.from.x() << "," << c.from.y() << " move " << int(c.move);
}

TEST(ComposeSelection, StartsOnTheMiddleHalf)
{
    // The rect is half the width and height, centred. For 801x601 the halves round down to 400x300
    // and the offsets to 200 and 150.
    EXPECT_EQ(MiddleHalf({400, 300}), QRect(100, 75, 200, 150));
    EXPECT_EQ(MiddleHalf({801, 601}), QRect(200, 150, 400, 300));
    EXPECT_TRUE(MiddleHalf({3, 3}).isEmpty());
}

// The merge over a 6 x 5 white background: the template (10, 20, 30) is
// transparent in columns 0 to 2, half opaque in column 3 and opaque in 4 and 5.
class ComposeMerge : public ::testing::Test {
protected:
    // The mask's black columns become alpha 0, which lets the photo through, and its white columns
    // become 255, which shows only the template. The mid-grey column 3 gives the 128 used in the
    // rounding check further down.
    void SetUp() override
    {
        background = QImage(6, 5, QImage::Format_Grayscale8);
        background.fill(255);
        templ = QImage(6, 5, QImage::Format_RGB888);
        templ.fill(qRgb(10, 20, 30));
        QImage mask(6, 5, QImage::Format_RGB888);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                mask.setPixel(x, y, x < 3 ? qRgb(0, 0, 0) : x == 3 ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
        alpha = MaskAlpha(mask, templ.size());
        // The 30x30 photo is larger than the 6x5 template, so offsets as low as -20 still cover
        // every template pixel.
        photo = QImage(30, 30, QImage::Format_RGB888);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                photo.setPixel(x, y, qRgb(x * 8, y * 8, 77));
    }

    QImage merge(QPoint at) const { return MergeLayers(background, photo, at, templ, alpha); }

    QImage background, templ, alpha, photo;
};

TEST_F(ComposeMerge, ThePhotoShowsWhereTheTemplateIsTransparentForEveryPosition)
{
    const QRgb white = qRgb(255, 255, 255);
    const QRgb ink = qRgb(10, 20, 30);
    struct Case {
        QPoint at;
        QPoint probe;
        // A probe reads the photo at probe minus offset. At (-20, -20) the probe (2, 4) reads
        // photo pixel (22, 24), which is qRgb(176, 192, 77).
        QRgb expected;
    } cases[] = {
        {{0, 0}, {0, 0}, qRgb(0, 0, 77)},
        {{0, 0}, {2, 4}, qRgb(16, 32, 77)},
        {{2, 1}, {1, 1}, white}, // left of the photo
        {{2, 1}, {2, 1}, qRgb(0, 0, 77)},
        {{-20, -20}, {0, 0}, qRgb(160, 160, 77)}, // the photo's pixel (20, 20)
        {{-20, -20}, {2, 4}, qRgb(176, 192, 77)},
        {{-20, 0}, {1, 0}, qRgb(168, 0, 77)},
        {{100, 100}, {0, 0}, white}, // the photo lies off the template
        {{-20, -20}, {5, 4}, ink},   // opaque template
        {{0, 0}, {4, 0}, ink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at.x() << "," << c.at.y() << " probe " << c.probe.x() << ","
                                        << c.probe.y());
        const QImage out = merge(c.at);
        ASSERT_EQ(out.size(), QSize(6, 5));
        EXPECT_EQ(out.format(), QImage::Format_RGB888);
        EXPECT_EQ(out.pixel(c.probe), c.expected);
    }
    // Half opaque: (10 x 128 + photo x 127) / 255, rounded.
    const QImage out = merge({-20, -20});
    // With the offset at (-20, -20), probe (3, 2) reads photo pixel (23, 22), which has red 184
    // and green 176. Adding 127 before dividing by 255 rounds to the nearest value instead of
    // down.
    EXPECT_EQ(out.pixel(3, 2), qRgb((10 * 128 + 184 * 127 + 127) / 255, (20 * 128 + 176 * 127 + 127) / 255,
                                    (30 * 128 + 77 * 127 + 127) / 255));
    // Without a photo the template lies over the background.
    const QImage bare = MergeLayers(background, QImage(), {0, 0}, templ, alpha);
    // With a null photo, the transparent columns show the white background.
    EXPECT_EQ(bare.pixel(0, 0), white);
    EXPECT_EQ(bare.pixel(5, 0), ink);
}

TEST_F(ComposeMerge, TheMaskBecomesGreyOpacityAtTheTemplateSize)
{
    QImage mask(2, 1, QImage::Format_RGB888);
    mask.setPixel(0, 0, qRgb(255, 255, 255));
    mask.setPixel(1, 0, qRgb(0, 0, 0));
    const QImage scaled = MaskAlpha(mask, {8, 4});
    ASSERT_EQ(scaled.size(), QSize(8, 4));
    EXPECT_EQ(scaled.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(scaled.pixel(0, 0)), 255);
    EXPECT_EQ(qGray(scaled.pixel(7, 3)), 0);
    QImage red(1, 1, QImage::Format_RGB888);
    red.fill(qRgb(255, 0, 0));
    // Colour masks are reduced with qGray, so a red mask gives red's luminance as its opacity, not
    // its red channel.
    EXPECT_EQ(qGray(MaskAlpha(red, {1, 1}).pixel(0, 0)), qGray(qRgb(255, 0, 0)));
}

TEST(ComposeNames, NamesNeverLeaveTheirFolder)
{
    const std::pair<const char*, bool> names[] = {
        {"Zima", true}, {"20x30", true}, {"Zima 2", true}, {"", false},   {"a/b", false},    {"a\\b", false},
        {"..", false},  {"a..b", false}, {"../x", false},  {"\\", false}, {":x.png", false}, {"a:b", true},
    };
    // A part is refused when empty, when it holds '/', '\\' or '..', or when it starts with ':'. A
    // colon anywhere else passes.
    for (const auto& [name, safe] : names)
        EXPECT_EQ(SafeTemplatePart(QString::fromUtf8(name)), safe) << name;

    // Cards select the Kartki subfolder and calendars the Kalendarze one. Below, an empty format
    // or one holding '..' or a backslash yields no value.
    EXPECT_EQ(TemplateFolder("/home", false, "20x30"), QString("/home/Kalendarze/20x30"));
    EXPECT_EQ(TemplateFolder("/home", true, "20x30"), QString("/home/Kartki/20x30"));
    for (const char* format : {"../20x30", "20x30/..", "a\\b", ""})
        EXPECT_FALSE(TemplateFolder("/home", false, format).has_value()) << format;

    EXPECT_EQ(TemplateName("/home/Kalendarze/20x30/Zima.jpg"), "Zima");
    EXPECT_EQ(TemplateName("Zima.JPG"), "Zima");
    EXPECT_EQ(TemplateName("/x/a\\b.jpg"), "a\\b"); // refused afterwards, not cut
    // A path without an extension gives an empty name.
    EXPECT_EQ(TemplateName("/x/abc"), "");
    EXPECT_EQ(TemplatePictureName("Zima"), "Zima.jpg");
    EXPECT_EQ(TemplateMaskName("Zima"), "Zima_maska.jpg");
}

TEST(ComposeNames, TemplatesAreTheJpegFilesThatAreNoMasksInNameOrder)
{
    const QStringList files = {
        "zima.jpg", "Zima_maska.jpg", "A.JPG", "a_MASKA.JPG", "notes.txt", "c.jpeg", QString::fromUtf8("Ćma.jpg"),
        "b.jpg",    "maska.jpg"};
    // A case-insensitive _maska suffix marks masks, and only the .jpg extension in any letter case
    // counts, so c.jpeg drops out while a bare maska.jpg stays a template. The names come back
    // sorted without regard to case, with Ć after b.
    EXPECT_EQ(TemplateFileNames(files),
              (QStringList{"A.JPG", "b.jpg", QString::fromUtf8("Ćma.jpg"), "maska.jpg", "zima.jpg"}));
    // An exact match wins over a case-insensitive one, and without it a name equal ignoring case
    // is returned.
    EXPECT_EQ(FindFileNoCase({"Zima.JPG", "zima.jpg"}, "zima.jpg"), QString("zima.jpg"));
    EXPECT_EQ(FindFileNoCase({"Zima.JPG", "x.jpg"}, "ZIMA.jpg"), QString("Zima.JPG"));
    EXPECT_FALSE(FindFileNoCase({"Zima.jpg"}, "Zima_maska.jpg").has_value());
}

TEST(ComposeNames, CaptionsAndFilesOfTheComposition)
{
    struct Case {
        bool cards;
        const char* format;
        int surface;
        const char* caption;
    } cases[] = {
        {false, "20x30", 1, "KALEND20x30 matowy"}, {true, "10x15", 0, "KARTKA10x15 błyszczący"},
        {false, "A4", 2, "KALENDA4 metalik"},      {true, "15x21", 3, "KARTKA15x21 jedwab"},
        {false, "20x30", -1, "KALEND20x30"},       {false, "20x30", 4, "KALEND20x30"},
    };
    // Surface indexes 0 to 3 add a finish word, and any other index leaves only the prefix and the
    // format.
    for (const Case& c : cases)
        EXPECT_EQ(ComposedCaption(c.cards, c.format, c.surface), QString::fromUtf8(c.caption));

    std::set<QString> taken;
    auto exists = [&taken](const QString& path) { return taken.count(path) > 0; };
    // The name is the source base name plus a counter starting at 0, always ending in .jpg. The
    // counter goes up while exists reports the path as taken; when every path is reported taken,
    // no value is returned.
    EXPECT_EQ(ComposedFileName("/t", "/photos/IMG_0001.jpg", exists), QString("/t/IMG_00010.jpg"));
    taken.insert("/t/IMG_00010.jpg");
    EXPECT_EQ(ComposedFileName("/t", "/photos/IMG_0001.jpg", exists), QString("/t/IMG_00011.jpg"));
    EXPECT_EQ(ComposedFileName("/t", "/p/x.png", exists), QString("/t/x0.jpg"));
    EXPECT_FALSE(ComposedFileName("/t", "/p/x.png", [](const QString&) { return true; }).has_value());
}

} // namespace
