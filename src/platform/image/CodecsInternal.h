#pragma once
// Helpers shared by the codec sources; not part of the public interface.
#include "platform/image/Codecs.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zk::detail {

// Decoded pictures larger than this are refused, so a forged header cannot make a
// decoder allocate (and then fill) many gigabytes. About 357 MP in RGB.
inline constexpr std::int64_t kMaxDecodedBytes = std::int64_t(1) << 30;

inline bool decodedSizeAllowed(std::int64_t width, std::int64_t height, int bytesPerPixel)
{
    return width > 0 && height > 0 && width * height * bytesPerPixel <= kMaxDecodedBytes;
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

} // namespace zk::detail
