// A send run driven without any window: the sending thread, a data module and
// a view that records what the run reports, against the test lab server.
#include "Server.h"
#include "TestSupport.h"
#include "lab/Data.h"
#include "lab/SendRun.h"
#include "platform/image/Codecs.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every report as one line, and whether one came outside the window thread.
class RecordingView : public QObject, public SendView {
public:
    QStringList calls;
    bool outsideWindowThread = false;

    void sendStatus(const QString& text) override { record("status " + text); }
    void sendBarMulti(int position, int maximum) override { record(QString("bar %1 %2").arg(position).arg(maximum)); }
    void sendBarMultiStep() override { record("step"); }
    void sendBarSmall(int position, qint64 maximum) override
    {
        record(QString("small %1").arg(position) + (maximum > 0 ? " of the body" : ""));
    }
    void sendCount(int total, int left) override { record(QString("count %1 %2").arg(total).arg(left)); }
    void sendPhotoMoved(int sourceIndex, int queueIndex, const QString& oldPath, const QString& newPath) override
    {
        record(QString("moved %1 %2 %3 %4").arg(sourceIndex).arg(queueIndex).arg(oldPath, newPath));
    }
    void sendPhotoAccepted(const QString& path) override { record("accepted " + path); }
    void sendRunEnded(int total, bool closeAfterSend) override
    {
        record(QString("ended %1 %2").arg(total).arg(closeAfterSend));
    }
    void sendMessage(const QString& text) override { record("message " + text); }

private:
    void record(const QString& line)
    {
        outsideWindowThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        calls << line;
    }
};

SourcePhoto sourcePhoto(const QString& path, const QString& format, int copies)
{
    SourcePhoto p;
    p.path = path;
    p.FormatCaption = format;
    p.CopiesCaption = QString("Liczba kopii: %1").arg(copies);
    return p;
}

std::vector<std::string> field(const labsim::Upload& u, const std::string& name)
{
    for (const labsim::Field& f : u.fields)
        if (f.name == name)
            return f.lines;
    return {"<missing>"};
}

// The test lab server, a program folder with its server list and a photos
// folder, a data module, a recording view and the sending thread.
class SendRunView : public ::testing::Test {
protected:
    void SetUp() override
    {
        zk::test::writeAll(data.path() + "/users.txt", "demo:demo\n");
        const int port = server.start();
        ASSERT_GT(port, 0);
        qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
        zk::test::writeAll(home.file("serwery.xml"),
                           "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<serwery><lista>"
                           "<serwer Adres=\"lab.invalid\" sciezka=\"/~proto3/\" port=\"80\" Nazwa=\"Lab\" prio=\"0\"/>"
                           "</lista></serwery>\n");
        QDir(home.path()).mkpath("photos");
        dm.HTTP.setCredentials("demo", "demo");
        dm.HTTP.setLimits(zk::test::shortLimits(2000ms, 5000ms));
        dm.Session.NewOrderSession = true;
        thread.setRetryPauses(1ms, 4ms);
    }

    void TearDown() override
    {
        thread.TerminateAndWait();
        server.stop();
        qunsetenv("ZENKAVO_LAB_SERVER");
    }

    // A fresh send of the source photos, every one queued, to its end.
    void send(std::vector<SourcePhoto> source)
    {
        thread.State.PrepareOrder = true;
        SendJob job;
        job.inputs.Caption = "Zenkavo Client 3.67p";
        job.inputs.LabBrand = true;
        job.inputs.ProgramVersion = 367;
        job.inputs.NewOrderSession = true;
        for (const SourcePhoto& p : source)
            job.inputs.queue << p.path;
        job.inputs.source = std::move(source);
        job.view = &view;
        job.context = &view;
        job.dm = &dm;
        thread.Resume(std::move(job));
        // The run's end is its last report, and the thread waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !thread.running(); }, 20000));
        thread.TerminateAndWait();
    }

    zk::test::TempHome home;
    QTemporaryDir data;
    labsim::Server server{data.path()};
    TDM dm;
    RecordingView view;
    TWysylanie thread;
};

} // namespace

TEST_F(SendRunView, ARunReportsToItsViewInOrderAndWritesTheOrderSession)
{
    const QString a = home.file("photos/a.jpg");
    zk::test::writeAll(a, *zk::encodeJpeg(zk::test::solidImage({320, 240}, Qt::darkCyan), 90));
    const QString b = home.file("photos/b.png");
    ASSERT_TRUE(zk::test::solidImage({200, 150}, Qt::darkRed).save(b, "PNG"));
    const QString bConverted = home.file("Temp/b.jpg");
    dm.Session.SessionId = 99; // an earlier order's

    send({sourcePhoto(a, QString::fromUtf8("10x15 błyszczący"), 2), sourcePhoto(b, "13x18", 1)});
    ASSERT_FALSE(HasFatalFailure());

    const QStringList expected{
        // The preparation: the JPEG goes as it is, the PNG as a converted copy.
        QString::fromUtf8("status Konwersja zdjęć..."),
        "bar 0 2",
        "step",
        "moved 1 1 " + b + " " + bConverted,
        "step",
        "bar 0 -1",
        // The upload, photo by photo.
        "bar 0 2",
        QString::fromUtf8("status Wysyłanie do domyślnego serwera."),
        "count 2 2",
        QString::fromUtf8("status Przygotowywanie zdjęcia do wysłania..."),
        QString::fromUtf8("status Wysyłanie zdjęcia a.jpg"),
        "small 0 of the body",
        "small 0",
        "accepted " + a,
        "count 2 1",
        QString::fromUtf8("status Przygotowywanie zdjęcia do wysłania..."),
        QString::fromUtf8("status Wysyłanie zdjęcia b.jpg"),
        "small 0 of the body",
        "small 0",
        "accepted " + bConverted,
        "ended 2 0",
    };
    EXPECT_EQ(view.calls, expected);
    EXPECT_FALSE(view.outsideWindowThread);

    // What the lab got, in the session the run opened and wrote for the sending window.
    const std::vector<labsim::Upload> uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].name, "001_a.jpg");
    EXPECT_EQ(uploads[1].name, "002_b.jpg");
    EXPECT_NE(uploads[0].order, 99);
    EXPECT_EQ(dm.Session.SessionId.load(), uploads[0].order);
    for (const labsim::Upload& u : uploads)
        EXPECT_EQ(field(u, "sesja"), std::vector<std::string>{std::to_string(uploads[0].order)});
    EXPECT_EQ(field(uploads[0], "kopie"), std::vector<std::string>{"2"});
    for (const labsim::Request& r : server.requests()) {
        EXPECT_EQ(r.header("User-Agent"), "Zenkavo Client 3.67p");
        if (r.script == "index.php") {
            EXPECT_EQ(r.target, "/~proto3/index.php?sesja=new&ver=367");
        }
    }
    EXPECT_TRUE(dm.SendFinished);
    EXPECT_FALSE(dm.Uploading);
    EXPECT_FALSE(thread.State.PrepareOrder);
    EXPECT_EQ(thread.State.PhotoCount, 2);
}

// A photo damaged in its coded data, as a card or a download spoils it.
struct DamagedPhoto {
    const char* test; // the test's name
    const char* name; // the file's
    QByteArray (*bytes)();
};

void PrintTo(const DamagedPhoto& photo, std::ostream* out)
{
    *out << photo.name;
}

class DamagedSend : public SendRunView, public ::testing::WithParamInterface<DamagedPhoto> {};

TEST_P(DamagedSend, ADamagedPhotoThatWouldBeLimitedIsNamedAndNeverSent)
{
    using zk::test::JpegFault;
    // A 10x15 order of photos the size limit makes smaller: one with stray
    // bytes between its segments, the damaged one, one whole.
    const QByteArray photo = zk::encodeJpeg(zk::test::photoImage({2400, 1600}, 3, 40, 200), 90).value();
    const QString stray = home.file("photos/stray.jpg");
    const QString damaged = home.file(QString("photos/") + GetParam().name);
    const QString whole = home.file("photos/whole.jpg");
    zk::test::writeAll(stray, zk::test::spoiltJpeg(photo, JpegFault::StrayBytes));
    zk::test::writeAll(damaged, GetParam().bytes());
    zk::test::writeAll(whole, photo);

    send({sourcePhoto(stray, "10x15", 1), sourcePhoto(damaged, "10x15", 1), sourcePhoto(whole, "10x15", 1)});
    ASSERT_FALSE(HasFatalFailure());

    // The damaged photo broke the upload off under its name, before anything
    // of it went, and its name stays on the status line after the run's end.
    const QString named = QString::fromUtf8("status Nieprawidłowy plik: ") + GetParam().name;
    ASSERT_GE(view.calls.size(), 4);
    EXPECT_EQ(
        view.calls.mid(view.calls.size() - 4),
        (QStringList{QString::fromUtf8("status Przygotowywanie zdjęcia do wysłania..."), named, "ended 3 0", named}));
    EXPECT_EQ(view.calls.filter("accepted "), QStringList{"accepted " + stray});
    EXPECT_FALSE(dm.SendFinished);
    // The lab has the photo with stray bytes, limited and whole, and nothing else.
    int posts = 0;
    for (const labsim::Request& r : server.requests())
        posts += r.script == "upload.php";
    EXPECT_EQ(posts, 1);
    const std::vector<labsim::Upload> uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, "001_stray.jpg");
    const auto sent = zk::decodeJpeg(QByteArray::fromStdString(uploads[0].photo));
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->damaged);
    EXPECT_EQ(sent->fullSize, QSize(1650, 1100));
    // Its last pixel is the photo's (red and green near 200), not a decoder's grey.
    const QRgb last = sent->image.pixel(1649, 1099);
    EXPECT_GT(qRed(last), 180);
    EXPECT_GT(qGreen(last), 180);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, DamagedSend,
    ::testing::Values(DamagedPhoto{"CutShort", "cut.jpg",
                                   [] {
                                       return zk::test::spoiltJpeg(
                                           zk::encodeJpeg(zk::test::photoImage({2400, 1600}, 3, 40, 200), 90).value(),
                                           zk::test::JpegFault::CutShort);
                                   }},
                      // Saved "optimised": the zeros decode as valid codes and fill every
                      // row, with a flat band where the photo's bottom was.
                      DamagedPhoto{"ZeroedEnd", "zeroed.jpg",
                                   [] {
                                       return zk::test::spoiltJpeg(
                                           zk::test::qtJpeg(zk::test::gradient(3000, 2000), 90, false, true),
                                           zk::test::JpegFault::ZeroedEnd);
                                   }}),
    [](const ::testing::TestParamInfo<DamagedPhoto>& info) { return std::string(info.param.test); });
