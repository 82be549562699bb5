// The burner over libisofs and libburn, writing to an image file through a
// "stdio:" recorder: the recorder list, a whole burn read back, a write that
// fails, and what the image refuses.
#include "IsoRead.h"
#include "TestSupport.h"
#include "platform/disc/Burner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// ZENKAVO_DISC_IMAGE for the lifetime of the object.
class ImageVariable {
public:
    explicit ImageVariable(const QString& path) : previous_(qgetenv("ZENKAVO_DISC_IMAGE"))
    {
        if (path.isNull())
            qunsetenv("ZENKAVO_DISC_IMAGE");
        else
            qputenv("ZENKAVO_DISC_IMAGE", path.toUtf8());
    }
    ~ImageVariable()
    {
        if (previous_.isNull())
            qunsetenv("ZENKAVO_DISC_IMAGE");
        else
            qputenv("ZENKAVO_DISC_IMAGE", previous_);
    }

private:
    QByteArray previous_;
};

struct DiscBurnerTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<zk::Burner> burner = zk::makeDiscBurner();

    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        zk::test::writeAll(path, content);
        return path;
    }

    // Chooses the image-file recorder for `target`.
    bool chooseImage(const QString& target)
    {
        ImageVariable image(target);
        if (!burner->InitializeASPI())
            return false;
        const QStringList devices = burner->Devices();
        return !devices.isEmpty() && burner->SetDeviceID(devices.first());
    }

    // Starts the write and waits for its end; returns the error text.
    std::optional<QString> burn()
    {
        QSignalSpy done(burner.get(), &zk::Burner::WriteDone);
        if (!burner->BurnCD())
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return done.count() > 0; }, 30000))
            return std::nullopt;
        return done.first().first().toString();
    }
};

TEST_F(DiscBurnerTest, TheImageFileRecorderComesFirstWhenNamed)
{
    ASSERT_TRUE(burner->InitializeASPI());
    const QString target = dir.filePath("disc.iso");
    struct Case {
        const char* name;
        QString variable;
        bool listed;
    };
    const Case cases[] = {
        {"not set", QString(), false},
        {"a file", target, true},
        {"a file in a missing folder", dir.filePath("nie ma/disc.iso"), false},
        {"a folder", dir.path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageVariable image(c.variable);
        const QStringList devices = burner->Devices();
        // Optical drives of the machine may follow; the image file never hides among them.
        EXPECT_EQ(!devices.isEmpty() && devices.first() == "stdio:" + target, c.listed)
            << devices.join(", ").toStdString();
        for (const QString& d : devices.mid(c.listed ? 1 : 0))
            EXPECT_FALSE(d.startsWith("stdio:")) << d.toStdString();
    }
}

TEST_F(DiscBurnerTest, BurnWritesTheFilesUnderTheirNamesWithTheVolumeLabels)
{
    const QString target = dir.filePath("disc.iso");
    // An older, longer image in the way: the new one must not keep its tail.
    zk::test::writeAll(target, QByteArray(3 << 20, 'x'));
    ASSERT_TRUE(chooseImage(target));
    EXPECT_EQ(burner->DiscType(), zk::DiscNone);
    EXPECT_EQ(burner->MaxWriteSpeed(), 0);

    burner->settings.IdVolume = "Zenkavo";
    burner->settings.IdPublisher = "Tordex";
    burner->settings.IdPreparer = "Zenkavo";
    burner->settings.IdSystem = "Windows";
    burner->settings.IdVolumeSet = "Tordex";
    burner->settings.IdApplication = "Zenkavo 3.0";
    const QDateTime date(QDate(7777, 7, 7), QTime(0, 0), Qt::UTC);
    burner->settings.DateCreation = burner->settings.DateModification = date;
    burner->settings.DateEffective = burner->settings.DateExpiration = date;

    QByteArray photo(700000, '\0');
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char((unsigned(i) * 7919u) >> 3);
    const QString names[] = {"00000_IMG_0001.jpg", "00000_IMG_0001.ftn", QString::fromUtf8("00001_żółć ąę.jpg"),
                             "00002_" + QString(60, 'a') + ".jpg"};
    ASSERT_TRUE(burner->LockMedium(true));
    ASSERT_TRUE(burner->LoadMedium(false));
    burner->ClearAll(65535, 8191);
    for (const QString& name : names) {
        const QString path = file(name, photo + name.toUtf8());
        // Photos from long ago: the disc dates its files by the burn.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QFileDevice::FileModificationTime));
        f.close();
        ASSERT_TRUE(burner->InsertFile("\\", path, false)) << burner->LastError().toStdString();
    }
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(burner->Prepare()) << burner->LastError().toStdString();
    const qint64 blocks = burner->GetImageSize();
    EXPECT_GT(blocks, 4 * 700000 / 2048);
    EXPECT_GE(burner->FreeBlocksOnDisc(), blocks);

    const std::optional<QString> error = burn();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, QString());
    EXPECT_FALSE(burner->Writing());
    EXPECT_FALSE(burner->Busy());
    EXPECT_EQ(burner->BytesWritten(), blocks * 2048);
    EXPECT_EQ(QFileInfo(target).size(), blocks * 2048);
    burner->LockMedium(false);

    const std::optional<zk::test::IsoVolume> iso = zk::test::readIso(target);
    ASSERT_TRUE(iso.has_value());
    QStringList expected(std::begin(names), std::end(names));
    expected.sort();
    EXPECT_EQ(QStringList(iso->files.keys()), expected);
    for (const QString& name : names)
        EXPECT_EQ(iso->files.value(name), photo + name.toUtf8()) << name.toStdString();
    EXPECT_EQ(iso->folders, 0);
    // The primary volume descriptor holds its labels in capitals.
    EXPECT_EQ(iso->volumeId, "ZENKAVO");
    EXPECT_EQ(iso->publisherId, "TORDEX");
    EXPECT_EQ(iso->preparerId, "ZENKAVO");
    EXPECT_EQ(iso->systemId, "WINDOWS");
    EXPECT_EQ(iso->volumeSetId, "TORDEX");
    EXPECT_EQ(iso->applicationId, "ZENKAVO 3.0");
    EXPECT_TRUE(iso->creationTime.startsWith("77770707")) << iso->creationTime.toStdString();
    // Only the volume descriptor carries the form's date: every directory
    // record, the root folder's and each file's in both trees, the burn's.
    EXPECT_EQ(iso->jolietTimes.size(), 1 + 4);
    EXPECT_EQ(iso->isoTimes.size(), 1 + 4);
    for (const auto* tree : {&iso->jolietTimes, &iso->isoTimes})
        for (auto it = tree->cbegin(); it != tree->cend(); ++it)
            EXPECT_TRUE(it.value() >= before && it.value() <= after)
                << it.key().toStdString() << ": " << it.value().toString(Qt::ISODate).toStdString();
}

TEST_F(DiscBurnerTest, AFailedWriteEndsWithTheRecordersReason)
{
    // A device that refuses every write with "no space left".
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(chooseImage("/dev/full"));
    burner->ClearAll(65535, 8191);
    ASSERT_TRUE(burner->InsertFile("\\", file("a.jpg", QByteArray(100000, 'a')), false));
    ASSERT_TRUE(burner->Prepare());
    const std::optional<QString> error = burn();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(burner->Writing());
    // The burner is usable again: the next image burns elsewhere.
    ASSERT_TRUE(chooseImage(dir.filePath("again.iso")));
    burner->ClearAll(65535, 8191);
    ASSERT_TRUE(burner->InsertFile("\\", file("b.jpg", "b"), false));
    ASSERT_TRUE(burner->Prepare());
    EXPECT_EQ(burn(), QString());
}

TEST_F(DiscBurnerTest, EndingTheProgramDuringAWriteStopsItCleanly)
{
    const QString target = dir.filePath("disc.iso");
    ASSERT_TRUE(chooseImage(target));
    burner->ClearAll(65535, 8191);
    // A large (sparse) file, so that the write is still running when the burner
    // goes even if this thread is held back for a few seconds on a busy machine.
    constexpr qint64 kBig = qint64(3) << 30;
    const QString big = dir.filePath("duzy.jpg");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kBig));
    }
    ASSERT_TRUE(burner->InsertFile("\\", big, false));
    ASSERT_TRUE(burner->Prepare());
    ASSERT_TRUE(burner->BurnCD());
    EXPECT_TRUE(burner->Writing());
    burner.reset(); // waits for libburn's thread to stop
    EXPECT_LT(QFileInfo(target).size(), kBig);
}

// Set in the child process of the test below: the image file and the file on it.
constexpr char kEndChild[] = "ZK_TEST_END_DURING_WRITE";

TEST_F(DiscBurnerTest, EndingTheProgramWellIntoAWriteEndsItPromptly)
{
    constexpr qint64 kBig = qint64(3) << 30; // sparse: still writing when the burner goes
    constexpr qint64 kWritten = qint64(40) << 20;
    const QStringList child = qEnvironmentVariable(kEndChild).split('\n');
    if (child.size() == 2) {
        // The child: a program ended well into a write.
        const QString target = child[0];
        ASSERT_TRUE(chooseImage(target));
        burner->ClearAll(65535, 8191);
        ASSERT_TRUE(burner->InsertFile("\\", child[1], false));
        ASSERT_TRUE(burner->Prepare());
        ASSERT_TRUE(burner->BurnCD());
        ASSERT_TRUE(QTest::qWaitFor([&] { return burner->BytesWritten() >= kWritten || !burner->Writing(); }, 60000));
        ASSERT_TRUE(burner->Writing()) << burner->LastError().toStdString();
        burner.reset(); // the end of the program
        return;
    }

    const QString target = dir.filePath("disc.iso");
    const QString big = dir.filePath("duzy.jpg");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kBig));
    }
    // The same test in a child process, so that an end that hangs fails this
    // test instead of holding up the suite.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kEndChild, target + '\n' + big);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    const bool ended = process.waitForFinished(60000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    const std::string output = process.readAll().toStdString();
    ASSERT_TRUE(ended) << "the end of the program waited a minute for the write\n" << output;
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(process.exitCode(), 0) << output;
    // The image stays as far as it was written, as after any failed write.
    EXPECT_GE(QFileInfo(target).size(), kWritten);
    EXPECT_LT(QFileInfo(target).size(), kBig);
}

TEST_F(DiscBurnerTest, TheImageRefusesWhatItCannotHold)
{
    ASSERT_TRUE(chooseImage(dir.filePath("disc.iso")));
    const QString a = file("a.jpg", "a");
    const QString otherA = file("inny/a.jpg", "A");

    EXPECT_FALSE(burner->InsertFile("\\", a, false)) << "no image before ClearAll";
    burner->ClearAll(2, 8191);
    EXPECT_TRUE(burner->InsertFile("\\", a, false));
    EXPECT_FALSE(burner->InsertFile("\\", otherA, false)) << "a name already in the image";
    EXPECT_FALSE(burner->LastError().isEmpty());
    EXPECT_TRUE(burner->InsertFile("\\", otherA, true)) << "replaced when asked";
    EXPECT_FALSE(burner->InsertFile("\\Inne", file("b.jpg", "b"), false)) << "only the root folder";
    EXPECT_FALSE(burner->InsertFile("\\", dir.filePath("nie ma.jpg"), false)) << "a missing file";
    EXPECT_TRUE(burner->InsertFile("\\", file("c.jpg", "c"), false));
    EXPECT_FALSE(burner->InsertFile("\\", file("d.jpg", "d"), false)) << "more files than ClearAll allowed";

    // A prepared image that is not burnt is dropped cleanly, again and again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(burner->Prepare());
        EXPECT_GT(burner->GetImageSize(), 0);
        burner->ClearAll(2, 8191);
        EXPECT_EQ(burner->GetImageSize(), 0);
        EXPECT_FALSE(burner->BurnCD()) << "nothing prepared";
        ASSERT_TRUE(burner->InsertFile("\\", a, false));
    }
    EXPECT_FALSE(burner->SetDeviceID("/dev/nie-ma-takiej"));
}

} // namespace
