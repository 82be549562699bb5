// JPEG decoding (DCT scaling, colour spaces, damaged and broken files), encoding (with an
// orientation) and saving.
#include "platform/image/Codecs.h"
#include "platform/image/ExifThumbnail.h"

#include "JpegSegments.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

using zk::decodeJpeg;
using zk::encodeJpeg;

using zk::test::gradient;

// Per-channel difference between two pictures: mean is the average absolute error over every RGB
// byte, and max is the largest single error.
struct Diff {
    double mean = 0;
    int max = 0;
};

// Converts both pictures to packed 24-bit RGB so that any two formats compare byte for byte. A
// size mismatch returns max 1000, which is above any 8-bit difference (255 at most), so every
// threshold check on it fails.
Diff compare(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    Diff d;
    if (x.size() != y.size()) {
        d.max = 1000;
        return d;
    }
    long long sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        // Counts width*3 bytes rather than the scan line length, so the padding at the end of each
        // QImage row never enters the sum.
        for (int i = 0; i < x.width() * 3; ++i) {
            const int e = std::abs(int(p[i]) - int(q[i]));
            sum += e;
            d.max = std::max(d.max, e);
        }
    }
    // Divides by the number of channel samples; e.g. a 2x1 picture has 6 samples, so a sum of 12
    // gives a mean of 2.0.
    d.mean = double(sum) / (double(x.width()) * x.height() * 3);
    return d;
}

// A failed encode records a test failure but still returns an empty array, so the test goes on and
// its later checks fail instead of the test stopping here.
QByteArray encodeOrDie(const QImage& img, int quality = 95)
{
    const auto bytes = encodeJpeg(img, quality);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(QByteArray());
}

// Writes JPEGs the project's encoder does not make (grey, CMYK, YCCK, progressive,
// with an EXIF segment) straight through libjpeg.
struct LibjpegSettings {
    // Samples per pixel in the buffer passed to libjpegEncode; it must agree with the input colour
    // space, e.g. 4 for JCS_CMYK.
    int components = 3;
    J_COLOR_SPACE input = JCS_RGB;
    // Colour space written into the file; jpeg_set_colorspace sets the file's components from it.
    J_COLOR_SPACE stored = JCS_YCbCr;
    // When false, write_Adobe_marker is cleared after jpeg_set_colorspace; when true, libjpeg's
    // own choice for the stored colour space is kept.
    bool adobeMarker = true;
    // Passed to jpeg_set_quality with baseline forced, so quantisation values stay within 1..255.
    int quality = 95;
    bool progressive = false;
    // Raw APP1 payload, written before any scan data; empty writes no segment.
    QByteArray app1;
    int restartInterval = 0;           // MCUs between restart markers; 0: none
    bool arithmetic = false;           // arithmetic coding in place of Huffman's
    bool optimized = false;            // Huffman tables made for the picture, as editors' "optimised" saves
    std::vector<jpeg_scan_info> scans; // a scan script of its own; empty: the default
};

// Compresses interleaved samples into memory under libjpeg's default error manager, whose
// fatal-error handler ends the process rather than returning. The pixels must hold w*h*components
// bytes with no row padding.
QByteArray libjpegEncode(const std::vector<uchar>& pixels, int w, int h, const LibjpegSettings& settings)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = settings.components;
    cinfo.in_color_space = settings.input;
    // jpeg_set_defaults derives its defaults from in_color_space and input_components, so both
    // must be set before this call and every override after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, settings.stored);
    cinfo.write_Adobe_marker = settings.adobeMarker ? cinfo.write_Adobe_marker : FALSE;
    jpeg_set_quality(&cinfo, settings.quality, TRUE);
    // jpeg_simple_progression installs a standard scan script; a non-empty scans list, set just
    // below, replaces that script.
    if (settings.progressive)
        jpeg_simple_progression(&cinfo);
    if (!settings.scans.empty()) {
        // libjpeg keeps only this pointer, so the vector must stay unchanged until
        // jpeg_finish_compress; the caller's settings outlive this whole call.
        cinfo.scan_info = settings.scans.data();
        cinfo.num_scans = int(settings.scans.size());
    }
    // Zero leaves restart markers out.
    cinfo.restart_interval = unsigned(settings.restartInterval);
    cinfo.arith_code = settings.arithmetic ? TRUE : FALSE;
    cinfo.optimize_coding = settings.optimized ? TRUE : FALSE;
    // TRUE writes complete tables into this file.
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts markers only between jpeg_start_compress and the first scanline, which is
    // why the APP1 segment goes here and nowhere later.
    if (!settings.app1.isEmpty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(settings.app1.constData()),
                          unsigned(settings.app1.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row y starts at y*w*components; JSAMPROW is a non-const pointer type, hence the
        // const_cast.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * w * settings.components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the output with malloc, so the bytes are copied out and the buffer
    // is released with free.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

// The picture's samples, row after row, in its own format.
std::vector<uchar> samplesOf(const QImage& image)
{
    std::vector<uchar> samples;
    // Copies width*depth/8 bytes per row and drops QImage's row padding; e.g. a 203-pixel RGB888
    // row gives 609 sample bytes, although its scan line is 612. Only formats whose depth is a
    // whole number of bytes fit this.
    for (int y = 0; y < image.height(); ++y)
        samples.insert(samples.end(), image.constScanLine(y),
                       image.constScanLine(y) + image.width() * image.depth() / 8);
    return samples;
}

// A warning of libjpeg's own: its code and, for bytes skipped before a
// marker, that marker.
struct RawWarning {
    // libjpeg message code; libjpegWarnings adds -1 for a fatal error.
    int code;
    // Second integer parameter of the message. For JWRN_EXTRANEOUS_DATA this is the marker found
    // after the skipped bytes; for other codes it is whatever that parameter holds.
    int marker;
};

// pub must stay the first member, because the callbacks cast libjpeg's err pointer back to the
// whole RawError; jump is where fatal errors return, and warnings gathers messages in order.
struct RawError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    std::vector<RawWarning> warnings;
};

// Every row decoded into libjpeg's own buffer, so a long jump skips no destructor.
bool rawDecode(jpeg_decompress_struct& cinfo, RawError& err, const QByteArray& bytes)
{
    // setjmp returns 0 when first called; after error_exit long-jumps here it returns non-zero,
    // and the decode reports failure.
    if (setjmp(err.jump))
        return false;
    // Reads directly from the QByteArray's storage, so the bytes must stay alive until the decode
    // ends.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    // TRUE requires an image: a stream holding only tables raises a fatal error, which lands at
    // the setjmp above.
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // A single output row of width*components samples, taken from the image pool that libjpeg
    // frees when the decode finishes or is destroyed.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    // Each row is read into the same buffer and overwritten; only the warnings raised along the
    // way matter.
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, row, 1);
    jpeg_finish_decompress(&cinfo);
    return true;
}

// The warnings libjpeg raises over a whole decode of the bytes; a fatal error
// ends the list with code -1.
std::vector<RawWarning> libjpegWarnings(const QByteArray& bytes)
{
    jpeg_decompress_struct cinfo;
    RawError err;
    cinfo.err = jpeg_std_error(&err.pub);
    // Replaces the default error_exit, which ends the process, with a jump back into rawDecode.
    // The lambdas capture nothing, so they convert to the plain function pointers libjpeg expects.
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<RawError*>(c->err)->jump, 1); };
    // Negative levels are warnings and are recorded; trace messages (level 0 and up) are dropped,
    // and nothing is printed.
    err.pub.emit_message = [](j_common_ptr c, int level) {
        if (level < 0)
            reinterpret_cast<RawError*>(c->err)->warnings.push_back({c->err->msg_code, c->err->msg_parm.i[1]});
    };
    jpeg_create_decompress(&cinfo);
    // On a fatal error, {-1, 0} follows whatever warnings came before the failure.
    if (!rawDecode(cinfo, err, bytes))
        err.warnings.push_back({-1, 0});
    // Runs after success and after a jump alike, freeing the decoder's pools, the row buffer among
    // them.
    jpeg_destroy_decompress(&cinfo);
    return err.warnings;
}

// The codes of the warnings libjpeg raises over a whole decode, in order.
std::vector<int> warningCodes(const QByteArray& bytes)
{
    std::vector<int> codes;
    // Drops the marker parameter, so the result compares directly with a list of expected JWRN
    // codes.
    for (const RawWarning w : libjpegWarnings(bytes))
        codes.push_back(w.code);
    return codes;
}

// The file with one byte of its coded data changed, the first whose change
// libjpeg reports only as bytes skipped before a restart marker: the decoder
// finished that interval's blocks early, on codes the change made. Empty when
// no byte does.
QByteArray changedBeforeARestart(const QByteArray& jpeg)
{
    // First scan header; only bytes of the first scan's coded data, up to the last restart marker
    // found below, are tried.
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    // Searching only before the last occurrence of this restart marker means each changed byte has
    // at least one restart marker after it.
    const qsizetype lastRestart = jpeg.lastIndexOf("\xFF\xD7");
    if (sos < 0 || lastRestart < 0)
        return {};
    // The length field at sos+2 counts itself but not the marker; e.g. a three-component scan
    // header of length 12 puts the data at sos+14.
    const qsizetype data = sos + 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]));
    // Starting at data+1 keeps at-1 inside the coded data for the FF check below.
    for (qsizetype at = data + 1; at < lastRestart; ++at) {
        QByteArray changed = jpeg;
        changed[at] = char(uchar(jpeg[at]) ^ 0x5A);
        if (uchar(jpeg[at - 1]) == 0xFF || uchar(jpeg[at]) == 0xFF || uchar(changed[at]) == 0xFF)
            continue; // nothing joins a marker or a stuffed byte
        // Each candidate costs a full decode, one per byte tried, until the first match.
        const auto warnings = libjpegWarnings(changed);
        // Accepted only if there is at least one warning and every warning is extraneous bytes
        // before a restart marker (D0 to D7). A premature end, any other warning or a fatal error
        // (code -1) rejects the candidate.
        if (!warnings.empty() && std::all_of(warnings.begin(), warnings.end(), [](RawWarning w) {
                return w.code == JWRN_EXTRANEOUS_DATA && w.marker >= 0xD0 && w.marker <= 0xD7;
            }))
            return changed;
    }
    return {};
}

// Where each scan's header starts.
std::vector<qsizetype> scanStarts(const QByteArray& jpeg)
{
    std::vector<qsizetype> starts;
    // Resumes two bytes past each hit, so each header is counted once; every FF DA pair in the
    // file counts.
    for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
        starts.push_back(at);
    return starts;
}

// Sampling layout of a JPEG, read with libjpeg.
struct JpegFacts {
    // True when jpeg_has_multiple_scans reports more than one scan, as in a progressive file.
    bool progressive = false;
    // Sampling factors of components 0 and 1, which are luma and chroma in a YCbCr file.
    int lumaH = 0, lumaV = 0, chromaH = 0, chromaV = 0;
    int components = 0;
};

// Reads only the headers, under the default error manager, so it is called here only on files the
// tests have just encoded.
JpegFacts factsOf(const QByteArray& bytes)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    JpegFacts f;
    f.progressive = jpeg_has_multiple_scans(&cinfo);
    f.components = cinfo.num_components;
    f.lumaH = cinfo.comp_info[0].h_samp_factor;
    f.lumaV = cinfo.comp_info[0].v_samp_factor;
    f.chromaH = cinfo.comp_info[1].h_samp_factor;
    f.chromaV = cinfo.comp_info[1].v_samp_factor;
    jpeg_destroy_decompress(&cinfo);
    return f;
}

// Expects a 24-bit RGB image (3 bytes per pixel), which the callers check or receive from
// decodeJpeg; x and y must lie inside it.
QRgb rgbAt(const QImage& img, int x, int y)
{
    const uchar* p = img.constScanLine(y) + x * 3;
    return qRgb(p[0], p[1], p[2]);
}

// True only when each of the three channels is within the tolerance.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Formats a colour as (r,g,b) for failure messages.
std::string show(QRgb c)
{
    return QString("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

} // namespace

// For every size and every supported denominator, the decoded size must be the full size divided
// and rounded up, fullSize must stay undivided, and the result must be RGB888 and not damaged.
TEST(JpegDecode, ScaledSizesRoundUpForEveryDenominator)
{
    const QSize sizes[] = {{101, 57}, {64, 48}, {1, 1}, {17, 9}, {640, 480}, {9, 200}};
    for (QSize size : sizes) {
        const QByteArray bytes = encodeOrDie(gradient(size.width(), size.height()));
        for (int d : {1, 2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " / " << d);
            const auto decoded = decodeJpeg(bytes, d);
            ASSERT_TRUE(decoded.has_value());
            // E.g. 101x57 at 1/8 gives ((101+7)/8, (57+7)/8) = 13x8, and 1x1 stays 1x1 at every
            // scale.
            EXPECT_EQ(decoded->image.size(), QSize((size.width() + d - 1) / d, (size.height() + d - 1) / d));
            EXPECT_EQ(decoded->fullSize, size);
            EXPECT_EQ(decoded->image.format(), QImage::Format_RGB888);
            EXPECT_FALSE(decoded->damaged);
        }
    }
}

// Each scaled decode is compared with Qt's smooth scaling of the original to the same size, with a
// mean error under 3 and every byte within 40.
TEST(JpegDecode, ScaledPixelsMatchTheScaledPhoto)
{
    // Odd widths give padded QImage rows: a wrong row stride shears the picture.
    const QImage original = gradient(203, 117);
    const QByteArray bytes = encodeOrDie(original, 96);
    for (int d : {1, 2, 4, 8}) {
        SCOPED_TRACE(d);
        const auto decoded = decodeJpeg(bytes, d);
        ASSERT_TRUE(decoded.has_value());
        const QImage expected = original.scaled(decoded->image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Diff diff = compare(decoded->image, expected);
        EXPECT_LT(diff.mean, 3.0);
        EXPECT_LT(diff.max, 40);
    }
}

// Only 1, 2, 4 and 8 are accepted; 0, negatives, 3, 5 and 16 give no result, and no nearest scale
// is chosen instead.
TEST(JpegDecode, UnsupportedDenominatorsGiveNothing)
{
    const QByteArray bytes = encodeOrDie(gradient(32, 32));
    for (int d : {0, -1, 3, 5, 16})
        EXPECT_FALSE(decodeJpeg(bytes, d).has_value()) << d;
}

// jpegScaleToFit must return the largest denominator among 1, 2, 4 and 8 whose rounded-up decode
// still covers the full size fitted into the box with its aspect kept; it never enlarges, and
// empty or invalid inputs give 1. E.g. 1000x800 in 150x140 fits to 150x120: at 1/8 the width is
// 125, below 150; at 1/4 it is 250x200, which covers the box, so 4.
TEST(JpegScaleToFit, PicksTheSmallestScaleThatStillFillsTheFittedSize)
{
    struct Case {
        QSize full;
        QSize box;
        int expected;
    };
    const Case cases[] = {
        {{6000, 4000}, {150, 140}, 8},   // fitted 150x100, 750x500 at 1/8
        {{4000, 6000}, {150, 140}, 8},   // portrait: fitted 93x140
        {{1200, 900}, {150, 140}, 8},    // 150x113 still covers 150x112
        {{1000, 800}, {150, 140}, 4},    // 125 wide at 1/8 is too small for 150
        {{300, 280}, {150, 140}, 2},     // exactly 150x140 at 1/2
        {{301, 281}, {150, 140}, 2},     // fitted 149x140; 151x141 at 1/2
        {{299, 279}, {150, 140}, 2},     // fitted 150x140; ceil gives 150x140 at 1/2
        {{298, 280}, {150, 140}, 2},     // fitted 149x140; 149x140 at 1/2
        {{290, 300}, {150, 140}, 2},     // fitted 135x140; 145x150 at 1/2
        {{250, 200}, {150, 140}, 1},     // fitted 150x120; 125 wide at 1/2 is too small
        {{100, 50}, {150, 140}, 1},      // already fits: never enlarged
        {{6000, 4000}, {1920, 1080}, 2}, // fitted 1620x1080; 1500 wide at 1/4 is too small
        {{6000, 4000}, {0, 0}, 1},       // no box
        {{6000, 4000}, {}, 1},           // invalid box
        {{0, 0}, {150, 140}, 1},         // no photo
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zk::jpegScaleToFit(c.full, c.box), c.expected)
            << c.full.width() << "x" << c.full.height() << " in " << c.box.width() << "x" << c.box.height();
    }
}

TEST(JpegDecode, TruncatedFileIsDamagedButStillDecodes)
{
    const QImage original = gradient(160, 120);
    const QByteArray bytes = encodeOrDie(original, 90);
    const auto intact = decodeJpeg(bytes);
    ASSERT_TRUE(intact.has_value());
    EXPECT_FALSE(intact->damaged);

    // Keeps 60% of the bytes; the decode still returns the full 160x120 with damaged set.
    const auto cut = decodeJpeg(bytes.left(bytes.size() * 6 / 10));
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->damaged);
    EXPECT_EQ(cut->image.size(), QSize(160, 120));
    EXPECT_EQ(cut->fullSize, QSize(160, 120));
    // What is there is the photo.
    EXPECT_EQ(compare(cut->image.copy(0, 0, 160, 16), intact->image.copy(0, 0, 160, 16)).max, 0);

    // Half the file at 1/4 scale still gives the scaled 40x30 size, marked damaged.
    const auto cutScaled = decodeJpeg(bytes.left(bytes.size() / 2), 4);
    ASSERT_TRUE(cutScaled.has_value());
    EXPECT_TRUE(cutScaled->damaged);
    EXPECT_EQ(cutScaled->image.size(), QSize(40, 30));
}

// Each fault is made from the same encoded photo. Stray bytes between segments must not count as
// damage and must decode to the intact pixels; the three faults that lose coded data must set
// damaged at both scales.
TEST(JpegDecode, DamagedWhereTheDecoderFillsInPixelsNotForStrayBytes)
{
    using zk::test::JpegFault;
    const QByteArray bytes = encodeOrDie(zk::test::photoImage({160, 120}, 1), 90);
    const auto intact = decodeJpeg(bytes);
    ASSERT_TRUE(intact.has_value());
    const struct {
        const char* name;
        JpegFault fault;
        bool damaged;
    } cases[] = {
        {"stray bytes between segments", JpegFault::StrayBytes, false},
        {"cut short", JpegFault::CutShort, true},
        {"closed early", JpegFault::ClosedEarly, true},
        {"a bad Huffman code", JpegFault::BadCode, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray spoilt = zk::test::spoiltJpeg(bytes, c.fault);
        ASSERT_FALSE(spoilt.isEmpty());
        for (const int scale : {1, 4}) {
            const auto decoded = decodeJpeg(spoilt, scale);
            ASSERT_TRUE(decoded.has_value()) << scale;
            EXPECT_EQ(decoded->damaged, c.damaged) << scale;
            if (!c.damaged && scale == 1) {
                EXPECT_TRUE(decoded->image == intact->image);
            }
        }
    }
}

TEST(JpegDecode, IntactWhereEveryPixelArrivedDamagedWhereAnyIsMissing)
{
    const QImage photo = zk::test::photoImage({160, 120}, 3);
    const std::vector<uchar> pixels = samplesOf(photo);
    // Each variant applies one tweak to the default settings and encodes the same photo, so all
    // variants carry the same pixels.
    const auto encoded = [&](auto change) {
        LibjpegSettings settings;
        change(settings);
        return libjpegEncode(pixels, photo.width(), photo.height(), settings);
    };
    const QByteArray baseline = encoded([](LibjpegSettings&) {});
    const QByteArray progressive = encoded([](LibjpegSettings& s) { s.progressive = true; });
    const QByteArray restarts = encoded([](LibjpegSettings& s) { s.restartInterval = 3; });
    const QByteArray arithmetic = encoded([](LibjpegSettings& s) {
        s.progressive = true;
        s.arithmetic = true;
    });
    const QByteArray scanPerComponent = encoded([](LibjpegSettings& s) {
        // {1, {c}, 0, 63, 0, 0} gives one component per scan with all 64 coefficients and no
        // successive approximation: a sequential file split into three scans.
        for (int c = 0; c < 3; ++c)
            s.scans.push_back({1, {c}, 0, 63, 0, 0});
    });
    // A smooth photo saved "optimised" at an editor's usual quality, in
    // whose tables zeros read as valid codes: with its last fifth
    // overwritten by zeros, every row is filled before libjpeg finds the
    // file's end and skips what no scan took.
    const QImage smooth = gradient(3000, 2000);
    LibjpegSettings optimizedSettings;
    optimizedSettings.optimized = true;
    optimizedSettings.quality = 90;
    const QByteArray optimized = libjpegEncode(samplesOf(smooth), smooth.width(), smooth.height(), optimizedSettings);
    const QByteArray zeroedEnd = zk::test::spoiltJpeg(optimized, zk::test::JpegFault::ZeroedEnd);
    // A baseline scan header whose spectral fields (Ss, Se, Ah, Al) are all
    // zero; libjpeg decodes it as the sequential scan it is.
    QByteArray zeroedFields = baseline;
    // The scan header's length counts from sos+2, so sosEnd is the first byte of coded data, and
    // the three bytes before it are Ss, Se and Ah/Al. In a baseline file these are 0, 63 and 0, so
    // zeroing them changes only Se.
    const qsizetype sos = zeroedFields.indexOf("\xFF\xDA");
    const qsizetype sosEnd = sos + 2 + ((uchar(zeroedFields[sos + 2]) << 8) | uchar(zeroedFields[sos + 3]));
    zeroedFields.replace(sosEnd - 3, 3, QByteArray(3, '\0'));
    // Start of the final scan's header; cutting there drops the whole last scan.
    const qsizetype lastScan = scanStarts(progressive).back();
    const QByteArray changedByte = changedBeforeARestart(restarts);
    // Without a matching byte, the case below would test an empty file.
    ASSERT_FALSE(changedByte.isEmpty());

    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<int> warnings; // what libjpeg itself reports for it, in order
        bool damaged;              // the verdict
        QByteArray original;       // intact: the file whose pixels it decodes to
    } cases[] = {
        {"baseline", baseline, {}, false, baseline},
        {"progressive", progressive, {}, false, progressive},
        {"baseline without its end marker", baseline.chopped(2), {JWRN_JPEG_EOF}, false, baseline},
        {"progressive without its end marker", progressive.chopped(2), {JWRN_JPEG_EOF}, false, progressive},
        {"restart markers, without the end marker", restarts.chopped(2), {JWRN_JPEG_EOF}, false, restarts},
        {"zeroed spectral fields in a baseline scan header", zeroedFields, {JWRN_NOT_SEQUENTIAL}, false, baseline},
        {"padding before the end marker",
         baseline.chopped(2) + QByteArray(16, '\0') + "\xFF\xD9",
         {JWRN_EXTRANEOUS_DATA},
         false,
         baseline},
        {"baseline cut in its coded data",
         baseline.left(sos + baseline.size() / 2),
         {JWRN_JPEG_EOF, JWRN_HIT_MARKER},
         true,
         {}},
        {"progressive cut in its last scan",
         progressive.left((lastScan + progressive.size()) / 2),
         {JWRN_JPEG_EOF, JWRN_HIT_MARKER},
         true,
         {}},
        {"progressive cut between two scans", progressive.left(lastScan), {JWRN_JPEG_EOF}, true, {}},
        {"progressive closed between two scans", progressive.left(lastScan) + "\xFF\xD9", {}, true, {}},
        {"one scan per component, cut before the last",
         scanPerComponent.left(scanStarts(scanPerComponent).back()),
         {JWRN_JPEG_EOF},
         true,
         {}},
        {"a changed byte in a file with restart markers", changedByte, {JWRN_EXTRANEOUS_DATA}, true, {}},
        {"optimised tables without the end marker", optimized.chopped(2), {JWRN_JPEG_EOF}, false, optimized},
        {"optimised tables, zeros before the end marker",
         optimized.chopped(2) + QByteArray(16, '\0') + "\xFF\xD9",
         {JWRN_EXTRANEOUS_DATA},
         false,
         optimized},
        {"optimised tables, the last fifth overwritten with zeros and no end marker",
         zeroedEnd,
         {JWRN_JPEG_EOF, JWRN_EXTRANEOUS_DATA},
         true,
         {}},
        {"arithmetic coding cut in its last scan",
         arithmetic.left((scanStarts(arithmetic).back() + arithmetic.size()) / 2),
         {JWRN_JPEG_EOF},
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pins libjpeg's own report for each case first, so the verdict is judged only against the
        // library behaviour the case describes.
        ASSERT_EQ(warningCodes(c.bytes), c.warnings);
        // Also checked at 1/8, since a reduced decode must reach the same verdict.
        for (const int scale : {1, 8}) {
            const auto decoded = decodeJpeg(c.bytes, scale);
            ASSERT_TRUE(decoded.has_value()) << scale;
            EXPECT_EQ(decoded->damaged, c.damaged) << scale;
        }
        // Intact cases must give exactly the pixels of their source; e.g. padding before the end
        // marker decodes to baseline's pixels.
        if (!c.damaged) {
            EXPECT_TRUE(decodeJpeg(c.bytes)->image == decodeJpeg(c.original)->image);
        }
    }
    // The changed byte costs a stripe of the photo.
    EXPECT_FALSE(decodeJpeg(changedByte)->image == decodeJpeg(restarts)->image);
}

TEST(JpegDecode, AFileWithFarMoreScansThanEncodersWriteIsRefused)
{
    // A grey picture sent by successive approximation: the DC coefficients and
    // each band of AC coefficients first at 1/1024 of their value, then
    // refined bit by bit, eleven scans each. Every scan is legal and every
    // bit arrives; only their number differs.
    const auto refinedBands = [](int bands) {
        LibjpegSettings settings;
        settings.components = 1;
        settings.input = JCS_GRAYSCALE;
        settings.stored = JCS_GRAYSCALE;
        const auto refined = [&settings](int first, int last) {
            // {1, {0}, first, last, 0, 10}: the band's first pass, with its lowest ten bits held
            // back.
            settings.scans.push_back({1, {0}, first, last, 0, 10});
            for (int bit = 10; bit > 0; --bit)
                settings.scans.push_back({1, {0}, first, last, bit, bit - 1});
        };
        refined(0, 0);
        for (int band = 0; band < bands; ++band)
            refined(1 + band * 63 / bands, (band + 1) * 63 / bands);
        return settings;
    };
    const std::vector<uchar> samples =
        samplesOf(zk::test::photoImage({16, 16}, 2).convertToFormat(QImage::Format_Grayscale8));

    QTemporaryDir dir;
    const struct {
        int bands;
        size_t scans;
        bool refused;
    } cases[] = {
        {2, 33, false},  // a few dozen, as encoders write at most
        {13, 154, true}, // far more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scans);
        const QByteArray bytes = libjpegEncode(samples, 16, 16, refinedBands(c.bands));
        // Both files have the expected scan count and decode without a single libjpeg warning, so
        // they differ only in how many scans they hold.
        ASSERT_EQ(scanStarts(bytes).size(), c.scans);
        ASSERT_TRUE(libjpegWarnings(bytes).empty());
        const QString path = dir.filePath(QString("scans%1.jpg").arg(c.scans));
        zk::test::writeAll(path, bytes);
        for (const int scale : {1, 8}) {
            const auto decoded = decodeJpeg(bytes, scale);
            EXPECT_EQ(decoded.has_value(), !c.refused) << scale;
            if (decoded) {
                EXPECT_FALSE(decoded->damaged);
            }
        }
        // loadImage with a 150x140 box must refuse exactly the files that decodeJpeg refuses.
        EXPECT_EQ(zk::loadImage(path, QSize(150, 140)).has_value(), !c.refused);
    }
}

// Every input must give no result at full size and at 1/8 while the test process keeps running.
TEST(JpegDecode, GarbageGivesNothingWithoutEndingTheProgram)
{
    const QByteArray valid = encodeOrDie(gradient(40, 30));
    QByteArray noise(4096, '\0');
    // A fixed filler pattern, so the case is the same on every run.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    // Everything before the first scan header: tables and frame, but no coded data.
    const QByteArray sosAt = valid.left(valid.indexOf("\xFF\xDA"));
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"noise", noise},
        {"SOI and noise", QByteArray("\xFF\xD8\xFF", 3) + noise},
        {"SOI and EOI", QByteArray("\xFF\xD8\xFF\xD9", 4)},
        {"first 30 bytes", valid.left(30)},
        {"headers without scan", sosAt},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) + noise},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(decodeJpeg(bytes).has_value()) << name;
        EXPECT_FALSE(decodeJpeg(bytes, 8).has_value()) << name;
    }
}

// The frame header stays well formed but declares 65000x65000, and the decode must give nothing
// for it.
TEST(JpegDecode, ForgedHugeSizeIsRefusedBeforeAllocating)
{
    QByteArray bytes = encodeOrDie(gradient(16, 16));
    // First baseline frame header; RoundTripAtQuality96IsCloseAndBaseline420 shows the encoder
    // writes one.
    const int sof = bytes.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // SOF0: marker, length(2), precision, height(2), width(2)
    const char huge[] = {char(0xFD), char(0xE8)}; // 65000
    // Marker (2), length (2) and precision (1) put the height at sof+5 and the width at sof+7.
    bytes.replace(sof + 5, 2, huge, 2);
    bytes.replace(sof + 7, 2, huge, 2);
    EXPECT_FALSE(decodeJpeg(bytes).has_value());
}

TEST(JpegDecode, GreyCmykAndYcckComeOutAsRgb)
{
    // Four 16-pixel bands (whole DCT blocks, so colours do not bleed), sampled in the middle.
    constexpr int w = 64, h = 16;
    struct Case {
        const char* name;
        LibjpegSettings settings;
        std::vector<std::vector<uchar>> bands; // the stored samples of each band
        std::vector<QRgb> expected;
    };
    LibjpegSettings grey;
    grey.components = 1;
    grey.input = JCS_GRAYSCALE;
    grey.stored = JCS_GRAYSCALE;
    LibjpegSettings cmyk;
    cmyk.components = 4;
    cmyk.input = JCS_CMYK;
    cmyk.stored = JCS_CMYK;
    LibjpegSettings ycck = cmyk;
    ycck.stored = JCS_YCCK;
    LibjpegSettings plainCmyk = cmyk;
    // The same CMYK file without the Adobe marker, whose samples are uninverted (0 means no ink),
    // so its bands are the complements of adobeInks; e.g. 127 becomes 128.
    plainCmyk.adobeMarker = false;

    // Adobe files store inverted inks: 255 means no ink.
    const std::vector<std::vector<uchar>> adobeInks = {
        {255, 0, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 127}, {255, 255, 255, 255}};
    // The same expected colours serve all three CMYK-like files; e.g. band 0 has full magenta and
    // yellow and no cyan or black, which gives red.
    const std::vector<QRgb> inkColours = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(127, 127, 127), qRgb(255, 255, 255)};
    const Case cases[] = {
        {"grey",
         grey,
         {{0}, {90}, {180}, {255}},
         {qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(180, 180, 180), qRgb(255, 255, 255)}},
        {"Adobe CMYK", cmyk, adobeInks, inkColours},
        {"Adobe YCCK", ycck, adobeInks, inkColours},
        {"CMYK without Adobe marker",
         plainCmyk,
         {{0, 255, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 128}, {0, 0, 0, 0}},
         inkColours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uchar> pixels;
        // Builds w*h pixels, each copying the samples of band x/16; e.g. x=40 lies in band 2.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (uchar s : c.bands[size_t(x / 16)])
                    pixels.push_back(s);
        const QByteArray bytes = libjpegEncode(pixels, w, h, c.settings);
        // Checks that libjpeg wrote the requested number of components, so the grey and
        // four-channel paths really run.
        ASSERT_EQ(factsOf(bytes).components, c.settings.components);
        for (int d : {1, 2}) {
            const auto decoded = decodeJpeg(bytes, d);
            ASSERT_TRUE(decoded.has_value());
            ASSERT_EQ(decoded->image.format(), QImage::Format_RGB888);
            EXPECT_FALSE(decoded->damaged);
            for (int band = 0; band < 4; ++band) {
                // Samples the middle of each band at x = band*16+8 and y = 8, divided by the
                // scale; at 1/2, band 1 is read at (12, 4).
                const QRgb got = rgbAt(decoded->image, (band * 16 + 8) / d, 8 / d);
                EXPECT_TRUE(near(got, c.expected[size_t(band)], 6))
                    << "band " << band << " at 1/" << d << ": " << show(got) << " expected "
                    << show(c.expected[size_t(band)]);
            }
        }
    }
}

// decodeJpegFile on a written copy must match decodeJpeg on the same bytes; a missing path and a
// folder path give nothing.
TEST(JpegDecode, FileReadsLikeBytesAndMissingFileGivesNothing)
{
    QTemporaryDir dir;
    const QByteArray bytes = encodeOrDie(gradient(50, 30));
    zk::test::writeAll(dir.filePath("a.jpg"), bytes);
    const auto fromFile = zk::decodeJpegFile(dir.filePath("a.jpg"), 2);
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->image, decodeJpeg(bytes, 2)->image);
    EXPECT_EQ(fromFile->fullSize, QSize(50, 30));
    EXPECT_FALSE(zk::decodeJpegFile(dir.filePath("missing.jpg")).has_value());
    EXPECT_FALSE(zk::decodeJpegFile(dir.path()).has_value()); // a folder
}

// Eight threads each decode the same bytes five times at 1/2 and write only their own slot. A
// failed decode leaves a null image, which fails the comparison.
TEST(JpegDecode, ParallelDecodesGiveTheSameResult)
{
    const QByteArray bytes = encodeOrDie(gradient(300, 200));
    const QImage expected = decodeJpeg(bytes, 2)->image;
    std::vector<QImage> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 5; ++n)
                results[i] = decodeJpeg(bytes, 2).value_or(zk::DecodedImage{}).image;
        });
    for (auto& t : threads)
        t.join();
    for (const QImage& r : results)
        EXPECT_EQ(r, expected);
}

// Quality 96 must give a single-scan baseline file with 2x2 luma and 1x1 chroma sampling, with a
// mean error under 1.5 and every byte within 12.
TEST(JpegEncode, RoundTripAtQuality96IsCloseAndBaseline420)
{
    const QImage original = gradient(97, 61);
    const QByteArray bytes = encodeOrDie(original, 96);
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    const JpegFacts facts = factsOf(bytes);
    EXPECT_FALSE(facts.progressive);
    EXPECT_EQ(facts.components, 3);
    EXPECT_EQ(facts.lumaH, 2);
    EXPECT_EQ(facts.lumaV, 2);
    EXPECT_EQ(facts.chromaH, 1);
    EXPECT_EQ(facts.chromaV, 1);
    EXPECT_GE(bytes.indexOf("\xFF\xC0"), 0); // baseline frame header

    const auto decoded = decodeJpeg(bytes);
    ASSERT_TRUE(decoded.has_value());
    const Diff diff = compare(decoded->image, original);
    EXPECT_LT(diff.mean, 1.5);
    EXPECT_LE(diff.max, 12);
}

TEST(JpegEncode, QualityIsHonoured)
{
    QImage busy = gradient(128, 128);
    // XORs a pattern into the low six bits of each byte to add fine detail, so quality visibly
    // changes the file size.
    for (int y = 0; y < busy.height(); ++y)
        for (int x = 0; x < busy.width() * 3; ++x)
            busy.scanLine(y)[x] ^= uchar((x * 37 + y * 91) & 0x3F);
    const QByteArray low = encodeOrDie(busy, 30);
    const QByteArray high = encodeOrDie(busy, 96);
    // Quality 30 must take fewer than half the bytes of quality 96 and must also decode further
    // from the picture.
    EXPECT_LT(low.size() * 2, high.size());
    EXPECT_LT(compare(decodeJpeg(high)->image, busy).mean, compare(decodeJpeg(low)->image, busy).mean);
    // out-of-range qualities are clamped, not refused
    EXPECT_TRUE(encodeJpeg(busy, 0).has_value());
    EXPECT_TRUE(encodeJpeg(busy, 150).has_value());
}

TEST(JpegEncode, AnyFormatIsAcceptedAndTransparencyLandsOnWhite)
{
    struct Case {
        const char* name;
        QImage image;
        QRgb expected;
    };
    // Indexed8 cannot be filled with a colour directly, so it gets a one-entry colour table and
    // every pixel is set to index 0.
    auto filled = [](QImage::Format format, QColor colour) {
        QImage img(32, 32, format);
        if (format == QImage::Format_Indexed8) {
            img.setColorTable({colour.rgba()});
            img.fill(0);
        } else {
            img.fill(colour);
        }
        return img;
    };
    // Expected colours come from blending over white; e.g. red at alpha 128 keeps red at 255 and
    // sets green and blue to 255*127/255 = 127, and black at alpha 64 gives 255*191/255 = 191.
    const Case cases[] = {
        {"RGB32", filled(QImage::Format_RGB32, QColor(200, 40, 10)), qRgb(200, 40, 10)},
        {"RGB888", filled(QImage::Format_RGB888, QColor(10, 200, 40)), qRgb(10, 200, 40)},
        {"Grayscale8", filled(QImage::Format_Grayscale8, QColor(77, 77, 77)), qRgb(77, 77, 77)},
        {"Indexed8", filled(QImage::Format_Indexed8, QColor(30, 60, 220)), qRgb(30, 60, 220)},
        {"RGB16", filled(QImage::Format_RGB16, QColor(0, 0, 0)), qRgb(0, 0, 0)},
        {"opaque ARGB32", filled(QImage::Format_ARGB32, QColor(0, 0, 255)), qRgb(0, 0, 255)},
        {"transparent ARGB32", filled(QImage::Format_ARGB32, QColor(0, 0, 0, 0)), qRgb(255, 255, 255)},
        {"half red ARGB32", filled(QImage::Format_ARGB32, QColor(255, 0, 0, 128)), qRgb(255, 127, 127)},
        {"half red premultiplied", filled(QImage::Format_ARGB32_Premultiplied, QColor(255, 0, 0, 128)),
         qRgb(255, 127, 127)},
        {"half black RGBA8888", filled(QImage::Format_RGBA8888, QColor(0, 0, 0, 64)), qRgb(191, 191, 191)},
        {"transparent Indexed8", filled(QImage::Format_Indexed8, QColor(0, 255, 0, 0)), qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = encodeJpeg(c.image, 96);
        ASSERT_TRUE(bytes.has_value());
        const auto decoded = decodeJpeg(*bytes);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->image.size(), QSize(32, 32));
        const QRgb got = rgbAt(decoded->image, 16, 16);
        EXPECT_TRUE(near(got, c.expected, 3)) << show(got) << " expected " << show(c.expected);
    }
    // A null image gives no bytes.
    EXPECT_FALSE(encodeJpeg(QImage(), 90).has_value());
}

TEST(JpegEncode, AnOrientationTravelsInAnExifSegmentRightAfterTheJfifSegment)
{
    const QImage img = gradient(64, 48);
    const QByteArray plain = encodeOrDie(img, 90);
    // Qt's reader reads EXIF on its own: what it makes of each value.
    const QImageIOHandler::Transformations qtReads[] = {
        QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,
        QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,
        QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270,
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QByteArray tagged = encodeJpeg(img, 90, orientation).value();
        ASSERT_TRUE(zk::test::carriesOrientation(tagged, orientation));
        // The JFIF segment follows SOI at offset 2, and its length at bytes 4-5 counts itself, so
        // the EXIF segment starts at 2+2+length; e.g. a 16-byte JFIF segment gives 20.
        const int exifAt = 2 + 2 + ((uchar(tagged[4]) << 8) | uchar(tagged[5]));
        // The whole segment is its 2-byte marker plus the value of its length field.
        const int segment = 2 + ((uchar(tagged[exifAt + 2]) << 8) | uchar(tagged[exifAt + 3]));
        EXPECT_EQ(tagged.left(exifAt) + tagged.mid(exifAt + segment), plain); // the encoder's own bytes around it
        QBuffer buffer;
        buffer.setData(tagged);
        QImageReader reader(&buffer, "jpeg");
        // QImageReader parses the EXIF orientation independently; orientation n maps to
        // qtReads[n-1].
        EXPECT_EQ(reader.transformation(), qtReads[orientation - 1]);
        EXPECT_EQ(zk::jpegOrientation(tagged), orientation);
    }
    EXPECT_TRUE(zk::test::carriesOrientation(plain, 0));
    // Values outside 1..8 must give exactly the untagged encoding.
    for (const int none : {0, 9, -1, 0x106})
        EXPECT_EQ(encodeJpeg(img, 90, none), plain) << none;

    QTemporaryDir dir;
    // The saved file carries orientation 6, but its pixels are stored unturned, so decoding it
    // matches the plain encoding.
    ASSERT_TRUE(zk::saveJpeg(img, 90, dir.filePath("turned.jpg"), 6));
    EXPECT_EQ(zk::readJpegOrientation(dir.filePath("turned.jpg")), 6);
    EXPECT_TRUE(zk::decodeJpegFile(dir.filePath("turned.jpg"))->image == decodeJpeg(plain)->image);
}

// After each save the folder, hidden entries included, must hold only the target file.
TEST(SaveJpeg, WritesThroughATemporaryFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    ASSERT_TRUE(zk::saveJpeg(gradient(80, 60), 90, path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"photo.jpg"});
    auto decoded = zk::decodeJpegFile(path);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->fullSize, QSize(80, 60));

    // replacing an existing photo
    ASSERT_TRUE(zk::saveJpeg(gradient(20, 10), 90, path));
    decoded = zk::decodeJpegFile(path);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->fullSize, QSize(20, 10));

    // a failed save keeps the old file as it was and leaves no temporary file
    const QByteArray before = zk::test::readAll(path);
    // A null image fails the save, and the existing photo keeps its bytes.
    EXPECT_FALSE(zk::saveJpeg(QImage(), 90, path));
    EXPECT_EQ(zk::test::readAll(path), before);
    // A save into a missing folder fails and leaves the folder's contents unchanged.
    EXPECT_FALSE(zk::saveJpeg(gradient(8, 8), 90, dir.filePath("no/such/folder/x.jpg")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"photo.jpg"});
}

// readImageSize must report 123x45 from the headers alone for every valid variant, including a
// file cut before its first scan, and must give nothing when no frame header is reached.
TEST(ReadImageSize, JpegFromItsHeaderOnly)
{
    QTemporaryDir dir;
    const int w = 123, h = 45;
    std::vector<uchar> rgb;
    const QImage g = gradient(w, h);
    // Copies rows without QImage's padding: 123*3 = 369 bytes per row, although each scan line is
    // 372.
    for (int y = 0; y < h; ++y)
        rgb.insert(rgb.end(), g.constScanLine(y), g.constScanLine(y) + w * 3);
    std::vector<uchar> grey(size_t(w * h), 100);

    LibjpegSettings plain;
    LibjpegSettings exif;
    // A payload of about 40000 bytes, within a segment's 16-bit length, puts the frame header far
    // into the file.
    exif.app1 = QByteArray("Exif\0\0", 6) + QByteArray(40000, 'E');
    LibjpegSettings progressive;
    progressive.progressive = true;
    LibjpegSettings greySettings;
    greySettings.components = 1;
    greySettings.input = JCS_GRAYSCALE;
    greySettings.stored = JCS_GRAYSCALE;

    const QByteArray baseline = libjpegEncode(rgb, w, h, plain);
    const QByteArray withExif = libjpegEncode(rgb, w, h, exif);
    const QByteArray prog = libjpegEncode(rgb, w, h, progressive);
    ASSERT_GE(prog.indexOf("\xFF\xC2"), 0);
    ASSERT_TRUE(factsOf(prog).progressive);
    // fill bytes before the frame header's marker are allowed
    QByteArray filled = baseline;
    // Inserts five FF fill bytes before the frame marker, and the decode check confirms the file
    // is still accepted.
    filled.insert(filled.indexOf("\xFF\xC0"), QByteArray(5, char(0xFF)));
    ASSERT_TRUE(decodeJpeg(filled).has_value());

    const std::pair<const char*, QByteArray> cases[] = {
        {"baseline", baseline}, {"EXIF before the frame", withExif},
        {"progressive", prog},  {"grey", libjpegEncode(grey, w, h, greySettings)},
        {"fill bytes", filled}, {"headers only", withExif.left(withExif.indexOf("\xFF\xDA"))},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = dir.filePath(QString(name) + ".jpg");
        zk::test::writeAll(path, bytes);
        EXPECT_EQ(zk::readImageSize(path), std::optional<QSize>(QSize(w, h))) << name;
    }

    const std::pair<const char*, QByteArray> broken[] = {
        {"SOI only", QByteArray("\xFF\xD8\xFF", 3)},
        {"cut inside EXIF", withExif.left(2000)},
        {"EOI before frame", QByteArray("\xFF\xD8\xFF\xD9", 4)},
    };
    for (const auto& [name, bytes] : broken) {
        const QString path = dir.filePath(QString(name) + ".jpg");
        zk::test::writeAll(path, bytes);
        EXPECT_FALSE(zk::readImageSize(path).has_value()) << name;
    }
}
