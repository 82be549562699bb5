// The EXIF thumbnail of a JPEG: a bounded walk of the file's head and of the TIFF
// structure in its APP1 segment.
#include "platform/image/ExifThumbnail.h"

#include "platform/Files.h"
#include "platform/image/CodecsInternal.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zk {
namespace {

// The identifier is "Exif" and two zero bytes; the array also holds the literal's terminating
// null, which kExifIdSize leaves out of every compare and append.
constexpr char kExifId[] = "Exif\0\0";
constexpr int kExifIdSize = 6;
constexpr std::uint16_t kTagThumbnailOffset = 0x0201; // JPEGInterchangeFormat
constexpr std::uint16_t kTagThumbnailLength = 0x0202; // JPEGInterchangeFormatLength
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
// A JPEG head with more segments than this before its frame is not a photo.
constexpr int kMaxSegments = 1024;
// Embedded thumbnails are small; a larger frame in 64 KB is a forgery.
constexpr int kMaxThumbnailSide = 4096;
// Shapes of thumbnail and photo may differ by this fraction.
constexpr double kShapeTolerance = 0.02;

// Reads the TIFF structure of one EXIF payload; every read is checked against its size.
class Tiff {
public:
    // Keeps a pointer to data's bytes and copies nothing, so that QByteArray and the buffer it
    // views must stay alive and unchanged while the Tiff is used.
    explicit Tiff(const QByteArray& data)
        : p_(reinterpret_cast<const unsigned char*>(data.constData())), size_(std::uint64_t(data.size()))
    {
    }

    // Eight bytes are required because the header holds the byte order, the magic 42 and the IFD0
    // offset; the callers then read u32(4) without checking it again.
    bool readByteOrder()
    {
        if (size_ < 8)
            return false;
        if (p_[0] == 'I' && p_[1] == 'I')
            little_ = true;
        else if (p_[0] == 'M' && p_[1] == 'M')
            little_ = false;
        else
            return false;
        return u16(2) == 42;
    }

    // Written as a subtraction, so offset + length can never wrap: an offset of 0xFFFFFFFF into
    // 100 bytes fails the first test before any sum is formed.
    bool has(std::uint64_t offset, std::uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

    // Neither reader checks bounds; every offset passed to them is first proven inside by has or
    // ifdEntries.
    std::uint16_t u16(std::uint64_t at) const
    {
        return little_ ? std::uint16_t(p_[at] | (p_[at + 1] << 8)) : std::uint16_t((p_[at] << 8) | p_[at + 1]);
    }
    std::uint32_t u32(std::uint64_t at) const
    {
        const std::uint32_t a = p_[at], b = p_[at + 1], c = p_[at + 2], d = p_[at + 3];
        return little_ ? (a | b << 8 | c << 16 | d << 24) : (a << 24 | b << 16 | c << 8 | d);
    }

    // The number of entries of the IFD at offset, when the whole IFD and its link lie inside.
    std::optional<int> ifdEntries(std::uint64_t offset) const
    {
        // An offset below 8 would put the IFD inside the TIFF header. The check covers the count,
        // n entries of 12 bytes and the 4-byte link: n = 3 needs 2 + 36 + 4 = 42 bytes. That makes
        // every entry read and the next-IFD read in the callers' loops stay in bounds.
        if (offset < 8 || !has(offset, 2))
            return std::nullopt;
        const int n = u16(offset);
        if (!has(offset + 2, std::uint64_t(n) * 12 + 4))
            return std::nullopt;
        return n;
    }

    // The value of a one-element SHORT or LONG entry.
    std::optional<std::uint32_t> scalar(std::uint64_t entry) const
    {
        // Reads bytes entry + 2 to entry + 11, all inside the IFD that ifdEntries has already
        // checked. A SHORT sits in the first two bytes of the four-byte value field, in the file's
        // byte order.
        const std::uint16_t type = u16(entry + 2);
        if (u32(entry + 4) != 1)
            return std::nullopt;
        if (type == kTypeLong)
            return u32(entry + 8);
        if (type == kTypeShort)
            return u16(entry + 8);
        return std::nullopt;
    }

    const unsigned char* data() const { return p_; }

private:
    const unsigned char* p_;
    std::uint64_t size_;
    bool little_ = true;
};

std::uint16_t bigEndian16(const unsigned char* p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}

bool isStartOfFrame(unsigned char marker)
{
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC)
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isExifPayload(const QByteArray& payload)
{
    return payload.size() >= kExifIdSize && std::memcmp(payload.constData(), kExifId, kExifIdSize) == 0;
}

bool isOrientation(std::uint32_t value)
{
    return value >= 1 && value <= 8;
}

// Walks the marker segments after SOI up to the frame header, keeping the first EXIF
// payload. Reads only segment headers and that one payload (at most 64 KB).
std::optional<JpegHead> walkHead(QIODevice& in)
{
    // SOI must be the first two bytes exactly; stray bytes are tolerated only between segments.
    unsigned char soi[2];
    if (in.read(reinterpret_cast<char*>(soi), 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8)
        return std::nullopt;
    JpegHead head;
    // Passing kMaxSegments segments without a frame header falls out of the loop and gives
    // nullopt.
    for (int segments = 0; segments < kMaxSegments; ++segments) {
        const std::optional<unsigned char> next = detail::nextJpegMarker(in);
        if (!next)
            return std::nullopt;
        const unsigned char m = *next;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue; // TEM, RSTn: no length follows
        // A second SOI, EOI or start of scan before any frame header leaves no photo size to
        // report.
        if (m == 0x00 || m == 0xD8 || m == 0xD9 || m == 0xDA)
            return std::nullopt; // no frame header before the data or the end
        unsigned char lengthBytes[2];
        if (in.read(reinterpret_cast<char*>(lengthBytes), 2) != 2)
            return std::nullopt;
        // The length counts its own two bytes, so the payload is length - 2 bytes and anything
        // below 2 is corrupt.
        const int length = bigEndian16(lengthBytes);
        if (length < 2)
            return std::nullopt;
        if (isStartOfFrame(m)) {
            // Only precision, height and width are read, because the walk ends at the frame.
            unsigned char frame[5]; // precision, height, width
            if (length < 2 + 5 || in.read(reinterpret_cast<char*>(frame), 5) != 5)
                return std::nullopt;
            const int height = bigEndian16(frame + 1);
            const int width = bigEndian16(frame + 3);
            // A zero height, which a later DNL segment would give, is refused like a zero width.
            if (width == 0 || height == 0)
                return std::nullopt;
            head.photoSize = QSize(width, height);
            return head;
        }
        // Only the first EXIF payload is kept. A non-EXIF APP1 is read in full and dropped, which
        // consumes its bytes so no seek is needed. Once a payload is kept, later APP1 segments are
        // skipped by seeking.
        if (m == 0xE1 && head.exifPayload.isEmpty()) {
            QByteArray payload = in.read(length - 2);
            if (payload.size() != length - 2)
                return std::nullopt;
            if (isExifPayload(payload)) {
                head.exifPayload = std::move(payload);
                continue;
            }
        } else if (!in.seek(in.pos() + length - 2)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

QByteArray exifThumbnailBytes(const QByteArray& app1Payload)
{
    if (!isExifPayload(app1Payload))
        return {};
    // Wraps app1Payload's bytes without copying, so the TIFF offsets count from the byte after the
    // identifier.
    const QByteArray tiffData =
        QByteArray::fromRawData(app1Payload.constData() + kExifIdSize, app1Payload.size() - kExifIdSize);
    Tiff tiff(tiffData);
    if (!tiff.readByteOrder())
        return {};
    const std::uint64_t ifd0 = tiff.u32(4);
    const auto n0 = tiff.ifdEntries(ifd0);
    if (!n0)
        return {};
    // The link after IFD0's entries is in bounds because ifdEntries checked its four bytes.
    const std::uint64_t ifd1 = tiff.u32(ifd0 + 2 + std::uint64_t(*n0) * 12);
    // Zero means there is no IFD1; an IFD1 equal to IFD0 would read the same entries again.
    if (ifd1 == 0 || ifd1 == ifd0)
        return {};
    const auto n1 = tiff.ifdEntries(ifd1);
    if (!n1)
        return {};
    std::optional<std::uint32_t> offset, length;
    // When a tag repeats, its last entry wins.
    for (int e = 0; e < *n1; ++e) {
        const std::uint64_t entry = ifd1 + 2 + std::uint64_t(e) * 12;
        const std::uint16_t tag = tiff.u16(entry);
        if (tag == kTagThumbnailOffset)
            offset = tiff.scalar(entry);
        else if (tag == kTagThumbnailLength)
            length = tiff.scalar(entry);
    }
    // A length of at least four bytes inside the payload keeps the SOI check on the next lines in
    // bounds.
    if (!offset || !length || *length < 4 || !tiff.has(*offset, *length))
        return {};
    const unsigned char* thumb = tiff.data() + *offset;
    if (thumb[0] != 0xFF || thumb[1] != 0xD8)
        return {};
    // Copies the bytes, so the result does not depend on the payload staying alive.
    return QByteArray(reinterpret_cast<const char*>(thumb), qsizetype(*length));
}

int exifOrientation(const QByteArray& app1Payload)
{
    if (!isExifPayload(app1Payload))
        return 0;
    const QByteArray tiffData =
        QByteArray::fromRawData(app1Payload.constData() + kExifIdSize, app1Payload.size() - kExifIdSize);
    Tiff tiff(tiffData);
    if (!tiff.readByteOrder())
        return 0;
    const std::uint64_t ifd0 = tiff.u32(4);
    const auto n0 = tiff.ifdEntries(ifd0);
    if (!n0)
        return 0;
    // The first Orientation entry decides; a malformed value gives 0 without searching further.
    for (int e = 0; e < *n0; ++e) {
        const std::uint64_t entry = ifd0 + 2 + std::uint64_t(e) * 12;
        if (tiff.u16(entry) != kTagOrientation)
            continue;
        const std::optional<std::uint32_t> value = tiff.scalar(entry);
        return value && isOrientation(*value) ? int(*value) : 0;
    }
    return 0;
}

int jpegOrientation(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    // Works in memory exactly as the file version does, through the same walkHead.
    const auto head = walkHead(buffer);
    return head ? exifOrientation(head->exifPayload) : 0;
}

int readJpegOrientation(const QString& path)
{
    const auto head = readJpegHead(path);
    return head ? exifOrientation(head->exifPayload) : 0;
}

QByteArray exifOrientationSegment(int orientation)
{
    if (!isOrientation(std::uint32_t(orientation)))
        return {};
    // The whole TIFF is 8 + 2 + 8 + 4 + 4 = 26 bytes, so the length is 2 + 6 + 26 = 34. That
    // length counts its own field but not the marker, and the segment is 36 bytes in all.
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);                      // big-endian header, IFD0 at offset 8
    tiff.append("\0\x01", 2);                                      // one entry:
    tiff.append("\x01\x12\0\x03\0\0\0\x01", 8);                    // Orientation, SHORT, one value,
    // A big-endian SHORT fills the first two value bytes: 0, then the orientation.
    tiff.append('\0').append(char(orientation)).append("\0\0", 2); // left-justified in four bytes
    tiff.append("\0\0\0\0", 4);                                    // no IFD1
    const int length = 2 + kExifIdSize + int(tiff.size());
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(kExifId, kExifIdSize).append(tiff);
    return segment;
}

std::optional<JpegHead> readJpegHead(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    return walkHead(file);
}

bool exifThumbnailFits(QSize thumb, QSize photo, QSize box)
{
    // Photo 4000x3000 in a 200x200 box needs at least 200x150. A 160x120 thumbnail is too small.
    // 320x240 passes with a shape ratio of exactly 1. 320x213 fails, its shape 1.502 against 1.333
    // being about 13 % off.
    if (thumb.isEmpty() || photo.isEmpty() || box.isEmpty())
        return false;
    const QSize need = detail::fitSize(photo, box);
    if (thumb.width() < need.width() || thumb.height() < need.height())
        return false;
    const double thumbShape = double(thumb.width()) / thumb.height();
    const double photoShape = double(photo.width()) / photo.height();
    return std::abs(thumbShape / photoShape - 1.0) <= kShapeTolerance;
}

std::optional<DecodedImage> loadExifThumbnail(const QString& path, QSize box)
{
    const auto head = readJpegHead(path);
    if (!head || head->exifPayload.isEmpty())
        return std::nullopt;
    QByteArray bytes = exifThumbnailBytes(head->exifPayload);
    if (bytes.isEmpty())
        return std::nullopt;
    // The thumbnail's own size first, so a forged frame is refused before decoding.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The thumbnail's own frame header is read before decoding, so an oversized or misshaped frame
    // costs no decode.
    const auto thumbHead = walkHead(buffer);
    if (!thumbHead || thumbHead->photoSize.width() > kMaxThumbnailSide ||
        thumbHead->photoSize.height() > kMaxThumbnailSide ||
        !exifThumbnailFits(thumbHead->photoSize, head->photoSize, box))
        return std::nullopt;
    auto decoded = detail::decodeJpegToFit(bytes, box);
    // The decoded size must match the thumbnail's own header, and any damage refuses it, so the
    // caller decodes the photo instead.
    if (!decoded || decoded->damaged || decoded->fullSize != thumbHead->photoSize)
        return std::nullopt;
    // Only fullSize is changed to the photo's size; the pixels stay the thumbnail's, possibly
    // DCT-scaled for the box.
    decoded->fullSize = head->photoSize;
    return decoded;
}

} // namespace zk
