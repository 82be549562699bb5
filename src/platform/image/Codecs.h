#pragma once
// Image codecs: JPEG through libjpeg-turbo (with DCT scaling), PNG through libpng,
// every other format through QImageReader.
//
// Every function is thread-safe: no shared state, results are QImage (never QPixmap),
// so decoding may run on worker threads.
//
// Pixel formats of decoded images:
//   - JPEG: always QImage::Format_RGB888 (grey, CMYK and YCCK photos converted to RGB);
//   - PNG and the other formats: Format_ARGB32 (not premultiplied) when the picture has
//     an alpha channel or a transparent colour, Format_RGB888 otherwise.
// No EXIF orientation is applied.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace zk {

struct DecodedImage {
    QImage image;   // the pixels, possibly DCT-scaled (JPEG) or read at a smaller size
    QSize fullSize; // the photo's full pixel size
    // The decoder reported problems; image is still usable for a look. JPEG:
    // it filled in or guessed pixels: the coded data ends early or is
    // corrupt (bytes skipped before a restart marker included), or scans are
    // missing (coefficients of a progressive file never refined to their last
    // bit, a component never sent), or coded data is skipped after the file
    // ended (its end overwritten with zeros that decode as valid codes). A
    // file that lacks only its end marker, stray bytes between segments or
    // before the end marker, and anything else read after the last row cost
    // no pixel. PNG: the pixels were read but the file ends badly.
    bool damaged = false;
};

// Decodes a JPEG at 1/scaleDenom of its size (scaleDenom in {1, 2, 4, 8}; any other
// value gives nullopt). Each output side is ceil(full side / scaleDenom).
// Returns nullopt when the data is not a decodable JPEG, when the decode would
// need more than 1 GB (the full picture, or the output picture together with a
// progressive file's coefficients), or when the file holds more than a hundred
// scans (refused as the next one begins; encoders write a few dozen at most).
std::optional<DecodedImage> decodeJpeg(const QByteArray& bytes, int scaleDenom = 1);
std::optional<DecodedImage> decodeJpegFile(const QString& path, int scaleDenom = 1);

// The largest DCT denominator d in {8, 4, 2, 1} such that the photo decoded at 1/d is
// still at least as large as the photo fitted into `box` (aspect kept, never enlarged),
// so that scaling the decoded image down to the box never upsamples.
// Gives 1 for an empty size or box.
int jpegScaleToFit(QSize full, QSize box);

// Decodes a PNG (palette, grey, 16-bit, alpha, tRNS and interlaced files included).
// damaged is set when the pixels were read but the file ends badly (e.g. no IEND).
// Nullopt as well for a picture of more than 1 GB decoded.
std::optional<DecodedImage> decodePng(const QByteArray& bytes);
std::optional<DecodedImage> decodePngFile(const QString& path);

// Loads any picture of a regular file (a pipe or a device is refused, never
// waited on), choosing the decoder by the file's extension first and by its
// content when that fails (Qt's content guess takes some TGA files for icons).
// A picture whose decode would need more than 1 GB, judged from its header
// by what the decoder allocates (a GIF's whole canvas, a progressive JPEG's
// coefficients with its output) before anything is allocated, is refused like
// an unreadable one.
// With a valid fitBox the picture may be read smaller (JPEG: DCT scaling by
// jpegScaleToFit; PNG: reduced row by row while it is read; others:
// QImageReader's scaled read where the format supports it), but never smaller
// than the picture fitted into fitBox. fullSize is always the full size.
std::optional<DecodedImage> loadImage(const QString& path, QSize fitBox = {});

// loadImage for a picture the client makes something from that it sends or
// burns (a conversion, an edited copy, a product): a damaged JPEG counts as
// unreadable, since its filled-in pixels would print grey. A PNG whose file
// ends badly after whole pixels is taken.
std::optional<DecodedImage> loadIntactImage(const QString& path, QSize fitBox = {});

// The picture's pixel size from its header only (JPEG: SOF marker, PNG: IHDR,
// others: QImageReader), the reader chosen as loadImage chooses it. Nullopt
// when the file is missing, unreadable, not a regular file, or a picture that
// loadImage refuses for its size even at its smallest (a JPEG at 1/8).
std::optional<QSize> readImageSize(const QString& path);

// Encodes as a baseline JPEG with 4:2:0 chroma subsampling at the given quality
// (clamped to 1..100). Any QImage format is accepted; transparent pixels are
// composited onto white. Nullopt for a null image or an encoder failure.
// An EXIF `orientation` of 1..8 is carried in an EXIF segment (see
// exifOrientationSegment) right after the JFIF segment, which must follow SOI,
// the pixels encoded as they are; 0 writes none.
std::optional<QByteArray> encodeJpeg(const QImage& image, int quality, int orientation = 0);

// A picture file made into a JPEG at `quality`, for a photo that is sent or
// burnt but is no JPEG file of its own: decoded as loadIntactImage decodes it
// (a damaged JPEG is refused), its pixels as the file holds them, and a
// JPEG's EXIF orientation carried on. Nullopt when the picture cannot be read
// or encoded.
std::optional<QByteArray> convertToJpeg(const QString& path, int quality);

// Encodes and writes the JPEG through a temporary file in the same folder, renamed
// over `path` only when complete. False on any failure (the old file stays as it was).
bool saveJpeg(const QImage& image, int quality, const QString& path, int orientation = 0);

// The image scaled smoothly to fit `box`, keeping its aspect; an image that already
// fits (or an empty box) is returned as it is. Each side is at least one pixel.
QImage scaledToFit(const QImage& image, QSize box);

} // namespace zk
