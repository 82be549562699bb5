/*
 * Tests for the gadget rules: exact currency text and pricing, placement and zoom geometry with
 * size caps and clamped moves, the product picture made from a design, its mask and a photo, and
 * reading the gadget catalogue. Currency values are integers in ten-thousandths, so "12.50" is
 * 125000, and ProductPrice works on those integers. The geometry functions return an empty
 * optional where the result would exceed the size cap. CappedZoom and the two ZoomedSize rows show
 * that cap from both sides. Catalogue reading resolves file names against the catalogue folder and
 * drops entries whose fields cannot be used.
 */
#include "compose/rules/Gadget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

// Up to four decimals are accepted, with either a point or a comma, and surrounding blanks are
// ignored. Five decimals, an exponent, a trailing separator, empty text and letters are all
// rejected. CurrencyText drops trailing zeros and uses whatever separator it is given.
TEST(GadgetPrice, ParsesWritesAndMultipliesExactly)
{
    struct Case {
        QString text;
        std::optional<qint64> value;
        QString written; // with a decimal comma
    } cases[] = {
        {"12.50", 125000, "12,5"},    {"12,5", 125000, "12,5"},      {"8", 80000, "8"},      {"0.0001", 1, "0,0001"},
        {" -3.25 ", -32500, "-3,25"}, {"1.23456", std::nullopt, {}}, {"", std::nullopt, {}}, {"abc", std::nullopt, {}},
        {"1e3", std::nullopt, {}},    {"1.", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto v = ParseCurrency(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_EQ(v->value, *c.value);
            EXPECT_EQ(CurrencyText(*v, QLatin1Char(',')), c.written);
        }
    }
    // The most negative value is written in full, so negating it must not overflow.
    EXPECT_EQ(CurrencyText({std::numeric_limits<qint64>::min()}, QLatin1Char('.')), "-922337203685477.5808");

    // Prices follow first + next·(n-1). For example 125000 + 80000·999 = 80045000, written as
    // "8004,5", and 1 + 3·3 = 10 gives "0,001".
    struct PriceCase {
        qint64 first, next, n;
        QString text;
    } prices[] = {
        {125000, 80000, 1, "12,5"},
        {125000, 80000, 3, "28,5"},
        {125000, 80000, 1000, "8004,5"},
        {1, 3, 4, "0,001"},
    };
    for (const PriceCase& p : prices) {
        SCOPED_TRACE(p.n);
        EXPECT_EQ(CurrencyText(ProductPrice({p.first}, {p.next}, p.n), QLatin1Char(',')), p.text);
    }
    const qint64 big = std::numeric_limits<qint64>::max() / 2;
    // The sum overflows qint64 and saturates at the maximum instead of wrapping.
    EXPECT_EQ(ProductPrice({big}, {big}, 5).value, std::numeric_limits<qint64>::max());
}

TEST(GadgetGeometry, PlacementZoomAndMoveSteps)
{
    // The width is the first argument times the second, divided by the third, and truncated.
    // 999·1000/3000 gives 333. A result of 0 is raised to 1, and a divisor of 0 or below gives no
    // value.
    EXPECT_EQ(PlacedWidth(3000, 1000, 2000), 1500);
    EXPECT_EQ(PlacedWidth(999, 1000, 3000), 333); // truncated
    EXPECT_EQ(PlacedWidth(10, 1, 1000), 1);       // never below 1
    EXPECT_EQ(PlacedWidth(10, 100, 0), std::nullopt);
    EXPECT_EQ(PlacedWidth(10, 100, -5), std::nullopt);

    EXPECT_EQ(PlacedSize({6000, 4000}, 2000, 6000), QSize(2000, 1333));
    // The height follows the truncated width, not the exact ratio: 6000·1333/4000 = 1999.5, which
    // becomes 1999.
    EXPECT_EQ(PlacedSize({4000, 6000}, 2000, 6000), QSize(1333, 1999)); // the height truncated too
    EXPECT_EQ(PlacedSize({6000, 4000}, 2000, 1), std::nullopt);         // 12,000,000 px wide
    // 108 MP is refused while 10000 x 10000 (100 MP) is accepted, so the cap lies between those
    // two.
    EXPECT_EQ(PlacedSize({12000, 9000}, 1000, 1000), std::nullopt);     // 108 MP
    EXPECT_EQ(PlacedSize({10000, 10000}, 1000, 1000), QSize(10000, 10000));
    EXPECT_EQ(PlacedSize({}, 1000, 1000), std::nullopt);

    // Each zoom step changes the width by 10 px (2000 - 1500 = 500), and the result never drops
    // below 1.
    EXPECT_EQ(ZoomedWidth(2000, -150), 500);
    EXPECT_EQ(ZoomedWidth(2000, 150), 3500);
    EXPECT_EQ(ZoomedWidth(600, -150), 1);
    EXPECT_EQ(ZoomedWidth(600, -1000), 1);
    EXPECT_EQ(HeightInProportion(400, 300, 200), 150);
    // height·newWidth/width, truncated and kept at least 1. 3·1/4000 is 0, which becomes 1.
    EXPECT_EQ(HeightInProportion(4000, 3, 1), 1);

    // The zoom never makes the layer larger than the placement's cap, even
    // where the height in proportion would overflow 32 bits.
    EXPECT_EQ(ZoomedSize({100, 75}, 5), QSize(150, 112));
    EXPECT_EQ(ZoomedSize({1, 400}, 49), QSize(491, 196400));
    EXPECT_EQ(ZoomedSize({1, 400}, 50), std::nullopt); // 501 x 200,400
    EXPECT_EQ(ZoomedSize({1, 100'000'000}, 150), std::nullopt);
    // CappedZoom lowers a positive zoom to the largest one that fits and passes shrinking zooms
    // through unchanged. When even one step up would exceed the cap, it returns 0.
    EXPECT_EQ(CappedZoom({1, 400}, 150), 49);
    EXPECT_EQ(CappedZoom({1, 400}, -150), -150);
    EXPECT_EQ(CappedZoom({100, 75}, 150), 150);
    EXPECT_EQ(CappedZoom({1, 100'000'000}, 150), 0);

    // Moves stop at +-1,000,000 px on either axis, from any start.
    const int kMaxInt = std::numeric_limits<int>::max();
    struct Move {
        QPoint at;
        qint64 dx, dy;
        QPoint to;
    } moves[] = {
        {{10, 10}, 5, -5, {15, 5}},
        {{999998, -999998}, 5, -5, {1000000, -1000000}},
        {{kMaxInt, -kMaxInt}, 0, 0, {1000000, -1000000}},
        {{0, 0}, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), {1000000, -1000000}},
    };
    for (const Move& m : moves)
        EXPECT_EQ(MovedOffset(m.at, m.dx, m.dy), m.to) << m.at.x() << "," << m.at.y();

    // Held for 20 ticks (one second): 265 px.
    int total = 0;
    for (int tick = 1; tick <= 20; ++tick)
        total += MoveStep(tick);
    EXPECT_EQ(total, 265);
    const int steps[][2] = {{1, 5}, {5, 5}, {6, 10}, {9, 10}, {10, 15}, {14, 15}, {15, 20}, {20, 25}};
    for (const auto& s : steps)
        EXPECT_EQ(MoveStep(s[0]), s[1]) << s[0];
}

TEST(GadgetProduct, DesignOverPhotoCutToTheDesignAtAnyPosition)
{
    // A 10 x 8 design, blue with a yellow right half, opaque on its left half
    // (mask 255) with a window on the right half (mask 0); the photo is red
    // with a green left column. Where no photo lies, the design picture shows.
    const QColor yellow(250, 230, 0);
    QImage design(10, 8, QImage::Format_RGB888);
    design.fill(Qt::blue);
    QImage alpha(10, 8, QImage::Format_Grayscale8);
    alpha.fill(0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 5; ++x)
            alpha.scanLine(y)[x] = 255;
    for (int y = 0; y < 8; ++y)
        for (int x = 5; x < 10; ++x)
            design.setPixelColor(x, y, yellow);
    QImage photo(6, 6, QImage::Format_RGB888);
    photo.fill(Qt::red);
    for (int y = 0; y < 6; ++y)
        photo.setPixelColor(0, y, Qt::green);

    // Positions near the int limits would wrap when the photo's rectangle is computed. The photo
    // must land nowhere, so the window shows the design picture.
    constexpr int kFar = std::numeric_limits<int>::max() - 3;
    constexpr int kFarLeft = std::numeric_limits<int>::min() + 3;
    struct Case {
        QPoint at;
        QPoint probe;
        QColor expected;
    } cases[] = {
        {{6, 1}, {2, 2}, Qt::blue},  // opaque design
        {{6, 1}, {6, 1}, Qt::green}, // the photo's first column in the window
        {{6, 1}, {7, 1}, Qt::red},
        {{6, 1}, {5, 0}, yellow},     // window, no photo
        {{6, 1}, {9, 7}, yellow},     // the photo ends at row 6
        {{-3, -2}, {1, 1}, Qt::blue}, // negative position: opaque part still covers
        {{-3, -2}, {5, 0}, yellow},
        {{3, -2}, {5, 0}, Qt::red}, // photo cut at the top edge
        {{3, -2}, {8, 3}, Qt::red},
        {{3, -2}, {9, 3}, yellow},
        {{8, 5}, {8, 5}, Qt::green}, // cut at the right and bottom edges
        {{8, 5}, {9, 7}, Qt::red},
        // Positions whose rectangle would wrap round in 32 bits.
        {{kFar, 1}, {7, 1}, yellow},
        {{1, kFar}, {7, 1}, yellow},
        {{kFarLeft, kFarLeft}, {7, 1}, yellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " at " << c.probe.x() << "," << c.probe.y());
        const QImage product = ProductImage(design, alpha, photo, c.at);
        // The product always has the design's size, wherever the photo lies.
        ASSERT_EQ(product.size(), design.size());
        EXPECT_EQ(product.pixelColor(c.probe), c.expected);
    }
    // A null design gives a null product.
    EXPECT_TRUE(ProductImage(QImage(), alpha, photo, {}).isNull());
}

TEST(GadgetProduct, ATransparentPhotoShowsTheDesignPictureThroughIt)
{
    // The design's window shows a column gradient; the photo (the window's
    // size, laid on it) is red: transparent in column 5, half transparent in
    // column 6, opaque elsewhere.
    QImage design(10, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            design.setPixelColor(x, y, QColor(20 * x, 200 - 10 * x, 30 + y));
    QImage alpha(10, 4, QImage::Format_Grayscale8);
    alpha.fill(0);
    QImage photo(5, 4, QImage::Format_ARGB32);
    photo.fill(QColor(240, 10, 10));
    for (int y = 0; y < 4; ++y) {
        photo.setPixelColor(0, y, QColor(0, 0, 0, 0));
        photo.setPixelColor(1, y, QColor(240, 10, 10, 128));
    }
    // Placed at (5,0), the 5 x 4 photo fills the window columns 5-9 exactly. The design's colour
    // changes per column so that each blend can be checked against the pixel beneath it.
    const QImage product = ProductImage(design, alpha, photo, {5, 0});
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(product.pixelColor(2, y), design.pixelColor(2, y)); // no photo there
        EXPECT_EQ(product.pixelColor(5, y), design.pixelColor(5, y)); // transparent photo pixel
        EXPECT_EQ(product.pixelColor(8, y), QColor(240, 10, 10));     // opaque photo pixel
        const QColor under = design.pixelColor(6, y);
        const QColor half = product.pixelColor(6, y);
        // A photo alpha of 128 gives about the mean of the photo and design channels, within 1
        // level for rounding.
        EXPECT_NEAR(half.red(), (240 + under.red()) / 2, 1);
        EXPECT_NEAR(half.green(), (10 + under.green()) / 2, 1);
        EXPECT_NEAR(half.blue(), (10 + under.blue()) / 2, 1);
    }
}

// ASSERT_TRUE returns only from this helper. A failed open still fails the test, which then runs
// on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Four entries are dropped. Koszulki has a picture path that climbs out of the folder. KUBEK2 has
// a width that is no integer and KUBEK3 an absolute mask path. The first ZEGAR has a next price
// that is no currency. The second ZEGAR is kept even though its width is 0. Kept file names come
// back as absolute paths inside the folder.
TEST(GadgetCatalogueFile, ReadsCategoriesAndDesignsAndSkipsBadEntries)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    write(folder + "/katalog.xml",
          "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<gadzety>"
          "<kategoria nazwa=\"Kubki\" obrazek=\"k.png\" zaznaczony=\"kz.png\"/>"
          "<kategoria nazwa=\"Koszulki\" obrazek=\"../k.png\" zaznaczony=\"kz.png\"/>"
          "<kategoria nazwa=\"Zegary\" obrazek=\"z.png\" zaznaczony=\"zz.png\"/>"
          "<wzor grupa=\"Kubki\" format=\"KUBEK\" obrazek=\"w.jpg\" miniatura=\"wm.jpg\" maska=\"wk.png\""
          " szerokosc=\"1000\" x=\"10\" y=\"-20\" cena=\"12.50\" nastepna=\"8,00\"/>"
          "<wzor grupa=\"Kubki\" format=\"KUBEK2\" obrazek=\"w.jpg\" miniatura=\"wm.jpg\" maska=\"wk.png\""
          " szerokosc=\"x\" x=\"0\" y=\"0\" cena=\"1\" nastepna=\"1\"/>"
          "<wzor grupa=\"Kubki\" format=\"KUBEK3\" obrazek=\"w.jpg\" miniatura=\"wm.jpg\" maska=\"/etc/x\""
          " szerokosc=\"1\" x=\"0\" y=\"0\" cena=\"1\" nastepna=\"1\"/>"
          "<wzor grupa=\"Zegary\" format=\"ZEGAR \xa3\" obrazek=\"z.jpg\" miniatura=\"zm.jpg\" maska=\"zk.png\""
          " szerokosc=\"0\" x=\"0\" y=\"0\" cena=\"5\" nastepna=\"cos\"/>"
          "<wzor grupa=\"Zegary\" format=\"ZEGAR \xa3\" obrazek=\"z.jpg\" miniatura=\"zm.jpg\" maska=\"zk.png\""
          " szerokosc=\"0\" x=\"0\" y=\"0\" cena=\"5\" nastepna=\"4\"/>"
          "</gadzety>");
    const GadgetCatalogue c = ReadGadgetCatalogue(folder);
    ASSERT_EQ(c.categories.size(), 2u);
    EXPECT_EQ(c.categories[0].name, "Kubki");
    EXPECT_EQ(c.categories[0].normalPicture, QDir(folder).absoluteFilePath("k.png"));
    EXPECT_EQ(c.categories[0].selectedPicture, QDir(folder).absoluteFilePath("kz.png"));
    EXPECT_EQ(c.categories[1].name, "Zegary");
    ASSERT_EQ(c.designs.size(), 2u);
    const GadgetDesign& d = c.designs[0];
    EXPECT_EQ(d.RefWidth, 1000);
    EXPECT_EQ(d.PhotoX, 10);
    EXPECT_EQ(d.PhotoY, -20);
    EXPECT_EQ(d.FormatName, "KUBEK");
    EXPECT_EQ(d.GroupName, "Kubki");
    EXPECT_EQ(d.DesignFile, QDir(folder).absoluteFilePath("w.jpg"));
    EXPECT_EQ(d.ThumbFile, QDir(folder).absoluteFilePath("wm.jpg"));
    EXPECT_EQ(d.MaskFile, QDir(folder).absoluteFilePath("wk.png"));
    EXPECT_EQ(d.FirstPrice.value, 125000);
    EXPECT_EQ(d.NextPrice.value, 80000);
    // Kept with RefWidth 0: the designer refuses it when it is shown.
    EXPECT_EQ(c.designs[1].RefWidth, 0);
    EXPECT_EQ(c.designs[1].FormatName, QString::fromUtf8("ZEGAR Ł"));

    // A cut-off document, an empty file and bytes that are no XML each give an empty catalogue, as
    // does a folder that does not exist.
    for (const QByteArray& bad : {QByteArray("<gadzety><wzor"), QByteArray(), QByteArray("\xff\xfe\x00")}) {
        write(folder + "/katalog.xml", bad);
        const GadgetCatalogue empty = ReadGadgetCatalogue(folder);
        EXPECT_TRUE(empty.categories.empty());
        EXPECT_TRUE(empty.designs.empty());
    }
    EXPECT_TRUE(ReadGadgetCatalogue(folder + "/missing").designs.empty());
}

} // namespace
