#include "compose/rules/PhotoOps.h"

#include "platform/image/RowBlocks.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace compose {

namespace {

using Lut = std::array<std::uint8_t, 256>;

bool editable(const QImage& img)
{
    return img.format() == QImage::Format_RGB888 && img.width() > 0 && img.height() > 0;
}

std::uint8_t clampByte(int v)
{
    return std::uint8_t(std::clamp(v, 0, 255));
}

// A new picture of the given size and the rows of `src` mapped into it by fn(srcRow, dstRow, width).
template <typename RowFn> QImage mapRows(const QImage& src, OpRun run, RowFn fn)
{
    if (!editable(src))
        return {};
    QImage dst(src.size(), QImage::Format_RGB888);
    if (dst.isNull())
        return {};
    const int w = src.width();
    zk::forRowBlocks(
        src.height(), w, run.threads,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                fn(src.constScanLine(y), dst.scanLine(y), w);
        },
        run.percent);
    return dst;
}

QImage mapLuts(const QImage& src, const Lut& r, const Lut& g, const Lut& b, OpRun run)
{
    return mapRows(src, run, [&](const uchar* s, uchar* d, int w) {
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            d[0] = r[s[0]];
            d[1] = g[s[1]];
            d[2] = b[s[2]];
        }
    });
}

inline double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Rounded to the nearest, halves up; truncation is the floor for every value
// that is not clamped to 0 anyway.
inline int toByte(double unit)
{
    return std::clamp(int(unit * 255 + 0.5), 0, 255);
}

} // namespace

QImage TurnHalf(const QImage& src, OpRun run)
{
    if (!editable(src))
        return {};
    QImage dst(src.size(), QImage::Format_RGB888);
    if (dst.isNull())
        return {};
    const int w = src.width();
    const int h = src.height();
    zk::forRowBlocks(
        h, w, run.threads,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const uchar* s = src.constScanLine(h - 1 - y) + 3 * (w - 1);
                uchar* d = dst.scanLine(y);
                for (int x = 0; x < w; ++x, s -= 3, d += 3) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
        },
        run.percent);
    return dst;
}

QImage TurnQuarterClockwise(const QImage& src, OpRun run)
{
    if (!editable(src))
        return {};
    const int w = src.width();
    const int h = src.height();
    QImage dst(h, w, QImage::Format_RGB888);
    if (dst.isNull())
        return {};
    // Row j of the result is column j of the source read from the bottom up:
    // result(i, j) = source(j, h - 1 - i). Worked in tiles so that both pictures
    // are read and written within the caches.
    constexpr int kTile = 32;
    const qsizetype srcStride = src.bytesPerLine();
    const uchar* srcBits = src.constBits();
    zk::forRowBlocks(
        w, h, run.threads,
        [&](int begin, int end) {
            for (int i0 = 0; i0 < h; i0 += kTile) {
                const int i1 = std::min(h, i0 + kTile);
                for (int j = begin; j < end; ++j) {
                    uchar* d = dst.scanLine(j) + 3 * i0;
                    const uchar* s = srcBits + qsizetype(h - 1 - i0) * srcStride + 3 * j;
                    for (int i = i0; i < i1; ++i, d += 3, s -= srcStride) {
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                    }
                }
            }
        },
        run.percent);
    return dst;
}

int GreyLevel(int r, int g, int b)
{
    return (21 * r + 71 * g + 8 * b) / 100;
}

QImage Grey(const QImage& src, OpRun run)
{
    return mapRows(src, run, [](const uchar* s, uchar* d, int w) {
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const uchar v = uchar((21 * s[0] + 71 * s[1] + 8 * s[2]) / 100);
            d[0] = v;
            d[1] = v;
            d[2] = v;
        }
    });
}

QImage AddRgb(const QImage& src, int r, int g, int b, OpRun run)
{
    Lut lr, lg, lb;
    for (int v = 0; v < 256; ++v) {
        lr[v] = clampByte(v + r);
        lg[v] = clampByte(v + g);
        lb[v] = clampByte(v + b);
    }
    return mapLuts(src, lr, lg, lb, run);
}

std::int64_t ContrastFactor(int step)
{
    const double f = step >= 0 ? 1.0 + step / 10.0 : 1.0 - std::sqrt(double(-step)) / 10.0;
    return std::int64_t(f * 65536.0); // truncates toward zero
}

int ContrastValue(int v, int mean, std::int64_t factor)
{
    return std::clamp(int(mean + (std::int64_t(v - mean) * factor) / 65536), 0, 255);
}

Rgb ChannelMeans(const QImage& src, OpRun run)
{
    if (!editable(src))
        return {};
    const int w = src.width();
    const int h = src.height();
    // One sum per block, added up afterwards: whole numbers, so the order does not matter.
    const int blocks = zk::rowBlockCount(h, w);
    const int blockRows = zk::rowBlockHeight(h, w);
    std::vector<std::array<std::int64_t, 3>> sums(std::size_t(blocks), {0, 0, 0});
    zk::forRowBlocks(
        h, w, run.threads,
        [&](int begin, int end) {
            std::int64_t r = 0, g = 0, b = 0;
            for (int y = begin; y < end; ++y) {
                const uchar* s = src.constScanLine(y);
                // A row's sums fit 32 bits for any row shorter than 16 million pixels.
                std::uint32_t rr = 0, gg = 0, bb = 0;
                for (int x = 0; x < w; ++x, s += 3) {
                    rr += s[0];
                    gg += s[1];
                    bb += s[2];
                }
                r += rr;
                g += gg;
                b += bb;
            }
            sums[std::size_t(begin / blockRows)] = {r, g, b};
        },
        nullptr);
    std::array<std::int64_t, 3> total{0, 0, 0};
    for (const auto& s : sums)
        for (int c = 0; c < 3; ++c)
            total[std::size_t(c)] += s[std::size_t(c)];
    const std::int64_t n = std::int64_t(w) * h;
    return {int(total[0] / n), int(total[1] / n), int(total[2] / n)};
}

QImage StepContrast(const QImage& src, int step, OpRun run)
{
    if (!editable(src))
        return {};
    const Rgb m = ChannelMeans(src, {run.threads, nullptr});
    const std::int64_t f = ContrastFactor(step);
    Lut lr, lg, lb;
    for (int v = 0; v < 256; ++v) {
        lr[v] = std::uint8_t(ContrastValue(v, m.r, f));
        lg[v] = std::uint8_t(ContrastValue(v, m.g, f));
        lb[v] = std::uint8_t(ContrastValue(v, m.b, f));
    }
    return mapLuts(src, lr, lg, lb, run);
}

namespace {

inline Rgb shiftHsl(Rgb pixel, double h, double s, double l)
{
    const double r = pixel.r / 255.0;
    const double g = pixel.g / 255.0;
    const double b = pixel.b / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    double hue = 0;
    double sat = 0;
    double light = (hi + lo) / 2;
    if (hi != lo) {
        const double d = hi - lo;
        sat = light > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
        if (hi == r)
            hue = (g - b) / d + (g < b ? 6 : 0);
        else if (hi == g)
            hue = (b - r) / d + 2;
        else
            hue = (r - g) / d + 4;
        hue /= 6;
    }
    hue += h / 360.0;
    if (hue < 0)
        hue += 1;
    if (hue > 1)
        hue -= 1;
    sat = std::clamp(sat + s, 0.0, 1.0);
    light = std::clamp(light + l, 0.0, 1.0);
    if (sat == 0) {
        const int v = toByte(light);
        return {v, v, v};
    }
    const double q = light < 0.5 ? light * (1 + sat) : light + sat - light * sat;
    const double p = 2 * light - q;
    return {toByte(hueToChannel(p, q, hue + 1.0 / 3)), toByte(hueToChannel(p, q, hue)),
            toByte(hueToChannel(p, q, hue - 1.0 / 3))};
}

} // namespace

Rgb ShiftHslPixel(Rgb pixel, double h, double s, double l)
{
    return shiftHsl(pixel, h, s, l);
}

QImage ShiftHsl(const QImage& src, double h, double s, double l, GreyPixels grey, OpRun run)
{
    const bool keepGrey = grey == GreyPixels::Keep;
    return mapRows(src, run, [&](const uchar* sp, uchar* d, int w) {
        for (int x = 0; x < w; ++x, sp += 3, d += 3) {
            if (keepGrey && sp[0] == sp[1] && sp[1] == sp[2]) {
                d[0] = sp[0];
                d[1] = sp[1];
                d[2] = sp[2];
                continue;
            }
            const Rgb out = shiftHsl({sp[0], sp[1], sp[2]}, h, s, l);
            d[0] = uchar(out.r);
            d[1] = uchar(out.g);
            d[2] = uchar(out.b);
        }
    });
}

QImage ShiftSaturation(const QImage& src, double s, OpRun run)
{
    return ShiftHsl(src, 0, s, 0, GreyPixels::Keep, run);
}

QImage Sepia(const QImage& src, OpRun run)
{
    // After the grey step every pixel is grey, so its sepia colour depends on its
    // grey level alone: one table of 256 colours, each from the pixel rule.
    std::array<Rgb, 256> tone;
    for (int v = 0; v < 256; ++v)
        tone[std::size_t(v)] = ShiftHslPixel({v, v, v}, 25, 0.30, 0);
    return mapRows(src, run, [&](const uchar* s, uchar* d, int w) {
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const Rgb& t = tone[std::size_t((21 * s[0] + 71 * s[1] + 8 * s[2]) / 100)];
            d[0] = uchar(t.r);
            d[1] = uchar(t.g);
            d[2] = uchar(t.b);
        }
    });
}

QImage ToEditable(const QImage& src)
{
    if (src.isNull())
        return {};
    if (!src.hasAlphaChannel())
        return src.convertToFormat(QImage::Format_RGB888);
    QImage out(src.size(), QImage::Format_RGB888);
    if (out.isNull())
        return {};
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, src);
    p.end();
    return out;
}

} // namespace compose
