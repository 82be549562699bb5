// An order sent and kept in the archive, the program started again, the
// archive window opening on that order, "przywróć", the repeated order's Next
// and the format window, and the same photos sent again to the test lab: the
// lab gets the archived photos with the first order's format, surface, paper
// and format mode, one copy each.
#include "RoadFixture.h"
#include "app/Options.h"
#include "disc/Arch.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "widgets/Questions.h"

#include <QCheckBox>
#include <QListWidget>

#include <map>

namespace {

using road::press;
using road::Wish;
using zk::Caption;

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

// The program is started by the test, twice.
class ArchiveRoad : public road::LabRoadFixture {
protected:
    std::optional<int> answer(zk::Form& f) override
    {
        auto by = [&f](const char* button) { return static_cast<TBorderlessDialog&>(f).answerByButton(button); };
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
        if (&f == FZachowac)
            return by(keepInArchive ? "DodajBtn" : "DodajAllBtn");
        return LabRoadFixture::answer(f);
    }

    void workFormatWindow()
    {
        TFWybrane* w = FWybrane;
        formatWindow = {captionsOf(w->Multi), w->PaperCode, w->WymusBox->isChecked()};
        chooseWishes(wishes);
        if (!HasFatalFailure())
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

    std::vector<Wish> wishes = {
        {"a.jpg", QString::fromUtf8("błysk"), "10x15", 2},
        {"c.jpg", "matowy", "13x18", 3},
    };
    bool keepInArchive = true;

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
    ASSERT_NO_FATAL_FAILURE(addPhotosFolder(2));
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
