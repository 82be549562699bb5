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

// The HSL model in whole numbers. With M, m the largest and smallest channel,
// D = M - m and S = M + m: lightness S / 510, saturation D / S (lightness up to
// one half) or D / (510 - S), hue in sixths of a turn from the channel
// differences over D. Every value on the way is a fraction with a bounded
// denominator, so the result is exact and the rounding of each channel is the
// rule's own: halves up.
inline Rgb shiftHsl(Rgb px, int hueDegrees, int saturation, int lightness)
{
    const int hi = std::max({px.r, px.g, px.b});
    const int lo = std::min({px.r, px.g, px.b});
    const std::int64_t d = hi - lo;
    const std::int64_t sum = hi + lo;

    // Lightness: a / 51000 (S / 510 shifted by hundredths), clamped to 0..1.
    constexpr std::int64_t kLight = 51000;
    const std::int64_t a = std::clamp<std::int64_t>(100 * sum + 510 * std::int64_t(lightness), 0, kLight);

    // Saturation: c / cd, D / E shifted by hundredths, clamped to 0..1; a grey
    // pixel has saturation 0 (0 / 1).
    const std::int64_t e = d == 0 ? 1 : (sum <= 255 ? sum : 510 - sum);
    const std::int64_t cd = 100 * e;
    const std::int64_t c = std::clamp<std::int64_t>(100 * d + std::int64_t(saturation) * e, 0, cd);

    if (c == 0) {
        const int v = int((255 * a + kLight / 2) / kLight); // a ≥ 0: halves up
        return {v, v, v};
    }

    // Hue: hn / hd of a turn, hd = 360 D (360 for a grey pixel), shifted by whole
    // degrees and brought back into one turn.
    const std::int64_t dd = std::max<std::int64_t>(d, 1);
    std::int64_t sixths = 0; // the hue in sixths of a turn, times D
    if (d != 0) {
        if (hi == px.r)
            sixths = (px.g - px.b) + (px.g < px.b ? 6 * d : 0);
        else if (hi == px.g)
            sixths = (px.b - px.r) + 2 * d;
        else
            sixths = (px.r - px.g) + 4 * d;
    }
    const std::int64_t hd = 360 * dd;
    const std::int64_t hn = ((60 * sixths + std::int64_t(hueDegrees) * dd) % hd + hd) % hd;

    // q and p over kLight × cd.
    const std::int64_t q = 2 * a < kLight ? a * (cd + c) : a * cd + c * kLight - a * c;
    const std::int64_t p = 2 * a * cd - q;

    // A channel at hue t (over hd) is x / (kLight × cd × hd), then × 255 rounded.
    const std::int64_t den = kLight * cd * hd;
    const auto channel = [&](std::int64_t t) {
        if (t < 0)
            t += hd;
        if (t > hd)
            t -= hd;
        std::int64_t x;
        if (6 * t < hd)
            x = p * hd + (q - p) * 6 * t;
        else if (2 * t < hd)
            x = q * hd;
        else if (3 * t < 2 * hd)
            x = p * hd + (q - p) * (4 * hd - 6 * t);
        else
            x = p * hd;
        return std::clamp(int((2 * 255 * x + den) / (2 * den)), 0, 255);
    };
    return {channel(hn + hd / 3), channel(hn), channel(hn - hd / 3)};
}

} // namespace

Rgb ShiftHslPixel(Rgb pixel, int hueDegrees, int saturation, int lightness)
{
    return shiftHsl(pixel, hueDegrees, saturation, lightness);
}

QImage ShiftHsl(const QImage& src, int hueDegrees, int saturation, int lightness, GreyPixels grey, OpRun run)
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
            const Rgb out = shiftHsl({sp[0], sp[1], sp[2]}, hueDegrees, saturation, lightness);
            d[0] = uchar(out.r);
            d[1] = uchar(out.g);
            d[2] = uchar(out.b);
        }
    });
}

QImage ShiftSaturation(const QImage& src, int saturation, OpRun run)
{
    return ShiftHsl(src, 0, saturation, 0, GreyPixels::Keep, run);
}

QImage Sepia(const QImage& src, OpRun run)
{
    // After the grey step every pixel is grey, so its sepia colour depends on its
    // grey level alone: one table of 256 colours, each from the pixel rule.
    std::array<Rgb, 256> tone;
    for (int v = 0; v < 256; ++v)
        tone[std::size_t(v)] = ShiftHslPixel({v, v, v}, 25, 30, 0);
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
