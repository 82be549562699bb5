#include "TestSupport.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"

#include <QCoreApplication>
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

}  // namespace
