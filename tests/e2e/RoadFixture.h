#pragma once
// An order's road through the program's real windows: a program folder of its
// own, the windows' modal loops handed to the test's answer(), and, for the
// roads to the lab, the test lab server in this process with its demo
// catalogues and a photos folder the folder tree reaches.
#include "Server.h"
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "lab/Wysylaniethread.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/ThumbList.h"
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
#include <optional>
#include <utility>
#include <vector>

namespace road {

using namespace std::chrono_literals;

inline const QString kDemo = QStringLiteral(ZK_SOURCE_DIR "/tools/labsim/demo");

// What the customer wants of one photo in the format window.
struct Wish {
    QString file;
    QString surface; // as captioned under the surface pictures
    QString format;
    int copies;
};

// The program's windows with every modal window shown recorded in `shown`
// and answered by answer(): a result ends it at once, std::nullopt runs its
// loop (worked from within by whenWaiting).
class RoadFixture : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    void SetUp() override
    {
        zk::Form::setModalHandler([this](zk::Form& f) {
            shown << f.objectName();
            return answer(f);
        });
    }

    void TearDown() override
    {
        destroyGlobals();
        zk::Form::setModalHandler({});
    }

    virtual std::optional<int> answer(zk::Form& f) = 0;

    // The window's driver runs inside its modal loop; one that fails fatally
    // ends every modal loop, so the road never hangs.
    static void whenWaiting(zk::Form* form, std::function<void()> fn)
    {
        road::whenWaiting(form, std::move(fn), [] {
            if (::testing::Test::HasFatalFailure())
                zk::Form::requestQuit();
        });
    }

    // The pick-up window's city chosen as the customer chooses it.
    static void chooseCity(const QString& name)
    {
        const int city = FOdbior->Miasto->findText(name);
        ASSERT_GE(city, 0) << name.toStdString();
        FOdbior->Miasto->setCurrentIndex(city);
        emit FOdbior->Miasto->activated(city);
    }

    zk::test::TempHome home;
    QStringList shown;
};

// The road to the test lab: the lab on a port of its own, the first login's
// restart and the end of the program after a send counted instead of done.
// answer() works the windows every road to the lab passes the same way; a
// road answers its own windows first and leaves the rest to it.
class LabRoadFixture : public RoadFixture {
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

        RoadFixture::SetUp();
        // The first login brings the format catalogue, after which the
        // program would start afresh; here it simply goes on.
        TFLogin::setRestartHandler([this] { ++restarts; });
        TWysylanie::setTerminateAppHandler([this] { ++quits; });
    }

    void TearDown() override
    {
        RoadFixture::TearDown();
        server->stop();
        TFLogin::setRestartHandler({});
        TWysylanie::setTerminateAppHandler({});
        qunsetenv("ZENKAVO_LAB_SERVER");
    }

    std::optional<int> answer(zk::Form& f) override
    {
        if (&f == FLogin) {
            whenWaiting(FLogin, [] { logIn(); });
            return std::nullopt;
        }
        if (&f == FOdbior) {
            whenWaiting(FOdbior, [this] {
                chooseCity(pickUpCity);
                if (!HasFatalFailure())
                    press(FOdbior->DalejBtn);
            });
            return std::nullopt;
        }
        if (&f == FDoWyslania) {
            whenWaiting(FDoWyslania, [] { press(FDoWyslania->button("DalejBtn")); });
            return std::nullopt;
        }
        if (&f == FLeci)
            return std::nullopt; // the real send
        if (&f == FStan)
            return FStan->answerByButton("DodajBtn");
        return zk::mrCancel;
    }

    // Starts the program as main() does, up to the end of its first activation.
    static void start()
    {
        createGlobals();
        A->Show();
        ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 20000));
        ASSERT_TRUE(A->SendThread);
        // A refused photo is tried again after these pauses.
        A->SendThread->setRetryPauses(2ms, 10ms);
    }

    // The login window through its fields and button.
    static void logIn()
    {
        FLogin->Edit1->clear();
        FLogin->Edit2->clear();
        QTest::keyClicks(FLogin->Edit1, "demo");
        QTest::keyClicks(FLogin->Edit2, "demo");
        press(FLogin->LoginBtn);
    }

    // The photos folder chosen in the tree, its `count` photos listed and all of them added.
    void addPhotosFolder(int count)
    {
        A->Kata->setCurrentIndex(A->Kata->indexOfPath(photos.path()));
        ASSERT_TRUE(QTest::qWaitFor(
            [count] { return !A->AddingPhotos && A->ScanThread == nullptr && A->Lista->count() == count; }, 20000));
        A->DodajAllBtnClick();
    }

    // Copies, surface and format of each wished photo through the format window's controls.
    static void chooseWishes(const std::vector<Wish>& wishes)
    {
        TFWybrane* w = FWybrane;
        for (const Wish& wish : wishes) {
            int photo = -1;
            for (int i = 0; i < w->Multi->count(); ++i)
                if (QFileInfo(w->Multi->fileName(i)).fileName() == wish.file)
                    photo = i;
            ASSERT_GE(photo, 0) << wish.file.toStdString();
            clickItem(w->Multi, photo);
            w->Kopie->selectAll();
            QTest::keyClicks(w->Kopie, QString::number(wish.copies));
            const int surface = indexOfCaption(w->Papier, wish.surface);
            ASSERT_GE(surface, 0) << wish.surface.toStdString();
            clickItem(w->Papier, surface);
            const int format = indexOfCaption(w->Formaty, wish.format);
            ASSERT_GE(format, 0) << wish.format.toStdString();
            clickItem(w->Formaty, format);
        }
    }

    QTemporaryDir store;
    QTemporaryDir photos{QDir::homePath() + "/zdjecia-XXXXXX"}; // reachable from the tree
    std::unique_ptr<labsim::Server> server;
    QString pickUpCity = QString::fromUtf8("Łódź");
    int restarts = 0;
    int quits = 0;
};

} // namespace road
