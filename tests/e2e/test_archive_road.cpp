// An order sent and kept in the archive, the program started again, the
// archive window opening on that order, "przywróć", the repeated order's Next
// and the format window, and the same photos sent again to the test lab: the
// lab gets the archived photos with the first order's format, surface, paper
// and format mode, one copy each.
#include "Server.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Options.h"
#include "disc/Arch.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "lab/Wysylaniethread.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/image/Codecs.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "smoke/RoadDriving.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using zk::Caption;
using namespace std::chrono_literals;
using road::clickItem;
using road::indexOfCaption;
using road::press;

const QString kDemo = QStringLiteral(ZK_SOURCE_DIR "/tools/labsim/demo");

void whenWaiting(zk::Form* form, std::function<void()> fn)
{
    road::whenWaiting(form, std::move(fn), [] {
        if (::testing::Test::HasFatalFailure())
            zk::Form::requestQuit();
    });
}

struct Wish {
    QString file;
    QString surface; // as captioned under the surface pictures
    QString format;
    int copies;
};

// Captions of a thumbnail list by photo name: info text and top text.
using Captions = std::map<QString, std::pair<QString, QString>>;

Captions captionsOf(zk::ThumbList* list)
{
    Captions out;
    for (int i = 0; i < list->count(); ++i)
        out[QFileInfo(list->fileName(i)).fileName()] = {list->caption(i, Caption::Info),
                                                        list->caption(i, Caption::Top)};
    return out;
}

class ArchiveRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        labsim::Config config;
        config.dataDir = kDemo;
        config.storeDir = store.path();
        server = std::make_unique<labsim::Server>(config);
        port = server->start();
        ASSERT_GT(port, 0);
        qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
        zk::Form::setModalHandler([this](zk::Form& f) { return answer(f); });
        zk::setMessageSink([](const zk::Message&) { return int(zk::IdOk); });
        zk::setUrlOpener([](const QString&) { return true; });
        TFLogin::setRestartHandler([] {});
        TWysylanie::setTerminateAppHandler([] {});
    }

    void TearDown() override
    {
        destroyGlobals();
        server->stop();
        zk::Form::setModalHandler({});
        zk::setMessageSink({});
        zk::setUrlOpener({});
        TFLogin::setRestartHandler({});
        TWysylanie::setTerminateAppHandler({});
        qunsetenv("ZENKAVO_LAB_SERVER");
    }

    // Starts the program as main() does, up to the end of the first activation.
    void start()
    {
        createGlobals();
        A->Show();
        ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 20000));
        A->SendThread->setRetryPauses(2ms, 10ms);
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
        if (&f == FArchiwum) {
            whenWaiting(FArchiwum, [this] {
                ASSERT_TRUE(QTest::qWaitFor([] { return !FArchiwum->busy(); }, 20000));
                archiveEntry = FArchiwum->Zlecenia->currentItem() ? FArchiwum->Zlecenia->currentItem()->text() : "";
                archiveCaptions = captionsOf(FArchiwum->Multi);
                press(FArchiwum->DodajBtn);
            });
            return std::nullopt;
        }
        if (&f == FWersja)
            return by("WCButton1"); // standard mode
        if (&f == FWymus)
            return by("WCButton1"); // forced format
        if (&f == FWybrane) {
            whenWaiting(FWybrane, [this] { workFormatWindow(); });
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
            return by(keepInArchive ? "DodajBtn" : "DodajAllBtn");
        if (&f == FLeci)
            return std::nullopt; // the real send
        if (&f == FStan)
            return by("DodajBtn");
        return zk::mrCancel;
    }

    void workFormatWindow()
    {
        TFWybrane* w = FWybrane;
        formatWindow = {captionsOf(w->Multi), w->PaperCode, w->WymusBox->isChecked()};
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
            ASSERT_GE(surface, 0);
            clickItem(w->Papier, surface);
            const int format = indexOfCaption(w->Formaty, wish.format);
            ASSERT_GE(format, 0);
            clickItem(w->Formaty, format);
        }
        press(w->DalejBtn);
    }

    // The fields of each upload by the photo's name (after the upload number).
    std::map<QString, std::map<std::string, std::string>> uploadFields(size_t from) const
    {
        std::map<QString, std::map<std::string, std::string>> out;
        const std::vector<labsim::Upload> uploads = server->uploads();
        for (size_t i = from; i < uploads.size(); ++i) {
            auto& fields = out[QString::fromStdString(uploads[i].name).section('_', 1)];
            for (const labsim::Field& f : uploads[i].fields)
                fields[f.name] = f.lines.empty() ? std::string() : f.lines.front();
            fields["photo"] = uploads[i].photo;
        }
        return out;
    }

    zk::test::TempHome home;
    QTemporaryDir store;
    QTemporaryDir photos{QDir::homePath() + "/zdjecia-XXXXXX"}; // reachable from the tree
    std::unique_ptr<labsim::Server> server;
    int port = -1;

    std::vector<Wish> wishes = {
        {"a.jpg", QString::fromUtf8("błysk"), "10x15", 2},
        {"c.jpg", "matowy", "13x18", 3},
    };
    bool keepInArchive = true;

    QStringList shown;
    QString archiveEntry;
    Captions archiveCaptions;
    struct {
        Captions captions;
        int paperCode = -1;
        bool wymus = false;
    } formatWindow;
};

TEST_F(ArchiveRoad, AnArchivedOrderIsRestoredAfterARestartAndSentAgain)
{
    // The first order: two photos chosen from a folder, kept in the archive.
    zk::test::writeAll(photos.filePath("a.jpg"), zk::encodeJpeg(zk::test::photoImage({1200, 800}, 1), 90).value());
    zk::test::writeAll(photos.filePath("c.jpg"), zk::encodeJpeg(zk::test::photoImage({900, 1200}, 3), 90).value());
    start();
    A->Kata->setCurrentIndex(A->Kata->indexOfPath(photos.path()));
    ASSERT_TRUE(QTest::qWaitFor([] { return !A->AddingPhotos && !A->ScanThread && A->Lista->count() == 2; }, 20000));
    A->DodajAllBtnClick();
    A->DalejBtnClick();
    ASSERT_EQ(server->uploads().size(), 2u);
    const auto first = uploadFields(0);
    const QStringList orders = QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(orders.size(), 1);

    // The program starts again: the archive window opens on that order, the
    // customer restores it, and the repeated order runs through Next.
    destroyGlobals();
    shown.clear();
    keepInArchive = false;
    wishes.clear(); // the format window is left as the archive restored it
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->uploads().size() == 4 && shown.contains("FStan"); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([] { return A->isVisible() && !FWybrane->isVisible(); }, 20000));

    EXPECT_EQ(shown, (QStringList{"FLogin", "FArchiwum", "FWersja", "FWybrane", "FOdbior", "FDoWyslania", "FZachowac",
                                  "FLeci", "FStan"}));
    EXPECT_EQ(archiveEntry, orders.front());
    const Captions archived = {
        {"a.jpg", {QString::fromUtf8("10x15 błyszczący"), "Liczba kopii: 2"}},
        {"c.jpg", {"13x18 matowy", "Liczba kopii: 3"}},
    };
    EXPECT_EQ(archiveCaptions, archived);
    // A repeated order keeps formats and surfaces, paper and format mode; one copy each.
    const Captions restored = {
        {"a.jpg", {QString::fromUtf8("10x15 błyszczący"), "Liczba kopii: 1"}},
        {"c.jpg", {"13x18 matowy", "Liczba kopii: 1"}},
    };
    EXPECT_EQ(formatWindow.captions, restored);
    EXPECT_EQ(formatWindow.paperCode, 1);
    EXPECT_TRUE(formatWindow.wymus);

    // The lab got the archived photos with the first order's settings.
    const auto again = uploadFields(2);
    ASSERT_EQ(again.size(), 2u);
    for (const char* name : {"a.jpg", "c.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(again.count(name) && first.count(name));
        const auto& was = first.at(name);
        const auto& now = again.at(name);
        for (const char* field : {"format", "grad", "papier", "wymusformat"})
            EXPECT_EQ(now.at(field), was.at(field)) << field;
        EXPECT_EQ(now.at("kopie"), "1");
        EXPECT_EQ(now.at("photo"),
                  zk::test::readAll(home.file("Archiwum/" + orders.front() + "/" + name)).toStdString());
    }
    EXPECT_EQ(first.at("a.jpg").at("kopie"), "2");
    EXPECT_EQ(first.at("c.jpg").at("kopie"), "3");
    // The archive still holds the order; nothing else was kept.
    EXPECT_EQ(QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), orders);
    EXPECT_FALSE(A->RepeatFromArchive);
    EXPECT_EQ(A->Multi->count(), 0);
}

} // namespace
