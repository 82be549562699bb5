// The archive window over a program folder with archived orders: what it shows,
// what it hands the main window on a restore, what it deletes, and how it
// turns the customer away while an order is being shown.
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "disc/Arch.h"
#include "lab/rules/OrderDescription.h"
#include "order/Dodajthread.h"
#include "order/Wybrane.h"
#include "order/rules/Opis.h"
#include "platform/Colors.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace {

using zk::Caption;

// Clicks the left button at the widget's centre, so a button reacts through the same mouse path a
// customer's click takes rather than through a direct call.
void press(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The main window as the archive window sees it.
struct FakeHost : ArchiveHost {
    // Starts at paper code 1, unforced; the window reads this through archiveSettings and
    // overwrites it as it shows each described photo.
    ArchiveOrderSettings settings{1, false};
    // Keeps every write in order, so a test can tell that the window wrote settings at all and not
    // only which value came last.
    QList<ArchiveOrderSettings> settingsSeen;
    // Holds only the latest hand-over, while restores counts the calls, so a second restore shows
    // as 2 even though this list keeps just the last one.
    QList<RestoredPhoto> restored;
    int restores = 0;

    ArchiveOrderSettings archiveSettings() const override { return settings; }
    void setArchiveSettings(const ArchiveOrderSettings& s) override
    {
        settings = s;
        settingsSeen << s;
    }
    void appendRestoredPhotos(const QList<RestoredPhoto>& photos) override
    {
        restored = photos;
        ++restores;
    }
};

struct Photo {
    QString name;
    QSize size;
    // The description file is written only when this list has lines.
    QStringList description; // lines; empty: no description file
};

// Each test gets its own temporary home, fake host and window; ShownRecorder provides the messages
// list that the deletion tests read.
class Archive : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    // The host must be set before Show, because opening an order already reads and writes the
    // settings through it.
    void SetUp() override { window.setHost(&host); }
    void TearDown() override
    {
        window.hide();
        // Puts back the default decoder a test may have replaced, so later tests decode normally.
        TDodaj::setDecoder({});
    }

    // Path of one order folder under Archiwum in the temporary home; nothing is created here.
    QString order(const QString& name) const { return home.file("Archiwum/" + name); }

    // The window does not discover orders itself: each name is added to its list by hand, so the
    // order of makeOrder calls sets the rows and the last call is the last row.
    void makeOrder(const QString& name, const QList<Photo>& photos)
    {
        QDir().mkpath(order(name));
        for (const Photo& p : photos) {
            QImage img(p.size, QImage::Format_RGB888);
            img.fill(QColor(40, 120, 200));
            // Each photo is a solid JPEG at quality 90; an ASSERT here ends only makeOrder, not
            // the calling test.
            ASSERT_TRUE(zk::saveJpeg(img, 90, order(name) + "/" + p.name));
            // The description file takes the photo's name with its last three characters replaced,
            // so "b.JPG" gets "b.ftn".
            if (!p.description.isEmpty())
                zk::test::writeAll(order(name) + "/" + p.name.left(p.name.size() - 3) + "ftn",
                                   EncodeOrderDescription(p.description));
        }
        window.Zlecenia->addItem(name);
    }

    // Builds a description: a header line, then one KEY=value line each for format, finish, paper,
    // copies and forcing; the finish goes through fromUtf8 because values such as "Błysk" are not
    // ASCII.
    static QStringList lines(const char* format, const char* grad, const char* paper, const char* copies,
                             const char* wymus)
    {
        return {"[Zenkavo Client 3.67p]",
                QString("FORMAT=") + format,
                QString::fromUtf8("GRAD=") + QString::fromUtf8(grad),
                QString("PAPIER=") + paper,
                QString("KOPIE=") + copies,
                QString("WYMUS=") + wymus};
    }

    // Shows the window as the main window's timer does, without a loop of its own.
    void open()
    {
        window.Show();
        // Show starts loading photos in the background; waiting up to 10 s for busy to clear means
        // every picture and setting is in place before the checks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.busy(); }, 10000));
    }

    // The bottom caption of each shown item holds the file name, so this gives the shown files in
    // the order they are displayed.
    QStringList shownNames() const
    {
        QStringList names;
        for (int i = 0; i < window.Multi->count(); ++i)
            names << window.Multi->caption(i, Caption::Bottom);
        return names;
    }

    // Members are destroyed in reverse order, so the window goes first and never outlives the host
    // it points at or the folders it reads.
    zk::test::TempHome home;
    FakeHost host;
    TFArchiwum window;
};

TEST_F(Archive, OpensOnTheLastOrderWithItsPhotosCaptionsAndSettings)
{
    // Three orders; the third, added last, is the one the window opens on, row 2.
    makeOrder("2026-01-01-10-00", {{"x.jpg", {300, 200}, lines("9x13", "Matowy", "AGFA", "1", "0")}});
    makeOrder("2026-01-02-10-00", {{"y.jpg", {300, 200}, {}}});
    makeOrder("2026-01-03-10-00", {
                                      {"b.JPG", {1200, 800}, lines("13x18", "Błysk", "Kodak", "2", "0")},
                                      {"a.jpg", {800, 1200}, {}},
                                      {"C.jpg", {600, 400}, lines("10x15", "Jedwab", "Theta", "3", "0")},
                                  });
    // A ".jpg" that cannot be decoded and a ".png" file, neither of which may appear among the
    // shown photos.
    zk::test::writeAll(order("2026-01-03-10-00") + "/broken.jpg", "not a photo");
    zk::test::writeAll(order("2026-01-03-10-00") + "/d.png", "x");

    open();
    EXPECT_EQ(window.Zlecenia->currentRow(), 2);
    EXPECT_TRUE(window.Zlecenia->isEnabled());
    // By name regardless of case; the unreadable photo is dropped, only ".jpg" files are shown.
    EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "b.JPG", "C.jpg"}));
    // Expected captions by shown position: a.jpg, b.JPG, C.jpg.
    struct Expected {
        QString info, top;
    } expected[] = {
        {"10x15 matowy", "Liczba kopii: 1"}, // no description: the defaults
        {QString::fromUtf8("13x18 błyszczący"), "Liczba kopii: 2"},
        {"10x15 jedwab", "Liczba kopii: 3"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.Multi->caption(i, Caption::Info), expected[i].info);
        EXPECT_EQ(window.Multi->caption(i, Caption::Top), expected[i].top);
        // Every info caption shares one background, whether or not the photo has a description.
        EXPECT_EQ(window.Multi->captionStyle(i, Caption::Info).background, zk::fromBgr(0xE4E3E1));
        const QImage thumb = window.Multi->picture(i);
        // The thumbnail fits a 130 box with its shape kept: 1200x800 becomes 130 wide, 800x1200
        // becomes 130 high.
        EXPECT_TRUE(thumb.width() == 130 || thumb.height() == 130) << thumb.width() << "x" << thumb.height();
        EXPECT_LE(std::max(thumb.width(), thumb.height()), 130);
    }
    // The item keeps the full path with the file's own case.
    EXPECT_EQ(window.Multi->fileName(1), order("2026-01-03-10-00") + "/b.JPG");
    // Photo by photo: Kodak unforced, then Theta, which forces the format.
    ASSERT_FALSE(host.settingsSeen.isEmpty());
    // What the host holds is what the last described photo, C.jpg, left, even though its own WYMUS
    // line is 0.
    EXPECT_EQ(host.settings.PaperCode, 4);
    EXPECT_TRUE(host.settings.WymusBox);
    EXPECT_EQ(window.Multi->viewBackground(), zk::fromBgr(0xC0C0C0));

    // Another order, chosen in the list.
    QListWidget* list = window.Zlecenia;
    // Clicking row 0 starts a new load, so the checks wait until busy clears again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.busy(); }, 10000));
    EXPECT_EQ(shownNames(), QStringList{"x.jpg"});
    // x.jpg's AGFA description sets paper code 0 and leaves the format unforced.
    EXPECT_EQ(host.settings.PaperCode, 0);
    EXPECT_FALSE(host.settings.WymusBox);
    // The list's keys choose as a click does.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // The key press loads in the background, so the wait covers both the new name and the end of
    // loading.
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownNames() == QStringList{"y.jpg"} && !window.busy(); }, 10000));
    EXPECT_EQ(window.Multi->caption(0, Caption::Info), "10x15 matowy");
    // Choosing orders, by mouse or key, never closes the window.
    EXPECT_EQ(window.ModalResult(), zk::mrNone);
}

TEST_F(Archive, RestoreHandsOverThePhotosWithTheirOwnSizeAndAnswersOne)
{
    makeOrder("2026-01-03-10-00", {
                                      {"a.jpg", {1200, 800}, lines("13x18", "Matowy", "Kodak", "2", "1")},
                                      {"b.jpg", {700, 1400}, {}},
                                  });
    open();
    // Restoring hands the whole shown order to the host and closes the window with OK.
    press(window.DodajBtn);
    EXPECT_EQ(window.ModalResult(), zk::mrOk);
    ASSERT_EQ(host.restores, 1);
    ASSERT_EQ(host.restored.size(), 2);
    const RestoredPhoto& a = host.restored[0];
    EXPECT_EQ(a.path, order("2026-01-03-10-00") + "/a.jpg");
    EXPECT_EQ(a.FormatCaption, "13x18 matowy");
    EXPECT_EQ(a.CopiesCaption, "Liczba kopii: 2");
    // fullSize is the photo's own size, not the thumbnail's.
    EXPECT_EQ(a.fullSize, QSize(1200, 800));
    EXPECT_EQ(a.picture.width(), 130);
    // 800 / 1200 × 130 = 86.7, so a height of 87 allows one pixel either way for rounding.
    EXPECT_NEAR(a.picture.height(), 87, 1);
    EXPECT_EQ(a.captionBackground, zk::fromBgr(0xE4E3E1));
    EXPECT_EQ(host.restored[1].fullSize, QSize(700, 1400));
    // A photo without a description gets the default format caption.
    EXPECT_EQ(host.restored[1].FormatCaption, "10x15 matowy");
    // The photos stay in the archive.
    EXPECT_TRUE(QFileInfo::exists(a.path));
}

TEST_F(Archive, WhileAnOrderLoadsOnlyEscActsAndItEndsTheLoading)
{
    QList<Photo> photos;
    // Twelve photos, p00 to p11; the zero padding keeps their name order equal to their number
    // order.
    for (int i = 0; i < 12; ++i)
        photos << Photo{QString("p%1.jpg").arg(i, 2, 10, QChar('0')), {200, 100}, {}};
    makeOrder("2026-01-03-10-00", photos);
    std::atomic<int> decoded{0};
    std::atomic<bool> release{false};
    // Each decode waits until the test releases it or the load is cancelled, so the window stays
    // busy while the buttons are pressed.
    TDodaj::setDecoder([&](const QString& path, QSize box, const std::atomic<bool>& cancelled) {
        while (!release && !cancelled)
            QThread::msleep(1);
        ++decoded;
        return MakeThumbnail(path, box);
    });

    // Show without open(), so the load is still running when the buttons are pressed.
    window.Show();
    ASSERT_TRUE(window.busy());
    EXPECT_FALSE(window.Zlecenia->isEnabled());
    press(window.WrocBtn);
    press(window.DodajBtn);
    press(window.UsunBtn);
    press(window.UsunAllBtn);
    // A short wait lets any queued reaction to the presses run before the checks that nothing
    // happened.
    QTest::qWait(20);
    EXPECT_EQ(window.ModalResult(), zk::mrNone);
    EXPECT_EQ(host.restores, 0);
    EXPECT_TRUE(QFileInfo(order("2026-01-03-10-00")).isDir());
    EXPECT_EQ(window.Zlecenia->count(), 1);

    // Escape is the one input that acts while loading: it cancels the window and ends the load at
    // once.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.ModalResult(), zk::mrCancel);
    EXPECT_FALSE(window.busy());
    // The loading ended there: nothing more is decoded or shown afterwards.
    const int atEsc = decoded;
    // Releasing the decoders afterwards, then waiting, would reveal any photo decoded after the
    // cancel.
    release = true;
    QTest::qWait(100);
    EXPECT_EQ(decoded, atEsc);
    // Fewer than twelve decoded shows the load really stopped part way.
    EXPECT_LT(atEsc, 12);
    EXPECT_EQ(window.Multi->count(), 0);
}

TEST_F(Archive, DeletingTheOnlyOrderClosesTheWindow)
{
    makeOrder("2026-01-03-10-00", {{"a.jpg", {200, 100}, {}}});
    open();
    // Deleting the only order removes its folder and closes the window with Cancel, without a
    // message.
    press(window.UsunBtn);
    EXPECT_FALSE(QFileInfo::exists(order("2026-01-03-10-00")));
    EXPECT_EQ(window.Zlecenia->count(), 0);
    EXPECT_EQ(window.ModalResult(), zk::mrCancel);
    EXPECT_EQ(host.restores, 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Archive, DeletingReportsWhatStaysAndNeverReachesOutside)
{
    const QString outside = home.file("outside");
    QDir().mkpath(outside);
    zk::test::writeAll(outside + "/keep.jpg", "keep");
    makeOrder("2026-01-01-10-00", {{"a.jpg", {200, 100}, {}}});
    // A symlink inside the first order points outside the archive; deleting that order must remove
    // the link and leave outside/keep.jpg alone.
    ASSERT_EQ(::symlink(qPrintable(outside), qPrintable(order("2026-01-01-10-00") + "/link")), 0);
    makeOrder("2026-01-02-10-00", {{"b.jpg", {200, 100}, {}}});
    // The nested folders make this order's deletion fail, which gives a known failure to report.
    QDir().mkpath(order("2026-01-02-10-00") + "/sub/deeper"); // cannot be removed: not entered
    makeOrder("2026-01-03-10-00", {{"c.jpg", {200, 100}, {}}});
    // A ".." entry in the list, which deletion must refuse.
    window.Zlecenia->addItem(".."); // never an order

    open();
    // The selected entry cannot go: reported once, it stays, the first is shown.
    window.Zlecenia->setCurrentRow(1);
    press(window.UsunBtn);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.busy(); }, 10000));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).contains("sub")) << messages.value(0).toStdString();
    EXPECT_EQ(window.Zlecenia->count(), 4);
    EXPECT_EQ(window.Zlecenia->currentRow(), 0);
    EXPECT_EQ(shownNames(), QStringList{"a.jpg"});
    EXPECT_EQ(window.ModalResult(), zk::mrNone);

    // Every entry tried once, the failures reported together, the failed ones kept.
    messages.clear();
    // Deleting everything works through every row, including the one that failed before and the
    // ".." entry.
    press(window.UsunAllBtn);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.busy(); }, 10000));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("sub"));
    EXPECT_TRUE(messages[0].contains(".."));
    QStringList left;
    for (int i = 0; i < window.Zlecenia->count(); ++i)
        left << window.Zlecenia->item(i)->text();
    // Only the blocked order and ".." are left in the list.
    EXPECT_EQ(left, (QStringList{"2026-01-02-10-00", ".."}));
    EXPECT_EQ(window.ModalResult(), zk::mrNone);
    EXPECT_FALSE(QFileInfo::exists(order("2026-01-01-10-00")));
    EXPECT_FALSE(QFileInfo::exists(order("2026-01-03-10-00")));
    EXPECT_EQ(zk::test::readAll(outside + "/keep.jpg"), "keep");
    // The Archiwum folder itself stays even when orders inside it go.
    EXPECT_TRUE(QFileInfo(home.file("Archiwum")).isDir());

    // Once what blocked it is gone, the last order goes and the window closes.
    QDir(order("2026-01-02-10-00") + "/sub").removeRecursively();
    // Removes ".." from the list only; takeItem hands the item to the caller, so it is deleted
    // here.
    delete window.Zlecenia->takeItem(1);
    press(window.UsunAllBtn);
    // These checks follow the press with no wait.
    EXPECT_EQ(window.Zlecenia->count(), 0);
    EXPECT_EQ(window.ModalResult(), zk::mrCancel);
}

// The main window's side: restored photos join the order list.
TEST(ArchiveRestore, PhotosJoinTheOrderListWithARecordTheirSizeAndTheFirstSelected)
{
    zk::test::TempHome home;
    // Any modal form is answered with Cancel at once, so creating the main window never blocks.
    zk::Form::setModalHandler([](zk::Form&) -> std::optional<int> { return zk::mrCancel; });
    createGlobals();
    // An earlier photo already in the order, selected, so the test can see that a restore leaves
    // the selection on it.
    const int existing = A->Multi->appendItem(QImage(), "/photos/earlier.jpg");
    A->Multi->setPayload(existing, std::make_unique<TOpis>());
    A->Multi->select(existing);

    // Fields in order: path, thumbnail, format caption, copies caption, full size, caption
    // background.
    RestoredPhoto p{"/a/Archiwum/o/x.jpg", QImage(130, 87, QImage::Format_RGB888),
                    "13x18 matowy",        "Liczba kopii: 2",
                    QSize(1200, 800),      zk::fromBgr(0xE4E3E1)};
    RestoredPhoto q = p;
    q.path = "/a/Archiwum/o/y.jpg";
    // An empty size marks the photo's size as unknown, which sizeKnown reports as false.
    q.fullSize = QSize();
    A->archiveHost()->appendRestoredPhotos({p, q});

    ASSERT_EQ(A->Multi->count(), 3);
    // The earlier photo, first in the list, stays selected, and the labels describe it; the count
    // label shows all three items.
    EXPECT_EQ(A->Multi->selectedIndex(), 0);
    EXPECT_EQ(A->FileLab->text(), "/photos/earlier.jpg");
    EXPECT_EQ(A->IleLab->text(), "3");
    EXPECT_EQ(A->Multi->fileName(1), p.path);
    EXPECT_EQ(A->Multi->caption(1, Caption::Bottom), "x.jpg");
    EXPECT_EQ(A->Multi->caption(1, Caption::Info), "13x18 matowy");
    EXPECT_EQ(A->Multi->caption(1, Caption::Top), "Liczba kopii: 2");
    EXPECT_EQ(A->Multi->fullWidth(1), 1200);
    EXPECT_EQ(A->Multi->fullHeight(1), 800);
    EXPECT_TRUE(A->Multi->sizeKnown(1));
    EXPECT_FALSE(A->Multi->sizeKnown(2));
    EXPECT_NE(A->Multi->payload<TOpis>(1), nullptr);
    // Each restored photo gets a description payload of its own, not one shared between them.
    EXPECT_NE(A->Multi->payload<TOpis>(2), A->Multi->payload<TOpis>(1));

    // The order settings land in the format window.
    A->archiveHost()->setArchiveSettings({4, true});
    EXPECT_EQ(FWybrane->PaperCode, 4);
    EXPECT_TRUE(FWybrane->WymusBox->isChecked());
    EXPECT_EQ(A->archiveHost()->archiveSettings().PaperCode, 4);
    // The main window goes before the modal handler is reset, so nothing it does while closing
    // reaches the default handler.
    destroyGlobals();
    zk::Form::setModalHandler({});
}

} // namespace
