// Loading pictures of any format, chosen by content; header-only size reads; fitting.
#include "platform/image/Codecs.h"
#include "platform/Files.h"
#include "platform/image/CodecsInternal.h"

#include <QFile>
#include <QImageReader>

namespace zk {
namespace {

// QImageReader's own limit (128 MB) refuses photos above about 34 MP.
constexpr int kReaderAllocationLimitMb = 1024;

enum class Kind { Jpeg, Png, Other };

Kind kindOf(const QByteArray& head)
{
    if (head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF)
        return Kind::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return Kind::Png;
    return Kind::Other;
}

// The same pixel formats as the JPEG and PNG decoders give.
QImage normalizedFormat(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
}

std::optional<DecodedImage> loadWithQt(const QString& path, QSize fitBox)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kReaderAllocationLimitMb);
    QSize full = reader.size();
    if (fitBox.isValid() && full.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize fitted = detail::fitSize(full, fitBox);
        if (fitted != full)
            reader.setScaledSize(fitted);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    DecodedImage out;
    out.image = normalizedFormat(image);
    if (out.image.isNull())
        return std::nullopt;
    out.fullSize = full.isValid() ? full : image.size();
    return out;
}

quint16 bigEndian16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 bigEndian32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

bool isStartOfFrame(uchar marker)
{
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC)
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the marker segments after SOI, skipping each by its length, until the frame header.
std::optional<QSize> jpegSizeFromHeader(QFile& file)
{
    if (!file.seek(2))
        return std::nullopt;
    char c = 0;
    for (;;) {
        // Anything before the next 0xFF is skipped, as libjpeg does; then any fill bytes.
        do {
            if (!file.getChar(&c))
                return std::nullopt;
        } while (uchar(c) != 0xFF);
        do {
            if (!file.getChar(&c))
                return std::nullopt;
        } while (uchar(c) == 0xFF);
        const uchar marker = uchar(c);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // stuffed byte, TEM, RSTn, SOI: no length follows
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // EOI or scan data before any frame header
        uchar length[2];
        if (file.read(reinterpret_cast<char*>(length), 2) != 2)
            return std::nullopt;
        const int segment = bigEndian16(length);
        if (segment < 2)
            return std::nullopt;
        if (isStartOfFrame(marker)) {
            uchar frame[5]; // precision, height, width
            if (segment < 2 + 5 || file.read(reinterpret_cast<char*>(frame), 5) != 5)
                return std::nullopt;
            const int height = bigEndian16(frame + 1);
            const int width = bigEndian16(frame + 3);
            if (width == 0 || height == 0)
                return std::nullopt;
            return QSize(width, height);
        }
        if (!file.seek(file.pos() + segment - 2))
            return std::nullopt;
    }
}

std::optional<QSize> pngSizeFromHeader(QFile& file)
{
    // signature, IHDR length and type, width, height
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(24);
    if (head.size() != 24 || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const quint32 width = bigEndian32(p + 16);
    const quint32 height = bigEndian32(p + 20);
    // the format limits each side to 2^31 - 1
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return std::nullopt;
    return QSize(int(width), int(height));
}

} // namespace

std::optional<DecodedImage> loadImage(const QString& path, QSize fitBox)
{
    Kind kind = Kind::Other;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        kind = kindOf(file.read(8));
    }
    if (kind == Kind::Other)
        return loadWithQt(path, fitBox);
    const auto bytes = zk::readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return kind == Kind::Jpeg ? detail::decodeJpegToFit(*bytes, fitBox) : decodePng(*bytes);
}

std::optional<QSize> readImageSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    switch (kindOf(file.read(8))) {
    case Kind::Jpeg:
        return jpegSizeFromHeader(file);
    case Kind::Png:
        return pngSizeFromHeader(file);
    case Kind::Other:
        break;
    }
    file.close();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QSize size = reader.size();
    if (!size.isValid()) {
        // a format whose header does not tell its size: decode it
        QImageReader full(path);
        full.setDecideFormatFromContent(true);
        full.setAllocationLimit(kReaderAllocationLimitMb);
        size = full.read().size();
    }
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

QImage scaledToFit(const QImage& image, QSize box)
{
    const QSize target = detail::fitSize(image.size(), box);
    if (image.isNull() || target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace zk
