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
    EXPECT_EQ(zk::fromBgr(0xD1D3D4), QColor(0xD4, 0xD3, 0xD1));
    EXPECT_EQ(zk::fromBgr(0x800000), QColor(0, 0, 0x80));  // navy
    EXPECT_EQ(zk::fromBgr(0x0000FF), QColor(0xFF, 0, 0));
}

TEST(AppDir, HonoursZenkavoHomeElseTheExecutableFolder)
{
    {
        zk::test::TempHome home;
        EXPECT_EQ(zk::AppDir(), home.path());
        EXPECT_EQ(zk::AppFile("zenkavo.ini"), home.path() + "/zenkavo.ini");
    }
    const QByteArray saved = qgetenv("ZENKAVO_HOME");
    qunsetenv("ZENKAVO_HOME");
    EXPECT_EQ(zk::AppDir(), QCoreApplication::applicationDirPath());
    qputenv("ZENKAVO_HOME", saved);
}

TEST(Guarded, EndsSilentlyOnAnyFailure)
{
    EXPECT_TRUE(zk::guarded("ok", [] {}));
    EXPECT_FALSE(zk::guarded("std", [] { throw std::runtime_error("x"); }));
    EXPECT_FALSE(zk::guarded("other", [] { throw 42; }));
}

TEST(Files, CopiesNeverReplaceAndFollowLinks)
{
    using Copy = bool (*)(const QString&, const QString&);
    for (const auto& [name, copy] : {std::pair<const char*, Copy>{"copy", zk::copyNoReplace},
                                     std::pair<const char*, Copy>{"link or copy", zk::linkOrCopyNoReplace}}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString photo = dir.filePath("a.jpg");
        zk::test::writeAll(photo, "zdjecie");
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

}  // namespace
