// Test entry point: offscreen platform, private settings folders, then GoogleTest.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // No test may read or overwrite the user's real settings.
    QTemporaryDir privateHome(QDir::tempPath() + "/zk-test-XXXXXX");
    const QString runtimeDir = privateHome.path() + "/runtime";
    const QString configDir = privateHome.path() + "/config";
    QDir().mkpath(runtimeDir);
    QDir().mkpath(configDir);
    QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
    qputenv("XDG_CONFIG_HOME", configDir.toUtf8());
    qputenv("ZENKAVO_HOME", (privateHome.path() + "/home").toUtf8());
    QDir().mkpath(privateHome.path() + "/home");
    // The customer's home folder heads the folder tree; tests keep their photos there.
    qputenv("HOME", (privateHome.path() + "/user").toUtf8());
    QDir().mkpath(privateHome.path() + "/user");

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
