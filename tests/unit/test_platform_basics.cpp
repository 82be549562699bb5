/*
 * Unit tests for platform helpers: reading colours stored in BGR order, finding the application
 * folder, running code that may throw, ordering file names, choosing mounted volumes from a mount
 * table, and copying files without replacing any. Each test feeds fixed inputs to a zk function
 * and compares the result with expected values. File tests work inside a QTemporaryDir, so nothing
 * they write outlives the test. The AppDir test changes a process environment variable and puts it
 * back before it ends.
 */
#include "TestSupport.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/Guarded.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Colors, FromBgrSwapsBlueAndRed)
{
    // The value is read as BGR. The low byte 0xD4 becomes red, the middle byte 0xD3 stays green
    // and the high byte 0xD1 becomes blue, giving QColor(0xD4, 0xD3, 0xD1).
    EXPECT_EQ(zk::fromBgr(0xD1D3D4), QColor(0xD4, 0xD3, 0xD1));
    EXPECT_EQ(zk::fromBgr(0x800000), QColor(0, 0, 0x80)); // navy
    EXPECT_EQ(zk::fromBgr(0x0000FF), QColor(0xFF, 0, 0));
}

TEST(AppDir, HonoursZenkavoHomeElseTheExecutableFolder)
{
    {
        // The inner block ends TempHome's lifetime before the fallback to the executable folder is
        // checked below.
        zk::test::TempHome home;
        EXPECT_EQ(zk::AppDir(), home.path());
        EXPECT_EQ(zk::AppFile("zenkavo.ini"), home.path() + "/zenkavo.ini");
    }
    // The variable is saved before it is unset and restored afterwards, so later tests see the
    // same environment as before.
    const QByteArray saved = qgetenv("ZENKAVO_HOME");
    qunsetenv("ZENKAVO_HOME");
    EXPECT_EQ(zk::AppDir(), QCoreApplication::applicationDirPath());
    qputenv("ZENKAVO_HOME", saved);
}

TEST(Guarded, EndsSilentlyOnAnyFailure)
{
    // guarded returns true when the callable finishes and false when it throws. This holds for a
    // std::exception and for a thrown non-exception value such as an int, and nothing escapes to
    // the test.
    EXPECT_TRUE(zk::guarded("ok", [] {}));
    EXPECT_FALSE(zk::guarded("std", [] { throw std::runtime_error("x"); }));
    EXPECT_FALSE(zk::guarded("other", [] { throw 42; }));
}

TEST(FileNames, OrderedAsTheOldFileSystemOrderedThem)
{
    // Each case gives the expected result of fileNameLess(a, b). The swapped pairs check that the
    // order is strict both ways, and "same" against itself must be false.
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"DSCF0001.JPG", "DSC_0001.JPG", true}, // F before _ once folded to capitals
        {"DSC_0001.JPG", "DSCF0001.JPG", false},
        {"dscf0001.jpg", "DSC_0001.JPG", true}, // letter case does not count
        {"a.jpg", "B.jpg", true},
        {"IMG_0002.jpg", "img_0010.jpg", true},
        {"img_9.jpg", "IMG_10.jpg", false}, // code units, not numbers
        {"abc", "abcd", true},
        {"Żaba.jpg", "zebra.jpg", false}, // beyond Z
        {"ą.jpg", "Ą.jpg", false},        // equal but for case: ordinal, capital first
        {"Ą.jpg", "ą.jpg", true},
        {"same", "same", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::fileNameLess(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.less) << c.a << " < " << c.b;

    // sortFileNames sorts in place with the same order. For example, img_0001.jpg and IMG_0010.JPG
    // fold to IMG_0001 and IMG_0010, which first differ at '0' versus '1', so the lower-case name
    // comes first.
    QStringList names{"IMG_0010.JPG", "DSC_0001.JPG", "img_0001.jpg", "DSCF0001.JPG", "a.png"};
    zk::sortFileNames(names);
    EXPECT_EQ(names, (QStringList{"a.png", "DSCF0001.JPG", "DSC_0001.JPG", "img_0001.jpg", "IMG_0010.JPG"}));
}

TEST(Volumes, OnlyDrivesACustomerReadsPhotosFrom)
{
    // The home folder is passed in so that volumes mounted beneath it are rejected, as the
    // /home/jan/usb case shows.
    const QString home = "/home/jan";
    const struct {
        const char* root;
        const char* device;
        bool listed;
    } cases[] = {
        {"/media/jan/KARTA", "/dev/sdb1", true},
        {"/run/media/jan/USB", "/dev/sdc1", true},
        {"/mnt/zdjecia", "/dev/mmcblk0p1", true},
        {"/dane", "/dev/nvme0n1p3", true},
        {"/", "/dev/sda2", false},
        {"/boot/efi", "/dev/sda1", false},
        {"/var", "/dev/sda3", false},
        {"/home", "/dev/sda4", false},
        {"/home/jan/usb", "/dev/sdd1", false}, // shown under the home folder
        {"/snap/core/1", "/dev/loop3", false},
        {"/media/jan/obraz", "/dev/loop0", false},
        {"/run/user/1000", "tmpfs", false},
        {"/run/lock", "/dev/sda9", false},
        {"/proc", "proc", false},
        {"/mnt/siec", "//serwer/zdjecia", false},
        {"/etc/hosts", "/dev/sda2", false},
    };
    // Rejected cases include system folders, loop devices, pseudo file systems such as tmpfs and
    // proc, a network share and a single mounted file. Mounts under /media, /run/media, /mnt and
    // other top-level folders are listed.
    for (const auto& c : cases)
        EXPECT_EQ(zk::isCustomerVolume(c.root, c.device, home), c.listed) << c.root;
}

TEST(Volumes, TheMountTableAloneNamesTheCandidates)
{
    // Any number of optional fields before "-", escaped names, volumes mounted
    // over each other, network shares and lines that cannot be read.
    const QByteArray table = "22 28 0:21 / /proc rw,relatime shared:12 - proc proc rw\n"
                             "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                             "30 28 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                             "40 28 8:17 / /media/jan/MOJA\\040KARTA rw,nosuid shared:5 master:1 propagate_from:2 - "
                             "vfat /dev/sdb1 rw,uid=1000\n"
                             "41 28 8:33 / /media/jan/NTFS rw - fuseblk /dev/sdc1 rw,user_id=0\n"
                             "42 28 0:50 / /mnt/nas rw - nfs4 serwer:/zdjecia rw,hard\n"
                             "43 28 0:51 / /mnt/siec rw - cifs //serwer/zdjecia rw\n"
                             "44 28 0:52 / /media/jan/ssh rw - fuse.sshfs jan@serwer: rw\n"
                             "45 28 8:49 / /mnt/karta rw - vfat /dev/sdd1 rw\n"
                             "46 45 0:53 / /mnt/karta rw - tmpfs tmpfs rw\n"
                             "47 28 0:54 / /mnt/aparat rw - tmpfs tmpfs rw\n"
                             "48 47 8:65 / /mnt/aparat rw - exfat /dev/sde1 rw\n"
                             "49 28 7:0 / /media/jan/obraz ro - iso9660 /dev/loop0 ro\n"
                             "50 28 254:0 /etc/hosts /etc/hosts rw - ext4 /dev/sda2 rw\n"
                             "51 28 8:81 / /media/jan/\\351 rw - vfat /dev/sdf1 rw\n"
                             "52 28 8:97 / /dane\\134stare rw - ext4 /dev/sdg1\n"
                             "53 28 8:113 / /media/bez/kreski rw vfat /dev/sdh1 rw\n"
                             "54 28 8:114 / /media/bez/zrodla rw - vfat\n"
                             "55 28 8:115 / media/wzgledna rw - vfat /dev/sdh2 rw\n"
                             "\n"
                             "smieci\n";
    // Each entry pairs the unescaped mount point with the line's first field. The \040 escape
    // becomes a space and \134 becomes a backslash. The result is ordered by path, not by table
    // order. /mnt/karta is dropped because a tmpfs is mounted over it, while /mnt/aparat keeps id
    // 48 of the exfat volume on top. Lines with no "-", no device or a relative mount point are
    // skipped, as are nfs, cifs, sshfs, loop and single-file mounts.
    const QList<zk::MountedVolume> expected{
        {"/dane\\stare", "52"}, {"/media/jan/MOJA KARTA", "40"}, {"/media/jan/NTFS", "41"}, {"/mnt/aparat", "48"}};
    EXPECT_EQ(zk::customerMounts(table, "/home/jan"), expected);
    // An empty table gives an empty list rather than an error.
    EXPECT_TRUE(zk::customerMounts({}, "/home/jan").isEmpty());
}

TEST(Files, CopiesNeverReplaceAndFollowLinks)
{
    using Copy = bool (*)(const QString&, const QString&);
    // Both copy helpers go through the same checks, and SCOPED_TRACE names the helper when a check
    // fails.
    for (const auto& [name, copy] : {std::pair<const char*, Copy>{"copy", zk::copyNoReplace},
                                     std::pair<const char*, Copy>{"link or copy", zk::linkOrCopyNoReplace}}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString photo = dir.filePath("a.jpg");
        zk::test::writeAll(photo, "zdjecie");
        // link.jpg is a symbolic link to the photo, used below to show that the helpers copy what
        // the link points to.
        ASSERT_TRUE(QFile::link(photo, dir.filePath("link.jpg")));
        zk::test::writeAll(dir.filePath("taken.jpg"), "inny");

        EXPECT_TRUE(copy(photo, dir.filePath("b.jpg")));
        EXPECT_EQ(zk::test::readAll(dir.filePath("b.jpg")), "zdjecie");
        // A link is followed: the copy is the photo, not a second link.
        EXPECT_TRUE(copy(dir.filePath("link.jpg"), dir.filePath("c.jpg")));
        EXPECT_FALSE(QFileInfo(dir.filePath("c.jpg")).isSymLink());
        EXPECT_EQ(zk::test::readAll(dir.filePath("c.jpg")), "zdjecie");
        // Nothing is replaced, and a missing photo copies nothing.
        EXPECT_FALSE(copy(photo, dir.filePath("taken.jpg")));
        EXPECT_EQ(zk::test::readAll(dir.filePath("taken.jpg")), "inny");
        EXPECT_FALSE(copy(dir.filePath("nie ma.jpg"), dir.filePath("d.jpg")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("d.jpg")));
        // Deleting the copy leaves the photo.
        EXPECT_TRUE(QFile::remove(dir.filePath("b.jpg")));
        EXPECT_EQ(zk::test::readAll(photo), "zdjecie");
    }
}

TEST(Files, SameContentComparesTheBytes)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath("a.jpg");
    zk::test::writeAll(photo, "zdjecie");
    zk::test::writeAll(dir.filePath("copy.jpg"), "zdjecie");
    zk::test::writeAll(dir.filePath("other.jpg"), "zdjecia");
    zk::test::writeAll(dir.filePath("longer.jpg"), "zdjecie!");
    ASSERT_TRUE(QFile::link(photo, dir.filePath("symlink.jpg")));
    // link.jpg is whatever linkOrCopyNoReplace produces, and it must compare equal to the photo
    // just as a plain copy and a symbolic link do.
    ASSERT_TRUE(zk::linkOrCopyNoReplace(photo, dir.filePath("link.jpg")));
    // other.jpg has the same length but differs in its last byte. longer.jpg matches as a prefix
    // but has one extra byte. Together they check both the bytes and the length, and a missing
    // file compares as different.
    const std::pair<const char*, bool> cases[] = {
        {"copy.jpg", true},   {"link.jpg", true},    {"symlink.jpg", true},
        {"other.jpg", false}, {"longer.jpg", false}, {"nie ma.jpg", false},
    };
    for (const auto& [name, same] : cases)
        EXPECT_EQ(zk::sameContent(dir.filePath(name), photo), same) << name;
}

} // namespace
