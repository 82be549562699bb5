// The archive's rules: reading an archived photo's description file, the
// order settings it restores, the photos an order shows, and deletion that
// never reaches outside the archive.
#include "TestSupport.h"
#include "disc/rules/Archive.h"
#include "lab/rules/OrderDescription.h"
#include "platform/text/Win1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Tests the archive rules. ReadArchivedPhoto turns a description file, given as Base64 lines or as
// plain Windows-1250 text starting with "[", into a format caption, a copies caption, a paper and
// WYMUS, with defaults when there is none. ApplyArchivedPhoto maps paper and WYMUS onto the
// order's paper code and forced-format box, and ArchivedOrderPhotos lists an order's .jpg files.
// IsArchiveEntryName and DeleteArchiveEntry keep deletion to the archive folder's direct entries;
// the ArchiveDelete fixture puts a sibling folder next to the archive whose files must outlive
// every deletion.
QByteArray plain(const QString& text)
{
    return zk::toWin1250(text);
}

QByteArray encoded(const QStringList& lines)
{
    return EncodeOrderDescription(lines);
}

TEST(ArchiveReader, CaptionsAndValuesFromTheDescription)
{
    // bytes is nullopt for a missing file; described tells whether the reader treated the bytes as
    // a description.
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
        QString format, copies, paper, wymus;
        bool described;
    };
    const QString header = "[Zenkavo Client 3.67p]";
    // Traced: FORMAT=13x18 with GRAD=Błysk gives "13x18 błyszczący". A surface in small letters
    // gives only "10x15". A missing or empty file falls back to "10x15 matowy" and one copy with
    // described false. Bytes that are neither form give empty values yet count as described.
    const Case cases[] = {
        {"base64 as the sending thread writes it",
         encoded({header, "FORMAT=13x18", QString::fromUtf8("GRAD=Błysk"), "PAPIER=Kodak", "KOPIE=2", "WYMUS=0"}),
         QString::fromUtf8("13x18 błyszczący"), "Liczba kopii: 2", "Kodak", "0", true},
        {"plain text beginning with [",
         plain(header + "\r\nFORMAT=10x15\r\nGRAD=Matowy\r\nKOPIE=3\r\nPAPIER=Theta\r\n"), "10x15 matowy",
         "Liczba kopii: 3", "Theta", "", true},
        {"keys regardless of case, the first line wins",
         plain(header + "\nformat=9x13\nFORMAT=20x30\nGrad=Jedwab\nkopie=4\nKOPIE=5\n"), "9x13 jedwab",
         "Liczba kopii: 4", "", "", true},
        {"metallic", plain(header + "\nFORMAT=15x21\nGRAD=Metalik\nKOPIE=1\n"), "15x21 metalik", "Liczba kopii: 1", "",
         "", true},
        {"a surface in small letters adds no word", plain(header + "\nFORMAT=10x15\nGRAD=matowy\nKOPIE=1\n"), "10x15",
         "Liczba kopii: 1", "", "", true},
        {"missing file", std::nullopt, "10x15 matowy", "Liczba kopii: 1", "", "", false},
        {"empty file", QByteArray(), "10x15 matowy", "Liczba kopii: 1", "", "", false},
        {"neither plain nor Base64 gives empty values", QByteArray("\x01\x02 ?!"), "", "Liczba kopii: ", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchivedPhotoReading r = ReadArchivedPhoto(c.bytes);
        EXPECT_EQ(r.FormatCaption, c.format);
        EXPECT_EQ(r.CopiesCaption, c.copies);
        EXPECT_EQ(r.paper, c.paper);
        EXPECT_EQ(r.wymus, c.wymus);
        EXPECT_EQ(r.described, c.described);
    }
}

// The description is the photo's name with ".ftn" in place of its extension, so IMG_1.JPG finds
// IMG_1.ftn. IMG_2.jpg has none and gets the defaults.
TEST(ArchiveReader, TheDescriptionLiesBesideThePhotoUnderFtn)
{
    QTemporaryDir dir;
    zk::test::writeAll(dir.filePath("IMG_1.JPG"), "x");
    zk::test::writeAll(dir.filePath("IMG_1.ftn"), encoded({"[x]", "FORMAT=13x18", "KOPIE=7"}));
    zk::test::writeAll(dir.filePath("IMG_2.jpg"), "x");
    EXPECT_EQ(ReadArchivedPhotoFile(dir.filePath("IMG_1.JPG")).CopiesCaption, "Liczba kopii: 7");
    const ArchivedPhotoReading lone = ReadArchivedPhotoFile(dir.filePath("IMG_2.jpg"));
    EXPECT_EQ(lone.FormatCaption, "10x15 matowy");
    EXPECT_EQ(lone.CopiesCaption, "Liczba kopii: 1");
}

TEST(ArchiveReader, PaperAndFormatModeFollowEachPhoto)
{
    // Settings are written {PaperCode, WymusBox}, the order the checks below compare them in.
    struct Case {
        const char* name;
        ArchiveOrderSettings before;
        QString paper, wymus;
        bool described;
        ArchiveOrderSettings after;
    };
    // Traced: Kodak sets code 1 and AGFA code 0, while Fuji keeps the code it had. Theta, or a
    // code 4 already kept, sets 4 and always forces. WYMUS is read as a whole number: non-zero
    // forces and letters count as 0. Paper names compare with their case, and a photo without a
    // description changes nothing.
    const Case cases[] = {
        {"Kodak, dynamic", {0, true}, "Kodak", "0", true, {1, false}},
        {"AGFA, forced", {1, false}, "AGFA", "1", true, {0, true}},
        {"Theta forces the format whatever WYMUS says", {1, false}, "Theta", "0", true, {4, true}},
        {"Fuji keeps the paper code", {0, false}, "Fuji", "1", true, {0, true}},
        {"a kept Theta still forces", {4, false}, "Fuji", "0", true, {4, true}},
        {"paper names compare exactly", {0, false}, "kodak", "0", true, {0, false}},
        {"letters in WYMUS count as 0", {1, true}, "Kodak", "tak", true, {1, false}},
        {"any whole number but 0 forces", {1, false}, "Kodak", "-2", true, {1, true}},
        {"no description changes nothing", {0, true}, "Kodak", "0", false, {0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchivedPhotoReading photo;
        photo.paper = c.paper;
        photo.wymus = c.wymus;
        photo.described = c.described;
        const ArchiveOrderSettings s = ApplyArchivedPhoto(c.before, photo);
        EXPECT_EQ(s.PaperCode, c.after.PaperCode);
        EXPECT_EQ(s.WymusBox, c.after.WymusBox);
    }
}

// Only files and links whose names end in ".jpg", in any case, count. The folder f.jpg, the
// dangling link, .jpeg, .png, .ftn and the bare name "jpg" are left out, and a missing folder
// gives an empty list.
TEST(ArchiveFolder, PhotosAreJpgFilesByNameRegardlessOfCase)
{
    QTemporaryDir dir;
    for (const char* name : {"b.JPG", "A.jpg", "c.Jpg", "a.ftn", "d.png", "e.jpeg", "jpg"})
        zk::test::writeAll(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("f.jpg"); // a folder is no photo
    // The link test needs POSIX symlink from unistd.h.
    ASSERT_EQ(::symlink(qPrintable(dir.filePath("A.jpg")), qPrintable(dir.filePath("link.jpg"))), 0);
    ASSERT_EQ(::symlink("nowhere", qPrintable(dir.filePath("broken.jpg"))), 0);

    QStringList names;
    for (const QString& p : ArchivedOrderPhotos(dir.path()))
        names << QFileInfo(p).fileName();
    EXPECT_EQ(names, (QStringList{"A.jpg", "b.JPG", "c.Jpg", "link.jpg"}));
    EXPECT_TRUE(ArchivedOrderPhotos(dir.filePath("missing")).isEmpty());
}

// Empty names, "." and "..", and names holding either slash are refused; other names starting with
// dots are direct entries.
TEST(ArchiveFolder, OnlyDirectEntriesMayBeDeleted)
{
    for (const char* name : {"", ".", "..", "a/b", "../x", "a\\b", "/etc"})
        EXPECT_FALSE(IsArchiveEntryName(QString::fromUtf8(name))) << name;
    for (const char* name : {"2026-01-02-10-11", "2026-01-02-10-11 0", "plik.txt", "..a", ".ukryty"})
        EXPECT_TRUE(IsArchiveEntryName(QString::fromUtf8(name))) << name;
}

// A temporary root holding Archiwum and a sibling "outside" folder, with keep files on two levels
// that each deletion must leave as they were.
class ArchiveDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = root.filePath("Archiwum");
        outside = root.filePath("outside");
        QDir().mkpath(archive);
        QDir().mkpath(outside + "/inner");
        zk::test::writeAll(outside + "/keep.jpg", "keep");
        zk::test::writeAll(outside + "/inner/keep.ftn", "keep");
    }

    void expectOutsideUntouched() const
    {
        EXPECT_EQ(zk::test::readAll(outside + "/keep.jpg"), "keep");
        EXPECT_EQ(zk::test::readAll(outside + "/inner/keep.ftn"), "keep");
        EXPECT_TRUE(QFileInfo(outside).isDir());
    }

    // A dangling link counts as present: QFileInfo::exists follows links and would miss it, so
    // isSymLink is checked too.
    bool present(const QString& name) const
    {
        const QFileInfo info(archive + "/" + name);
        return info.isSymLink() || info.exists();
    }

    QTemporaryDir root;
    QString archive;
    QString outside;
};

// Links inside the order are removed as links; their targets, the outside folder and keep.jpg,
// stay. Hidden files go with the rest.
TEST_F(ArchiveDelete, AnOrderFolderGoesWithItsFilesAndLinksButNothingTheyPointAt)
{
    const QString order = archive + "/2026-01-02-10-11";
    QDir().mkpath(order);
    zk::test::writeAll(order + "/IMG_1.jpg", "x");
    zk::test::writeAll(order + "/IMG_1.ftn", "x");
    zk::test::writeAll(order + "/.hidden", "x");
    ASSERT_EQ(::symlink(qPrintable(outside), qPrintable(order + "/to-outside")), 0);
    ASSERT_EQ(::symlink(qPrintable(outside + "/keep.jpg"), qPrintable(order + "/photo.jpg")), 0);

    const ArchiveDeletion d = DeleteArchiveEntry(archive, "2026-01-02-10-11");
    EXPECT_TRUE(d.gone);
    EXPECT_TRUE(d.failures.isEmpty()) << d.failures.join(' ').toStdString();
    EXPECT_FALSE(present("2026-01-02-10-11"));
    expectOutsideUntouched();
}

// A plain file, a link to a folder and a dangling link are each removed as themselves.
TEST_F(ArchiveDelete, FilesAndLinksListedAsEntriesGoAsThemselves)
{
    zk::test::writeAll(archive + "/plik.txt", "x");
    ASSERT_EQ(::symlink(qPrintable(outside), qPrintable(archive + "/link-order")), 0);
    ASSERT_EQ(::symlink("nowhere", qPrintable(archive + "/dangling")), 0);
    for (const char* name : {"plik.txt", "link-order", "dangling"}) {
        SCOPED_TRACE(name);
        const ArchiveDeletion d = DeleteArchiveEntry(archive, name);
        EXPECT_TRUE(d.gone);
        EXPECT_TRUE(d.failures.isEmpty());
        EXPECT_FALSE(present(name));
    }
    expectOutsideUntouched();
    // An entry already gone is simply gone.
    EXPECT_TRUE(DeleteArchiveEntry(archive, "plik.txt").gone);
}

// Each refused name reports gone false with exactly one failure. Archiwum-obok.txt begins with the
// archive's name and must still survive.
TEST_F(ArchiveDelete, NamesOutsideTheArchiveDeleteNothing)
{
    zk::test::writeAll(root.filePath("Archiwum-obok.txt"), "keep");
    for (const char* name : {"..", ".", "", "../outside", "../Archiwum-obok.txt"}) {
        SCOPED_TRACE(name);
        const ArchiveDeletion d = DeleteArchiveEntry(archive, QString::fromUtf8(name));
        EXPECT_FALSE(d.gone);
        EXPECT_EQ(d.failures.size(), 1);
    }
    expectOutsideUntouched();
    EXPECT_TRUE(QFileInfo(archive).isDir());
    EXPECT_EQ(zk::test::readAll(root.filePath("Archiwum-obok.txt")), "keep");
}

TEST_F(ArchiveDelete, WhatCannotBeRemovedIsReportedAndTheOrderStays)
{
    // A folder inside an order is not entered: it and the order stay.
    const QString order = archive + "/2026-01-02-10-11";
    QDir().mkpath(order + "/sub");
    zk::test::writeAll(order + "/sub/x.jpg", "x");
    zk::test::writeAll(order + "/IMG_1.jpg", "x");

    // Removal goes on past what it cannot remove: IMG_1.jpg goes, sub is not entered, the only
    // failure is sub's path, and the order folder stays.
    const ArchiveDeletion d = DeleteArchiveEntry(archive, "2026-01-02-10-11");
    EXPECT_FALSE(d.gone);
    EXPECT_EQ(d.failures, QStringList{order + "/sub"});
    EXPECT_TRUE(present("2026-01-02-10-11"));
    EXPECT_FALSE(QFileInfo::exists(order + "/IMG_1.jpg"));
    EXPECT_TRUE(QFileInfo::exists(order + "/sub/x.jpg"));
}

} // namespace
