// PNG decoding of every colour type, broken files, and PNG sizes from the header.
#include "platform/image/Codecs.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

// Settings passed to libpng to write a test PNG. The defaults give 8-bit RGB without interlacing.
struct PngSpec {
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // tRNS of a palette
    bool keyColour = false;             // tRNS of grey or RGB
    png_color_16 key{};
};

// libpng write callback that appends each block to the QByteArray given to png_set_write_fn.
void appendToBuffer(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Writes a PNG with libpng from rows already in the file's own layout.
QByteArray writePng(int w, int h, const PngSpec& spec, std::vector<std::vector<png_byte>> rows)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any write error. The structures are freed and empty bytes are
    // returned, which the callers' isEmpty assertions catch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    // The null flush callback means no flushing is done; the output only grows in memory.
    png_set_write_fn(png, &out, appendToBuffer, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    // Palette entries beyond the tRNS list count as opaque.
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
    if (spec.keyColour) {
        png_color_16 key = spec.key;
        // A copy is passed because png_set_tRNS takes a non-const pointer.
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    // These pointers point into rows, which is held by value, so they stay valid through the
    // write.
    for (auto& row : rows)
        pointers.push_back(row.data());
    // Given whole rows, png_write_image writes the Adam7 passes itself when interlacing is set.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Packs samples of 1, 2 or 4 bits into bytes, first sample in the high bits.
std::vector<png_byte> pack(const std::vector<int>& samples, int bits)
{
    std::vector<png_byte> row;
    // used counts the bits already filled in the last byte. Starting at 8 makes the first sample
    // open a byte. For example, at 2 bits, samples 1, 2, 3 give 0x40, then 0x60, then 0x6C, and an
    // unfinished last byte keeps zero low bits.
    int used = 8;
    for (int s : samples) {
        if (used == 8) {
            row.push_back(0);
            used = 0;
        }
        used += bits;
        row.back() = png_byte(row.back() | (s << (8 - used)));
    }
    return row;
}

// PNG stores 16-bit samples big-endian.
void put16(std::vector<png_byte>& row, int v)
{
    row.push_back(png_byte(v >> 8));
    row.push_back(png_byte(v & 0xFF));
}

// Scales 0..65535 to 0..255 with rounding. For example, 32768 gives (8355840+32767)/65535 = 128,
// and 65535 gives 255.
int to8(int v16)
{
    return (v16 * 255 + 32767) / 65535;
}

// expected holds one colour per pixel in row-major order, matching the y*w+x lookup in the test.
struct Fixture {
    QByteArray bytes;
    std::vector<QRgb> expected; // w*h, with alpha
};

using Builder = std::function<Fixture(int w, int h)>;

// Each builder writes one kind of PNG and states the colour each pixel must decode to.
Fixture rgb8(int w, int h, bool interlaced)
{
    PngSpec spec;
    spec.interlaced = interlaced;
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < w; ++x) {
            // Each channel wraps at 256, so wider pictures still give valid bytes.
            const int r = (x * 19) & 255, g = (y * 37) & 255, b = ((x ^ y) * 5) & 255;
            row.insert(row.end(), {png_byte(r), png_byte(g), png_byte(b)});
            f.expected.push_back(qRgb(r, g, b));
        }
        rows.push_back(row);
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

Fixture rgba8(int w, int h)
{
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < w; ++x) {
            // Row 0 and column 0 get alpha 0 but keep their colour. Because the test compares
            // exactly in ARGB32, the decoder must not premultiply.
            const int r = (x * 19) & 255, g = (y * 37) & 255, b = 200, a = (x * y * 13) & 255;
            row.insert(row.end(), {png_byte(r), png_byte(g), png_byte(b), png_byte(a)});
            f.expected.push_back(qRgba(r, g, b, a));
        }
        rows.push_back(row);
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

Fixture palette(int w, int h, int bits, bool withAlpha, bool interlaced)
{
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_PALETTE;
    spec.bitDepth = bits;
    spec.interlaced = interlaced;
    // Six entries, so the indexes 0..5 fit even at 4 bits.
    spec.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {250, 240, 230}, {128, 128, 0}};
    if (withAlpha)
        spec.paletteAlpha = {0, 128, 255}; // the remaining entries are opaque
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<int> indexes;
        for (int x = 0; x < w; ++x) {
            // Indexes cycle along each row and shift by two per row, so every entry appears in
            // every row.
            const int i = (x + 2 * y) % 6;
            indexes.push_back(i);
            const png_color c = spec.palette[size_t(i)];
            // Only the first three entries have tRNS values; the rest are opaque.
            const int a = withAlpha && i < 3 ? spec.paletteAlpha[size_t(i)] : 255;
            f.expected.push_back(qRgba(c.red, c.green, c.blue, a));
        }
        if (bits == 8)
            rows.emplace_back(indexes.begin(), indexes.end());
        else
            rows.push_back(pack(indexes, bits));
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

Fixture greyLowBits(int w, int h, int bits)
{
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    spec.bitDepth = bits;
    // For example, at 2 bits, top is 3 and samples 1 and 2 expand to 85 and 170.
    const int top = (1 << bits) - 1;
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < w; ++x) {
            const int s = (x + y) % (top + 1);
            samples.push_back(s);
            const int v = s * 255 / top;
            f.expected.push_back(qRgb(v, v, v));
        }
        rows.push_back(pack(samples, bits));
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

Fixture grey16(int w, int h)
{
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    spec.bitDepth = 16;
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < w; ++x) {
            // The multipliers spread the values over the whole 16-bit range, and the mask wraps
            // them.
            const int v = (x * 4099 + y * 311) & 0xFFFF;
            put16(row, v);
            f.expected.push_back(qRgb(to8(v), to8(v), to8(v)));
        }
        rows.push_back(row);
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

Fixture rgb16(int w, int h, bool alpha)
{
    PngSpec spec;
    spec.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    spec.bitDepth = 16;
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < w; ++x) {
            // At the 13x7 size used, every value stays below 65536 (for example, r reaches 12*5000
            // = 60000).
            const int r = x * 5000, g = y * 9000, b = 0xFFFF - x * 3000, a = 0x1234 * (x % 5);
            put16(row, r);
            put16(row, g);
            put16(row, b);
            if (alpha)
                put16(row, a);
            f.expected.push_back(qRgba(to8(r), to8(g), to8(b), alpha ? to8(a) : 255));
        }
        rows.push_back(row);
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

Fixture greyAlpha8(int w, int h)
{
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < w; ++x) {
            // At 13x7, v reaches 204 and alpha drops to 75, so neither leaves the byte range.
            const int v = x * 17, a = 255 - y * 30;
            row.insert(row.end(), {png_byte(v), png_byte(a)});
            f.expected.push_back(qRgba(v, v, v, a));
        }
        rows.push_back(row);
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

Fixture keyColour(int w, int h, bool grey)
{
    PngSpec spec;
    spec.colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    spec.keyColour = true;
    spec.key.gray = 100;
    spec.key.red = 10;
    spec.key.green = 20;
    spec.key.blue = 30;
    Fixture f;
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < w; ++x) {
            // Every third diagonal matches the key exactly. The other pixels differ from the key
            // by one (101+x, or red 11), so a near miss must stay opaque.
            const bool hole = (x + y) % 3 == 0;
            if (grey) {
                const int v = hole ? 100 : 101 + x;
                row.push_back(png_byte(v));
                f.expected.push_back(qRgba(v, v, v, hole ? 0 : 255));
            } else {
                const int r = hole ? 10 : 11, g = 20, b = 30;
                row.insert(row.end(), {png_byte(r), png_byte(g), png_byte(b)});
                f.expected.push_back(qRgba(r, g, b, hole ? 0 : 255));
            }
        }
        rows.push_back(row);
    }
    f.bytes = writePng(w, h, spec, rows);
    return f;
}

// Replaces IHDR's width and height and fixes its CRC.
QByteArray withHeaderSize(QByteArray png, quint32 w, quint32 h)
{
    // PNG integers are big-endian.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, w);
    put32(20, h);
    // The CRC covers the chunk type and data: 17 bytes from offset 12 (4 type bytes plus 13 data
    // bytes). It is stored at 29, right after the data, so only the size check can refuse the
    // file.
    put32(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData()) + 12, 17)));
    return png;
}

} // namespace

TEST(PngDecode, EveryColourTypeDecodesToTheRightPixels)
{
    struct Case {
        const char* name;
        int w, h;
        Builder build;
        QImage::Format format;
        // 16-bit cases allow a difference of 1, since rounding to 8 bits may differ by one step.
        int tolerance;
    };
    const Case cases[] = {
        {"RGB 8", 13, 7, [](int w, int h) { return rgb8(w, h, false); }, QImage::Format_RGB888, 0},
        {"RGBA 8", 13, 7, rgba8, QImage::Format_ARGB32, 0},
        {"palette 8", 13, 7, [](int w, int h) { return palette(w, h, 8, false, false); }, QImage::Format_RGB888, 0},
        {"palette 4 with tRNS", 13, 7, [](int w, int h) { return palette(w, h, 4, true, false); },
         QImage::Format_ARGB32, 0},
        {"grey 1", 13, 7, [](int w, int h) { return greyLowBits(w, h, 1); }, QImage::Format_RGB888, 0},
        {"grey 2", 13, 7, [](int w, int h) { return greyLowBits(w, h, 2); }, QImage::Format_RGB888, 0},
        {"grey 16", 13, 7, grey16, QImage::Format_RGB888, 1},
        {"RGB 16", 13, 7, [](int w, int h) { return rgb16(w, h, false); }, QImage::Format_RGB888, 1},
        {"RGBA 16", 13, 7, [](int w, int h) { return rgb16(w, h, true); }, QImage::Format_ARGB32, 1},
        {"grey and alpha 8", 13, 7, greyAlpha8, QImage::Format_ARGB32, 0},
        {"grey with key colour", 13, 7, [](int w, int h) { return keyColour(w, h, true); }, QImage::Format_ARGB32, 0},
        {"RGB with key colour", 13, 7, [](int w, int h) { return keyColour(w, h, false); }, QImage::Format_ARGB32, 0},
        {"RGB interlaced", 33, 17, [](int w, int h) { return rgb8(w, h, true); }, QImage::Format_RGB888, 0},
        {"palette 8 interlaced with tRNS", 33, 17, [](int w, int h) { return palette(w, h, 8, true, true); },
         QImage::Format_ARGB32, 0},
        {"one pixel", 1, 1, rgba8, QImage::Format_ARGB32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f = c.build(c.w, c.h);
        ASSERT_FALSE(f.bytes.isEmpty());
        const auto decoded = zk::decodePng(f.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_FALSE(decoded->damaged);
        EXPECT_EQ(decoded->fullSize, QSize(c.w, c.h));
        ASSERT_EQ(decoded->image.size(), QSize(c.w, c.h));
        ASSERT_EQ(decoded->image.format(), c.format);
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const QRgb got = decoded->image.pixel(x, y);
                const QRgb want = f.expected[size_t(y * c.w + x)];
                const bool same = std::abs(qRed(got) - qRed(want)) <= c.tolerance &&
                                  std::abs(qGreen(got) - qGreen(want)) <= c.tolerance &&
                                  std::abs(qBlue(got) - qBlue(want)) <= c.tolerance &&
                                  std::abs(qAlpha(got) - qAlpha(want)) <= c.tolerance;
                // Only the first three wrong pixels are reported, so the output stays short,
                // though all are counted.
                if (!same && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": got " << std::hex << got << " expected " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngDecode, BrokenFilesGiveNothingOrADamagedImage)
{
    const Fixture f = rgb8(64, 64, false);
    const QByteArray& good = f.bytes;
    QByteArray badCrc = good;
    // indexOf returns the position of the chunk type, and the chunk length sits 4 bytes before it.
    const int idat = badCrc.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    // Data starts 4 bytes after the type, so this changes a pixel data byte and the stored CRC no
    // longer matches.
    badCrc[idat + 10] = char(badCrc[idat + 10] ^ 0x55);

    const std::pair<const char*, QByteArray> broken[] = {
        {"empty", QByteArray()},
        {"signature only", good.left(8)},
        {"no IDAT", good.left(idat - 4)},
        {"cut inside the pixels", good.left(idat + (good.size() - idat) / 2)},
        {"IDAT with a bad CRC", badCrc},
        {"a JPEG", QByteArray("\xFF\xD8\xFF\xE0", 4) + good.mid(8)},
        {"signature and noise", good.left(8) + QByteArray(500, 'x')},
        {"forged huge size", withHeaderSize(good, 100000, 100000)},
        {"forged zero size", withHeaderSize(good, 0, 64)},
    };
    for (const auto& [name, bytes] : broken)
        EXPECT_FALSE(zk::decodePng(bytes).has_value()) << name;

    // Every pixel is there, only the end of the file is missing.
    const auto noEnd = zk::decodePng(good.left(good.size() - 12));
    ASSERT_TRUE(noEnd.has_value());
    EXPECT_TRUE(noEnd->damaged);
    EXPECT_EQ(noEnd->image, zk::decodePng(good)->image);
}

TEST(PngDecode, FileAndMissingFile)
{
    QTemporaryDir dir;
    const Fixture f = rgba8(9, 5);
    zk::test::writeAll(dir.filePath("a.png"), f.bytes);
    const auto decoded = zk::decodePngFile(dir.filePath("a.png"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->image, zk::decodePng(f.bytes)->image);
    EXPECT_FALSE(zk::decodePngFile(dir.filePath("missing.png")).has_value());
}

TEST(ReadImageSize, PngFromItsHeaderOnly)
{
    QTemporaryDir dir;
    const QByteArray png = palette(321, 77, 8, true, true).bytes;
    const std::pair<const char*, QByteArray> cases[] = {
        {"whole file", png},
        {"signature and IHDR only", png.left(33)},
        {"the largest picture decoded", withHeaderSize(png, 16384, 16384)},
    };
    const QSize expected[] = {{321, 77}, {321, 77}, {16384, 16384}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString path = dir.filePath(QString("%1.png").arg(i));
        zk::test::writeAll(path, cases[i].second);
        EXPECT_EQ(zk::readImageSize(path), std::optional<QSize>(expected[i])) << cases[i].first;
    }
    const std::pair<const char*, QByteArray> broken[] = {
        {"signature only", png.left(8)},
        {"no IHDR first", png.left(8) + QByteArray("\0\0\0\x0dIHDX", 8) + png.mid(16)},
        {"zero width", withHeaderSize(png, 0, 77)},
        {"larger than any photo: never decoded, so unreadable", withHeaderSize(png, 70000, 50000)},
    };
    for (const auto& [name, bytes] : broken) {
        const QString path = dir.filePath(QString(name) + ".png");
        zk::test::writeAll(path, bytes);
        EXPECT_FALSE(zk::readImageSize(path).has_value()) << name;
    }
}
