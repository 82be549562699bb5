#pragma once
// A send against the test lab server in this process: the program's folder,
// the lab, the windows, the real sending thread, an order of photos made by
// the test, and the dialogs answered by script.
#include "Server.h"
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Wysylaniethread.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/text/Win1250.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sendtest {

using namespace std::chrono_literals;

inline const QString kFinished = QStringLiteral("Zakończono wysyłanie zdjęć.");

inline std::string bytesOf(const QString& path)
{
    return zk::test::readAll(path).toStdString();
}

inline std::string cp1250(const QString& text)
{
    return zk::toWin1250(text).toStdString();
}

// The value lines of one field of an accepted upload.
inline std::vector<std::string> field(const labsim::Upload& u, const std::string& name)
{
    for (const labsim::Field& f : u.fields)
        if (f.name == name)
            return f.lines;
    return {"<missing>"};
}

inline QSize jpegSize(const std::string& bytes)
{
    const auto decoded = zk::decodeJpeg(QByteArray::fromStdString(bytes));
    return decoded ? decoded->fullSize : QSize();
}

// The real sending thread, counting its runs.
class CountingSend : public TWysylanie {
public:
    std::atomic<int> runs{0};

protected:
    void SendOrder() override
    {
        ++runs;
        TWysylanie::SendOrder();
    }
};

class SendRunFixture : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    void SetUp() override
    {
        zk::test::writeAll(data.path() + "/users.txt", "demo:demo\n");
        port = server.start();
        ASSERT_GT(port, 0);
        qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
        writeServers();
        QDir(home.path()).mkpath("Temp");
        QDir(home.path()).mkpath("photos");

        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            if (&f == FLeci)
                return std::nullopt;
            modals << f.objectName();
            if (&f == FPowrot)
                return FPowrot->answerByButton(powrotButton);
            return zk::mrOk;
        });
        TWysylanie::setTerminateAppHandler([this] { ++quits; });

        createGlobals();
        zk::test::editEdition([&](Edition& e) {
            e.LabBrand = true;
            e.MailOnlyEdition = false;
            e.ProgramVersion = 367;
        });
        DM->Session.NewOrderSession = true;
        A->setWindowTitle("Zenkavo Client 3.67p");
        DM->Session.SessionId = 0;
        DM->HTTP.setCredentials("demo", "demo");
        DM->HTTP.setLimits(zk::test::shortLimits(2000ms, 5000ms));
        DM->SendFinished = false;
        FDoWyslania->ZamknijBox->setChecked(false);

        thread = new CountingSend;
        thread->setRetryPauses(1ms, 4ms);
        FLeci->setSendThread(thread);

        order = new zk::ThumbList;
        FWybrane->adoptOrderList(order);
        FWybrane->PaperCode = 1;
        FWybrane->ServiceKind = 0;
    }

    void TearDown() override
    {
        thread->TerminateAndWait();
        FLeci->setSendThread(nullptr);
        delete thread;
        FLeci->hide();
        delete FWybrane->releaseOrderList();
        destroyGlobals();
        server.stop();
        zk::Form::setModalHandler({});
        TWysylanie::setTerminateAppHandler({});
        qunsetenv("ZENKAVO_LAB_SERVER");
    }

    void writeServers()
    {
        zk::test::writeAll(home.file("serwery.xml"),
                           "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<serwery><lista>"
                           "<serwer Adres=\"lab.invalid\" sciezka=\"/~proto3/\" port=\"80\" Nazwa=\"Lab\" prio=\"0\"/>"
                           "</lista></serwery>\n");
    }

    // A JPEG in the photos folder (or at an absolute path).
    QString jpeg(const QString& name, QSize size, int seed, int low = 0, int high = 255)
    {
        const QString path = name.startsWith('/') ? name : home.file("photos/" + name);
        const auto bytes = zk::encodeJpeg(zk::test::photoImage(size, seed, low, high), 90);
        zk::test::writeAll(path, *bytes);
        return path;
    }

    QString png(const QString& name, QSize size, int seed)
    {
        const QString path = home.file("photos/" + name);
        zk::test::photoImage(size, seed).save(path, "PNG");
        return path;
    }

    // An order item as the format window holds it.
    int addPhoto(const QString& path, const QString& format, int copies, std::unique_ptr<TOpis> opis = {})
    {
        QImage thumb(40, 30, QImage::Format_RGB888);
        thumb.fill(QColor::fromHsv(order->count() * 40 % 360, 200, 200));
        const int i = order->appendItem(thumb, path);
        order->setCaption(i, zk::Caption::Bottom, QFileInfo(path).fileName());
        order->setCaption(i, zk::Caption::Top, QString("Liczba kopii: %1").arg(copies));
        order->setCaption(i, zk::Caption::Info, format);
        order->setPayload(i, opis ? std::move(opis) : std::make_unique<TOpis>());
        return i;
    }

    // As the format window starts a send; returns once the run is in hand.
    void startSend(bool archive = false)
    {
        const int before = thread->runs;
        FLeci->PrepareFreshSend(archive);
        FLeci->Show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return thread->runs > before; }, 5000));
    }

    // Waits for the run to end, then lets its last queued calls reach the windows.
    bool waitIdle(int ms = 20000)
    {
        const bool idle = QTest::qWaitFor([&] { return !thread->running(); }, ms);
        settle();
        return idle;
    }

    // Lets the queued calls of the run reach the windows.
    static void settle() { QTest::qWait(20); }

    static QStringList names(zk::ThumbList* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << QFileInfo(list->fileName(i)).fileName();
        return out;
    }

    // Accepted uploads by their upload names.
    std::map<std::string, labsim::Upload> uploadsByName() const
    {
        std::map<std::string, labsim::Upload> out;
        for (const labsim::Upload& u : server.uploads())
            out[u.name] = u;
        return out;
    }

    int uploadRequests() const
    {
        int n = 0;
        for (const labsim::Request& r : server.requests())
            n += r.script == "upload.php";
        return n;
    }

    zk::test::TempHome home;
    QTemporaryDir data;
    labsim::Server server{data.path()};
    int port = -1;
    CountingSend* thread = nullptr;
    zk::ThumbList* order = nullptr;
    QStringList modals;
    // The answer to "Czy chesz usunąć zdjęcia wysłane już na serwer?": "nie"
    // unless a test says "tak" ("DodajBtn").
    const char* powrotButton = "DodajAllBtn";
    std::atomic<int> quits{0};
};

} // namespace sendtest
