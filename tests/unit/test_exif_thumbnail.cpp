// The embedded EXIF thumbnail: when it stands for the photo in a cell, reading it from
// segments written by an independent EXIF writer, and forged structures refused safely.
#include "order/rules/FolderScan.h"
#include "platform/image/Codecs.h"
#include "platform/image/ExifThumbnail.h"

#include "JpegSegments.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

QByteArray jpegOf(int w, int h, QColor c)
{
    return zk::encodeJpeg(zk::test::solidImage({w, h}, c), 90).value();
}

// The photo with an APP1 segment holding payload inserted after its SOI.
QByteArray withApp1(const QByteArray& photo, const QByteArray& payload)
{
    QByteArray segment("\xFF\xE1", 2);
    // The length field counts its own two bytes and the payload but not the marker: a 100-byte
    // payload gives 102, written high byte first.
    const quint16 length = quint16(payload.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // left(2) is the SOI marker, so the new segment is the first one a reader meets after it.
    return photo.left(2) + segment + photo.mid(2);
}

// An EXIF payload carrying thumb, written by libexif in the given byte order;
// with an orientation entry in IFD0 unless `orientation` is 0.
QByteArray exifByLibexif(const QByteArray& thumb, ExifByteOrder order, int orientation = 0)
{
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, order);
    // An orientation of 0 means IFD0 gets no orientation entry at all.
    if (orientation) {
        ExifEntry* entry = exif_entry_new();
        exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
        exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
        exif_set_short(entry->data, order, ExifShort(orientation));
        // The IFD holds its own reference to the entry, so the local one is dropped here.
        exif_entry_unref(entry);
    }
    // libexif releases exif->data itself in exif_data_unref, so the thumbnail is copied into
    // malloc'd memory rather than lent from the QByteArray.
    exif->data = static_cast<unsigned char*>(std::malloc(size_t(thumb.size())));
    std::memcpy(exif->data, thumb.constData(), size_t(thumb.size()));
    exif->size = unsigned(thumb.size());
    unsigned char* out = nullptr;
    unsigned int size = 0;
    // libexif lays out the "Exif\0\0" header, both IFDs and the thumbnail offset and length in
    // IFD1 on its own, which gives the reader a layout it did not choose.
    exif_data_save_data(exif, &out, &size);
    QByteArray payload(reinterpret_cast<const char*>(out), qsizetype(size));
    // The buffer was allocated by libexif, so it is released with free.
    std::free(out);
    exif_data_unref(exif);
    return payload;
}

// A hand-made EXIF payload whose every field can be forged. Offsets count from the
// TIFF header, as in the format.
struct Layout {
    bool little = true;
    quint16 magic = 42;
    quint32 ifd0 = 8;
    quint16 entries0 = 1;
    quint32 ifd1 = 26; // after IFD0's one entry and link
    quint16 entries1 = 3;
    // Type 4 is a TIFF LONG; changing it or the count below forges the offset entry.
    quint16 offsetType = 4;
    quint32 offsetCount = 1;
    quint32 offset = 68; // after IFD1's three entries and link
    quint32 length = 0;  // 0: the thumbnail's size
    // Type 3 is a TIFF SHORT, the type the orientation tag is read as.
    quint16 orientationType = 3;
    quint32 orientationCount = 1;
    quint32 orientation = 1;
};

QByteArray exifByHand(const QByteArray& thumb, const Layout& l)
{
    // 68 bytes is exactly the header and both IFDs, so a thumbnail appended after it starts at
    // TIFF offset 68.
    QByteArray t(68, '\0');
    auto put16 = [&](int at, quint16 v) {
        if (l.little)
            qToLittleEndian(v, t.data() + at);
        else
            qToBigEndian(v, t.data() + at);
    };
    auto put32 = [&](int at, quint32 v) {
        if (l.little)
            qToLittleEndian(v, t.data() + at);
        else
            qToBigEndian(v, t.data() + at);
    };
    // Each IFD entry is 12 bytes: tag, type, count and a 4-byte value field; a SHORT value fills
    // its first two bytes and leaves the rest zero.
    auto entry = [&](int at, quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(at, tag);
        put16(at + 2, type);
        put32(at + 4, count);
        if (type == 3)
            put16(at + 8, quint16(value));
        else
            put32(at + 8, value);
    };
    // "II" marks little-endian and "MM" big-endian data; every later field follows that order.
    t[0] = t[1] = l.little ? 'I' : 'M';
    put16(2, l.magic);
    put32(4, l.ifd0);
    put16(8, l.entries0);
    entry(10, 0x0112, l.orientationType, l.orientationCount, l.orientation);
    put32(22, l.ifd1);
    put16(26, l.entries1);
    entry(28, 0x0103, 3, 1, 6); // compression: JPEG
    // 0x0201 holds the thumbnail's offset and 0x0202 below holds its length; a zero `length` in
    // Layout falls back to the real thumbnail size.
    entry(40, 0x0201, l.offsetType, l.offsetCount, l.offset);
    entry(52, 0x0202, 4, 1, l.length ? l.length : quint32(thumb.size()));
    // A zero link ends the IFD chain after IFD1.
    put32(64, 0);
    // The six-byte "Exif\0\0" prefix precedes the TIFF data, which is why offsets in Layout count
    // from byte 6 of the result.
    return QByteArray("Exif\0\0", 6) + t + thumb;
}

} // namespace

TEST(ExifThumbnail, StandsForThePhotoWhenAsLargeAsTheFittedPhotoAndOfItsShape)
{
    // A 4000x3000 photo fitted into this cell keeping its shape is 150x112 (150 × 3000 / 4000 =
    // 112.5), the smallest thumbnail the first cases accept.
    const QSize cell(150, 140);
    const struct {
        QSize thumb, photo;
        bool fits;
    } cases[] = {
        {{160, 120}, {4000, 3000}, true},  // the usual camera thumbnail of a 4:3 photo
        {{150, 112}, {4000, 3000}, true},  // exactly the fitted size
        {{149, 112}, {4000, 3000}, false}, // one pixel narrower
        {{150, 111}, {4000, 3000}, false}, // one pixel lower
        {{120, 90}, {4000, 3000}, false},  // too small
        {{160, 120}, {6000, 4000}, false}, // 4:3 thumbnail of a 3:2 photo (letterboxed)
        {{160, 107}, {6000, 4000}, true},
        {{160, 120}, {3000, 4000}, false}, // upright photo, lying thumbnail
        {{120, 160}, {3000, 4000}, true},
        {{163, 160}, {1000, 1000}, true},  // 1.9 % wider than square
        {{164, 160}, {1000, 1000}, false}, // 2.5 % wider
        {{160, 164}, {1000, 1000}, false},
        {{100, 75}, {100, 75}, true}, // a photo smaller than the cell is not enlarged
        {{0, 0}, {4000, 3000}, false},
        {{160, 120}, {0, 0}, false},
    };
    // Shape is judged with a small tolerance: 163x160 is 1.9 % wider than the square photo and
    // passes, 164x160 at 2.5 % fails; 160x107 stands for a 6000x4000 photo (1.495 against 1.5),
    // 160x120 (1.333) does not.
    for (const auto& c : cases)
        EXPECT_EQ(zk::exifThumbnailFits(c.thumb, c.photo, cell), c.fits)
            << c.thumb.width() << "x" << c.thumb.height() << " for " << c.photo.width() << "x" << c.photo.height();
}

TEST(ExifThumbnail, FolderThumbnailTakesAFittingEmbeddedThumbnailElseDecodesThePhoto)
{
    QTemporaryDir dir;
    // The photo red, its embedded thumbnail blue: the colour tells which was used.
    const struct {
        const char* name;
        QSize photo, thumb; // thumb empty: no EXIF segment
        int writer;         // 0 libexif Intel order, 1 libexif Motorola order, 2 by hand
        bool fromThumb;
    } cases[] = {
        {"intel.jpg", {800, 600}, {160, 120}, 0, true},  {"motorola.jpg", {800, 600}, {160, 120}, 1, true},
        {"hand.jpg", {800, 600}, {160, 120}, 2, true},   {"small.jpg", {800, 600}, {120, 90}, 0, false},
        {"shape.jpg", {900, 600}, {160, 120}, 0, false}, {"wide.jpg", {900, 600}, {160, 107}, 1, true},
        {"none.jpg", {800, 600}, {}, 0, false},
    };
    // The photo is red and the thumbnail blue, so the colour at the centre of the result shows
    // which of the two was drawn.
    for (const auto& c : cases) {
        QByteArray bytes = jpegOf(c.photo.width(), c.photo.height(), Qt::red);
        if (!c.thumb.isEmpty()) {
            const QByteArray thumb = jpegOf(c.thumb.width(), c.thumb.height(), Qt::blue);
            // The three writers put the same thumbnail in three different layouts, so one reader
            // is checked against each.
            const QByteArray payload =
                c.writer == 2 ? exifByHand(thumb, Layout{})
                              : exifByLibexif(thumb, c.writer == 0 ? EXIF_BYTE_ORDER_INTEL : EXIF_BYTE_ORDER_MOTOROLA);
            bytes = withApp1(bytes, payload);
        }
        const QString path = dir.filePath(c.name);
        zk::test::writeAll(path, bytes);

        // With a fitting thumbnail the result carries both the small image and the full photo size
        // read from the file.
        const auto embedded = zk::loadExifThumbnail(path, kScanThumbBox);
        ASSERT_EQ(embedded.has_value(), c.fromThumb) << c.name;
        if (embedded) {
            EXPECT_EQ(embedded->fullSize, c.photo) << c.name;
            EXPECT_EQ(embedded->image.size(), c.thumb) << c.name;
        }
        const QImage t = MakeThumbnail(path);
        ASSERT_FALSE(t.isNull()) << c.name;
        // The result always has the size of the photo fitted into the box, even when it was drawn
        // from the smaller embedded thumbnail.
        EXPECT_EQ(t.size(), c.photo.scaled(kScanThumbBox, Qt::KeepAspectRatio)) << c.name;
        const QColor centre = t.pixelColor(t.width() / 2, t.height() / 2);
        // The loose thresholds allow for JPEG colour error around pure blue and pure red.
        EXPECT_EQ(centre.blue() > 200 && centre.red() < 50, c.fromThumb) << c.name;
        EXPECT_EQ(centre.red() > 200 && centre.blue() < 50, !c.fromThumb) << c.name;
    }
}

TEST(ExifThumbnail, ForgedStructuresGiveNoThumbnail)
{
    const QByteArray thumb = jpegOf(160, 120, Qt::blue);
    // The unforged layout must yield the thumbnail byte for byte in both byte orders, so each
    // empty result below is down to its one forged field.
    ASSERT_EQ(zk::exifThumbnailBytes(exifByHand(thumb, Layout{})), thumb);
    ASSERT_EQ(zk::exifThumbnailBytes(exifByHand(thumb, Layout{.little = false})), thumb);

    const struct {
        const char* name;
        std::function<void(Layout&)> forge;
    } cases[] = {
        {"thumbnail past the end", [&](Layout& l) { l.offset = 68 + quint32(thumb.size()); }},
        {"length past the end", [&](Layout& l) { l.length = quint32(thumb.size()) + 1; }},
        {"offset and length wrap around", [](Layout& l) { l.offset = 0xFFFFFFF0u, l.length = 0x20; }},
        {"huge length", [](Layout& l) { l.length = 0xFFFFFFFFu; }},
        {"huge offset", [](Layout& l) { l.offset = 0xFFFFFFFFu; }},
        {"thumbnail is no JPEG", [](Layout& l) { l.offset = 60, l.length = 8; }},
        {"IFD0 past the end", [](Layout& l) { l.ifd0 = 0x7FFFFFFFu; }},
        {"IFD0 inside the header", [](Layout& l) { l.ifd0 = 2; }},
        {"IFD0 with too many entries", [](Layout& l) { l.entries0 = 0xFFFF; }},
        {"IFD1 past the end", [](Layout& l) { l.ifd1 = 0xFFFFFFF8u; }},
        {"IFD1 is IFD0", [](Layout& l) { l.ifd1 = 8; }},
        {"no IFD1", [](Layout& l) { l.ifd1 = 0; }},
        {"IFD1 with too many entries", [](Layout& l) { l.entries1 = 0x1000; }},
        {"offset of another type", [](Layout& l) { l.offsetType = 2; }},
        {"offset with two values", [](Layout& l) { l.offsetCount = 2; }},
        {"wrong magic", [](Layout& l) { l.magic = 43; }},
    };
    for (const auto& c : cases) {
        // Each forge is tried in both byte orders, since every field is read through the order
        // mark.
        for (bool little : {true, false}) {
            Layout l;
            l.little = little;
            c.forge(l);
            EXPECT_TRUE(zk::exifThumbnailBytes(exifByHand(thumb, l)).isEmpty()) << c.name << (little ? " II" : " MM");
        }
    }
    // Every cut short payload, down to nothing.
    const QByteArray whole = exifByHand(thumb, Layout{});
    // Every length from one byte short of the whole down to empty must be refused, from a
    // thumbnail missing its last byte to a missing prefix.
    for (qsizetype n = whole.size() - 1; n >= 0; --n)
        EXPECT_TRUE(zk::exifThumbnailBytes(whole.left(n)).isEmpty()) << n;
    EXPECT_TRUE(zk::exifThumbnailBytes(QByteArray("Exif\0\0MM", 8)).isEmpty());
    // The same structure behind another six-byte prefix is not EXIF.
    EXPECT_TRUE(zk::exifThumbnailBytes(QByteArray("JFIF\0\0", 6) + whole.mid(6)).isEmpty());
}

TEST(ExifThumbnail, ForgedEmbeddedPicturesFallBackToThePhoto)
{
    QTemporaryDir dir;
    // A thumbnail whose frame claims 60000 x 60000, and one that breaks off after its header.
    QByteArray huge = jpegOf(160, 120, Qt::blue);
    // SOF0 is the baseline frame header the encoder writes; its position must be past the SOI.
    const int sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // After the marker come two length bytes and a precision byte, so sof+5..6 is the height and
    // sof+7..8 the width, each set to 0xEA60 = 60000.
    huge[sof + 5] = char(0xEA), huge[sof + 6] = char(0x60), huge[sof + 7] = char(0xEA), huge[sof + 8] = char(0x60);
    // Cut 40 bytes after the frame header, the thumbnail has headers but no complete picture data.
    const QByteArray cut = jpegOf(160, 120, Qt::blue).left(sof + 40);
    const QByteArray garbage = QByteArray("\xFF\xD8", 2) + QByteArray(300, '\x55');
    for (const QByteArray& thumb : {huge, cut, garbage}) {
        const QString path = dir.filePath("forged.jpg");
        zk::test::writeAll(path, withApp1(jpegOf(800, 600, Qt::red), exifByHand(thumb, Layout{})));
        EXPECT_FALSE(zk::loadExifThumbnail(path, kScanThumbBox).has_value());
        const QImage t = MakeThumbnail(path);
        ASSERT_FALSE(t.isNull());
        // A red pixel here means the full photo was decoded instead of the refused thumbnail.
        EXPECT_GT(t.pixelColor(75, 56).red(), 200);
    }
}

TEST(ExifOrientation, ReadFromAnIndependentWriterAndWrittenForIt)
{
    const QByteArray thumb = jpegOf(160, 120, Qt::blue);
    for (const ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << (order == EXIF_BYTE_ORDER_INTEL ? "II " : "MM ") << orientation);
            // Both writers, both byte orders and all eight valid values must read back unchanged.
            EXPECT_EQ(zk::exifOrientation(exifByLibexif(thumb, order, orientation)), orientation);
            EXPECT_EQ(zk::exifOrientation(exifByHand(thumb, Layout{.little = order == EXIF_BYTE_ORDER_INTEL,
                                                                   .orientation = quint32(orientation)})),
                      orientation);
        }
    }
    // The segment written for a JPEG is whole EXIF to libexif.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QByteArray segment = zk::exifOrientationSegment(orientation);
        ASSERT_TRUE(segment.startsWith("\xFF\xE1"));
        // The big-endian length field must equal the segment size less its two marker bytes.
        ASSERT_EQ((uchar(segment[2]) << 8) | uchar(segment[3]), segment.size() - 2);
        const QByteArray payload = segment.mid(4);
        // libexif parsing the payload on its own confirms the segment is complete EXIF and not
        // just readable by this program's reader.
        ExifData* read = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(payload.constData()),
                                                 unsigned(payload.size()));
        ASSERT_TRUE(read);
        ExifEntry* entry = exif_content_get_entry(read->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->format, EXIF_FORMAT_SHORT);
        EXPECT_EQ(exif_get_short(entry->data, exif_data_get_byte_order(read)), orientation);
        exif_data_unref(read);
        EXPECT_EQ(zk::exifOrientation(payload), orientation);
    }
    // Only 1 to 8 are orientations; anything else gives no segment at all.
    for (const int none : {0, 9, -1})
        EXPECT_TRUE(zk::exifOrientationSegment(none).isEmpty()) << none;

    // In a JPEG's head, in memory and in a file; none without the entry or without EXIF.
    // Stray bytes between segments are skipped as libjpeg skips them.
    QTemporaryDir dir;
    const QByteArray photo = jpegOf(80, 60, Qt::red);
    const QByteArray six = withApp1(photo, exifByLibexif(thumb, EXIF_BYTE_ORDER_MOTOROLA, 6));
    // SOI (2 bytes), the APP1 marker (2) and the length, which counts its own two bytes, give the
    // index of the first byte after the EXIF segment.
    const qsizetype afterExif = 2 + 2 + ((uchar(six[4]) << 8) | uchar(six[5]));
    const struct {
        const char* name;
        QByteArray bytes;
        int orientation;
    } files[] = {
        {"six.jpg", six, 6},
        {"stray.jpg", six.left(afterExif) + "x" + six.mid(afterExif), 6},
        {"strays.jpg",
         six.left(2) + QByteArray("\x00\xFF\x00\xFF", 4) + six.mid(2, afterExif - 2) + "\xFF\x00" + six.mid(afterExif),
         6},
        {"thumbonly.jpg", withApp1(photo, exifByLibexif(thumb, EXIF_BYTE_ORDER_INTEL)), 0},
        {"plain.jpg", photo, 0},
        {"notjpeg.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + exifByLibexif(thumb, EXIF_BYTE_ORDER_INTEL, 6), 0},
    };
    for (const auto& f : files) {
        zk::test::writeAll(dir.filePath(f.name), f.bytes);
        // The same bytes are read from memory and from the file, and both must agree.
        EXPECT_EQ(zk::jpegOrientation(f.bytes), f.orientation) << f.name;
        EXPECT_EQ(zk::readJpegOrientation(dir.filePath(f.name)), f.orientation) << f.name;
    }
    // A file that does not exist reads as no orientation rather than failing.
    EXPECT_EQ(zk::readJpegOrientation(dir.filePath("missing.jpg")), 0);
    // A copy made of the photo with a stray byte keeps its orientation.
    const auto copy = zk::convertToJpeg(dir.filePath("stray.jpg"), 90);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(zk::test::carriesOrientation(*copy, 6));
}

TEST(ExifOrientation, ForgedEntriesAndStructuresGiveNone)
{
    const QByteArray thumb = jpegOf(160, 120, Qt::blue);
    const struct {
        const char* name;
        std::function<void(Layout&)> forge;
    } cases[] = {
        {"value 0", [](Layout& l) { l.orientation = 0; }},
        {"value 9", [](Layout& l) { l.orientation = 9; }},
        {"ASCII entry", [](Layout& l) { l.orientationType = 2; }},
        {"two values", [](Layout& l) { l.orientationCount = 2; }},
        {"IFD0 past the end", [](Layout& l) { l.ifd0 = 0x7FFFFFFFu; }},
        {"IFD0 inside the header", [](Layout& l) { l.ifd0 = 2; }},
        {"IFD0 with too many entries", [](Layout& l) { l.entries0 = 0xFFFF; }},
        {"wrong magic", [](Layout& l) { l.magic = 43; }},
    };
    for (const auto& c : cases) {
        for (bool little : {true, false}) {
            // Starting from orientation 6 means any non-zero result shows the forged field was not
            // caught.
            Layout l{.little = little, .orientation = 6};
            c.forge(l);
            EXPECT_EQ(zk::exifOrientation(exifByHand(thumb, l)), 0) << c.name << (little ? " II" : " MM");
        }
    }
    // Every cut short payload gives the orientation or none, never a read past its end.
    const QByteArray whole = exifByHand(thumb, Layout{.orientation = 6});
    for (qsizetype n = whole.size() - 1; n >= 0; --n) {
        const int read = zk::exifOrientation(whole.left(n));
        // The orientation can only be read once the six-byte prefix and the first 26 TIFF bytes
        // (header, IFD0's count, entry and link) are all present; any shorter cut must give 0.
        EXPECT_TRUE(read == 0 || (read == 6 && n >= 6 + 26)) << n;
    }
    // The same structure behind a non-EXIF prefix must not be read.
    EXPECT_EQ(zk::exifOrientation(QByteArray("JFIF\0\0", 6) + whole.mid(6)), 0);
}
