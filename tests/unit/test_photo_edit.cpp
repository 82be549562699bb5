/*
 * Tests the photo editing rules at three levels. The first is pixel arithmetic: grey level,
 * channel addition, contrast around each channel's mean, and HSL shifts with exact rounding of
 * halves. The second is whole-picture operations through ApplyEditOp, which must give identical
 * results on any number of threads and leave the source image untouched. The third is the
 * PhotoEdit working state: one undo state, channel counters capped at ±100, the modified flag, and
 * a turned flag that follows the net rotation through undo and reset. The last tests cover naming
 * of edited copies in the Temp folder and loading a photo as full-size RGB888. The helpers make
 * RGB888 pictures and read one pixel as Rgb, so every expectation is an exact integer.
 */
#include "compose/rules/PhotoEdit.h"
#include "compose/rules/PhotoOps.h"
#include "lab/rules/TempNames.h"
#include "order/rules/AutoLevels.h"
#include "platform/image/Codecs.h"

#include "TestSupport.h"

#include <QDir>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace {

using namespace compose;

// Writes 3 * w random bytes per row from a seeded mt19937, so the same seed always gives the same
// picture. Only the pixel bytes of a row are written.
QImage noise(int w, int h, unsigned seed)
{
    QImage img(w, h, QImage::Format_RGB888);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < 3 * w; ++x)
            row[x] = uchar(rng() & 0xFF);
    }
    return img;
}

// Fills every pixel with one colour through QColor, so a small filled picture tests the per-pixel
// rule on a whole image.
QImage filled(int w, int h, Rgb c)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(c.r, c.g, c.b));
    return img;
}

// Reads the three bytes of pixel (x, y) in the R, G, B order of Format_RGB888.
Rgb at(const QImage& img, int x, int y)
{
    const uchar* p = img.constScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// --- the pixel rules -------------------------------------------------------------------

TEST(PhotoOpsPixels, GreyAddAndContrastArithmetic)
{
    struct GreyCase {
        Rgb in;
        int grey;
    } greys[] = {{{0, 0, 0}, 0},     {{255, 255, 255}, 255}, {{255, 0, 0}, 53},
                 {{0, 255, 0}, 181}, {{0, 0, 255}, 20},      {{10, 20, 30}, 18}}; // (210 + 1420 + 240) div 100 = 18
    for (const auto& c : greys) {
        EXPECT_EQ(GreyLevel(c.in.r, c.in.g, c.in.b), c.grey);
        // Grey writes the pixel's level into all three channels; the far corner pixel is checked.
        EXPECT_EQ(at(Grey(filled(3, 2, c.in)), 2, 1), (Rgb{c.grey, c.grey, c.grey}));
    }

    // AddRgb clamps each channel to 0..255: blue 252 + 5 stops at 255, and red 3 - 5 stops at 0.
    EXPECT_EQ(at(AddRgb(filled(2, 2, {3, 128, 252}), 5, -5, 5), 1, 1), (Rgb{8, 123, 255}));
    EXPECT_EQ(at(AddRgb(filled(2, 2, {3, 128, 252}), -5, 5, -5), 0, 0), (Rgb{0, 133, 247}));

    // The expected outputs fit factors over 65536. For 200 around mean 100: 100 × 72089 / 65536 =
    // 109.99, truncated to 109, giving 209.
    EXPECT_EQ(ContrastFactor(+1), 72089);
    EXPECT_EQ(ContrastFactor(-1), 58982);
    struct ContrastCase {
        int v, mean;
        std::int64_t f;
        int out;
    } contrast[] = {
        {200, 100, 72089, 209},                     // 100 + 109.99.. truncated
        {99, 100, 58982, 100},                      // -0.9 truncates toward zero, not down
        {101, 100, 58982, 100}, {0, 100, 72089, 0}, // below 0: clamped
        {255, 200, 72089, 255},                     // 200 + 60 = 260: clamped
        {0, 100, 58982, 11},                        // pulled 10 % towards the mean: -89.99 truncates to -89
    };
    // For (99, 100, 58982): -1 × 58982 / 65536 = -0.9 truncates to 0, so the value goes to the
    // mean, 100.
    for (const auto& c : contrast)
        EXPECT_EQ(ContrastValue(c.v, c.mean, c.f), c.out) << c.v << " " << c.mean;
}

TEST(PhotoOpsPixels, ContrastWorksAroundEachChannelsOwnMean)
{
    // Red 100 and 200 in two halves (mean 150), green flat 50, blue 0 and 3 (mean 1).
    QImage img(4, 1, QImage::Format_RGB888);
    const Rgb px[] = {{100, 50, 0}, {100, 50, 0}, {200, 50, 3}, {200, 50, 2}};
    for (int x = 0; x < 4; ++x) {
        uchar* p = img.scanLine(0) + 3 * x;
        p[0] = uchar(px[x].r), p[1] = uchar(px[x].g), p[2] = uchar(px[x].b);
    }
    // Each channel mean is an integer quotient: red (100 + 100 + 200 + 200) / 4 = 150, and green
    // is flat 50.
    EXPECT_EQ(ChannelMeans(img), (Rgb{150, 50, 1})); // blue 5 div 4 = 1
    // Green equals its own mean everywhere, so contrast leaves it at 50 in both directions.
    const QImage more = StepContrast(img, +1);
    EXPECT_EQ(at(more, 0, 0), (Rgb{96, 50, 0}));  // 150 - 54.99..
    EXPECT_EQ(at(more, 2, 0), (Rgb{204, 50, 3})); // 150 + 54.99.., 1 + 2.2
    const QImage less = StepContrast(img, -1);
    EXPECT_EQ(at(less, 0, 0), (Rgb{106, 50, 1})); // 150 - 44.99.., 1 - 0.9 -> 1
    EXPECT_EQ(at(less, 2, 0), (Rgb{194, 50, 2}));
}

TEST(PhotoOpsPixels, HslShiftOfSinglePixels)
{
    struct Case {
        Rgb in;
        int h, s, l; // degrees, hundredths, hundredths
        Rgb out;
    } cases[] = {
        // Pure red, saturation 1 -> 0.98 at lightness 0.5: q = 0.99, p = 0.01.
        {{255, 0, 0}, 0, -2, 0, {252, 3, 3}},
        // Sepia's shift of a grey pixel: hue 25°, saturation 0.30, its own lightness.
        {{128, 128, 128}, 25, 30, 0, {166, 122, 90}},
        {{0, 0, 0}, 25, 30, 0, {0, 0, 0}},
        {{255, 255, 255}, 25, 30, 0, {255, 255, 255}},
        // Hue all the way round, either way, comes back; lightness clamps to white.
        {{200, 100, 50}, 360, 0, 0, {200, 100, 50}},
        {{200, 100, 50}, -720, 0, 0, {200, 100, 50}},
        {{200, 100, 50}, 0, 0, 100, {255, 255, 255}},
        // Saturation down to 0: the grey of the pixel's lightness, (200 + 50) / 2 = 125.
        {{200, 100, 50}, 0, -100, 0, {125, 125, 125}},
        // ... and (200 + 51) / 2 = 125.5 rounds up.
        {{200, 100, 51}, 0, -100, 0, {126, 126, 126}},
    };
    // Each case shifts hue in degrees and saturation and lightness in hundredths, then checks
    // every channel exactly.
    for (const auto& c : cases)
        EXPECT_EQ(ShiftHslPixel(c.in, c.h, c.s, c.l), c.out) << c.in.r << "," << c.in.g << "," << c.in.b;

    // No shift gives every colour back exactly (the round trip loses nothing).
    std::mt19937 rng(7);
    // With no shift, the round trip through HSL must give back every one of 20000 random colours
    // unchanged.
    for (int i = 0; i < 20000; ++i) {
        const Rgb p{int(rng() & 0xFF), int(rng() & 0xFF), int(rng() & 0xFF)};
        ASSERT_EQ(ShiftHslPixel(p, 0, 0, 0), p) << p.r << "," << p.g << "," << p.b;
    }
}

TEST(PhotoOpsPixels, SaturationLeavesGreyPixelsAndSepiaDoesNot)
{
    QImage img = filled(3, 1, {128, 128, 128});
    uchar* p = img.scanLine(0) + 3;
    p[0] = 200, p[1] = 100, p[2] = 50;
    // ShiftSaturation in both directions leaves the two grey pixels exactly grey, yet moves the
    // coloured middle pixel.
    for (const int s : {+2, -2}) {
        const QImage out = ShiftSaturation(img, s);
        EXPECT_EQ(at(out, 0, 0), (Rgb{128, 128, 128})) << s;
        EXPECT_EQ(at(out, 2, 0), (Rgb{128, 128, 128})) << s;
        EXPECT_NE(at(out, 1, 0), (Rgb{200, 100, 50})) << s;
    }
    // The plain HSL rule would turn the grey pink: hue 0 is red.
    EXPECT_EQ(at(ShiftHsl(img, 0, 2, 0, GreyPixels::Shift), 0, 0), (Rgb{131, 125, 125}));
    // Sepia does shift grey pixels: 128 grey becomes the same colour as the HSL case for 25°, 0.30
    // above.
    EXPECT_EQ(at(Sepia(img), 0, 0), (Rgb{166, 122, 90}));
}

// Channels whose exact value is a half round up, however the arithmetic on the
// way would leave them a hair below.
TEST(PhotoOpsPixels, ExactHalvesRoundUp)
{
    struct Case {
        EditOp op;
        Rgb in, out;
    } cases[] = {
        // Saturation 144/150 + 0.02 = 0.98 at lightness 5/17: red is p = 0.1/17, 255 p = 1.5.
        {EditOp::MoreSaturation, {3, 16, 147}, {2, 15, 149}},
        {EditOp::MoreSaturation, {71, 61, 89}, {71, 60, 91}},   // blue 90.5
        {EditOp::MoreSaturation, {9, 241, 221}, {7, 244, 223}}, // green 243.5
        // Saturation 1 - 0.02 at lightness 8/51: blue is p + (q - p) × 3/16 = 3.1/51, 15.5.
        {EditOp::LessSaturation, {0, 80, 15}, {1, 79, 16}},
        {EditOp::LessSaturation, {5, 80, 255}, {8, 81, 253}},   // red 7.5
        {EditOp::LessSaturation, {53, 234, 26}, {55, 232, 29}}, // green 231.5
        // Grey 15, hue 25°, saturation 0.30: blue 10.5.
        {EditOp::Sepia, {15, 15, 15}, {20, 14, 11}},
    };
    // Each case runs the whole operation on a 2 × 1 filled image and checks the second pixel, so
    // the image-level path is tested, not only the pixel rule.
    for (const Case& c : cases)
        EXPECT_EQ(at(ApplyEditOp(filled(2, 1, c.in), c.op), 1, 0), c.out)
            << int(c.op) << " " << c.in.r << "," << c.in.g << "," << c.in.b;

    // Sepia of every grey level, each channel rounded exactly.
    const Rgb tones[256] = {
        {0, 0, 0},       {1, 1, 1},       {3, 2, 1},       {4, 3, 2},       {5, 4, 3},       {7, 5, 4},
        {8, 6, 4},       {9, 7, 5},       {10, 8, 6},      {12, 9, 6},      {13, 10, 7},     {14, 10, 8},
        {16, 11, 8},     {17, 12, 9},     {18, 13, 10},    {20, 14, 11},    {21, 15, 11},    {22, 16, 12},
        {23, 17, 13},    {25, 18, 13},    {26, 19, 14},    {27, 20, 15},    {29, 21, 15},    {30, 22, 16},
        {31, 23, 17},    {33, 24, 18},    {34, 25, 18},    {35, 26, 19},    {36, 27, 20},    {38, 28, 20},
        {39, 29, 21},    {40, 29, 22},    {42, 30, 22},    {43, 31, 23},    {44, 32, 24},    {46, 33, 25},
        {47, 34, 25},    {48, 35, 26},    {49, 36, 27},    {51, 37, 27},    {52, 38, 28},    {53, 39, 29},
        {55, 40, 29},    {56, 41, 30},    {57, 42, 31},    {59, 43, 32},    {60, 44, 32},    {61, 45, 33},
        {62, 46, 34},    {64, 47, 34},    {65, 48, 35},    {66, 48, 36},    {68, 49, 36},    {69, 50, 37},
        {70, 51, 38},    {72, 52, 39},    {73, 53, 39},    {74, 54, 40},    {75, 55, 41},    {77, 56, 41},
        {78, 57, 42},    {79, 58, 43},    {81, 59, 43},    {82, 60, 44},    {83, 61, 45},    {85, 62, 46},
        {86, 63, 46},    {87, 64, 47},    {88, 65, 48},    {90, 66, 48},    {91, 67, 49},    {92, 67, 50},
        {94, 68, 50},    {95, 69, 51},    {96, 70, 52},    {98, 71, 53},    {99, 72, 53},    {100, 73, 54},
        {101, 74, 55},   {103, 75, 55},   {104, 76, 56},   {105, 77, 57},   {107, 78, 57},   {108, 79, 58},
        {109, 80, 59},   {111, 81, 60},   {112, 82, 60},   {113, 83, 61},   {114, 84, 62},   {116, 85, 62},
        {117, 86, 63},   {118, 86, 64},   {120, 87, 64},   {121, 88, 65},   {122, 89, 66},   {124, 90, 67},
        {125, 91, 67},   {126, 92, 68},   {127, 93, 69},   {129, 94, 69},   {130, 95, 70},   {131, 96, 71},
        {133, 97, 71},   {134, 98, 72},   {135, 99, 73},   {137, 100, 74},  {138, 101, 74},  {139, 102, 75},
        {140, 103, 76},  {142, 104, 76},  {143, 105, 77},  {144, 105, 78},  {146, 106, 78},  {147, 107, 79},
        {148, 108, 80},  {150, 109, 81},  {151, 110, 81},  {152, 111, 82},  {153, 112, 83},  {155, 113, 83},
        {156, 114, 84},  {157, 115, 85},  {159, 116, 85},  {160, 117, 86},  {161, 118, 87},  {163, 119, 88},
        {164, 120, 88},  {165, 121, 89},  {166, 122, 90},  {167, 123, 91},  {168, 124, 93},  {168, 125, 94},
        {169, 126, 95},  {170, 127, 96},  {170, 128, 98},  {171, 129, 99},  {172, 130, 100}, {172, 131, 102},
        {173, 132, 103}, {174, 133, 104}, {175, 134, 106}, {175, 135, 107}, {176, 136, 108}, {177, 137, 109},
        {177, 138, 111}, {178, 140, 112}, {179, 141, 113}, {179, 142, 115}, {180, 143, 116}, {181, 144, 117},
        {182, 145, 119}, {182, 146, 120}, {183, 147, 121}, {184, 148, 122}, {184, 149, 124}, {185, 150, 125},
        {186, 151, 126}, {186, 152, 128}, {187, 153, 129}, {188, 154, 130}, {189, 155, 132}, {189, 156, 133},
        {190, 157, 134}, {191, 158, 135}, {191, 159, 137}, {192, 161, 138}, {193, 162, 139}, {193, 163, 141},
        {194, 164, 142}, {195, 165, 143}, {196, 166, 145}, {196, 167, 146}, {197, 168, 147}, {198, 169, 148},
        {198, 170, 150}, {199, 171, 151}, {200, 172, 152}, {200, 173, 154}, {201, 174, 155}, {202, 175, 156},
        {203, 176, 158}, {203, 177, 159}, {204, 178, 160}, {205, 179, 161}, {205, 180, 163}, {206, 182, 164},
        {207, 183, 165}, {207, 184, 167}, {208, 185, 168}, {209, 186, 169}, {210, 187, 171}, {210, 188, 172},
        {211, 189, 173}, {212, 190, 174}, {212, 191, 176}, {213, 192, 177}, {214, 193, 178}, {214, 194, 180},
        {215, 195, 181}, {216, 196, 182}, {217, 197, 184}, {217, 198, 185}, {218, 199, 186}, {219, 200, 187},
        {219, 201, 189}, {220, 203, 190}, {221, 204, 191}, {221, 205, 193}, {222, 206, 194}, {223, 207, 195},
        {224, 208, 197}, {224, 209, 198}, {225, 210, 199}, {226, 211, 200}, {226, 212, 202}, {227, 213, 203},
        {228, 214, 204}, {228, 215, 206}, {229, 216, 207}, {230, 217, 208}, {231, 218, 210}, {231, 219, 211},
        {232, 220, 212}, {233, 221, 213}, {233, 222, 215}, {234, 224, 216}, {235, 225, 217}, {235, 226, 219},
        {236, 227, 220}, {237, 228, 221}, {238, 229, 223}, {238, 230, 224}, {239, 231, 225}, {240, 232, 226},
        {240, 233, 228}, {241, 234, 229}, {242, 235, 230}, {242, 236, 232}, {243, 237, 233}, {244, 238, 234},
        {245, 239, 236}, {245, 240, 237}, {246, 241, 238}, {247, 242, 239}, {247, 243, 241}, {248, 245, 242},
        {249, 246, 243}, {249, 247, 245}, {250, 248, 246}, {251, 249, 247}, {252, 250, 249}, {252, 251, 250},
        {253, 252, 251}, {254, 253, 252}, {254, 254, 254}, {255, 255, 255},
    };
    // Pixel v of this row has all three bytes set to v, so one image holds every grey level once.
    QImage greys(256, 1, QImage::Format_RGB888);
    for (int v = 0; v < 256; ++v)
        std::memset(greys.scanLine(0) + 3 * v, v, 3);
    // Sepia of all 256 levels is compared with the table, one expectation per level.
    const QImage sepia = ApplyEditOp(greys, EditOp::Sepia);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(at(sepia, v, 0), tones[v]) << "grey " << v;
}

// --- whole pictures ------------------------------------------------------------------

TEST(PhotoOps, TurnsMovePixelsExactly)
{
    // 3 x 2:  a b c      quarter turn clockwise (2 x 3):  d a
    //         d e f                                        e b
    //                                                      f c
    QImage img(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uchar* p = img.scanLine(y) + 3 * x;
            p[0] = uchar(10 * y + x), p[1] = uchar(100 + x), p[2] = uchar(200 + y);
        }
    // A quarter turn swaps width and height. The left column of the result is the bottom row of
    // the source, read left to right.
    const QImage q = TurnQuarterClockwise(img);
    ASSERT_EQ(q.size(), QSize(2, 3));
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(at(q, 0, x), at(img, x, 1));
        EXPECT_EQ(at(q, 1, x), at(img, x, 0));
    }
    // Half a turn keeps the size and maps (x, y) to (w - 1 - x, h - 1 - y): (1, 0) comes from (1,
    // 1).
    const QImage h = TurnHalf(img);
    ASSERT_EQ(h.size(), QSize(3, 2));
    EXPECT_EQ(at(h, 0, 0), at(img, 2, 1));
    EXPECT_EQ(at(h, 2, 1), at(img, 0, 0));
    EXPECT_EQ(at(h, 1, 0), at(img, 1, 1));

    // Four quarter turns, or two halves, give the photo back; two quarters are a half.
    const QImage photo = noise(301, 207, 3);
    QImage turned = photo;
    for (int i = 0; i < 4; ++i)
        turned = TurnQuarterClockwise(turned);
    EXPECT_TRUE(turned == photo);
    EXPECT_TRUE(TurnHalf(TurnHalf(photo)) == photo);
    EXPECT_TRUE(TurnQuarterClockwise(TurnQuarterClockwise(photo)) == TurnHalf(photo));
}

TEST(PhotoOps, GreyThenSepiaEqualsSepia)
{
    const QImage photo = noise(257, 131, 11);
    // Grey then sepia equals sepia, so sepia must take the grey level first and ignore the
    // original hue.
    EXPECT_TRUE(Sepia(Grey(photo)) == Sepia(photo));
    // And sepia is grey followed by the HSL shift of every pixel.
    EXPECT_TRUE(Sepia(photo) == ShiftHsl(Grey(photo), 25, 30, 0, GreyPixels::Shift));
}

TEST(PhotoOps, EveryOperationGivesTheSameResultOnAnyNumberOfThreads)
{
    // Odd sizes: several row blocks that do not divide evenly, rows with padding.
    const QImage photo = noise(1001, 303, 5);
    // All ten operations are checked, turns included.
    const EditOp ops[] = {EditOp::TurnHalf,       EditOp::TurnQuarter,   EditOp::Grey,         EditOp::Sepia,
                          EditOp::Brighter,       EditOp::Darker,        EditOp::MoreContrast, EditOp::LessContrast,
                          EditOp::MoreSaturation, EditOp::LessSaturation};
    for (const EditOp op : ops) {
        // The single-thread run with no progress counter is the reference every threaded run must
        // match byte for byte.
        const QImage single = ApplyEditOp(photo, op, {1, nullptr});
        ASSERT_FALSE(single.isNull()) << int(op);
        // Thread counts 0, 2, 3 and 8 are all accepted. Each run must leave the progress counter,
        // started at -1, at 100.
        for (const int threads : {0, 2, 3, 8}) {
            std::atomic<int> percent{-1};
            const QImage threaded = ApplyEditOp(photo, op, {threads, &percent});
            EXPECT_TRUE(threaded == single) << int(op) << " threads " << threads;
            EXPECT_EQ(percent.load(), 100) << int(op);
        }
    }
}

TEST(PhotoOps, OnlyTwentyFourBitPicturesAreWorkedAndSourcesStayAsTheyWere)
{
    QImage argb(4, 4, QImage::Format_ARGB32);
    argb.fill(Qt::red);
    // Only RGB888 is worked: an ARGB32 picture or a null image gives a null result, not a
    // converted one.
    EXPECT_TRUE(ApplyEditOp(argb, EditOp::Grey).isNull());
    EXPECT_TRUE(ApplyEditOp(QImage(), EditOp::TurnQuarter).isNull());

    const QImage photo = noise(50, 40, 1);
    const QImage copy = photo.copy();
    // ApplyEditOp's return value is ignored. The test only checks that the source still equals its
    // copy afterwards.
    for (const EditOp op : {EditOp::TurnQuarter, EditOp::Grey, EditOp::MoreContrast, EditOp::MoreSaturation})
        ApplyEditOp(photo, op);
    EXPECT_TRUE(photo == copy);

    // Transparent pixels are laid on white for editing.
    QImage half(2, 1, QImage::Format_ARGB32);
    half.setPixel(0, 0, qRgba(0, 0, 0, 0));
    half.setPixel(1, 0, qRgba(10, 20, 30, 255));
    // ToEditable converts to RGB888 and lays transparent pixels on white. The fully opaque pixel
    // keeps its exact colour.
    const QImage e = ToEditable(half);
    ASSERT_EQ(e.format(), QImage::Format_RGB888);
    EXPECT_EQ(at(e, 0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(e, 1, 0), (Rgb{10, 20, 30}));
}

// --- the working state -------------------------------------------------------------------

TEST(PhotoEditState, ChannelCountersStopAtTheirLimits)
{
    struct Case {
        Channel channel;
        int step;
    } cases[] = {{Channel::Red, +5}, {Channel::Green, +5}, {Channel::Blue, +5},
                 {Channel::Red, -5}, {Channel::Green, -5}, {Channel::Blue, -5}};
    // Each channel is pressed 20 times in one direction, reaching ±100 in steps of 5. The trace
    // value, channel × 10 + step, tells the cases apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.channel) * 10 + c.step);
        PhotoEdit edit;
        edit.load(filled(4, 3, {128, 128, 128}), false);
        for (int i = 1; i <= 20; ++i) {
            // channelStep returns true while the counter stays within ±100, and the counter adds
            // the step each time.
            ASSERT_TRUE(edit.channelStep(c.channel, c.step));
            ASSERT_EQ(edit.counter(c.channel), i * c.step);
        }
        EXPECT_TRUE(edit.modified());
        const QImage at100 = edit.photo();
        const QImage undoAt100 = edit.undoState();
        // The 21st press does nothing at all: photo, counter and undo state stay.
        EXPECT_FALSE(edit.channelStep(c.channel, c.step));
        EXPECT_EQ(edit.counter(c.channel), 20 * c.step);
        EXPECT_TRUE(edit.photo() == at100);
        EXPECT_TRUE(edit.undoState() == undoAt100);
        // The other way still works: 100 -> 95.
        EXPECT_TRUE(edit.channelStep(c.channel, -c.step));
        EXPECT_EQ(edit.counter(c.channel), 19 * c.step);
        // The other counters never moved; the channel's value moved by 100 then back 5.
        for (const Channel other : {Channel::Red, Channel::Green, Channel::Blue}) {
            if (other != c.channel) {
                EXPECT_EQ(edit.counter(other), 0);
            }
        }
        const Rgb p = at(edit.photo(), 0, 0);
        const int moved = c.channel == Channel::Red ? p.r : c.channel == Channel::Green ? p.g : p.b;
        // The grey 128 pixel moved by 20 steps and back one: 128 + 95 = 223 upward, 128 - 95 = 33
        // downward.
        EXPECT_EQ(moved, 128 + 19 * c.step);
    }
}

TEST(PhotoEditState, UndoKeepsOneStateThatStays)
{
    const QImage original = noise(40, 30, 2);
    struct Case {
        const char* name;
        std::function<void(PhotoEdit&)> first, second;
    } cases[] = {
        {"grey then turn", [](PhotoEdit& e) { e.apply(EditOp::Grey); },
         [](PhotoEdit& e) { e.apply(EditOp::TurnQuarter); }},
        {"contrast then channel", [](PhotoEdit& e) { e.apply(EditOp::MoreContrast); },
         [](PhotoEdit& e) { e.channelStep(Channel::Blue, +5); }},
        {"channel then saturation", [](PhotoEdit& e) { e.channelStep(Channel::Red, -5); },
         [](PhotoEdit& e) { e.apply(EditOp::LessSaturation); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoEdit edit;
        edit.load(original, false);
        EXPECT_FALSE(edit.undo()); // nothing to undo right after loading
        EXPECT_TRUE(edit.photo() == original);
        c.first(edit);
        // copy() detaches the image, so later edits cannot change afterFirst.
        const QImage afterFirst = edit.photo().copy();
        c.second(edit);
        ASSERT_FALSE(edit.photo() == afterFirst);
        const std::array<int, 3> counters{edit.counter(Channel::Red), edit.counter(Channel::Green),
                                          edit.counter(Channel::Blue)};
        // Twice: both restore the photo before the second operation.
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(edit.undo());
            // Undo restores the state saved by the second operation. A second undo brings back the
            // same photo, so there is no deeper history.
            EXPECT_TRUE(edit.photo() == afterFirst) << i;
        }
        // The counters and the modified flag keep what the steps made them.
        EXPECT_EQ(edit.counter(Channel::Red), counters[0]);
        EXPECT_EQ(edit.counter(Channel::Green), counters[1]);
        EXPECT_EQ(edit.counter(Channel::Blue), counters[2]);
        EXPECT_TRUE(edit.modified());
    }
}

TEST(PhotoEditState, ResetReloadsButLeavesTheUndoState)
{
    const QImage file = noise(30, 20, 4);
    PhotoEdit edit;
    edit.load(file, false);
    EXPECT_FALSE(edit.modified());
    edit.apply(EditOp::Brighter);
    edit.channelStep(Channel::Green, +5);
    // The undo state at this point is the photo saved by the channel step, taken just before it
    // ran.
    const QImage beforeLast = edit.undoState().copy();
    // reset reloads the file, zeroes the counters and marks the edit modified, but keeps the undo
    // state.
    edit.reset(file);
    EXPECT_TRUE(edit.photo() == file);
    EXPECT_TRUE(edit.modified());
    EXPECT_EQ(edit.counter(Channel::Green), 0);
    // Undo brings back the photo saved before the last operation, although reset restored the file.
    EXPECT_TRUE(edit.undo());
    EXPECT_TRUE(edit.photo() == beforeLast);
    EXPECT_FALSE(edit.photo() == file);

    // A new loading empties the undo state; closing empties everything.
    edit.load(file, true);
    EXPECT_TRUE(edit.modified());
    EXPECT_FALSE(edit.undo());
    // clear drops both the photo and the undo state.
    edit.clear();
    EXPECT_TRUE(edit.photo().isNull());
    EXPECT_FALSE(edit.hasUndo());
}

TEST(PhotoEditState, TurnedAgainstThePhotoLoadedOnlyByTurnsThatDoNotCancelOut)
{
    const QImage file = noise(30, 20, 5);
    const auto op = [](EditOp o) { return [o](PhotoEdit& e) { e.apply(o); }; };
    const std::function<void(PhotoEdit&)> quarter = op(EditOp::TurnQuarter);
    const auto undo = [](PhotoEdit& e) { e.undo(); };
    const auto reset = [&file](PhotoEdit& e) { e.reset(file); };
    // A crop is an operation in two parts: beginOp hands out the current photo, and finishOp
    // stores the cut result.
    const auto crop = [](PhotoEdit& e) { e.finishOp(e.beginOp().copy(2, 2, 10, 10)); };
    const auto enterMode = [](PhotoEdit& e) { e.saveUndo(); }; // crop or red-eye mode
    // Finishing with a null image leaves turned false, even with 1 passed.
    const auto failedTurn = [](PhotoEdit& e) {
        e.beginOp();
        e.finishOp(QImage(), 1);
    };
    const struct {
        const char* name;
        std::vector<std::function<void(PhotoEdit&)>> steps;
        // turned follows the net rotation: two halves or four quarters cancel, while a quarter and
        // a half do not. Undo brings back the turned value saved with the restored photo, and
        // reset clears it.
        bool turned;
    } cases[] = {
        {"nothing", {}, false},
        {"grey", {op(EditOp::Grey)}, false},
        {"a quarter turn", {op(EditOp::TurnQuarter)}, true},
        {"half a turn", {op(EditOp::TurnHalf)}, true},
        {"half a turn twice", {op(EditOp::TurnHalf), op(EditOp::TurnHalf)}, false},
        {"four quarter turns", {quarter, quarter, quarter, quarter}, false},
        {"a quarter and half a turn", {op(EditOp::TurnQuarter), op(EditOp::TurnHalf)}, true},
        {"a turn undone", {op(EditOp::Grey), op(EditOp::TurnQuarter), undo}, false},
        {"undo back to a turn", {op(EditOp::TurnHalf), op(EditOp::Sepia), undo}, true},
        {"a turn then reset", {op(EditOp::TurnQuarter), reset}, false},
        {"undo past a reset to a turn", {op(EditOp::TurnQuarter), op(EditOp::Grey), reset, undo}, true},
        {"a turn then a crop undone", {quarter, crop, undo}, true},
        {"a mode entered after a turn, left by undo", {quarter, enterMode, undo}, true},
        {"a mode entered before a turn, left by undo", {enterMode, quarter, undo}, false},
        {"cropped", {crop}, false},
        {"a turn that gave nothing", {failedTurn}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoEdit edit;
        // A quarter turn on an earlier photo must not carry over: loading the file starts turned
        // at false.
        edit.load(noise(10, 10, 1), false);
        edit.apply(EditOp::TurnQuarter); // what an earlier photo did is forgotten by loading
        edit.load(file, false);
        for (const auto& step : c.steps)
            step(edit);
        EXPECT_EQ(edit.turned(), c.turned);
    }
}

TEST(PhotoEditState, StatusTexts)
{
    const std::pair<EditOp, const char*> texts[] = {
        {EditOp::TurnHalf, "Obracanie zdjęcia. Proszę czekać."},
        {EditOp::TurnQuarter, "Obracanie zdjęcia. Proszę czekać."},
        {EditOp::Grey, "Trwa operacja graficzna. Proszę czekać."},
        {EditOp::Sepia, "Trwa operacja graficzna. Proszę czekać."},
        {EditOp::Brighter, "Rozjaśnianie zdjęcia. Proszę czekać."},
        {EditOp::Darker, "Przyciemnianie zdjęcia. Proszę czekać."},
        {EditOp::MoreContrast, "Zwiększanie kontrastu. Proszę czekać."},
        {EditOp::LessContrast, "Zmniejszanie kontrastu. Proszę czekać."},
        {EditOp::MoreSaturation, "Zwiększanie nasycenia. Proszę czekać."},
        {EditOp::LessSaturation, "Zmniejszanie nasycenia. Proszę czekać."},
    };
    // Both turns share one status text, and grey and sepia share another; every other operation
    // has its own.
    for (const auto& [op, text] : texts)
        EXPECT_EQ(EditOpStatus(op), QString::fromUtf8(text));
}

// --- saving names and loading ---------------------------------------------------------------

TEST(EditedCopyPath, NameLessFourCharactersAndTheFirstFreeNumber)
{
    struct Case {
        QString photo;
        QStringList taken;
        QString copy;
    } cases[] = {
        {"/photos/IMG_1234.JPG", {}, "/t/Temp/IMG_12340.jpg"},
        {"/photos/IMG_1234.JPG", {"/t/Temp/IMG_12340.jpg"}, "/t/Temp/IMG_12341.jpg"},
        {"/photos/IMG_1234.JPG", {"/t/Temp/IMG_12340.jpg", "/t/Temp/IMG_12341.jpg"}, "/t/Temp/IMG_12342.jpg"},
        {"/photos/photo.jpeg", {}, "/t/Temp/photo.0.jpg"},
        {"/t/Temp/IMG_12340.jpg", {"/t/Temp/IMG_12340.jpg"}, "/t/Temp/IMG_123400.jpg"}, // edited twice
        {"/photos/a.jp", {}, "/t/Temp/0.jpg"},
        {"/photos/.jpg", {"/t/Temp/0.jpg"}, "/t/Temp/1.jpg"},
    };
    // The copy name drops the last four characters of the photo's file name, such as ".JPG". It
    // then adds the first free number from 0 and ".jpg" in the Temp folder. "photo.jpeg" becomes
    // "photo." + "0", and "a.jp" leaves an empty stem, so the copy is "0.jpg".
    for (const auto& c : cases) {
        const QSet<QString> taken(c.taken.begin(), c.taken.end());
        // Whether a name is taken is answered by the lambda, so the test needs no files on disk.
        EXPECT_EQ(EditedCopyPath("/t/Temp", c.photo, [&](const QString& p) { return taken.contains(p); }), c.copy)
            << c.photo.toStdString();
    }
}

TEST(EditedCopyPath, ABareNumberCopyIsSentUnderItsOwnName)
{
    // The sending thread names its work files after the photo: Temp/0.jpg is its own working copy.
    QTemporaryDir dir;
    const QString temp = dir.filePath("Temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    QFile copy(temp + "/0.jpg");
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    // With the copy named after a bare number, the stem is the whole name "0". The file counts as
    // its own, and the description file sits next to it as "0.ftn".
    const auto names = FindWorkingNames(temp, temp + "/0.jpg", false);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->stem, "0");
    EXPECT_TRUE(names->ownFile);
    EXPECT_EQ(names->description, temp + "/0.ftn");
}

TEST(LoadEditPhoto, FullSizeTwentyFourBitWithLevelsOnRequest)
{
    QTemporaryDir dir;
    // A dull picture between 100 and 150: the automatic levels stretch it.
    QImage dull(60, 50, QImage::Format_ARGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            dull.setPixel(x, y, qRgba(100 + x % 51, 100 + y, 125, x == 0 && y == 0 ? 0 : 255));
    ASSERT_TRUE(dull.save(dir.filePath("dull.png")));

    // The result converts to an optional-like type; an empty result means the photo could not be
    // loaded.
    const auto plain = LoadEditPhoto(dir.filePath("dull.png"), false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->format(), QImage::Format_RGB888);
    EXPECT_EQ(plain->size(), QSize(60, 50));
    EXPECT_EQ(at(*plain, 0, 0), (Rgb{255, 255, 255})); // the transparent pixel on white
    // Pixel (5, 5) is 100 + 5 in red and green with blue 125, so loading with false keeps the
    // colours exactly.
    EXPECT_EQ(at(*plain, 5, 5), (Rgb{105, 105, 125}));

    const auto levelled = LoadEditPhoto(dir.filePath("dull.png"), true);
    ASSERT_TRUE(levelled);
    QImage expected = *plain;
    // Loading with true must equal the plain load followed by AutoLevels applied in place, and
    // must differ from the plain load.
    AutoLevels(expected);
    EXPECT_TRUE(*levelled == expected);
    EXPECT_FALSE(*levelled == *plain);

    EXPECT_FALSE(LoadEditPhoto(dir.filePath("missing.jpg"), false));
    QFile bad(dir.filePath("bad.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a photo");
    bad.close();
    // A file of plain text fails even when levels are requested.
    EXPECT_FALSE(LoadEditPhoto(dir.filePath("bad.jpg"), true));
    const QByteArray jpeg = zk::encodeJpeg(dull, 90).value();
    // A JPEG cut short must fail to load rather than give a partial picture.
    zk::test::writeAll(dir.filePath("cut.jpg"), zk::test::spoiltJpeg(jpeg, zk::test::JpegFault::CutShort));
    EXPECT_FALSE(LoadEditPhoto(dir.filePath("cut.jpg"), false));
}

} // namespace
