/*
 * Turns one queued photo file into the bytes that go up and, for a JPEG, a thumbnail and the pixel
 * size. PrepareUploadPhoto reads the file and passes anything not named as a JPEG through
 * unchanged. A JPEG is decoded at the smallest scale its work allows, resampled to the format's
 * limit and level-corrected where asked, and encoded again only when one of those changed it. The
 * thumbnail is then cut from the decoded picture; each failure sets error and returns at once.
 */
#include "lab/rules/UploadPhoto.h"

#include "lab/rules/Upload.h"
#include "order/rules/AutoLevels.h"
#include "platform/Files.h"
#include "platform/image/Codecs.h"
#include "platform/image/ExifThumbnail.h"
#include "platform/image/Resample.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

int proportional(int side, int to, int from)
{
    // Rounds side*to/from to the nearest pixel, never below 1: height 3000 with to 1024 and from
    // 4000 gives 768.
    return qMax(1, int(std::lround(double(side) * double(to) / double(from))));
}

} // namespace

QSize MailThumbnailSize(QSize size)
{
    if (size.isEmpty())
        return {};
    // Only a strictly wider photo is fitted to 1024 wide: 4000x3000 gives 1024x768, 3000x4000
    // gives 576x768, and a square 2000x2000 gives 768x768.
    if (size.width() > size.height())
        return QSize(1024, proportional(size.height(), 1024, size.width()));
    return QSize(proportional(size.width(), 768, size.height()), 768);
}

UploadPhoto PrepareUploadPhoto(const UploadPhotoJob& job)
{
    UploadPhoto out;
    const QString name = QFileInfo(job.path).fileName();
    std::optional<QByteArray> bytes = zk::readWholeFile(job.path);
    if (!bytes) {
        out.error = QStringLiteral("cannot read ") + name;
        return out;
    }
    // Set before the JPEG check, so a non-JPEG returns with its file bytes, no thumbnail and an
    // empty size.
    out.photo = *bytes;
    if (!IsJpegUpload(job.path))
        return out;

    const std::optional<QSize> full = zk::readImageSize(job.path);
    if (!full || full->isEmpty()) {
        out.error = QStringLiteral("not a readable JPEG: ") + name;
        return out;
    }
    const std::optional<QSize> limit = job.mailOnly ? std::nullopt : UploadSizeLimit(job.format, *full);
    const bool levels = job.autoLevels && !job.mailOnly;
    const auto thumbSize = [&job](QSize s) { return job.mailOnly ? MailThumbnailSize(s) : UploadThumbnailSize(s); };

    // Decode no larger than the work needs: the limited size, the whole photo
    // for the levels, or just enough for the thumbnail.
    QSize needed = *full;
    // Example: with no limit and no levels the file's bytes go up unchanged, so the decode only
    // has to reach the thumbnail size.
    if (limit)
        needed = *limit;
    else if (!levels)
        needed = thumbSize(*full);
    const int scale = zk::jpegScaleToFit(*full, needed);
    std::optional<zk::DecodedImage> decoded = zk::decodeJpeg(*bytes, scale);
    if (!decoded || decoded->image.isNull()) {
        out.error = QStringLiteral("not a readable JPEG: ") + name;
        return out;
    }
    // Encoded again, the pixels the decoder filled in would print grey.
    if (decoded->damaged && (limit || levels)) {
        out.error = QStringLiteral("a damaged JPEG: ") + name;
        return out;
    }
    // Nothing here turns the pixels: what is encoded keeps the photo's orientation.
    const int orientation = zk::jpegOrientation(*bytes);
    QImage image = std::move(decoded->image);
    decoded.reset();

    bool changed = false;
    if (limit) {
        image = zk::resample(image, *limit, zk::ResampleKernel::Lanczos3);
        if (image.isNull()) {
            out.error = QStringLiteral("cannot resample ") + name;
            return out;
        }
        changed = true;
    }
    if (levels) {
        try {
            // AutoLevels comes first in the expression so it still runs when the resample has
            // already set changed.
            changed = AutoLevels(image) || changed;
        } catch (...) {
            qWarning("PrepareUploadPhoto: automatic levels failed for %s", qPrintable(name));
        }
    }
    if (changed) {
        std::optional<QByteArray> encoded = zk::encodeJpeg(image, kUploadJpegQuality, orientation);
        if (!encoded) {
            out.error = QStringLiteral("cannot encode ") + name;
            return out;
        }
        out.photo = std::move(*encoded);
        out.size = image.size();
    } else {
        // Unchanged, the file goes up as it is, so its full size is reported even though the
        // picture may have been decoded smaller.
        out.size = *full;
    }

    const QSize thumb = thumbSize(out.size);
    // The thumbnail is sized from the uploaded size but cut from the decoded picture, which may be
    // a scaled-down decode.
    const QImage small = zk::resample(image, thumb, zk::ResampleKernel::Linear);
    std::optional<QByteArray> encodedThumb =
        small.isNull() ? std::nullopt : zk::encodeJpeg(small, kUploadThumbnailQuality, orientation);
    if (!encodedThumb) {
        out.error = QStringLiteral("cannot make the thumbnail of ") + name;
        return out;
    }
    out.thumbnail = std::move(*encodedThumb);
    return out;
}
