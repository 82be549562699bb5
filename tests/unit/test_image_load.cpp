// Loading pictures of any format by extension and content, refusals by size, sizes
// through Qt, and fitting into a box.
#include "platform/image/Codecs.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a test picture whose red rises with x, green with y and blue stays at 90. With alpha, odd
// columns are opaque and even columns have alpha 60, so a loader that drops alpha is caught.
// std::max(1, w - 1) keeps one-pixel sizes from dividing by zero. For example, w=90 and x=89 give
// 89*255/89 = 255.
QImage pattern(int w, int h, bool alpha = false)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Both formats store 32 bits per pixel, so each scan line can be written as a QRgb array.
        auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            p[x] = qRgba((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), 90,
                         alpha ? (x % 2 ? 255 : 60) : 255);
    }
    return img;
}

// Encodes the picture with Qt's writer into memory through a QBuffer. A failed save is only a
// non-fatal expectation tagged with the format, so the bytes that come back may be empty.
QByteArray saved(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format)) << format;
    return bytes;
}

const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="400">
<rect width="800" height="400" fill="#20a040"/></svg>)";

} // namespace

// The extensions lie on purpose, so each file must be recognised by its bytes. Opaque JPEG and BMP
// must arrive as RGB888, and the PNG with alpha as ARGB32.
TEST(LoadImage, AMisnamedPictureIsReadByItsContent)
{
    QTemporaryDir dir;
    const QString jpegNamedPng = dir.filePath("photo.png");
    const QString pngNamedJpeg = dir.filePath("photo.jpg");
    const QString bmpNamedDat = dir.filePath("photo.dat");
    zk::test::writeAll(jpegNamedPng, zk::encodeJpeg(pattern(90, 70), 95).value());
    zk::test::writeAll(pngNamedJpeg, saved(pattern(31, 17, true), "PNG"));
    zk::test::writeAll(bmpNamedDat, saved(pattern(41, 23), "BMP"));

    struct Case {
        QString path;
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        {jpegNamedPng, {90, 70}, QImage::Format_RGB888},
        {pngNamedJpeg, {31, 17}, QImage::Format_ARGB32},
        {bmpNamedDat, {41, 23}, QImage::Format_RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto loaded = zk::loadImage(c.path);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->image.size(), c.size);
        EXPECT_EQ(loaded->fullSize, c.size);
        EXPECT_EQ(loaded->image.format(), c.format);
        EXPECT_FALSE(loaded->damaged);
        // readImageSize must report the same size without trusting the misleading extension.
        EXPECT_EQ(zk::readImageSize(c.path), std::optional<QSize>(c.size));
    }
    // the alpha of the PNG and the pixels of the BMP arrive unchanged
    EXPECT_EQ(zk::loadImage(pngNamedJpeg)->image, pattern(31, 17, true));
    // The pattern is RGB32, while the loader gives RGB888 for opaque pictures, so it is converted
    // before the pixel-exact comparison.
    EXPECT_EQ(zk::loadImage(bmpNamedDat)->image, pattern(41, 23).convertToFormat(QImage::Format_RGB888));
}

// With a box, the loader decodes the JPEG at a reduced scale that still covers the fitted size.
// For 1000x800 in 150x140, an eighth (125x100) is too narrow, so a quarter gives 250x200. For
// 1201x899, an eighth gives 151x113 (rounded up), enough for the 150x112 thumbnail.
TEST(LoadImage, FitBoxReadsJpegsSmallerByDctScaling)
{
    QTemporaryDir dir;
    struct Case {
        QSize full;
        QSize box;
        QSize decoded;
        QSize thumbnail;
    };
    const Case cases[] = {
        {{1000, 800}, {150, 140}, {250, 200}, {150, 120}},
        {{1201, 899}, {150, 140}, {151, 113}, {150, 112}},
        {{120, 90}, {150, 140}, {120, 90}, {120, 90}}, // small photos stay whole
        {{1000, 800}, {}, {1000, 800}, {1000, 800}},   // no box: full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.full.width() << "x" << c.full.height());
        // Every case overwrites the same file, so each iteration reads only its own picture.
        const QString path = dir.filePath("p.jpg");
        zk::test::writeAll(path, zk::encodeJpeg(pattern(c.full.width(), c.full.height()), 85).value());
        const auto loaded = zk::loadImage(path, c.box);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->fullSize, c.full);
        EXPECT_EQ(loaded->image.size(), c.decoded);
        // An invalid box is swapped for 5000x5000, which leaves the full-size decode as it is. For
        // example, 1000x800 in 150x140 is limited by width: 800*150/1000 = 120.
        EXPECT_EQ(zk::scaledToFit(loaded->image, c.box.isValid() ? c.box : QSize(5000, 5000)).size(), c.thumbnail);
    }
}

TEST(LoadImage, FitBoxUsesScaledReadsWhereTheFormatHasThem)
{
    QTemporaryDir dir;
    // BMP has no scaled read: the whole picture comes, with its full size.
    const QString bmp = dir.filePath("a.bmp");
    zk::test::writeAll(bmp, saved(pattern(400, 300), "BMP"));
    // BMP is decoded whole even though a box is given; the caller must shrink it afterwards.
    const auto fromBmp = zk::loadImage(bmp, QSize(150, 140));
    ASSERT_TRUE(fromBmp.has_value());
    EXPECT_EQ(fromBmp->image.size(), QSize(400, 300));
    EXPECT_EQ(fromBmp->fullSize, QSize(400, 300));

    // SVG reading depends on Qt's optional SVG image plugin, so the test stops here when that
    // plugin is absent.
    if (!QImageReader::supportedImageFormats().contains("svg"))
        GTEST_SKIP() << "no SVG image plugin";
    const QString svg = dir.filePath("b.svg");
    zk::test::writeAll(svg, kSvg);
    const auto fromSvg = zk::loadImage(svg, QSize(150, 140));
    ASSERT_TRUE(fromSvg.has_value());
    EXPECT_EQ(fromSvg->fullSize, QSize(800, 400));
    // The 800x400 vector picture is rendered straight at the fitted size. Width limits the fit, so
    // 150/800 of 400 gives 75.
    EXPECT_EQ(fromSvg->image.size(), QSize(150, 75));
    // The centre pixel must carry the rectangle's fill colour, which shows the SVG was really
    // rendered.
    EXPECT_EQ(QColor(fromSvg->image.pixel(75, 37)), QColor("#20a040"));
    EXPECT_EQ(zk::readImageSize(svg), std::optional<QSize>(QSize(800, 400)));
}

TEST(LoadImage, UnreadableFilesGiveNothing)
{
    QTemporaryDir dir;
    const QByteArray jpeg = zk::encodeJpeg(pattern(64, 64), 90).value();
    zk::test::writeAll(dir.filePath("empty.jpg"), QByteArray());
    zk::test::writeAll(dir.filePath("text.jpg"), "just some words, not a picture\n");
    // Cuts the JPEG just before the start-of-scan marker, so every header is present but no
    // picture data is.
    zk::test::writeAll(dir.filePath("headonly.jpg"), jpeg.left(jpeg.indexOf("\xFF\xDA")));
    // The eight-byte PNG signature alone, with no chunks after it.
    zk::test::writeAll(dir.filePath("pngsig.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Creates a symbolic link to a file that never exists.
    QFile::link(dir.filePath("gone.jpg"), dir.filePath("dangling.jpg"));
    for (const char* name : {"missing.jpg", "empty.jpg", "text.jpg", "headonly.jpg", "pngsig.png", "dangling.jpg"}) {
        EXPECT_FALSE(zk::loadImage(dir.filePath(name)).has_value()) << name;
        EXPECT_FALSE(zk::loadImage(dir.filePath(name), QSize(150, 140)).has_value()) << name;
    }
    // headonly.jpg is left out here because its headers, and with them its size, are all present.
    for (const char* name : {"missing.jpg", "empty.jpg", "text.jpg", "pngsig.png", "dangling.jpg"})
        EXPECT_FALSE(zk::readImageSize(dir.filePath(name)).has_value()) << name;
    // A directory path must give nothing rather than an empty picture.
    EXPECT_FALSE(zk::loadImage(dir.path()).has_value());
}

TEST(LoadImage, DamagedJpegArrivesMarkedDamaged)
{
    QTemporaryDir dir;
    const QByteArray jpeg = zk::encodeJpeg(pattern(640, 480), 90).value();
    // Half the bytes are kept, so decoding runs out partway through the scans.
    zk::test::writeAll(dir.filePath("cut.jpg"), jpeg.left(jpeg.size() / 2));
    const auto loaded = zk::loadImage(dir.filePath("cut.jpg"), QSize(150, 140));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->damaged);
    EXPECT_EQ(loaded->fullSize, QSize(640, 480));
    // 640x480 fitted to 150x140 is decoded at a quarter (160x120); an eighth (80x60) would be
    // smaller than the fit.
    EXPECT_EQ(loaded->image.size(), QSize(160, 120));
}

// loadImage accepts every case, while loadIntactImage refuses only the JPEGs with a decoding
// fault. Stray bytes, a missing end marker, and a PNG lacking only its final 12-byte IEND chunk
// all count as intact.
TEST(LoadIntactImage, ADamagedJpegIsUnreadableAPngEndingBadlyIsNot)
{
    using zk::test::JpegFault;
    QTemporaryDir dir;
    const QByteArray jpeg = zk::encodeJpeg(pattern(320, 240), 90).value();
    const QByteArray png = saved(pattern(320, 240), "PNG");
    const struct {
        const char* name;
        QByteArray bytes;
        bool intact;
    } cases[] = {
        {"cut.jpg", zk::test::spoiltJpeg(jpeg, JpegFault::CutShort), false},
        {"badcode.JPG", zk::test::spoiltJpeg(jpeg, JpegFault::BadCode), false},
        {"cut.jpeg", zk::test::spoiltJpeg(jpeg, JpegFault::ClosedEarly), false},
        {"jpegcut.png", zk::test::spoiltJpeg(jpeg, JpegFault::CutShort), false}, // read by its content
        {"stray.jpg", zk::test::spoiltJpeg(jpeg, JpegFault::StrayBytes), true},
        {"noend.jpg", zk::test::spoiltJpeg(jpeg, JpegFault::NoEndMarker), true},
        {"noend.png", png.left(png.size() - 12), true}, // every pixel there, only IEND missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::writeAll(dir.filePath(c.name), c.bytes);
        const auto shown = zk::loadImage(dir.filePath(c.name));
        ASSERT_TRUE(shown.has_value()); // a look at it is always possible
        const auto intact = zk::loadIntactImage(dir.filePath(c.name));
        ASSERT_EQ(intact.has_value(), c.intact);
        if (intact) {
            // When both loads succeed, they must produce identical pixels.
            EXPECT_TRUE(intact->image == shown->image);
        }
        // Passing a box must not change the intact verdict.
        EXPECT_EQ(zk::loadIntactImage(dir.filePath(c.name), QSize(150, 140)).has_value(), c.intact);
    }
}

TEST(ReadImageSize, OtherFormatsThroughQt)
{
    QTemporaryDir dir;
    // Only formats this Qt build can write are tried, so the test runs on builds with fewer
    // plugins.
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    int tried = 0;
    for (const char* format : {"bmp", "ppm", "tiff", "webp", "tga", "ico"}) {
        if (!writable.contains(format))
            continue;
        SCOPED_TRACE(format);
        const QSize size = QByteArray(format) == "ico" ? QSize(48, 32) : QSize(77, 31);
        // The .bin ending gives no hint, so the format must be found from the content.
        const QString path = dir.filePath(QString("pic.%1.bin").arg(format)); // no telling extension
        zk::test::writeAll(path, saved(pattern(size.width(), size.height()), format));
        EXPECT_EQ(zk::readImageSize(path), std::optional<QSize>(size));
        const auto loaded = zk::loadImage(path);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->fullSize, size);
        ++tried;
    }
    // At least two formats must have been checked, or the test proves too little.
    EXPECT_GE(tried, 2);
}

// The smaller of the two ratios decides the size. 640x480 in 150x140 gives ratios 0.234 and 0.29;
// the first wins and yields 150x112. For 3000x2 the height would round to 0, so it is kept at 1.
// An empty or zero box returns the picture unchanged.
TEST(ScaledToFit, KeepsTheAspectAndNeverEnlarges)
{
    struct Case {
        QSize image;
        QSize box;
        QSize expected;
    };
    const Case cases[] = {
        {{640, 480}, {150, 140}, {150, 112}}, {{480, 640}, {150, 140}, {105, 140}},
        {{300, 280}, {150, 140}, {150, 140}}, {{100, 50}, {150, 140}, {100, 50}}, // fits already
        {{150, 140}, {150, 140}, {150, 140}}, {{3000, 2}, {150, 140}, {150, 1}},  // thin strips keep at least one pixel
        {{2, 3000}, {150, 140}, {1, 140}},    {{640, 480}, {}, {640, 480}},       // no box
        {{640, 480}, {0, 0}, {640, 480}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zk::scaledToFit(pattern(c.image.width(), c.image.height()), c.box).size(), c.expected)
            << c.image.width() << "x" << c.image.height() << " in " << c.box.width() << "x" << c.box.height();
    }
    // A null picture stays null.
    EXPECT_TRUE(zk::scaledToFit(QImage(), QSize(150, 140)).isNull());
}

TEST(ScaledToFit, ScalesSmoothly)
{
    // A one-pixel checkerboard halved smoothly turns grey; a nearest-pixel scale keeps black or white.
    QImage board(64, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage half = zk::scaledToFit(board, QSize(32, 32));
    ASSERT_EQ(half.size(), QSize(32, 32));
    // Averaging black and white neighbours gives about 128, so a value well away from 0 and 255
    // shows that filtering took place.
    const int grey = qGray(half.pixel(16, 16));
    EXPECT_GT(grey, 90);
    EXPECT_LT(grey, 165);
}

namespace {

QByteArray jpegBy(bool progressive)
{
    // The JPEG is made by Qt at its default quality (-1), as baseline or progressive.
    const QByteArray bytes = zk::test::qtJpeg(pattern(64, 48), -1, progressive);
    EXPECT_FALSE(bytes.isEmpty());
    return bytes;
}

// The frame header made to declare another size and, when `fullChroma`, no
// chroma subsampling (the scans still hold the small picture).
QByteArray forgedJpeg(bool progressive, int w, int h, bool fullChroma = false)
{
    QByteArray bytes = jpegBy(progressive);
    // The search targets the baseline or the progressive frame header, whichever matches how the
    // file was written.
    const qsizetype sof = bytes.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    EXPECT_GT(sof, 0);
    // marker, length(2), precision, height(2), width(2), components, then id, sampling, table each
    const char size[] = {char(h >> 8), char(h & 255), char(w >> 8), char(w & 255)};
    // The height sits 5 bytes after the marker and the width 7, both big-endian. For example,
    // 30000 is written as 0x75 0x30.
    bytes.replace(sof + 5, 4, size, 4);
    // Byte 11 past the marker is the first component's sampling factor. 0x11 means 1x1, which
    // declares no chroma subsampling.
    if (fullChroma)
        bytes[sof + 11] = char(0x11);
    return bytes;
}

// A 24-bit BMP header declaring w x h over a kilobyte of pixels.
QByteArray forgedBmp(int w, int h)
{
    // A real 16x16 BMP, so only the header's declared size is false.
    QByteArray bytes = saved(pattern(16, 16), "BMP");
    // BMP fields are little-endian, so the low byte comes first.
    const auto put32 = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 255);
    };
    // Offsets 18 and 22 are the width and height in the bitmap info header.
    put32(18, quint32(w));
    put32(22, quint32(h));
    return bytes;
}

QByteArray png(const QImage& image)
{
    return saved(image, "PNG");
}

// A PNG's IHDR made to declare another size.
QByteArray forgedPng(int w, int h)
{
    QByteArray bytes = png(pattern(16, 16));
    for (int i = 0; i < 4; ++i) {
        // The PNG signature (8 bytes), chunk length (4) and type (4) put IHDR's big-endian width
        // at offset 16 and height at 20.
        bytes[16 + i] = char((quint32(w) >> (24 - 8 * i)) & 255);
        bytes[20 + i] = char((quint32(h) >> (24 - 8 * i)) & 255);
    }
    return bytes;
}

// A GIF of one frame of `frame` pixels on a logical screen of `canvas`.
QByteArray gif(QSize canvas, QSize frame)
{
    QByteArray bytes("GIF89a");
    // GIF stores 16-bit values little-endian.
    const auto put16 = [&bytes](int v) { bytes.append(char(v & 255)).append(char(v >> 8)); };
    put16(canvas.width());
    put16(canvas.height());
    bytes.append("\x80\0\0", 3);           // a global table of two colours
    bytes.append("\0\0\0\xFF\xFF\xFF", 6); // black, white
    bytes.append(',');                     // the frame at 0, 0
    put16(0);
    put16(0);
    put16(frame.width());
    put16(frame.height());
    bytes.append("\0\x02\x02\x44\x01\0;", 7); // no local table; LZW data of one pixel; the end
    return bytes;
}

// A TrueVision 2.0 TGA, true colour, top-down.
QByteArray tga(int w, int h, QRgb colour)
{
    QByteArray bytes(18, '\0');
    // Image type 2 means uncompressed true colour; the other header fields stay zero.
    bytes[2] = 2;
    bytes[12] = char(w & 255);
    bytes[13] = char(w >> 8);
    bytes[14] = char(h & 255);
    bytes[15] = char(h >> 8);
    // 24 bits per pixel, followed by descriptor 0x20, which sets the top-down row order.
    bytes[16] = 24;
    bytes[17] = 0x20;
    // TGA stores each pixel in blue, green, red order.
    const char bgr[] = {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour))};
    for (int i = 0; i < w * h; ++i)
        bytes.append(bgr, 3);
    // The footer is two zero 4-byte offsets, then the signature string and its terminating zero.
    bytes.append(QByteArray(8, '\0'));
    bytes.append("TRUEVISION-XFILE.", 17);
    bytes.append('\0');
    return bytes;
}

} // namespace

// Each file is tiny, but its header declares a huge size. Refusal must therefore come from the
// header alone, before any pixel memory is allocated. With alpha, a PNG decodes to 4 bytes a pixel
// (18000*18000*4 is about 1.3e9); without alpha it decodes to 3 bytes (about 9.7e8), so only the
// first is refused.
TEST(LoadImage, PicturesWhoseDecodeNeedsOver1GBAreRefusedByTheirHeaders)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool refused;
    };
    const Case cases[] = {
        {"progressive JPEG 30000 x 30000", "a.jpg", forgedJpeg(true, 30000, 30000), true},
        {"progressive JPEG 16000 x 16000 without chroma subsampling: its coefficients", "b.jpg",
         forgedJpeg(true, 16000, 16000, true), true},
        {"baseline JPEG 30000 x 30000", "c.jpg", forgedJpeg(false, 30000, 30000), true},
        {"BMP 16000 x 16000", "d.bmp", forgedBmp(16000, 16000), true},
        {"PNG 18000 x 18000 with alpha", "e.png", png(pattern(16, 16, true)).replace(16, 8, "\0\0\x46\x50\0\0\x46\x50"),
         true},
        // What the decoder allocates, not what the header's size says.
        {"GIF of a 1 x 1 frame on a 16000 x 16000 canvas, named as a photo", "j.jpg", gif({16000, 16000}, {1, 1}),
         true},
        {"progressive JPEG 18900 x 18900: its coefficients and its picture together", "k.jpg",
         forgedJpeg(true, 18900, 18900), true},
        // The largest real photos still open.
        {"progressive 150 MP JPEG without chroma subsampling", "f.jpg", forgedJpeg(true, 14204, 10652, true), false},
        {"baseline JPEG 18000 x 18000", "g.jpg", forgedJpeg(false, 18000, 18000), false},
        {"BMP 150 MP", "h.bmp", forgedBmp(14204, 10560), false},
        {"PNG 18000 x 18000", "i.png", forgedPng(18000, 18000), false},
        {"GIF of a 1 x 1 frame on a 6000 x 4000 canvas", "l.gif", gif({6000, 4000}, {1, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.file);
        zk::test::writeAll(path, c.bytes);
        // The small byte count proves that a refusal cannot come from the file's real size.
        ASSERT_LT(c.bytes.size(), 3000);
        EXPECT_EQ(zk::readImageSize(path).has_value(), !c.refused) << "a refused picture has no size either";
        if (!c.refused)
            continue; // the forged pixels are not decoded
        EXPECT_FALSE(zk::loadImage(path, QSize(160, 120)).has_value());
        EXPECT_FALSE(zk::loadImage(path).has_value());
    }
}

// The file is read row by row at a power-of-two reduction no smaller than the box. For 403x301 in
// 100x70, an eighth (51x38) is too small, so a quarter gives ceil(403/4) x ceil(301/4) = 101x76.
TEST(LoadImage, FitBoxReadsPngsSmallerRowByRow)
{
    QTemporaryDir dir;
    // Blocks of 4 x 4 pixels of one colour each: their averages are exact.
    QImage blocks(403, 301, QImage::Format_RGB32);
    for (int y = 0; y < blocks.height(); ++y)
        for (int x = 0; x < blocks.width(); ++x)
            blocks.setPixel(x, y, qRgb((x / 4) * 2 % 256, (y / 4) * 3 % 256, ((x / 4 + y / 4) % 2) * 200));
    // Half of each block clear red, half opaque blue: blue at half alpha.
    QImage halves(400, 300, QImage::Format_ARGB32);
    for (int y = 0; y < halves.height(); ++y)
        for (int x = 0; x < halves.width(); ++x)
            halves.setPixel(x, y, x % 2 ? qRgba(0, 0, 255, 255) : qRgba(255, 0, 0, 0));

    zk::test::writeAll(dir.filePath("blocks.png"), png(blocks));
    zk::test::writeAll(dir.filePath("halves.png"), png(halves));
    const auto fromBlocks = zk::loadImage(dir.filePath("blocks.png"), QSize(100, 70));
    ASSERT_TRUE(fromBlocks.has_value());
    EXPECT_EQ(fromBlocks->fullSize, QSize(403, 301));
    EXPECT_EQ(fromBlocks->image.size(), QSize(101, 76)) << "a quarter, never less than the box";
    // Only the full 4x4 blocks are checked. Each one averages to its own colour, while the last
    // column and row come from partial blocks.
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(fromBlocks->image.pixel(x, y), blocks.pixel(x * 4, y * 4)) << x << "," << y;

    const auto fromHalves = zk::loadImage(dir.filePath("halves.png"), QSize(100, 75));
    ASSERT_TRUE(fromHalves.has_value());
    ASSERT_EQ(fromHalves->image.size(), QSize(100, 75));
    // The expected pixel has no red, so the transparent pixels must add no colour to the average,
    // and only the alpha halves.
    EXPECT_EQ(fromHalves->image.pixel(50, 30), qRgba(0, 0, 255, 128));

    // Without a box, or an interlaced file, the picture comes whole.
    EXPECT_EQ(zk::loadImage(dir.filePath("blocks.png"))->image.size(), QSize(403, 301));
}

// A TGA has no identifying bytes at its start, so only the extension can lead to its reader.
TEST(LoadImage, TheExtensionChoosesTheReaderBeforeTheContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zdjecie.tga");
    zk::test::writeAll(path, tga(20, 15, qRgb(240, 32, 16)));
    const auto loaded = zk::loadImage(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->image.size(), QSize(20, 15));
    EXPECT_EQ(loaded->image.pixel(7, 9), qRgb(240, 32, 16));
    EXPECT_EQ(zk::readImageSize(path), std::optional<QSize>(QSize(20, 15)));
    // The 20x15 picture is already within the box and stays as it is.
    EXPECT_EQ(zk::loadImage(path, QSize(150, 140))->image.size(), QSize(20, 15));
}
