#pragma once
// What one photo's bytes become before they go up: the size limit of the
// small formats, the automatic levels and the thumbnail.
#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

// JPEG quality of a photo encoded again after the size limit or the levels,
// and of its thumbnail.
inline constexpr int kUploadJpegQuality = 95;
inline constexpr int kUploadThumbnailQuality = 90;

struct UploadPhotoJob {
    QString path;            // the queued photo's file
    QString format;          // SplitUploadFormat().format
    bool autoLevels = false; // TOpis WantAutoLevels and not AutoLevelsBaked
    bool mailOnly = false;   // mail-only edition: no limit, no levels, large thumbnail
};

struct UploadPhoto {
    QByteArray photo;                    // the bytes that go up
    std::optional<QByteArray> thumbnail; // JPEG photos only
    QSize size;                          // pixel size of the photo that goes up; empty for a PDF
    QString error;                       // set when the photo cannot be read or encoded
    bool ok() const { return error.isEmpty(); }
};

// The thumbnail of the mail-only edition: 1024 pixels wide when the photo is
// wider than high, else 768 pixels high; the other side in proportion.
QSize MailThumbnailSize(QSize size);

// Reads the photo and makes what goes up. A photo that is not a JPEG by its
// name goes up byte for byte without a thumbnail. A JPEG of a small format
// whose longer side exceeds the limit is resampled (Lanczos-3) to the limit;
// with `autoLevels` the levels are corrected (a failure of the correction
// leaves the photo uncorrected); only then is it encoded again. The thumbnail
// is the resulting picture resampled with the linear filter. A JPEG that
// needs neither goes up byte for byte as its file. Every JPEG made here
// carries the photo's EXIF orientation; a damaged JPEG (see DecodedImage)
// that would be encoded again is refused.
UploadPhoto PrepareUploadPhoto(const UploadPhotoJob& job);
