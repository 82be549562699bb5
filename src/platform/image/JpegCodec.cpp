// JPEG decoding and encoding through libjpeg-turbo.
//
// libjpeg reports fatal errors through error_exit, which by default ends the process;
// here it long-jumps back to the function that set the jump point. Every function that
// calls setjmp holds only trivially destructible locals, and the objects that need
// cleaning up (the codec structs, the QImage) live in the caller, so a long jump skips
// no destructor.
#include "platform/Files.h"
#include "platform/image/Codecs.h"
#include "platform/image/CodecsInternal.h"
#include "platform/image/ExifThumbnail.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace zk {
namespace {

struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool damaged = false;  // pixels filled in: a warning that costs them, or missing coefficients
    bool rowsDone = false; // every output row decoded: most later warnings cost no pixel
    bool ended = false;    // the file ended without its end marker
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

bool isRestartMarker(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Whether a warning of the decoder means that it filled in or guessed pixels.
bool warningCostsPixels(const jpeg_decompress_struct& cinfo, const JpegError& err)
{
    const jpeg_error_mgr& pub = err.pub;
    // Bytes skipped after the file ended, before the end marker put in its
    // place, are coded data no scan took: the end of the file was overwritten
    // (zeros decode as valid codes and fill every row with what is not the
    // photo). Whenever it comes, it counts.
    if (pub.msg_code == JWRN_EXTRANEOUS_DATA && err.ended && pub.msg_parm.i[1] == JPEG_EOI)
        return true;
    // Other warnings after the last row cost no pixel.
    if (err.rowsDone)
        return false;
    switch (pub.msg_code) {
    case JWRN_HIT_MARKER: // the entropy decoder ran short of data and pads with zeros
        return true;
    case JWRN_EXTRANEOUS_DATA:
        // Skipped bytes before a restart marker lie inside the scan; before
        // any other marker they are padding between segments.
        return isRestartMarker(pub.msg_parm.i[1]);
    case JWRN_JPEG_EOF:
        // The file ends without its end marker. With Huffman coding what that
        // costs shows as JWRN_HIT_MARKER, as missing coefficients or as bytes
        // skipped after the end; the arithmetic decoder pads with zeros
        // silently, so there it counts.
        return cinfo.arith_code;
    case JWRN_JFIF_MAJOR:     // an unknown JFIF version number
    case JWRN_NOT_SEQUENTIAL: // a baseline scan header with odd spectral fields, decoded as sequential
        return false;
    default: // bad codes, lost restart markers, an inconsistent progression
        return true;
    }
}

// Nothing is printed.
void jpegNoOutput(j_common_ptr) {}

// Warnings (level -1) are counted and judged.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    ++err->pub.num_warnings;
    if (!cinfo->is_decompressor)
        return;
    if (warningCostsPixels(*reinterpret_cast<j_decompress_ptr>(cinfo), *err))
        err->damaged = true;
    if (err->pub.msg_code == JWRN_JPEG_EOF)
        err->ended = true;
}

void initErrorManager(JpegError& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegEmitMessage;
    err.pub.output_message = jpegNoOutput;
}

bool isValidDenominator(int d)
{
    return d == 1 || d == 2 || d == 4 || d == 8;
}

// Rows handed to libjpeg per call; libjpeg-turbo decodes several rows at once.
constexpr int kRowBatch = 16;

// Encoders write at most a few dozen scans (libjpeg's simple progression ten);
// a forged file can hold thousands of nearly empty ones, each costing a pass
// over the whole picture. A file with more than this is refused as soon as
// its next scan begins.
constexpr int kMaxScans = 100;

// ---- decoding ----

// libjpeg's progress monitor, called before each step of the input: it
// refuses a file past kMaxScans and notes the components each scan holds.
struct ScanWatch {
    jpeg_progress_mgr pub;
    int scan = 0;            // the last scan seen
    unsigned components = 0; // a bit for every component a scan held
};

void watchScans(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* watch = reinterpret_cast<ScanWatch*>(cinfo->progress);
    if (cinfo->input_scan_number == watch->scan)
        return;
    watch->scan = cinfo->input_scan_number;
    if (watch->scan > kMaxScans)
        jpegErrorExit(common);
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        watch->components |= 1u << cinfo->cur_comp_info[i]->component_index;
}

// After the input is read whole: whether all of every component arrived. A
// progressive file refines each coefficient down to bit 0 (coef_bits 0; -1:
// never sent); a sequential one sends each component whole in some scan.
// A file cut between two scans lacks the later ones without any warning.
bool everyCoefficientArrived(const jpeg_decompress_struct& cinfo, const ScanWatch& watch)
{
    if (cinfo.progressive_mode) {
        if (!cinfo.coef_bits)
            return false;
        for (int c = 0; c < cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (cinfo.coef_bits[c][k] != 0)
                    return false;
        return true;
    }
    for (int c = 0; c < cinfo.num_components; ++c)
        if (!(watch.components & (1u << c)))
            return false;
    return true;
}

struct Decompressor {
    jpeg_decompress_struct cinfo;
    JpegError err;
    ScanWatch scans;

    Decompressor()
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        std::memset(&scans.pub, 0, sizeof scans.pub);
        initErrorManager(err);
        cinfo.err = &err.pub;
        scans.pub.progress_monitor = watchScans;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// Reads the header, picks the output colour space and scale (scaleDenom, or the one
// that fits fitBox when it is valid) and computes the output size.
bool readJpegHeader(Decompressor& d, const JOCTET* data, unsigned long size, int scaleDenom, QSize fitBox)
{
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.progress = &d.scans.pub;
    // libjpeg's own memory stays within the budget: a forged file that gets
    // past the check below fails instead of allocating.
    d.cinfo.mem->max_memory_to_use = long(detail::kMaxDecodedBytes);
    jpeg_mem_src(&d.cinfo, data, size);
    jpeg_read_header(&d.cinfo, TRUE);

    // CMYK and YCCK come out as CMYK and are converted to RGB row by row;
    // everything else (YCbCr, RGB, grey) libjpeg-turbo writes as RGB itself.
    if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK)
        d.cinfo.out_color_space = JCS_CMYK;
    else
        d.cinfo.out_color_space = JCS_EXT_RGB;

    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom =
        fitBox.isValid() ? unsigned(jpegScaleToFit(QSize(int(d.cinfo.image_width), int(d.cinfo.image_height)), fitBox))
                         : unsigned(scaleDenom);
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

// CMYK to RGB. Adobe's writers store the inks inverted (0 = full ink).
void cmykRowToRgb(const JSAMPLE* in, uchar* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = uchar((c * k + 127) / 255);
        out[1] = uchar((m * k + 127) / 255);
        out[2] = uchar((y * k + 127) / 255);
    }
}

// Decodes the scanlines straight into the rows of an RGB888 image of the output size.
bool readJpegPixels(Decompressor& d, uchar* bits, qsizetype bytesPerLine)
{
    if (setjmp(d.err.jump))
        return false;
    j_decompress_ptr cinfo = &d.cinfo;
    jpeg_start_decompress(cinfo);

    if (cinfo->out_color_space == JCS_CMYK) {
        JSAMPARRAY cmyk =
            (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, cinfo->output_width * 4, 1);
        const bool inverted = cinfo->saw_Adobe_marker;
        while (cinfo->output_scanline < cinfo->output_height) {
            uchar* row = bits + qsizetype(cinfo->output_scanline) * bytesPerLine;
            if (jpeg_read_scanlines(cinfo, cmyk, 1) != 1)
                return false;
            cmykRowToRgb(cmyk[0], row, cinfo->output_width, inverted);
        }
    } else {
        JSAMPROW rows[kRowBatch];
        while (cinfo->output_scanline < cinfo->output_height) {
            const JDIMENSION first = cinfo->output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, cinfo->output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = bits + qsizetype(first + i) * bytesPerLine;
            if (jpeg_read_scanlines(cinfo, rows, count) == 0)
                return false;
        }
    }
    // What finishing reads (up to the end marker) costs no pixel any more,
    // unless it skips coded data after the file ended.
    d.err.rowsDone = true;
    if (!everyCoefficientArrived(*cinfo, d.scans))
        d.err.damaged = true;
    jpeg_finish_decompress(cinfo);
    return true;
}

// Refused by the header before anything is allocated (detail::jpegDecodeAllowed),
// judged at the output size chosen.
bool decodeAllowed(j_decompress_ptr cinfo)
{
    detail::JpegSampling sampling[MAX_COMPONENTS];
    const int count = jpeg_has_multiple_scans(cinfo) ? std::min(cinfo->num_components, MAX_COMPONENTS) : 0;
    for (int i = 0; i < count; ++i)
        sampling[i] = {cinfo->comp_info[i].h_samp_factor, cinfo->comp_info[i].v_samp_factor};
    return detail::jpegDecodeAllowed(cinfo->image_width, cinfo->image_height, cinfo->output_width, cinfo->output_height,
                                     sampling, count);
}

std::optional<DecodedImage> decodeJpegData(const QByteArray& bytes, int scaleDenom, QSize fitBox)
{
    if (bytes.isEmpty() || !isValidDenominator(scaleDenom))
        return std::nullopt;
    Decompressor d;
    if (!readJpegHeader(d, reinterpret_cast<const JOCTET*>(bytes.constData()), static_cast<unsigned long>(bytes.size()),
                        scaleDenom, fitBox))
        return std::nullopt;
    if (!decodeAllowed(&d.cinfo))
        return std::nullopt;

    const auto width = d.cinfo.output_width;
    const auto height = d.cinfo.output_height;
    QImage image(int(width), int(height), QImage::Format_RGB888);
    if (image.isNull())
        return std::nullopt;
    if (!readJpegPixels(d, image.bits(), image.bytesPerLine()))
        return std::nullopt;

    DecodedImage out;
    out.image = std::move(image);
    out.fullSize = QSize(int(d.cinfo.image_width), int(d.cinfo.image_height));
    out.damaged = d.err.damaged;
    return out;
}

// ---- encoding ----

// Destination that grows a malloc'ed buffer. jpeg_mem_dest is not used: after an error
// in the middle of a write its buffer pointer may refer to freed memory.
struct GrowingDestination {
    jpeg_destination_mgr pub;
    JOCTET* data = nullptr;
    size_t capacity = 0;
    size_t length = 0; // valid after term_destination
};

void destInit(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean destEmpty(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    const size_t used = dest->capacity; // libjpeg calls this only when the buffer is full
    const size_t bigger = dest->capacity * 2;
    auto* grown = static_cast<JOCTET*>(std::realloc(dest->data, bigger));
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->data = grown;
    dest->capacity = bigger;
    dest->pub.next_output_byte = grown + used;
    dest->pub.free_in_buffer = bigger - used;
    return TRUE;
}

void destTerm(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    dest->length = dest->capacity - dest->pub.free_in_buffer;
}

struct Compressor {
    jpeg_compress_struct cinfo;
    JpegError err;
    GrowingDestination dest;

    Compressor()
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        initErrorManager(err);
        cinfo.err = &err.pub;
        dest.pub.init_destination = destInit;
        dest.pub.empty_output_buffer = destEmpty;
        dest.pub.term_destination = destTerm;
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&cinfo);
        std::free(dest.data);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

// `exif` is a whole APP1 segment (marker and length included) or empty.
bool writeJpeg(Compressor& c, const uchar* bits, qsizetype bytesPerLine, int width, int height, int quality,
               const QByteArray& exif)
{
    if (setjmp(c.err.jump))
        return false;
    j_compress_ptr cinfo = &c.cinfo;
    jpeg_create_compress(cinfo);
    cinfo->dest = &c.dest.pub;
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_EXT_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    // YCbCr with 4:2:0 subsampling, baseline, standard Huffman tables.
    cinfo->comp_info[0].h_samp_factor = 2;
    cinfo->comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i) {
        cinfo->comp_info[i].h_samp_factor = 1;
        cinfo->comp_info[i].v_samp_factor = 1;
    }
    cinfo->optimize_coding = FALSE;

    jpeg_start_compress(cinfo, TRUE);
    // libjpeg writes a marker of ours after its JFIF segment, which readers
    // require right after SOI.
    if (!exif.isEmpty())
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData() + 4),
                          unsigned(exif.size() - 4));
    JSAMPROW rows[kRowBatch];
    while (cinfo->next_scanline < cinfo->image_height) {
        const JDIMENSION first = cinfo->next_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, cinfo->image_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(bits + qsizetype(first + i) * bytesPerLine); // libjpeg only reads them
        jpeg_write_scanlines(cinfo, rows, count);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// RGB888 copy of any image; transparent pixels are composited onto white.
QImage toRgb888OnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    const QImage premul = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(premul.size(), QImage::Format_RGB888);
    if (out.isNull())
        return out;
    for (int y = 0; y < premul.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(premul.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < premul.width(); ++x) {
            // premultiplied colour over white: c*a + 255*(1 - a) = c' + 255 - a
            const QRgb p = in[x];
            const int back = 255 - qAlpha(p);
            *o++ = uchar(qRed(p) + back);
            *o++ = uchar(qGreen(p) + back);
            *o++ = uchar(qBlue(p) + back);
        }
    }
    return out;
}

} // namespace

namespace detail {

std::optional<DecodedImage> decodeJpegToFit(const QByteArray& bytes, QSize fitBox)
{
    return decodeJpegData(bytes, 1, fitBox);
}

} // namespace detail

std::optional<DecodedImage> decodeJpeg(const QByteArray& bytes, int scaleDenom)
{
    return decodeJpegData(bytes, scaleDenom, QSize());
}

std::optional<DecodedImage> decodeJpegFile(const QString& path, int scaleDenom)
{
    if (!isValidDenominator(scaleDenom))
        return std::nullopt;
    const auto bytes = zk::readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeJpeg(*bytes, scaleDenom);
}

int jpegScaleToFit(QSize full, QSize box)
{
    if (full.isEmpty() || box.isEmpty())
        return 1;
    const QSize need = detail::fitSize(full, box);
    for (int d : {8, 4, 2}) {
        const int w = (full.width() + d - 1) / d;
        const int h = (full.height() + d - 1) / d;
        if (w >= need.width() && h >= need.height())
            return d;
    }
    return 1;
}

std::optional<QByteArray> encodeJpeg(const QImage& image, int quality, int orientation)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgb = toRgb888OnWhite(image);
    if (rgb.isNull())
        return std::nullopt;

    Compressor c;
    // First guess of the output size; the buffer doubles when it runs out.
    c.dest.capacity = std::max<size_t>(size_t(rgb.width()) * size_t(rgb.height()) / 2, 16384);
    c.dest.data = static_cast<JOCTET*>(std::malloc(c.dest.capacity));
    if (!c.dest.data)
        return std::nullopt;
    if (!writeJpeg(c, rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(), std::clamp(quality, 1, 100),
                   exifOrientationSegment(orientation)))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(c.dest.data), qsizetype(c.dest.length));
}

std::optional<QByteArray> convertToJpeg(const QString& path, int quality)
{
    const std::optional<DecodedImage> decoded = loadIntactImage(path);
    if (!decoded || decoded->image.isNull())
        return std::nullopt;
    return encodeJpeg(decoded->image, quality, readJpegOrientation(path));
}

bool saveJpeg(const QImage& image, int quality, const QString& path, int orientation)
{
    const auto bytes = encodeJpeg(image, quality, orientation);
    if (!bytes)
        return false;
    const FileWrite written = writeFileChecked(path, *bytes);
    if (!written)
        qWarning("saveJpeg: cannot write %s (%s)", qPrintable(path), qPrintable(written.error));
    return written.ok;
}

} // namespace zk
