// Loading pictures of any format, the decoder chosen by the file's extension
// and by its content after that; header-only size reads; fitting.
#include "platform/Files.h"
#include "platform/image/Codecs.h"
#include "platform/image/CodecsInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <vector>

namespace zk {
namespace {

// QImageReader's own limit (128 MB) refuses photos above about 34 MP.
constexpr int kReaderAllocationLimitMb = 1024;

enum class Kind { Jpeg, Png, Other };

// A decoder: our JPEG or PNG decoder, or Qt's reader of qtFormat (by content
// when it is empty).
struct Decoder {
    Kind kind = Kind::Other;
    QByteArray qtFormat;
    bool operator==(const Decoder&) const = default;
};

Kind kindOf(const QByteArray& head)
{
    if (head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF)
        return Kind::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return Kind::Png;
    return Kind::Other;
}

// The decoders to try, in order: the one the extension names, then the one
// the content suggests. Qt's readers guess by content unreliably (the icon
// reader claims TGA files), so the name comes first.
std::vector<Decoder> decodersFor(const QString& path, QFile& file)
{
    std::vector<Decoder> order;
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "jpe")
        order.push_back({Kind::Jpeg, {}});
    else if (suffix == "png")
        order.push_back({Kind::Png, {}});
    else if (!suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix))
        order.push_back({Kind::Other, suffix});
    if (!file.seek(0))
        return order;
    const Decoder byContent{kindOf(file.peek(8)), {}};
    if (order.empty() || order.front() != byContent)
        order.push_back(byContent);
    return order;
}

// The logical screen of a GIF file: its decoder paints every frame onto a
// picture of that size, however small the frame the reader reports. Invalid
// for any other file.
QSize gifCanvas(QFile& file)
{
    if (!file.seek(0))
        return {};
    const QByteArray head = file.peek(10);
    if (head.size() < 10 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return {};
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const QSize canvas(p[6] | (p[7] << 8), p[8] | (p[9] << 8));
    return canvas.isEmpty() ? QSize() : canvas;
}

// Refused when the reader's picture and our copy of it in the promised format
// would together pass the budget; judged by the header.
bool qtDecodeAllowed(QSize size, QImage::Format readerFormat)
{
    if (!size.isValid())
        return true; // no size in the header: the reader's allocation limit holds
    const bool known = readerFormat != QImage::Format_Invalid;
    const int readBytes = known ? std::max(1, QImage::toPixelFormat(readerFormat).bitsPerPixel() / 8) : 4;
    const bool alpha = known && QImage::toPixelFormat(readerFormat).alphaUsage() == QPixelFormat::UsesAlpha;
    return detail::decodedSizeAllowed(size.width(), size.height(), readBytes + (alpha ? 4 : 3));
}

void prepareReader(QImageReader& reader, QFile& file, const QByteArray& qtFormat)
{
    file.seek(0);
    reader.setDevice(&file);
    if (!qtFormat.isEmpty()) {
        reader.setFormat(qtFormat);
        reader.setDecideFormatFromContent(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kReaderAllocationLimitMb);
}

// prepareReader, then the decode judged by what the reader will allocate.
bool prepareAllowedReader(QImageReader& reader, QFile& file, const QByteArray& qtFormat)
{
    const QSize canvas = gifCanvas(file);
    prepareReader(reader, file, qtFormat);
    return qtDecodeAllowed(reader.size().expandedTo(canvas), reader.imageFormat());
}

// The same pixel formats as the JPEG and PNG decoders give.
QImage normalizedFormat(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
}

std::optional<DecodedImage> loadWithQt(QFile& file, const QByteArray& qtFormat, QSize fitBox)
{
    QImageReader reader;
    if (!prepareAllowedReader(reader, file, qtFormat))
        return std::nullopt;
    const QSize full = reader.size();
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
    for (;;) {
        const std::optional<unsigned char> next = detail::nextJpegMarker(file);
        if (!next)
            return std::nullopt;
        const uchar marker = *next;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // TEM, RSTn, SOI: no length follows
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // EOI or scan data before any frame header
        uchar length[2];
        if (file.read(reinterpret_cast<char*>(length), 2) != 2)
            return std::nullopt;
        const int segment = bigEndian16(length);
        if (segment < 2)
            return std::nullopt;
        if (isStartOfFrame(marker)) {
            uchar frame[6]; // precision, height, width, components
            if (segment < 2 + 6 || file.read(reinterpret_cast<char*>(frame), 6) != 6)
                return std::nullopt;
            const int height = bigEndian16(frame + 1);
            const int width = bigEndian16(frame + 3);
            if (width == 0 || height == 0)
                return std::nullopt;
            // The decoder's refusal, judged for the smallest decode (at 1/8):
            // the picture, and for a progressive file (SOF2, 6, 10, 14) its
            // coefficients with the output.
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            const int count = progressive ? std::min<int>(frame[5], 4) : 0;
            detail::JpegSampling sampling[4];
            for (int i = 0; i < count; ++i) {
                uchar component[3]; // id, sampling factors, quantisation table
                if (file.read(reinterpret_cast<char*>(component), 3) != 3)
                    return std::nullopt;
                sampling[i] = {component[1] >> 4, component[1] & 15};
            }
            if (!detail::jpegDecodeAllowed(width, height, (width + 7) / 8, (height + 7) / 8, sampling, count))
                return std::nullopt;
            return QSize(width, height);
        }
        if (!file.seek(file.pos() + segment - 2))
            return std::nullopt;
    }
}

std::optional<QSize> pngSizeFromHeader(QFile& file)
{
    // signature, IHDR length and type, width, height, bit depth, colour type
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(26);
    if (head.size() != 26 || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const quint32 width = bigEndian32(p + 16);
    const quint32 height = bigEndian32(p + 20);
    // the format limits each side to 2^31 - 1
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return std::nullopt;
    // The decoder's refusal: four bytes a pixel with an alpha channel or a
    // transparent colour (a tRNS chunk before the pixels), else three.
    bool alpha = (p[25] & 4) != 0;
    if (!alpha && file.seek(33)) {
        for (;;) {
            uchar chunk[8]; // length, type
            if (file.read(reinterpret_cast<char*>(chunk), 8) != 8)
                break;
            const QByteArray type(reinterpret_cast<const char*>(chunk + 4), 4);
            if (type == "tRNS")
                alpha = true;
            if (alpha || type == "IDAT" || type == "IEND" || !file.seek(file.pos() + bigEndian32(chunk) + 4))
                break;
        }
    }
    if (!detail::decodedSizeAllowed(width, height, alpha ? 4 : 3))
        return std::nullopt;
    return QSize(int(width), int(height));
}

std::optional<DecodedImage> loadWith(const Decoder& decoder, QFile& file, QSize fitBox)
{
    if (decoder.kind == Kind::Other)
        return loadWithQt(file, decoder.qtFormat, fitBox);
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decoder.kind == Kind::Jpeg ? detail::decodeJpegToFit(bytes, fitBox) : detail::decodePngToFit(bytes, fitBox);
}

std::optional<QSize> sizeWith(const Decoder& decoder, QFile& file)
{
    switch (decoder.kind) {
    case Kind::Jpeg:
        return jpegSizeFromHeader(file);
    case Kind::Png:
        return pngSizeFromHeader(file);
    case Kind::Other:
        break;
    }
    QImageReader reader;
    if (!prepareAllowedReader(reader, file, decoder.qtFormat))
        return std::nullopt;
    QSize size = reader.size();
    if (!size.isValid()) {
        // a format whose header does not tell its size: decode it
        QImageReader full;
        prepareReader(full, file, decoder.qtFormat);
        size = full.read().size();
    }
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

// With `intact`, a damaged JPEG is refused like an unreadable picture.
std::optional<DecodedImage> load(const QString& path, QSize fitBox, bool intact)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    for (const Decoder& decoder : decodersFor(path, file)) {
        auto loaded = loadWith(decoder, file, fitBox);
        if (loaded && intact && loaded->damaged && decoder.kind == Kind::Jpeg)
            return std::nullopt;
        if (loaded)
            return loaded;
    }
    return std::nullopt;
}

} // namespace

std::optional<DecodedImage> loadImage(const QString& path, QSize fitBox)
{
    return load(path, fitBox, false);
}

std::optional<DecodedImage> loadIntactImage(const QString& path, QSize fitBox)
{
    return load(path, fitBox, true);
}

std::optional<QSize> readImageSize(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    for (const Decoder& decoder : decodersFor(path, file))
        if (auto size = sizeWith(decoder, file))
            return size;
    return std::nullopt;
}

QImage scaledToFit(const QImage& image, QSize box)
{
    const QSize target = detail::fitSize(image.size(), box);
    if (image.isNull() || target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace zk
