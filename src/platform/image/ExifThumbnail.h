#pragma once
// What a JPEG's EXIF segment tells: the thumbnail a camera embeds (IFD1,
// JPEGInterchangeFormat), used in place of decoding the photo when it is good
// enough for the cell; and the photo's orientation (IFD0), which a JPEG made
// from the photo without turning its pixels carries on.
//
// Every offset and length read from the file is checked against the segment that holds
// it, so a forged segment gives nothing, never a read outside the data.
#include "platform/image/Codecs.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace zk {

// The embedded JPEG thumbnail of one EXIF payload: the bytes of the APP1 segment after
// its length, starting with "Exif\0\0". Empty when there is none or the structure is
// damaged or forged (offsets outside the segment, a thumbnail that is no JPEG).
QByteArray exifThumbnailBytes(const QByteArray& app1Payload);

// What the head of a JPEG says: the photo's size from its frame header and the payload
// of its EXIF segment (empty when it has none). Only the segments before the frame
// header are read, and of those only the EXIF one whole; stray bytes between
// segments are skipped as libjpeg skips them.
struct JpegHead {
    QSize photoSize;
    QByteArray exifPayload;
};
std::optional<JpegHead> readJpegHead(const QString& path);

// Whether an embedded thumbnail of size thumb may stand for a photo of size photo in a
// cell of size box: on both sides at least as large as the photo fitted into the box
// (aspect kept, never enlarged), and of the photo's shape within 2 %.
bool exifThumbnailFits(QSize thumb, QSize photo, QSize box);

// The photo's embedded thumbnail, decoded, when it fits box by exifThumbnailFits;
// fullSize is the photo's own size. Nullopt otherwise (no EXIF, no thumbnail, too
// small, another shape, undecodable or damaged), and the caller decodes the photo.
std::optional<DecodedImage> loadExifThumbnail(const QString& path, QSize box);

// The EXIF orientation (1..8) of one EXIF payload: IFD0's Orientation entry.
// 0 when there is none, its value lies outside 1..8, or the structure is
// damaged or forged.
int exifOrientation(const QByteArray& app1Payload);

// The EXIF orientation of a JPEG in memory or in a file, read from its head
// (readJpegHead); 0 when it carries none or is no JPEG.
int jpegOrientation(const QByteArray& jpeg);
int readJpegOrientation(const QString& path);

// A whole APP1 segment (marker, length, payload) that holds the orientation
// and nothing else: "Exif\0\0", a TIFF header and an IFD0 with the one
// Orientation entry. Empty for a value outside 1..8.
QByteArray exifOrientationSegment(int orientation);

} // namespace zk
