// Folder scan rules: the photo name filter, which entries are listed, entry paths,
// the picture each file gets, and the thumbnails.
#include "order/rules/FolderScan.h"
#include "platform/image/Codecs.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TEST(FolderScan, PhotoNamesByTheirLastFourCharacters)
{
    const struct {
        const char* name;
        bool photo;
    } cases[] = {
        {"a.jpg", true},       {"A.JPG", true},   {"x.Tif", true},   {"b.jpeg", true},     {"B.JPEG", true},
        {"jpeg", true},        {"Jpeg", true},    {".jpg", true},    {"c.png", true},      {"c.PnG", true},
        {"d.tga", true},       {"e.bmp", true},   {"f.pdf", true},   {"F.PDF", true},      {"xjpeg", true},
        {"zdjęcie.JPG", true}, {"a.tiff", false}, {"a.jpe", false},  {"a.gif", false},     {"jpg", false},
        {"", false},           {"ajpg", false},   {"a.jpg ", false}, {"a.jpg.txt", false}, {"a.jp g", false},
        {"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPhotoName(QString::fromUtf8(c.name)), c.photo) << c.name;
}

TEST(FolderScan, ListedEntriesArePhotoFilesOrEntriesThatCannotBeOpened)
{
    const struct {
        const char* name;
        EntryKind kind;
        bool listed;
    } cases[] = {
        {"a.jpg", EntryKind::File, true},      {"a.jpg", EntryKind::Folder, false},
        {"a.jpg", EntryKind::Special, false},  {"a.jpg", EntryKind::Unreadable, true},
        {"notes.txt", EntryKind::File, false}, {"notes.txt", EntryKind::Unreadable, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsListedEntry(c.name, c.kind), c.listed) << c.name << " " << int(c.kind);
}

TEST(FolderScan, EntryPathsHaveOneSeparator)
{
    EXPECT_EQ(ScanEntryPath("/photos", "a.jpg"), "/photos/a.jpg");
    EXPECT_EQ(ScanEntryPath("/photos/", "a.jpg"), "/photos/a.jpg");
    EXPECT_EQ(ScanEntryPath("/", "a.jpg"), "/a.jpg");
}

TEST(FolderScan, PictureKindByNameAndPreviews)
{
    EXPECT_EQ(ScanPictureFor("/p/x.PDF", true), ScanPicture::Pdf);
    EXPECT_EQ(ScanPictureFor("/p/x.pdf", false), ScanPicture::Pdf);
    EXPECT_EQ(ScanPictureFor("/p/x.jpg", true), ScanPicture::Decode);
    EXPECT_EQ(ScanPictureFor("/p/x.jpg", false), ScanPicture::Placeholder);
    EXPECT_EQ(ScanPictureFor("/p.pdf/x.png", true), ScanPicture::Decode);
}

TEST(FolderScan, ListingSkipsFoldersAndSpecialFilesAndKeepsHiddenAndBrokenOnes)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    zk::test::writeAll(f + "/photo.jpg",
                       zk::encodeJpeg(zk::test::solidImage({40, 30}, Qt::red, QImage::Format_RGB32), 90).value());
    zk::test::solidImage({20, 20}, Qt::green, QImage::Format_RGB32).save(f + "/pic.PNG");
    zk::test::writeAll(f + "/doc.pdf", "%PDF-1.4\n");
    zk::test::writeAll(f + "/broken.jpg", "\xFF\xD8\xFF garbage");
    zk::test::writeAll(f + "/.hidden.jpeg",
                       zk::encodeJpeg(zk::test::solidImage({8, 8}, Qt::blue, QImage::Format_RGB32), 90).value());
    zk::test::writeAll(f + "/notes.txt", "x");
    ASSERT_TRUE(QDir(f).mkdir("sub.jpg"));
    ASSERT_TRUE(QFile::link(f + "/nowhere.jpg", f + "/gone.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(f + "/pipe.jpg").constData(), 0600), 0);

    const QStringList listed = ListPhotoFiles(f);
    EXPECT_EQ(sorted(listed), sorted({f + "/photo.jpg", f + "/pic.PNG", f + "/doc.pdf", f + "/broken.jpg",
                                      f + "/.hidden.jpeg", f + "/gone.jpg"}));
    // A folder given with its separator lists the same paths.
    EXPECT_EQ(ListPhotoFiles(f + "/"), listed);
    EXPECT_TRUE(ListPhotoFiles(f + "/missing").isEmpty());
    EXPECT_TRUE(ListPhotoFiles(QString()).isEmpty());

    // The listing ends as soon as the stop is set after an entry.
    int asked = 0;
    const QStringList stopped = ListPhotoFiles(f, [&] { return ++asked >= 2; });
    EXPECT_EQ(asked, 2);
    EXPECT_LE(stopped.size(), 2);
}

TEST(FolderScan, NamesThatAreNotUtf8AreNotListed)
{
    // No QString names such a file: it is left out rather than listed under a
    // name that opens nothing.
    QTemporaryDir dir;
    const QString f = dir.path();
    zk::test::writeAll(f + "/a.jpg", "x");
    const QByteArray raw = QFile::encodeName(f) + "/zdj\xEA"
                                                  "cie.jpg"; // Latin-2, not UTF-8
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ListPhotoFiles(f), QStringList{f + "/a.jpg"});
}

TEST(FolderScan, ListingFollowsTheNameOrderOfTheOldFileSystem)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    const QStringList expected = {"a.png",        "b.JPG",        "DSCF0001.JPG", "DSC_0001.JPG", "dsc_0002.jpg",
                                  "IMG_0002.jpg", "img_0010.JPG", "IMG_1002.jpg", "zdjęcie.jpg",  "Żaba.jpg"};
    for (const QString& name : expected)
        zk::test::writeAll(f + "/" + name, "x");
    QStringList paths;
    for (const QString& name : expected)
        paths << f + "/" + name;
    EXPECT_EQ(ListPhotoFiles(f), paths);
}

TEST(FolderScan, ThumbnailsFitTheCellAndKeepTheirColours)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    zk::test::writeAll(f + "/wide.jpg",
                       zk::encodeJpeg(zk::test::solidImage({1800, 1200}, Qt::red, QImage::Format_RGB32), 90).value());
    zk::test::writeAll(f + "/tall.jpg",
                       zk::encodeJpeg(zk::test::solidImage({300, 1200}, Qt::blue, QImage::Format_RGB32), 90).value());
    zk::test::writeAll(f + "/small.jpg",
                       zk::encodeJpeg(zk::test::solidImage({100, 50}, Qt::green, QImage::Format_RGB32), 90).value());
    zk::test::solidImage({300, 300}, QColor(0, 128, 0, 128), QImage::Format_ARGB32).save(f + "/alpha.png");
    zk::test::solidImage({600, 300}, Qt::yellow, QImage::Format_RGB32).save(f + "/plain.bmp", "BMP");
    zk::test::writeAll(f + "/broken.jpg", "\xFF\xD8\xFF\xE0 not a photo");
    zk::test::writeAll(f + "/empty.png", "");
    ASSERT_TRUE(QFile::link(f + "/nowhere.jpg", f + "/gone.jpg"));

    const struct {
        const char* name;
        QSize size; // empty: no thumbnail
        QColor centre;
        bool alpha;
    } cases[] = {
        {"wide.jpg", {150, 100}, Qt::red, false},
        {"tall.jpg", {35, 140}, Qt::blue, false},
        {"small.jpg", {100, 50}, Qt::green, false},
        {"alpha.png", {140, 140}, QColor(0, 128, 0, 128), true},
        {"plain.bmp", {150, 75}, Qt::yellow, false},
        {"broken.jpg", {}, {}, false},
        {"empty.png", {}, {}, false},
        {"gone.jpg", {}, {}, false},
    };
    for (const auto& c : cases) {
        const QImage t = MakeThumbnail(f + "/" + c.name);
        if (c.size.isEmpty()) {
            EXPECT_TRUE(t.isNull()) << c.name;
            continue;
        }
        ASSERT_FALSE(t.isNull()) << c.name;
        EXPECT_EQ(t.size(), c.size) << c.name;
        EXPECT_EQ(t.hasAlphaChannel(), c.alpha) << c.name;
        if (!c.alpha) {
            EXPECT_EQ(t.format(), QImage::Format_RGB888) << c.name; // 3 bytes a pixel in the list
        }
        const QColor got = t.pixelColor(t.width() / 2, t.height() / 2);
        EXPECT_NEAR(got.red(), c.centre.red(), 6) << c.name;
        EXPECT_NEAR(got.green(), c.centre.green(), 6) << c.name;
        EXPECT_NEAR(got.blue(), c.centre.blue(), 6) << c.name;
        EXPECT_NEAR(got.alpha(), c.centre.alpha(), 6) << c.name;
    }
}
