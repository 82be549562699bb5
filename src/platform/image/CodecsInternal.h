#pragma once
// Helpers shared by the codec sources; not part of the public interface.
#include "platform/image/Codecs.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zk::detail {

// A picture whose decode needs more than this is refused, judged from its
// header before anything is allocated, so a forged header of a few bytes
// cannot make a decoder take gigabytes. It covers what one decode holds at
// once: the decoded pixels, for Qt's readers also our copy in the promised
// format (about 357 MP in RGB), and for a multi-scan (progressive) JPEG its
// coefficients, which libjpeg keeps for the whole picture, together with the
// picture it decodes into.
inline constexpr std::int64_t kMaxDecodedBytes = std::int64_t(1) << 30;

inline bool decodedSizeAllowed(std::int64_t width, std::int64_t height, int bytesPerPixel)
{
    return width > 0 && height > 0 && width <= kMaxDecodedBytes && height <= kMaxDecodedBytes &&
           width * height * bytesPerPixel <= kMaxDecodedBytes;
}

// Sampling factors of one JPEG component.
struct JpegSampling {
    int h = 1;
    int v = 1;
};

// The bytes libjpeg allocates for the coefficients of a whole multi-scan
// (progressive) JPEG: per component its blocks, rounded up to whole MCUs, of
// 64 two-byte coefficients. Computed as libjpeg computes it.
inline std::int64_t jpegCoefficientBytes(std::int64_t width, std::int64_t height, const JpegSampling* components,
                                         int count)
{
    int maxH = 1;
    int maxV = 1;
    for (int i = 0; i < count; ++i) {
        maxH = std::max(maxH, components[i].h);
        maxV = std::max(maxV, components[i].v);
    }
    const auto up = [](std::int64_t a, std::int64_t b) { return (a + b - 1) / b; };
    std::int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const int h = std::max(1, components[i].h);
        const int v = std::max(1, components[i].v);
        const std::int64_t blocksWide = up(width * h, std::int64_t(maxH) * 8);
        const std::int64_t blocksHigh = up(height * v, std::int64_t(maxV) * 8);
        total += up(blocksWide, h) * h * up(blocksHigh, v) * v * 64 * 2;
    }
    return total;
}

// Whether a JPEG decode stays within the budget: the full picture, and the
// output picture (outWidth x outHeight, after DCT scaling) together with,
// for a multi-scan file, the coefficients of its `count` components (0 for
// a single-scan file, which keeps none).
inline bool jpegDecodeAllowed(std::int64_t width, std::int64_t height, std::int64_t outWidth, std::int64_t outHeight,
                              const JpegSampling* components, int count)
{
    if (!decodedSizeAllowed(width, height, 3) || !decodedSizeAllowed(outWidth, outHeight, 3))
        return false;
    const std::int64_t coefficients = count > 0 ? jpegCoefficientBytes(width, height, components, count) : 0;
    return coefficients + outWidth * outHeight * 3 <= kMaxDecodedBytes;
}

// The code of the next marker of a JPEG, found as libjpeg finds it: stray
// bytes before it are skipped, as are fill bytes (FF) and stuffed zeros
// (FF 00). Nullopt at the end of the data.
inline std::optional<unsigned char> nextJpegMarker(QIODevice& in)
{
    char c = 0;
    for (;;) {
        do {
            if (!in.getChar(&c))
                return std::nullopt;
        } while (static_cast<unsigned char>(c) != 0xFF);
        do {
            if (!in.getChar(&c))
                return std::nullopt;
        } while (static_cast<unsigned char>(c) == 0xFF);
        if (c != 0)
            return static_cast<unsigned char>(c);
    }
}

// `full` fitted into `box` keeping the aspect, never enlarged, each side at least 1.
inline QSize fitSize(QSize full, QSize box)
{
    if (full.isEmpty() || box.isEmpty())
        return full;
    if (full.width() <= box.width() && full.height() <= box.height())
        return full;
    return full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// JPEG decoded at the DCT scale jpegScaleToFit picks for fitBox (full size when fitBox is invalid).
std::optional<DecodedImage> decodeJpegToFit(const QByteArray& bytes, QSize fitBox);

// PNG decoded whole, or with a valid fitBox reduced row by row while it is
// read (whole pixel blocks averaged) to no less than the picture fitted into
// fitBox, so a large picture is never held whole for a thumbnail.
std::optional<DecodedImage> decodePngToFit(const QByteArray& bytes, QSize fitBox);

} // namespace zk::detail
