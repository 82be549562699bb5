// PNG decoding through libpng.
//
// libpng reports fatal errors by long-jumping to png_jmpbuf. As with libjpeg, the
// functions that call setjmp hold only trivially destructible locals; the structs,
// the row table and the QImage live in the caller.
#include "platform/Files.h"
#include "platform/image/Codecs.h"
#include "platform/image/CodecsInternal.h"

#include <QtGlobal>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>

namespace zk {
namespace {

struct PngSource {
    const png_byte* data;
    size_t size;
    size_t pos;
};

void pngReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->pos)
        png_error(png, "unexpected end of file");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

[[noreturn]] void pngFatal(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings (odd ancillary chunks, colour profiles) do not affect the pixels.
void pngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngReader()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatal, pngWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    size_t rowBytes = 0;
    int passes = 1; // 7 for an interlaced file
};

// Reads the header and sets the transforms that turn every kind of PNG into 8-bit RGB,
// or into the byte order of QImage::Format_ARGB32 when it has alpha or a tRNS colour.
bool readPngHeader(PngReader& r, PngSource* src, PngLayout* layout)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, src, pngReadFromMemory);
    png_read_info(r.png, r.info);

    const png_byte colorType = png_get_color_type(r.png, r.info);
    const png_byte bitDepth = png_get_bit_depth(r.png, r.info);
    const bool trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    layout->alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;

    if (bitDepth == 16)
        png_set_scale_16(r.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (trns)
        png_set_tRNS_to_alpha(r.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    if (layout->alpha) {
        // Format_ARGB32 is one 32-bit 0xAARRGGBB word per pixel.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(r.png);
#else
        png_set_swap_alpha(r.png);
#endif
    }
    layout->passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);

    layout->width = png_get_image_width(r.png, r.info);
    layout->height = png_get_image_height(r.png, r.info);
    layout->rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

bool readPngPixels(PngReader& r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    return true;
}

// Sums of one band of `factor` rows, per output pixel and channel; with alpha
// the colours are weighted by it, so transparent pixels lend no colour.
struct BandSums {
    std::vector<std::uint64_t> colour; // width * channels
    std::vector<std::uint64_t> alpha;  // width, alpha pictures only
};

// Alpha's place in a pixel of Format_ARGB32 as the transforms lay it out.
constexpr int kAlphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

void addRow(const png_byte* row, const PngLayout& layout, int factor, BandSums* sums)
{
    const size_t width = layout.width;
    if (layout.alpha) {
        std::uint64_t* c = sums->colour.data();
        std::uint64_t* a = sums->alpha.data();
        for (size_t x = 0; x < width; c += 4, ++a) {
            const size_t end = std::min(width, x + size_t(factor));
            for (; x < end; ++x) {
                const png_byte* p = row + x * 4;
                const unsigned alpha = p[kAlphaByte];
                *a += alpha;
                for (int k = 0; k < 4; ++k)
                    c[k] += std::uint64_t(p[k]) * alpha; // the alpha's own sum is not used
            }
        }
        return;
    }
    std::uint64_t* c = sums->colour.data();
    for (size_t x = 0; x < width; c += 3) {
        const size_t end = std::min(width, x + size_t(factor));
        std::uint64_t r = 0, g = 0, b = 0;
        for (; x < end; ++x) {
            const png_byte* p = row + x * 3;
            r += p[0];
            g += p[1];
            b += p[2];
        }
        c[0] += r;
        c[1] += g;
        c[2] += b;
    }
}

// Writes the averages of a band of `rows` rows into `out` and clears the sums.
void emitBand(const PngLayout& layout, int factor, int rows, BandSums* sums, uchar* out)
{
    const int channels = layout.alpha ? 4 : 3;
    const size_t outWidth = (size_t(layout.width) + size_t(factor) - 1) / size_t(factor);
    for (size_t x = 0; x < outWidth; ++x) {
        const size_t columns = std::min<size_t>(size_t(factor), size_t(layout.width) - x * size_t(factor));
        const std::uint64_t n = std::uint64_t(columns) * std::uint64_t(rows);
        std::uint64_t* c = sums->colour.data() + x * size_t(channels);
        uchar* o = out + x * size_t(channels);
        if (layout.alpha) {
            const std::uint64_t a = sums->alpha[x];
            for (int k = 0; k < 4; ++k)
                if (k != kAlphaByte)
                    o[k] = uchar(a ? (c[k] + a / 2) / a : 0);
            o[kAlphaByte] = uchar((a + n / 2) / n);
            sums->alpha[x] = 0;
        } else {
            for (int k = 0; k < 3; ++k)
                o[k] = uchar((c[k] + n / 2) / n);
        }
        std::fill(c, c + channels, 0);
    }
}

// Reads a non-interlaced picture one row at a time into `row`, averaging each
// block of factor x factor pixels into one pixel of `image`.
bool readPngReduced(PngReader& r, const PngLayout& layout, int factor, png_byte* row, BandSums* sums, QImage* image)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    int bandRows = 0;
    for (png_uint_32 y = 0; y < layout.height; ++y) {
        png_read_row(r.png, row, nullptr);
        addRow(row, layout, factor, sums);
        if (++bandRows == factor || y + 1 == layout.height) {
            emitBand(layout, factor, bandRows, sums, image->scanLine(int(y / png_uint_32(factor))));
            bandRows = 0;
        }
    }
    return true;
}

// Reads the chunks after the pixels; false when the file ends badly.
bool readPngEnd(PngReader& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_end(r.png, nullptr);
    return true;
}

} // namespace

std::optional<DecodedImage> detail::decodePngToFit(const QByteArray& bytes, QSize fitBox)
{
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) != 0)
        return std::nullopt;
    PngReader r;
    if (!r.png || !r.info)
        return std::nullopt;
    PngSource src{reinterpret_cast<const png_byte*>(bytes.constData()), size_t(bytes.size()), 0};
    PngLayout layout;
    if (!readPngHeader(r, &src, &layout))
        return std::nullopt;

    const int bytesPerPixel = layout.alpha ? 4 : 3;
    if (!detail::decodedSizeAllowed(layout.width, layout.height, bytesPerPixel) ||
        layout.rowBytes != size_t(layout.width) * size_t(bytesPerPixel))
        return std::nullopt;
    const QSize full(int(layout.width), int(layout.height));
    const QImage::Format format = layout.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888;

    // A smaller picture is made while the rows are read; an interlaced file
    // has to be read whole.
    int factor = 1;
    if (fitBox.isValid() && layout.passes == 1) {
        const QSize need = detail::fitSize(full, fitBox);
        factor = std::max(1, std::min(full.width() / need.width(), full.height() / need.height()));
    }
    if (factor > 1) {
        QImage small((full.width() + factor - 1) / factor, (full.height() + factor - 1) / factor, format);
        if (small.isNull())
            return std::nullopt;
        std::vector<png_byte> row(layout.rowBytes);
        BandSums sums;
        sums.colour.assign(size_t(small.width()) * size_t(bytesPerPixel), 0);
        if (layout.alpha)
            sums.alpha.assign(size_t(small.width()), 0);
        if (!readPngReduced(r, layout, factor, row.data(), &sums, &small))
            return std::nullopt;
        DecodedImage out;
        out.damaged = !readPngEnd(r);
        out.image = std::move(small);
        out.fullSize = full;
        return out;
    }

    QImage image(full, format);
    if (image.isNull())
        return std::nullopt;
    std::vector<png_bytep> rows(layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y)
        rows[y] = image.scanLine(int(y));
    if (!readPngPixels(r, rows.data()))
        return std::nullopt;

    DecodedImage out;
    out.damaged = !readPngEnd(r);
    out.image = std::move(image);
    out.fullSize = out.image.size();
    return out;
}

std::optional<DecodedImage> decodePng(const QByteArray& bytes)
{
    return detail::decodePngToFit(bytes, QSize());
}

std::optional<DecodedImage> decodePngFile(const QString& path)
{
    const auto bytes = zk::readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return decodePng(*bytes);
}

} // namespace zk
