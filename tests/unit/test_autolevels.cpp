/*
 * Tests an automatic levels correction for 8-bit RGB pictures in the RGB888, RGB32 and ARGB32
 * layouts. The parts are tested first on their own: the clipping limit, the per-channel low and
 * high level search, and the stretch map. After that, whole AutoLevels runs are checked against
 * them. The helpers build pictures pixel by pixel, either as noisy gradients or from exact
 * per-channel level counts, and read colours and alpha back in R, G, B row order whatever the
 * layout, so results compare across formats. Reference redoes the correction by looking up the
 * PlanAutoLevels maps pixel by pixel, and the threaded runs must match it byte for byte for any
 * thread count. Other tests require unsupported formats and null images to be refused untouched,
 * alpha to be kept and shared copies to be detached.
 */
#include "order/rules/AutoLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Counts = std::vector<std::pair<int, int>>; // level, pixels at that level
using Map = std::vector<std::pair<int, int>>;    // level, expected new level

// The three layouts AutoLevels must correct: packed 3-byte pixels, and 32-bit pixels without and
// with a meaningful alpha; the tests that loop over this array run every check in each of them.
constexpr QImage::Format kFormats[] = {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32};

// The colour bytes of every pixel, row after row (padding and alpha left out), and
// the alpha bytes of 32-bit pictures.
std::vector<std::uint8_t> Colours(const QImage& image)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // RGB888 already stores R, G, B as consecutive bytes, so they are copied as they are;
            // 32-bit pixels are read as one QRgb and split with qRed, qGreen and qBlue, so the
            // output order does not depend on byte order in memory.
            if (image.format() == QImage::Format_RGB888) {
                out.insert(out.end(), row + 3 * x, row + 3 * x + 3);
            } else {
                QRgb v;
                std::memcpy(&v, row + 4 * x, 4);
                out.insert(out.end(), {std::uint8_t(qRed(v)), std::uint8_t(qGreen(v)), std::uint8_t(qBlue(v))});
            }
        }
    }
    return out;
}

std::vector<int> Alphas(const QImage& image)
{
    std::vector<int> out;
    for (int y = 0; y < image.height(); ++y) {
        // Only valid for the 32-bit layouts, whose rows are arrays of QRgb; every caller skips it
        // for RGB888.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out.push_back(qAlpha(row[x]));
    }
    return out;
}

// Writes one pixel in the image's own layout; a is dropped for RGB888, and for RGB32 qRgb stores
// an alpha of 255 whatever a is.
void SetPixel(QImage& image, int x, int y, int r, int g, int b, int a = 255)
{
    uchar* row = image.scanLine(y);
    if (image.format() == QImage::Format_RGB888) {
        row[3 * x] = uchar(r);
        row[3 * x + 1] = uchar(g);
        row[3 * x + 2] = uchar(b);
    } else {
        const QRgb v = image.format() == QImage::Format_RGB32 ? qRgb(r, g, b) : qRgba(r, g, b, a);
        std::memcpy(row + 4 * x, &v, 4);
    }
}

// Photo-like content: smooth gradients with noise, varying per channel.
QImage PhotoLike(QImage::Format format, int width, int height, unsigned seed)
{
    QImage image(width, height, format);
    // The seed is multiplied before use so consecutive seeds start from differing states, and the
    // +1 makes seed 0 start from state 1 rather than 0.
    std::uint32_t state = seed * 2654435761u + 1;
    const auto noise = [&state] {
        // A linear congruential step modulo 2^32; the shift keeps only the top 8 bits, so each
        // call yields 0 to 255.
        state = state * 1664525u + 1013904223u;
        return int(state >> 24);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // base rises from 30 at the top left to at most 30 + 169 + 39 = 238 at the bottom
            // right. Red follows base, green sits 20 lower, and blue, 220 − base/2, falls as base
            // rises. noise() % 25 − 12 adds −12..12 before clamping to 0..255, and the alpha is a
            // fresh noise value.
            const int base = 30 + (170 * x) / width + (40 * y) / height;
            SetPixel(image, x, y, std::clamp(base + noise() % 25 - 12, 0, 255),
                     std::clamp(base - 20 + noise() % 25 - 12, 0, 255),
                     std::clamp(220 - base / 2 + noise() % 25 - 12, 0, 255), noise());
        }
    return image;
}

// A 10 × 10 picture (limit 4) whose channels have the given level counts.
QImage FromCounts(QImage::Format format, const Counts& red, const Counts& green, const Counts& blue)
{
    // Repeats each level n times, so {{50, 4}, {128, 96}} becomes four 50s followed by ninety-six
    // 128s.
    const auto expand = [](const Counts& counts) {
        std::vector<int> levels;
        for (const auto& [level, n] : counts)
            levels.insert(levels.end(), std::size_t(n), level);
        return levels;
    };
    const auto r = expand(red), g = expand(green), b = expand(blue);
    // Each channel must account for exactly 100 pixels, one per pixel of the 10 × 10 picture,
    // which gives AutoLevelsLimit(100) = 4.
    EXPECT_EQ(r.size(), 100u);
    EXPECT_EQ(g.size(), 100u);
    EXPECT_EQ(b.size(), 100u);
    // Pixel i sits at (i % 10, i / 10) and takes red from r[i], green from g[99 − i] and blue from
    // b[(7i) mod 100]. That last index visits 0..99 once each because 7 and 100 share no factor.
    // The alpha is i, so it runs from 0 to 99.
    QImage image(10, 10, format);
    // Channels are laid out in different orders, so no pixel repeats a pattern.
    for (int i = 0; i < 100; ++i)
        SetPixel(image, i % 10, i / 10, r[std::size_t(i)], g[std::size_t(99 - i)], b[std::size_t((i * 7) % 100)], i);
    return image;
}

// The correction written out pixel by pixel, as a reference for the fast passes.
QImage Reference(QImage image)
{
    // One 256-bin histogram per channel, filled from the R, G, B triples so that index i % 3 picks
    // the channel.
    std::array<LevelHistogram, 3> hist{};
    const auto colours = Colours(image);
    for (std::size_t i = 0; i < colours.size(); ++i)
        ++hist[i % 3][colours[i]];
    // The pixel count is formed in 64 bits; the plan's three maps then give the output level for
    // every input level of each channel.
    const AutoLevelsPlan plan = PlanAutoLevels(hist, std::int64_t(image.width()) * image.height());
    // RGB888 has no alpha, so an empty vector stands for opaque; for the 32-bit layouts each
    // pixel's old alpha is written back unchanged.
    const std::vector<int> alphas = image.format() == QImage::Format_RGB888 ? std::vector<int>() : Alphas(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // p is the pixel's index in row order, the order Colours and Alphas produce; its red
            // byte sits at 3p in colours.
            const std::size_t p = std::size_t(y) * std::size_t(image.width()) + std::size_t(x);
            const std::size_t i = 3 * p;
            const int a = alphas.empty() ? 255 : alphas[p];
            SetPixel(image, x, y, plan.maps[0][colours[i]], plan.maps[1][colours[i + 1]], plan.maps[2][colours[i + 2]],
                     a);
        }
    return image;
}

TEST(AutoLevelsLimit, IsFourPercentTruncated)
{
    // The table pins the steps of the truncation: 24 × 0.04 = 0.96 gives 0, 25 gives exactly 1, 24
    // 000 025 gives 960 001, and a negative count gives 0.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},
        {1, 0},
        {24, 0},
        {25, 1},
        {49, 1},
        {50, 2},
        {100, 4},
        {124, 4},
        {125, 5},
        {24'000'000, 960'000},
        {24'000'024, 960'000},
        {24'000'025, 960'001},
        {-5, 0},
    };
    for (const auto& [n, c] : cases)
        EXPECT_EQ(AutoLevelsLimit(n), c) << n;
    // The same as trunc(n × 0.04) taken in floating point, for every picture size up to 4 MP.
    for (std::int64_t n = 0; n <= 4'000'000; n += 7)
        ASSERT_EQ(AutoLevelsLimit(n), std::int64_t(std::trunc(double(n) * 0.04))) << n;
}

TEST(FindChannelLevels, CountsUnderTheLimitMoveTheLevels)
{
    struct Case {
        Counts counts;
        std::int64_t limit;
        ChannelLevels expected;
    };
    // lo is expected to be the highest level whose running count from 0 upward is still under the
    // limit, or 0 when none is; hi is the lowest level whose running count from 255 downward is
    // under the limit, or 255. For {50: 3, 60: 1} the count stays 3 through 59 and reaches 4 at
    // 60, so lo is 59.
    const Case cases[] = {
        {{{50, 4}, {128, 96}}, 4, {49, 129}},          // exactly the limit at 50 does not move lo
        {{{50, 3}, {60, 1}, {128, 96}}, 4, {59, 129}}, // 3 under the limit up to 59
        {{{50, 5}, {128, 95}}, 4, {49, 129}},
        {{{100, 96}, {200, 4}}, 4, {99, 201}}, // exactly the limit at 200 does not move hi
        {{{100, 96}, {199, 1}, {255, 3}}, 4, {99, 200}},
        {{{0, 4}, {128, 92}, {255, 4}}, 4, {0, 255}}, // extremes reach the limit alone
        {{{0, 3}, {128, 94}, {255, 3}}, 4, {127, 129}},
        {{{0, 5}, {128, 90}, {255, 5}}, 4, {0, 255}},
        {{{128, 100}}, 4, {127, 129}},     // flat
        {{{7, 10}, {9, 10}}, 0, {0, 255}}, // limit 0: nothing is under it
    };
    for (const auto& c : cases) {
        LevelHistogram h{};
        for (const auto& [level, n] : c.counts)
            h[std::size_t(level)] += n;
        const ChannelLevels got = FindChannelLevels(h, c.limit);
        EXPECT_EQ(got.lo, c.expected.lo) << "first level " << c.counts.front().first;
        EXPECT_EQ(got.hi, c.expected.hi) << "first level " << c.counts.front().first;
    }
}

TEST(EqualiseMap, RoundsHalvesToEven)
{
    struct Case {
        int lower, upper;
        Map map;
    };
    // Where the comment gives the formula, the rounding can be traced: for 0..170 a level times
    // 1.5 gives 5 → 7.5 → 8 and 7 → 10.5 → 10, each to the even neighbour. In every row a level at
    // or below the lower bound maps to 0.
    const Case cases[] = {
        // T1 is the identity; w × 1.5 puts halves on every odd level.
        {0, 170, {{0, 0}, {1, 2}, {3, 4}, {5, 8}, {7, 10}, {100, 150}, {169, 254}, {171, 255}, {255, 255}}},
        // T2 is the identity; (v − 85) × 1.5.
        {85, 255, {{0, 0}, {84, 0}, {85, 0}, {86, 2}, {88, 4}, {90, 8}, {92, 10}, {200, 172}, {255, 255}}},
        {10, 200, {{0, 0}, {9, 0}, {10, 0}, {11, 1}, {128, 157}, {199, 251}, {200, 252}, {255, 255}}},
        {127, 129, {{0, 0}, {127, 0}, {128, 4}, {191, 253}, {192, 255}, {255, 255}}},
        {0, 0, {{0, 0}, {1, 255}, {255, 255}}}, // an upper level below 1 counts as 1
        {255, 255, {{0, 0}, {254, 0}, {255, 0}}},
    };
    for (const auto& c : cases) {
        const LevelMap m = EqualiseMap(c.lower, c.upper);
        for (const auto& [v, expected] : c.map)
            EXPECT_EQ(m[std::size_t(v)], expected) << "L " << c.lower << " U " << c.upper << " v " << v;
    }
    // Bounds 0 and 255 must give the identity on all 256 levels, so a channel that already spans
    // the full range is left as it is.
    const LevelMap identity = EqualiseMap(0, 255);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(identity[std::size_t(v)], v);
}

TEST(AutoLevels, ChosenHistogramsGiveExactMaps)
{
    struct Channel {
        Counts counts;
        Map map;
    };
    // Limit 4 (100 pixels). Red: lo 0 (four at 0), hi 170 (three above 169).
    const Channel red{{{0, 4}, {1, 20}, {3, 20}, {5, 20}, {7, 20}, {100, 12}, {169, 1}, {200, 3}},
                      {{0, 0}, {1, 2}, {3, 4}, {5, 8}, {7, 10}, {100, 150}, {169, 254}, {200, 255}}};
    // Green: lo 85 (three below 86), hi 255 (four at 255).
    const Channel green{{{10, 3}, {86, 10}, {88, 10}, {90, 10}, {92, 10}, {200, 53}, {255, 4}},
                        {{10, 0}, {86, 2}, {88, 4}, {90, 8}, {92, 10}, {200, 172}, {255, 255}}};
    // Blue: lo 10 (three below 11), hi 200 (three above 199).
    const Channel blue{{{0, 3}, {11, 1}, {128, 92}, {199, 1}, {255, 3}},
                       {{0, 0}, {11, 1}, {128, 157}, {199, 251}, {255, 255}}};
    // Each channel's map lists exactly the levels in its counts, so every input byte has an
    // expected output and the find below cannot miss. The maps are the EqualiseMap rows for (0,
    // 170), (85, 255) and (10, 200).
    for (const QImage::Format format : kFormats) {
        for (const int threads : {1, 3}) {
            const QImage before = FromCounts(format, red.counts, green.counts, blue.counts);
            // after starts as an implicitly shared copy of before, so AutoLevels must detach
            // before writing or before would change too.
            QImage after = before;
            ASSERT_TRUE(AutoLevels(after, threads)) << format;
            const auto in = Colours(before);
            const auto out = Colours(after);
            const Channel* channels[] = {&red, &green, &blue};
            for (std::size_t i = 0; i < in.size(); ++i) {
                const Map& map = channels[i % 3]->map;
                const auto it = std::find_if(map.begin(), map.end(), [&](const auto& p) { return p.first == in[i]; });
                ASSERT_NE(it, map.end());
                EXPECT_EQ(out[i], it->second) << "format " << format << " channel " << i % 3 << " level " << int(in[i]);
            }
            // Only ARGB32 keeps a meaningful alpha: FromCounts wrote 0..99 there, and the
            // correction must leave it as it was.
            if (format == QImage::Format_ARGB32) {
                EXPECT_EQ(Alphas(after), Alphas(before));
            }
        }
    }
}

TEST(AutoLevels, LeavesPicturesItDoesNotChange)
{
    for (const QImage::Format format : kFormats) {
        // Fewer than 25 pixels: limit 0, both maps the identity.
        for (const QSize size : {QSize(1, 1), QSize(4, 6), QSize(24, 1)}) {
            const QImage before = PhotoLike(format, size.width(), size.height(), 7);
            QImage after = before;
            // AutoLevels still returns true for a supported layout when the maps change nothing.
            EXPECT_TRUE(AutoLevels(after));
            EXPECT_EQ(Colours(after), Colours(before)) << format << " " << size.width() << "x" << size.height();
        }
        // The darkest 4 % at 0 and the brightest 4 % at 255 in every channel (exactly the limit).
        QImage before = PhotoLike(format, 100, 100, 11);
        // The 400 black pixels fill the top four rows and the 400 white ones the bottom four,
        // since 99 − i / 100 runs from 99 down to 96. Neither run is under the limit of 400 for 10
        // 000 pixels, so lo stays 0 and hi stays 255.
        for (int i = 0; i < 400; ++i) {
            SetPixel(before, i % 100, i / 100, 0, 0, 0, 17);
            SetPixel(before, i % 100, 99 - i / 100, 255, 255, 255, 33);
        }
        QImage after = before;
        EXPECT_TRUE(AutoLevels(after));
        EXPECT_EQ(Colours(after), Colours(before)) << format;
    }
}

TEST(AutoLevels, FlatPictures)
{
    // A flat picture has lo one below and hi one above its level.
    const std::pair<int, int> cases[] = {{0, 0}, {128, 4}, {200, 6}, {254, 128}, {255, 255}};
    for (const QImage::Format format : kFormats)
        for (const auto& [level, expected] : cases) {
            QImage image(40, 30, format);
            // All 1200 pixels share one grey level (limit 48), so only that level is populated.
            // For 128, lo 127 and hi 129 send it to 4. Only the 32-bit fills carry alpha 90, which
            // ARGB32 must keep.
            image.fill(format == QImage::Format_RGB888 ? QColor(level, level, level) : QColor(level, level, level, 90));
            ASSERT_TRUE(AutoLevels(image));
            const auto colours = Colours(image);
            for (const std::uint8_t c : colours)
                ASSERT_EQ(c, expected) << format << " level " << level;
            if (format == QImage::Format_ARGB32) {
                EXPECT_EQ(Alphas(image), std::vector<int>(1200, 90));
            }
        }
}

TEST(AutoLevels, OtherPixelFormatsStayAsTheyAre)
{
    const QImage photo = PhotoLike(QImage::Format_RGB888, 60, 40, 3);
    for (const QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_RGB16, QImage::Format_Indexed8}) {
        // convertToFormat yields layouts AutoLevels must refuse: greyscale, premultiplied alpha,
        // 16-bit and indexed colour.
        const QImage before = photo.convertToFormat(format);
        QImage after = before;
        EXPECT_FALSE(AutoLevels(after)) << format;
        // QImage equality compares pixels, so a refused picture must come back exactly as it was.
        EXPECT_EQ(after, before) << format;
    }
    // A default QImage is null; AutoLevels must return false and leave it null.
    QImage null;
    EXPECT_FALSE(AutoLevels(null));
    EXPECT_TRUE(null.isNull());
}

TEST(AutoLevels, LeavesSharedCopiesAlone)
{
    const QImage original = PhotoLike(QImage::Format_RGB888, 300, 200, 5);
    const auto colours = Colours(original);
    for (const int threads : {1, 4}) {
        QImage corrected = original; // shares the pixels until written
        ASSERT_TRUE(AutoLevels(corrected, threads));
        // The photo must actually change, otherwise the check that the original is untouched would
        // pass without testing anything.
        EXPECT_NE(Colours(corrected), colours);
        EXPECT_EQ(Colours(original), colours) << threads;
    }
}

TEST(AutoLevels, ThreadedResultEqualsSingleThreadedByteForByte)
{
    for (const QImage::Format format : kFormats) {
        // Odd sizes: rows do not divide evenly among threads, RGB888 rows carry padding.
        const QImage photo = PhotoLike(format, 1531, 1023, 2024);
        QImage single = photo;
        ASSERT_TRUE(AutoLevels(single, 1));
        // The single-thread output is checked against the pixel-by-pixel Reference before it
        // serves as the yardstick for the threaded runs.
        ASSERT_TRUE(single == Reference(photo)) << format;
        // Guards against a correction that changes nothing, which would make every comparison
        // below pass.
        ASSERT_FALSE(single == photo) << format;
        // Alpha included: QImage compares every byte of the pixels.
        for (const int threads : {0, 2, 3, 8, 1000}) {
            // The thread counts include 0 and 1000, far above the 1023 rows, and both must still
            // give the same bytes.
            QImage threaded = photo;
            ASSERT_TRUE(AutoLevels(threaded, threads));
            EXPECT_TRUE(threaded == single) << format << " threads " << threads;
        }
    }
}

TEST(AutoLevels, SeveralThreadsCorrectTheirOwnPicturesAtOnce)
{
    std::vector<QImage> expected;
    std::vector<QImage> pictures;
    // Widths 700..705 and seeds 100..105 make each picture different, so a mixed-up result shows.
    for (unsigned i = 0; i < 6; ++i) {
        const QImage photo = PhotoLike(QImage::Format_RGB888, 700 + int(i), 800, 100 + i);
        QImage one = photo;
        AutoLevels(one, 1);
        expected.push_back(one);
        // copy() gives each picture its own pixel buffer, so the threads below write separate
        // memory while expected holds results computed one at a time.
        pictures.push_back(photo.copy());
    }
    // Thread i corrects picture i with i % 3 worker threads, so counts 0, 1 and 2 run side by
    // side.
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        threads.emplace_back([&pictures, i] { AutoLevels(pictures[i], int(i % 3)); });
    for (auto& t : threads)
        t.join();
    // Each picture must equal its single-threaded result, so corrections running at once do not
    // disturb one another.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i], expected[i]) << i;
}

} // namespace
