/*
 * Checks how a JPEG's head is laid out and what EXIF orientation it carries. headSegments splits
 * the bytes from SOI up to the scan into marker and payload pairs, and markers turns that list
 * into hex for failure messages. carriesOrientation expects JFIF second and a single EXIF segment
 * third, then needs libexif's IFD0 orientation and zk::jpegOrientation to both match the expected
 * value.
 */
#include "JpegSegments.h"

#include "platform/image/ExifThumbnail.h"

#include <libexif/exif-data.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace zk::test {
namespace {

struct Segment {
    unsigned char marker;
    QByteArray payload;
};

// The segments from SOI up to the scan, read strictly: every one starts right
// where the one before it ends.
std::vector<Segment> headSegments(const QByteArray& jpeg)
{
    std::vector<Segment> segments;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    if (jpeg.size() < 2 || byte(0) != 0xFF || byte(1) != 0xD8)
        return segments;
    // SOI has no length field, so it is stored with an empty payload; this keeps JFIF at index 1
    // and EXIF at index 2.
    segments.push_back({0xD8, {}});
    qsizetype at = 2;
    // The walk stops at SOS, at any byte that is not 0xFF (so stray bytes end it), or when fewer
    // than four bytes remain.
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF && byte(at + 1) != 0xDA) {
        // The big-endian length counts its own two bytes. For example, APP0 at offset 2 with
        // length 16 has its payload at offsets 6 to 19, and the next segment starts at 20.
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        segments.push_back({byte(at + 1), jpeg.mid(at + 4, length - 2)});
        at += 2 + length;
    }
    return segments;
}

// IFD0's orientation as libexif reads it from the whole file; 0 without one.
int libexifOrientation(const QByteArray& jpeg)
{
    ExifData* exif =
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(jpeg.constData()), unsigned(jpeg.size()));
    if (!exif)
        return 0;
    int orientation = 0;
    if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION))
        orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    exif_data_unref(exif);
    return orientation;
}

QString markers(const std::vector<Segment>& segments)
{
    QStringList names;
    for (const Segment& s : segments)
        names << QString::number(s.marker, 16).toUpper();
    return names.join(' ');
}

} // namespace

::testing::AssertionResult carriesOrientation(const QByteArray& jpeg, int orientation)
{
    const std::vector<Segment> segments = headSegments(jpeg);
    const bool jfifFirst =
        segments.size() >= 2 && segments[1].marker == 0xE0 && segments[1].payload.startsWith(QByteArray("JFIF\0", 5));
    if (!jfifFirst)
        return ::testing::AssertionFailure() << "no JFIF segment right after SOI: " << markers(segments).toStdString();
    // Every APP1 segment counts, so a second one fails the check even when the first is correct.
    int exifSegments = 0;
    for (const Segment& s : segments)
        exifSegments += s.marker == 0xE1 ? 1 : 0;
    const bool exifNext =
        segments.size() >= 3 && segments[2].marker == 0xE1 && segments[2].payload.startsWith(QByteArray("Exif\0\0", 6));
    if (orientation != 0 && (!exifNext || exifSegments != 1))
        return ::testing::AssertionFailure() << "no EXIF segment right after JFIF: " << markers(segments).toStdString();
    if (orientation == 0 && exifSegments != 0)
        return ::testing::AssertionFailure() << "an EXIF segment without an orientation";
    // With orientation 0, both readers must also report 0.
    const int byLibexif = libexifOrientation(jpeg);
    const int byClient = zk::jpegOrientation(jpeg);
    if (byLibexif != orientation || byClient != orientation)
        return ::testing::AssertionFailure() << "orientation " << byLibexif << " by libexif, " << byClient
                                             << " by the client, " << orientation << " expected";
    return ::testing::AssertionSuccess();
}

} // namespace zk::test
