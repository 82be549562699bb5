// Files that matter under faults: a full disk (a file size limit in a child
// process), two programs changing the settings at once, and files that are
// not regular files in place of photos.
#include "TestSupport.h"
#include "lab/rules/CatalogueRefresh.h"
#include "lab/rules/OrderDescription.h"
#include "order/rules/FolderScan.h"
#include "platform/Files.h"
#include "platform/image/Codecs.h"
#include "platform/text/IniFile.h"
#include "platform/text/Xml.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `work` in a child process and gives its exit code: 0 when it returned
// true, 1 when false, -1 when the child did not end normally.
int inChild(const std::function<bool()>& work, const std::function<void()>& setup = {})
{
    // The forked child shares nothing with the test process afterwards, so a limit set in `setup`
    // or a crash in `work` cannot affect the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (setup)
            setup();
        ::_exit(work() ? 0 : 1);
    }
    // A failed fork is reported like an abnormal end.
    if (pid < 0)
        return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the status is always the child's.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// No file may grow past `bytes`: a write beyond fails with EFBIG, as it fails
// with ENOSPC on a full disk (SIGXFSZ, which would end the process, ignored).
std::function<void()> fileSizeLimit(rlim_t bytes)
{
    // The returned function runs in the child only, so the test process keeps its own limit.
    return [bytes] {
        // The default action of SIGXFSZ ends the process; ignored, the write returns EFBIG instead
        // and the code under test sees an ordinary write error.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are equal, so the child cannot raise its own limit again.
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

QStringList entries(const QString& folder)
{
    // Hidden entries are listed too, so a leftover temporary file starting with a dot is still
    // caught.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Pseudo-random pixels from a fixed seed compress poorly, so a saved JPEG stays large enough to
// reach the size limit, and every run gives the same image.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < w * 3; ++x) {
            // A linear congruential step; the top byte is used because the low bits of such a
            // generator repeat with short periods.
            seed = seed * 1103515245u + 12345u;
            p[x] = uchar(seed >> 24);
        }
    }
    return image;
}

TEST(CheckedWriter, AFullDiskKeepsEveryOldFileByteForByteAndReportsTheFailure)
{
    const auto formats = [](int size) {
        // A valid catalogue followed by `size` spaces, so its size can be chosen freely.
        return "<formaty><lista><f Papier=\"1\" Nazwa=\"10x15\"/></lista></formaty>\r\n" + QByteArray(size, ' ');
    };
    struct Case {
        const char* name;
        const char* file;
        QByteArray old;
        std::function<bool(const QString&, int size)> write; // about `size` new bytes
    };
    const Case cases[] = {
        {"the writer itself", "plik.dat", "old content\r\n",
         [](const QString& path, int size) { return bool(zk::writeFileChecked(path, QByteArray(size, 'z'))); }},
        {"the settings", "zenkavo.ini", "[Main]\r\nLogin=\r\nHaslo=\r\n[Odbior]\r\nMiasto=Opole\r\n",
         [](const QString& path, int size) {
             return zk::IniFile(path).writeString("Warning", "Klucz", QString(size, QLatin1Char('x')));
         }},
        {"a catalogue", "formaty.xml", "<formaty><lista><f Nazwa=\"9x13\"/></lista></formaty>\r\n",
         [&](const QString& path, int size) {
             return StoreCatalogue(path, formats(size), QDateTime::currentDateTimeUtc()) != StoreOutcome::Failed;
         }},
        {"an order description", "zdjecie.ftn", "W1phbWF3aWFuaWVd\r\n",
         [](const QString& path, int size) { return SaveOrderDescription(path, QByteArray(size, 'Q')); }},
        {"a saved photo", "zdjecie.jpg", "\xFF\xD8\xFF old photo",
         [](const QString& path, int size) { return zk::saveJpeg(noise(size / 60, 30), 95, path); }},
    };
    // A write smaller than a write buffer that fails at the flush, and a large
    // one that passes the limit part-way.
    const std::pair<rlim_t, int> limits[] = {{1000, 3000}, {20000, 64 * 1024}};
    for (const auto& [limit, size] : limits) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", limit " << limit);
            QTemporaryDir dir;
            const QString path = dir.filePath(c.file);
            zk::test::writeAll(path, c.old);
            // Exit code 1 means the write returned false; 0 would mean the failure went
            // unreported, -1 that the child did not end normally.
            EXPECT_EQ(inChild([&] { return c.write(path, size); }, fileSizeLimit(limit)), 1)
                << "the failure is reported";
            // The old file keeps its exact bytes whatever the point the write failed at.
            EXPECT_EQ(zk::test::readAll(path), c.old);
            EXPECT_EQ(entries(dir.path()), QStringList{c.file}) << "no temporary file left behind";
        }
    }
}

TEST(CheckedWriter, ReplacesWholeAndKeepsThePermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zenkavo.ini");
    zk::test::writeAll(path, "old");
    // 0640 is not a usual default mode, so finding it after the write shows the replacement kept
    // the permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(zk::writeFileChecked(path, "new content").ok);
    EXPECT_EQ(zk::test::readAll(path), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A folder in place of the file, or no folder at all: refused, reported.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    const zk::FileWrite intoFolder = zk::writeFileChecked(dir.filePath("folder.ini"), "x");
    EXPECT_FALSE(intoFolder.ok);
    EXPECT_FALSE(intoFolder.error.isEmpty());
    EXPECT_FALSE(zk::writeFileChecked(dir.filePath("no/such/folder/x.ini"), "x").ok);
    // Neither refused write left anything in the folder.
    EXPECT_EQ(entries(dir.path()), QStringList({"folder.ini", "zenkavo.ini"}));
}

TEST(CheckedWriter, AnyNameTheFileSystemTakesIsWritten)
{
    // Each "ż" takes two bytes in UTF-8, so 123 of them and ".jpg" make 250 bytes.
    const QString polish = QString(123, QChar(0x017C)) + ".jpg"; // "ż": two bytes each
    // 246 + 4 = 250 and 251 + 4 = 255 bytes, the second exactly the common 255-byte limit for one
    // name.
    const QString names[] = {QString(246, 'a') + ".jpg", QString(251, 'b') + ".jpg", polish};
    for (const QString& name : names) {
        const QByteArray bytes = QFile::encodeName(name);
        SCOPED_TRACE(bytes.size());
        ASSERT_LE(bytes.size(), 255);
        ASSERT_GE(bytes.size(), 250);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        ASSERT_TRUE(zk::writeFileChecked(path, "first").ok);
        ASSERT_TRUE(zk::writeFileChecked(path, "second").ok);
        EXPECT_EQ(zk::test::readAll(path), "second");
        // A failed write under such a name still leaves the old file alone and nothing beside it.
        EXPECT_EQ(inChild([&] { return bool(zk::writeFileChecked(path, QByteArray(5000, 'z'))); }, fileSizeLimit(1000)),
                  1);
        EXPECT_EQ(zk::test::readAll(path), "second");
        EXPECT_EQ(entries(dir.path()), QStringList{name});
    }
    // A name the file system refuses is reported, and nothing is left behind.
    QTemporaryDir dir;
    // 256 bytes is one past the 255-byte name limit.
    const zk::FileWrite tooLong = zk::writeFileChecked(dir.filePath(QString(256, 'c')), "x");
    EXPECT_FALSE(tooLong.ok);
    EXPECT_FALSE(tooLong.error.isEmpty());
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(IniFileLock, TwoProgramsWritingAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zenkavo.ini");
    const QByteArray untouched = "; ustawienia\r\n[Main]\r\nLogin=\r\nHaslo=tajne\r\n[Odbior]\r\nMiasto=Opole\r\n";
    zk::test::writeAll(path, untouched);
    // 400 keys per writer makes the two writers overlap for many writes.
    constexpr int kKeys = 400;

    const auto writer = [&](int program) {
        // `program` is captured by value because the outer lambda's parameter is gone once the
        // inner lambda is returned.
        return [&, program] {
            zk::IniFile ini(path);
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = ini.writeInteger("Klucze", QStringLiteral("p%1_%2").arg(program).arg(i), i) && ok;
            return ok;
        };
    };
    // A third program reads while both write: the file is never missing.
    const QString done = dir.filePath("writers-done");
    const auto reader = [&] {
        const zk::IniFile ini(path);
        int missing = 0;
        // The reader polls until the marker file appears, counting every read that found the
        // settings missing.
        while (!QFile::exists(done))
            if (ini.readString("Odbior", "Miasto", "brak") != "Opole")
                ++missing;
        return missing == 0;
    };

    // The reader is forked first so it is already reading when the writers start.
    const pid_t readerPid = ::fork();
    if (readerPid == 0)
        ::_exit(reader() ? 0 : 1);
    ASSERT_GT(readerPid, 0);
    pid_t writers[2];
    for (int program = 0; program < 2; ++program) {
        writers[program] = ::fork();
        if (writers[program] == 0)
            ::_exit(writer(program)() ? 0 : 1);
        ASSERT_GT(writers[program], 0);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write reported success";
    }
    // The marker is written only after both writers have ended, so the reader covers all of their
    // writes.
    zk::test::writeAll(done, "");
    int status = 0;
    ASSERT_EQ(::waitpid(readerPid, &status, 0), readerPid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader saw the settings missing";

    const zk::IniFile ini(path);
    // 2 × 400 = 800 keys: a write lost to the other program would show as a missing key.
    EXPECT_EQ(ini.readSection("Klucze").size(), 2 * kKeys);
    for (int program = 0; program < 2; ++program)
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(ini.readInteger("Klucze", QStringLiteral("p%1_%2").arg(program).arg(i), -1), i);
    // The lines from before, comment included, stay first and unchanged.
    EXPECT_TRUE(zk::test::readAll(path).startsWith(untouched)) << "every untouched line stays";
    // Only the marker and the settings remain, so no lock or temporary file was left behind.
    EXPECT_EQ(entries(dir.path()), QStringList({"writers-done", "zenkavo.ini"}));
}

TEST(TakenNames, EveryEntryTakesItsNameRegardlessOfCase)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    zk::test::writeAll(d + "/photo.jpg", "x");
    zk::test::writeAll(d + "/.hidden.jpg", "x");
    ASSERT_TRUE(QDir(d).mkdir("Folder0.jpg"));
    ASSERT_TRUE(QFile::link(d + "/photo.jpg", d + "/link.jpg"));
    // A dangling link still occupies its name even though its target does not exist.
    ASSERT_TRUE(QFile::link(d + "/outside/nowhere.jpg", d + "/gone0.jpg")); // dangling
    // A pipe takes its name like any other entry.
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/pipe.jpg").constData(), 0600), 0);

    const zk::TakenNames taken(d);
    struct Case {
        const char* name;
        const char* entry; // "" when free
    } cases[] = {
        {"photo.jpg", "photo.jpg"},     {"PHOTO.JPG", "photo.jpg"}, {".hidden.jpg", ".hidden.jpg"},
        {"folder0.jpg", "Folder0.jpg"}, {"link.jpg", "link.jpg"},   {"GONE0.jpg", "gone0.jpg"},
        {"pipe.jpg", "pipe.jpg"},       {"photo0.jpg", ""},         {"gone1.jpg", ""},
    };
    for (const Case& c : cases) {
        const QString path = d + "/" + c.name;
        // entry() gives the name as it stands on disk, matched regardless of case, and an empty
        // string when nothing matches.
        EXPECT_EQ(taken.entry(path), QString(c.entry)) << c.name;
        // The call form answers the same question as a bool.
        EXPECT_EQ(taken(path), *c.entry != 0) << c.name;
    }
    // A folder that cannot be read has nothing taken.
    EXPECT_FALSE(zk::TakenNames(d + "/missing")(d + "/missing/photo.jpg"));
}

TEST(RegularFilesOnly, APipeOrADeviceInPlaceOfAPhotoIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("zdjecie.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath("urzadzenie.png");
    // /dev/zero never ends, so reading it fully would never return; the link checks that the file
    // type is taken after the link is followed.
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    const QString folder = dir.filePath("folder.bmp");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.bmp"));
    const QString catalogue = dir.filePath("formaty.xml");
    // Opening a pipe for reading blocks until some program opens it for writing, which none does
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(catalogue).constData(), 0600), 0);

    for (const QString& path : {fifo, device, folder}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(zk::readWholeFile(path).has_value());
        EXPECT_FALSE(zk::loadImage(path).has_value());
        EXPECT_FALSE(zk::loadImage(path, QSize(150, 140)).has_value());
        EXPECT_FALSE(zk::readImageSize(path).has_value());
        QFile file;
        EXPECT_FALSE(zk::openRegularFile(file, path));
        // A null image lets the folder scan skip this entry rather than stop.
        EXPECT_TRUE(MakeThumbnail(path).isNull()) << "the folder scan goes on to the next photo";
    }
    EXPECT_FALSE(zk::parseXmlFile(catalogue).has_value());

    // A regular file opens, through a link too.
    const QString photo = dir.filePath("prawdziwe.jpg");
    ASSERT_TRUE(zk::saveJpeg(noise(40, 30), 90, photo));
    ASSERT_TRUE(QFile::link(photo, dir.filePath("link.jpg")));
    // Through the link the real file is read, with its 40x30 size.
    EXPECT_EQ(zk::readImageSize(dir.filePath("link.jpg")), std::optional<QSize>(QSize(40, 30)));
    EXPECT_TRUE(zk::loadImage(photo, QSize(150, 140)).has_value());
}

} // namespace
