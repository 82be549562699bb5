// A calendar page composed from an order's photo travels to the test lab as
// a print: the format window holds the photo, its surface and format, the
// composer is shown as a caller shows it, and the rest of the order's road
// runs through the program's real windows and sending thread.
#include "Server.h"
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/MinorWindows.h"
#include "app/Options.h"
#include "compose/Kalendar.h"
#include "compose/KalendarViews.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "lab/Wysylaniethread.h"
#include "lab/rules/OrderDescription.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/image/Codecs.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "smoke/KalendarFixtures.h"
#include "smoke/RoadDriving.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using road::clickItem;
using road::indexOfCaption;
using road::press;
using namespace std::chrono_literals;

const QString kDemo = QStringLiteral(ZK_SOURCE_DIR "/tools/labsim/demo");

void whenWaiting(zk::Form* form, std::function<void()> fn)
{
    road::whenWaiting(form, std::move(fn), [] {
        if (::testing::Test::HasFatalFailure())
            zk::Form::requestQuit();
    });
}

class KalendarRoad : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    void SetUp() override
    {
        labsim::Config config;
        config.dataDir = kDemo;
        config.storeDir = store.path();
        server = std::make_unique<labsim::Server>(config);
        const int port = server->start();
        ASSERT_GT(port, 0);
        qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));

        zk::Form::setModalHandler([this](zk::Form& f) { return answer(f); });
        TFLogin::setRestartHandler([] {});
        TWysylanie::setTerminateAppHandler([] {});

        ASSERT_TRUE(kal::writeTemplate(home.file("Kalendarze/20x30"), kal::kLato));
        ASSERT_TRUE(zk::saveJpeg(kal::gradientPhoto({400, 300}), 95, photos.filePath("a.jpg")));

        createGlobals();
        A->Show();
        ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 20000));
        ASSERT_TRUE(A->SendThread);
        A->SendThread->setRetryPauses(2ms, 10ms);
    }

    void TearDown() override
    {
        destroyGlobals();
        server->stop();
        zk::Form::setModalHandler({});
        TFLogin::setRestartHandler({});
        TWysylanie::setTerminateAppHandler({});
        qunsetenv("ZENKAVO_LAB_SERVER");
    }

    std::optional<int> answer(zk::Form& f)
    {
        shown << f.objectName();
        auto by = [&f](const char* button) { return static_cast<TBorderlessDialog&>(f).answerByButton(button); };
        if (&f == FLogin) {
            whenWaiting(FLogin, [] {
                FLogin->Edit1->clear();
                FLogin->Edit2->clear();
                QTest::keyClicks(FLogin->Edit1, "demo");
                QTest::keyClicks(FLogin->Edit2, "demo");
                press(FLogin->LoginBtn);
            });
            return std::nullopt;
        }
        if (&f == FWersja)
            return by("WCButton1"); // standard
        if (&f == FWymus)
            return by("WCButton1"); // forced format
        if (&f == FWybrane) {
            whenWaiting(FWybrane, [this] { workFormatWindow(); });
            return std::nullopt;
        }
        if (&f == FKal) {
            whenWaiting(FKal, [this] { compose(); });
            return std::nullopt;
        }
        if (&f == FOdbior) {
            whenWaiting(FOdbior, [] {
                const int city = FOdbior->Miasto->findText(QString::fromUtf8("Łódź"));
                ASSERT_GE(city, 0);
                FOdbior->Miasto->setCurrentIndex(city);
                emit FOdbior->Miasto->activated(city);
                press(FOdbior->DalejBtn);
            });
            return std::nullopt;
        }
        if (&f == FDoWyslania) {
            whenWaiting(FDoWyslania, [] { press(FDoWyslania->button("DalejBtn")); });
            return std::nullopt;
        }
        if (&f == FZachowac)
            return by("DodajBtn"); // keep the order in the archive
        if (&f == FLeci)
            return std::nullopt;
        if (&f == FStan)
            return by("DodajBtn");
        return zk::mrCancel;
    }

    // Matt 20x30 for the photo, then the composer as a caller shows it: the
    // photo selected, the format chosen in the format chooser, calendars.
    void workFormatWindow()
    {
        TFWybrane* w = FWybrane;
        ASSERT_EQ(w->Multi->count(), 1);
        clickItem(w->Multi, 0);
        const int matt = indexOfCaption(w->Papier, "matowy");
        ASSERT_GE(matt, 0);
        clickItem(w->Papier, matt);
        const int format = indexOfCaption(w->Formaty, "20x30");
        ASSERT_GE(format, 0);
        clickItem(w->Formaty, format);
        clickItem(w->Multi, 0); // choosing a format deselected it

        FFormat->Formaty->clear();
        const int chosen = FFormat->Formaty->appendItem();
        FFormat->Formaty->setCaption(chosen, zk::Caption::Bottom, "20x30");
        FFormat->Formaty->select(chosen);
        FKal->CardsMode = false;
        composerResult = FKal->ShowModal();

        composedFile = w->Multi->fileName(0);
        composedBytes = zk::test::readAll(composedFile);
        captions = {w->Multi->caption(0, zk::Caption::Info), w->Multi->caption(0, zk::Caption::Bottom)};
        press(w->DalejBtn);
    }

    // The photo put in as selected, moved 20 px right, and saved.
    void compose()
    {
        ASSERT_EQ(FKal->Wybor->count(), 1);
        press(FKal->DodajBtn);
        press(FKal->EZButton3);
        press(FKal->DalejBtn);
    }

    zk::test::TempHome home;
    QTemporaryDir store;
    QTemporaryDir photos{QDir::homePath() + "/zdjecia-XXXXXX"}; // reachable from the tree
    std::unique_ptr<labsim::Server> server;
    QStringList shown;
    int composerResult = -1;
    QString composedFile;
    QByteArray composedBytes;
    QStringList captions;
};

TEST_F(KalendarRoad, AComposedMattCalendarPageReachesTheLabAsKalend20x30)
{
    A->Kata->setCurrentIndex(A->Kata->indexOfPath(photos.path()));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !A->AddingPhotos && A->ScanThread == nullptr && A->Lista->count() == 1; }, 20000));
    A->DodajAllBtnClick();

    A->DalejBtnClick(); // the order, the composer and the send happen in here

    EXPECT_EQ(shown, (QStringList{"FLogin", "FWersja", "FWymus", "FWybrane", "FKal", "FOdbior", "FDoWyslania",
                                  "FZachowac", "FLeci", "FStan"}));
    EXPECT_EQ(composerResult, zk::mrOk);
    EXPECT_EQ(composedFile, home.file("Temp/a0.jpg"));
    EXPECT_EQ(captions, (QStringList{"KALEND20x30 matowy", "a0.jpg"}));
    ASSERT_FALSE(composedBytes.isEmpty());

    // The lab received the composition itself, as a matt KALEND20x30 print.
    const std::vector<labsim::Upload> uploads = server->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const labsim::Upload& u = uploads.front();
    EXPECT_EQ(u.name, "001_a0.jpg");
    EXPECT_EQ(QByteArray::fromStdString(u.photo), composedBytes);
    std::map<std::string, std::vector<std::string>> fields;
    for (const labsim::Field& f : u.fields)
        fields[f.name] = f.lines;
    EXPECT_EQ(fields["format"], std::vector<std::string>{"KALEND20x30"});
    EXPECT_EQ(fields["grad"], std::vector<std::string>{"0"});
    EXPECT_EQ(fields["papier"], std::vector<std::string>{"1"});

    // The composition: the template's size, the photo's middle half 20 px to
    // the right in the template's window, the template elsewhere.
    const auto received = zk::decodeJpeg(QByteArray::fromStdString(u.photo));
    ASSERT_TRUE(received);
    ASSERT_EQ(received->image.size(), kal::kLato.size);
    const QImage photo = zk::loadImage(photos.filePath("a.jpg"))->image;
    EXPECT_LE(kal::colourDistance(received->image.pixel(5, 50), qRgb(255, 255, 255)), 8);
    EXPECT_LE(kal::colourDistance(received->image.pixel(60, 50), photo.pixel(100 + 60 - 20, 75 + 50)), 8);
    EXPECT_LE(kal::colourDistance(received->image.pixel(180, 130), kal::kLato.ink.rgb()), 8);

    // The order description kept in the archive says the same.
    const QStringList folders = QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    const QString archive = home.file("Archiwum/" + folders.front() + "/");
    EXPECT_EQ(zk::test::readAll(archive + "a0.jpg"), composedBytes);
    const OrderDescriptionText d = ReadOrderDescription(zk::test::readAll(archive + "a0.ftn"));
    EXPECT_EQ(d.value("FORMAT"), "KALEND20x30");
    EXPECT_EQ(d.value("GRAD"), "Matowy");
    EXPECT_EQ(d.value("PAPIER"), "Kodak");

    EXPECT_TRUE(DM->SendFinished);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Aplikacja zaktualizowała listę dostępnych formatów.")});
}

} // namespace
