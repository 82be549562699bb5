// Folder browsing in the main window: the folder scan through the tree, stop,
// folder changes and closing during a scan, the photo details, the previews and
// the help pages.
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "order/Dodajthread.h"
#include "order/rules/FolderScan.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/image/Codecs.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Prev.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using zk::Caption;

// A decoder that holds one file until the test releases it (or, when told so,
// until the scan is cancelled), so a scan can be caught in the middle.
struct Latch {
    // Path of the one file to hold; every other file is decoded at once.
    QString hold;
    // When false, a cancelled scan stays held until release, which keeps the old scan on its file
    // for as long as the test wants.
    bool endOnCancel = true;
    // Set once the decoder has reached the held file, which shows the scan is really in the
    // middle.
    std::atomic<bool> entered{false};
    // Set when the held decode ends with the scan cancelled, which shows the cancel reached the
    // decoder thread.
    std::atomic<bool> sawCancel{false};
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m; release sets it and wakes the waiting decoder.
    bool released = false;

    QImage decode(const QString& path, const std::atomic<bool>& cancelled)
    {
        if (path == hold) {
            entered = true;
            std::unique_lock lock(m);
            // The 1 ms timed wait also polls the cancel flag, which no one notifies on, so a
            // cancel is noticed within about a millisecond.
            while (!released && !(endOnCancel && cancelled))
                cv.wait_for(lock, std::chrono::milliseconds(1));
            if (cancelled)
                sawCancel = true;
        }
        // Every file, held or not, decodes to the same 30x20 cyan picture.
        return zk::test::solidImage({30, 20}, Qt::cyan);
    }
    void release()
    {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
};

// Each test gets a temporary home, a photo folder inside it and a freshly created main window.
struct Browse : ::testing::Test, zk::test::ShownRecorder {
    zk::test::TempHome home;
    // Created under the home folder so the folder tree can reach it; QTemporaryDir fills in the
    // XXXXXX.
    QTemporaryDir photos{QDir::homePath() + "/zdjecia-XXXXXX"}; // reachable from the tree
    // Object names of the modal windows opened, recorded by the handler instead of showing them.
    QStringList shown;                                          // modal windows, in order
    // When set, runs while a modal window would be shown, so a test can look at it in that state.
    std::function<void(zk::Form&)> duringModal;
    Latch latch;

    void SetUp() override
    {
        // Every modal window is recorded and answered with Cancel at once, so no test blocks on a
        // dialog.
        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            shown << f.objectName();
            if (duringModal)
                duringModal(f);
            return zk::mrCancel;
        });
        createGlobals();
        A->Show();
        // Waits until the first activation has run, then forgets any window it opened, so each
        // test starts from a settled main window.
        ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 5000));
        shown.clear();
    }
    void TearDown() override
    {
        // The latch is released first, so no decoder is left holding a file when the main window
        // goes.
        latch.release();
        destroyGlobals();
        TDodaj::setDecoder({});
        zk::Form::setModalHandler({});
    }

    // Each file holds only "x", which is enough for listing, not for decoding.
    QString folder(const QString& name, const QStringList& files)
    {
        const QString f = photos.filePath(name);
        QDir().mkpath(f);
        for (const QString& file : files)
            zk::test::writeAll(f + "/" + file, "x");
        return f;
    }
    // Names f00.jpg, f01.jpg and so on; the zero padding keeps their name order equal to their
    // number order.
    static QStringList numbered(int n)
    {
        QStringList names;
        for (int i = 0; i < n; ++i)
            names << QString("f%1.jpg").arg(i, 2, 10, QChar('0'));
        return names;
    }
    void useLatch(const QString& hold, bool endOnCancel = true)
    {
        latch.hold = hold;
        latch.endOnCancel = endOnCancel;
        // Every decode in the scan goes through the latch, so the scan stops on the held file.
        TDodaj::setDecoder([this](const QString& path, QSize, const std::atomic<bool>& cancelled) {
            return latch.decode(path, cancelled);
        });
    }
    static void choose(const QString& folder)
    {
        // An empty path sets an invalid index, which is how the tests clear the chosen folder.
        A->Kata->setCurrentIndex(folder.isEmpty() ? QModelIndex() : A->Kata->indexOfPath(folder));
    }
    // A scan has ended only once the adding flag is cleared and the scan thread is gone.
    static bool scanEnded() { return !A->AddingPhotos && A->ScanThread == nullptr; }
    static QStringList listed()
    {
        QStringList paths;
        for (int i = 0; i < A->Lista->count(); ++i)
            paths << A->Lista->fileName(i);
        return paths;
    }
    // Found by object name; it is disabled while a scan runs.
    static QWidget* panelLewo() { return A->findChild<QWidget*>("PanelLewo"); }
};

TEST_F(Browse, ScanListsThePhotoFilesInFolderOrderWithTheirPictures)
{
    const QString f = photos.filePath("mixed");
    // A folder whose name ends in ".jpg", which must not be listed.
    QDir().mkpath(f + "/sub.jpg");
    zk::test::writeAll(f + "/photo.jpg", zk::encodeJpeg(zk::test::solidImage({600, 400}, Qt::red), 90).value());
    zk::test::solidImage({200, 200}, Qt::green).save(f + "/pic.png");
    zk::test::writeAll(f + "/doc.pdf", "%PDF-1.4\n");
    // A file that only starts like a JPEG, which must get the placeholder picture.
    zk::test::writeAll(f + "/broken.jpg", "\xFF\xD8\xFF\xE0 damaged");
    zk::test::writeAll(f + "/.hidden.JPG", zk::encodeJpeg(zk::test::solidImage({60, 40}, Qt::blue), 90).value());
    zk::test::writeAll(f + "/notes.txt", "x");
    // A symlink to a file that does not exist, still listed, with the placeholder.
    ASSERT_TRUE(QFile::link(f + "/nowhere.jpg", f + "/gone.jpg"));
    // An item left from before, which the scan must clear.
    A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::black), "/old/x.jpg");

    choose(f);
    EXPECT_TRUE(A->AddingPhotos); // set before the window handles anything else
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));

    EXPECT_EQ(A->CurrentFolder, f);
    // ListPhotoFiles gives the expected order, since the file system's order is not fixed.
    ASSERT_EQ(listed(), ListPhotoFiles(f)); // the file system's order
    const QColor navy(0, 0, 0x80);
    const QColor background = zk::fromBgr(0xE1E3E4);
    const struct {
        const char* name;
        // Files whose picture is fixed use the picture field; the rest are checked by the colour
        // at their centre.
        QColor centre; // invalid: the picture given below
        QImage picture;
    } cases[] = {
        {"photo.jpg", Qt::red, {}},
        {"pic.png", Qt::green, {}},
        {".hidden.JPG", Qt::blue, {}},
        {"doc.pdf", {}, A->PdfBitmap},
        {"broken.jpg", {}, A->PlaceholderBitmap},
        {"gone.jpg", {}, A->PlaceholderBitmap},
    };
    ASSERT_EQ(A->Lista->count(), int(std::size(cases)));
    for (const auto& c : cases) {
        // Each case is found by path, because its place depends on the file system's order.
        const int i = int(listed().indexOf(f + "/" + c.name));
        ASSERT_GE(i, 0) << c.name;
        const QImage picture = A->Lista->picture(i);
        if (c.centre.isValid()) {
            // Decoded pictures fit within 150x140.
            EXPECT_LE(picture.width(), 150) << c.name;
            EXPECT_LE(picture.height(), 140) << c.name;
            const QColor got = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            EXPECT_NEAR(got.red(), c.centre.red(), 8) << c.name;
            EXPECT_NEAR(got.green(), c.centre.green(), 8) << c.name;
            EXPECT_NEAR(got.blue(), c.centre.blue(), 8) << c.name;
        } else {
            EXPECT_EQ(picture, c.picture) << c.name;
        }
        EXPECT_EQ(A->Lista->caption(i, Caption::Bottom), c.name);
        EXPECT_EQ(A->Lista->captionStyle(i, Caption::Bottom).color, navy);
        EXPECT_EQ(A->Lista->captionStyle(i, Caption::Bottom).background, background);
        // A scan records no full size; that is read only when a photo is selected.
        EXPECT_EQ(A->Lista->fullWidth(i), 0);
        EXPECT_FALSE(A->Lista->sizeKnown(i));
    }
    // The end of the scan.
    EXPECT_TRUE(A->StopBtn->isHidden());
    EXPECT_TRUE(panelLewo()->isEnabled());
    EXPECT_EQ(A->BarMulti->value(), 0);
    // The bar's maximum is the number of files listed, six here, and its value goes back to 0 at
    // the end.
    EXPECT_EQ(A->BarMulti->maximum(), 6);
    EXPECT_EQ(A->Lista->selectedCount(), 0);
    EXPECT_TRUE(A->Trwa->isHidden());
}

TEST_F(Browse, FolderPicturesReleasedFarFromViewComeBackAndTheOrderKeepsItsOwn)
{
    for (zk::ThumbList* list : {A->Lista, A->Multi}) {
        // Both lists start with a cache of 100 pictures and a look-ahead and release distance of
        // 1000.
        EXPECT_EQ(list->imageCacheSize(), 100);
        EXPECT_EQ(list->lookAhead(), 1000);
        EXPECT_EQ(list->releaseDistance(), 1000);
    }
    const QString f = photos.filePath("many");
    QDir().mkpath(f);
    // A hue step of 9 gives each of the 40 photos its own colour, told apart with a tolerance of
    // 16 per channel.
    auto colour = [](int i) { return QColor::fromHsv(i * 9, 255, 230); };
    constexpr int kPhotos = 40;
    for (int i = 0; i < kPhotos; ++i)
        zk::test::writeAll(f + QString("/p%1.jpg").arg(i, 2, 10, QChar('0')),
                           zk::encodeJpeg(zk::test::solidImage({90, 60}, colour(i)), 95).value());
    // Near enough to see the release in a small folder.
    A->Lista->setLookAhead(3);
    A->Lista->setReleaseDistance(3);
    std::mutex m;
    QStringList decoded;
    TDodaj::setDecoder([&](const QString& path, QSize box, const std::atomic<bool>&) {
        std::lock_guard lock(m);
        decoded << path;
        return MakeThumbnail(path, box);
    });
    auto timesDecoded = [&](int i) {
        std::lock_guard lock(m);
        return int(decoded.count(A->Lista->fileName(i)));
    };
    choose(f);
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    ASSERT_EQ(A->Lista->count(), kPhotos);
    auto shows = [&](zk::ThumbList* list, int i) {
        const QImage p = list->picture(i);
        if (p.isNull())
            return false;
        // "p07" gives baseName "p07", mid(1) "07", so photo 7 and colour(7).
        const int n = QFileInfo(list->fileName(i)).baseName().mid(1).toInt();
        const QColor got = p.pixelColor(p.width() / 2, p.height() / 2), want = colour(n);
        return std::abs(got.red() - want.red()) < 16 && std::abs(got.green() - want.green()) < 16 &&
               std::abs(got.blue() - want.blue()) < 16;
    };
    const int last = kPhotos - 1;
    EXPECT_EQ(timesDecoded(0), 1);
    EXPECT_EQ(timesDecoded(last), 0) << "the scan makes no picture far from view";
    // The last photo, far from view, must end without a picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !A->Lista->pictureLoaded(last); }, 5000));

    A->Lista->scrollToItem(last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return A->Lista->pictureLoaded(last); }, 5000));
    EXPECT_TRUE(shows(A->Lista, last));
    EXPECT_EQ(timesDecoded(last), 1);
    // After scrolling to the end, the first photo is now far from view and is released.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !A->Lista->pictureLoaded(0); }, 5000));

    // Adding every photo gives each order item its own picture, released ones included,
    // and the order list keeps them all wherever it is scrolled.
    A->DodajAllBtnClick();
    ASSERT_EQ(A->Multi->count(), kPhotos);
    A->Multi->scrollToItem(last);
    // A short wait lets the order list draw after scrolling before every picture is checked.
    QTest::qWait(50);
    for (int i = 0; i < kPhotos; ++i)
        EXPECT_TRUE(shows(A->Multi, i)) << i;
}

TEST_F(Browse, PreviewSwitchListsTheFolderAgain)
{
    const QString f = photos.filePath("prev");
    QDir().mkpath(f);
    zk::test::writeAll(f + "/a.jpg", zk::encodeJpeg(zk::test::solidImage({300, 200}, Qt::red), 90).value());
    zk::test::writeAll(f + "/b.pdf", "%PDF");
    choose(f);
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    const int photo = int(listed().indexOf(f + "/a.jpg"));
    // There are two items, so the PDF sits at whichever index the photo does not.
    const int pdf = 1 - photo;

    const struct {
        bool previews;
        int height;
        bool placeholder;
    } steps[] = {{false, 10, true}, {true, 140, false}};
    for (const auto& s : steps) {
        A->Prev->setChecked(s.previews);
        ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
        ASSERT_EQ(A->Lista->count(), 2);
        EXPECT_EQ(A->Lista->thumbSize().height(), s.height);
        EXPECT_EQ(A->Lista->picture(photo) == A->PlaceholderBitmap, s.placeholder);
        EXPECT_EQ(A->Lista->picture(pdf), A->PdfBitmap);
    }
}

TEST_F(Browse, StopKeepsTheThumbnailsMadeSoFarAndEndsTheScan)
{
    const QString f = folder("many", numbered(60));
    const QStringList order = ListPhotoFiles(f);
    // Holds the sixth file and keeps holding it after a cancel, so the scan stays on it until
    // release.
    useLatch(order[5], false);
    choose(f);
    // The five files before the held one are already listed.
    ASSERT_TRUE(QTest::qWaitFor([] { return A->Lista->count() == 5; }, 10000));
    ASSERT_TRUE(latch.entered);
    // In the middle of the scan.
    EXPECT_TRUE(A->AddingPhotos);
    EXPECT_FALSE(A->StopBtn->isHidden());
    EXPECT_FALSE(panelLewo()->isEnabled());
    EXPECT_EQ(A->BarMulti->maximum(), 60);
    // The bar counts finished files out of the folder's 60.
    EXPECT_EQ(A->BarMulti->value(), 5);
    A->DodajAllBtnClick(); // nothing is added while the scan runs
    EXPECT_EQ(A->Multi->count(), 0);

    // Stop only sets the flag; the held file is still held until the latch is released.
    QTest::mouseClick(A->StopBtn, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(A->StopAdding);
    latch.release();
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    // The file in progress stays, the rest were never started.
    const int kept = A->Lista->count();
    // At least six, because the held file is kept once it is done.
    EXPECT_GE(kept, 6);
    EXPECT_LT(kept, 60);
    EXPECT_EQ(listed(), order.mid(0, kept));
    EXPECT_TRUE(A->StopBtn->isHidden());
    EXPECT_TRUE(panelLewo()->isEnabled());
    EXPECT_EQ(A->BarMulti->value(), 0);

    // The next choice scans the whole folder.
    TDodaj::setDecoder({});
    A->Prev->setChecked(false);
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    EXPECT_EQ(A->Lista->count(), 60);
}

TEST_F(Browse, AFolderChangeDuringAScanReplacesItWithoutWaiting)
{
    const QString first = folder("first", numbered(60));
    const QString second = folder("second", {"b1.jpg", "b2.png", "b3.pdf"});
    useLatch(ListPhotoFiles(first)[5], false); // only the test lets it go
    choose(first);
    ASSERT_TRUE(QTest::qWaitFor([] { return A->Lista->count() == 5; }, 10000));
    // The running scan, held on its sixth file.
    TDodaj* running = A->ScanThread;

    // The window is not blocked: the old scan still holds its file.
    choose(second);
    EXPECT_EQ(A->CurrentFolder, second);
    // The old thread object is still the current one, marked cancelled, while the window has
    // already moved to the new folder.
    EXPECT_EQ(A->ScanThread, running);
    EXPECT_TRUE(A->AddingPhotos);
    EXPECT_TRUE(running->isCancelled());
    latch.release();
    // Releasing the old scan lets it end, after which the new folder's scan finishes.
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));

    // The old scan left nothing in the new list.
    EXPECT_EQ(listed(), ListPhotoFiles(second));
    EXPECT_TRUE(panelLewo()->isEnabled());
    EXPECT_TRUE(A->StopBtn->isHidden());
}

TEST_F(Browse, TickingPreviewsDuringAScanScansAgainWithoutMixing)
{
    const QString f = folder("mix", numbered(40));
    // endOnCancel stays true, so a cancel frees the held file.
    useLatch(ListPhotoFiles(f)[5]);
    choose(f);
    ASSERT_TRUE(QTest::qWaitFor([this] { return latch.entered.load(); }, 10000));
    A->Prev->setChecked(false);
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    // The old scan saw the cancel, and all 40 items carry the placeholder at height 10, so no
    // picture from the old scan reached the new list.
    EXPECT_TRUE(latch.sawCancel);
    ASSERT_EQ(A->Lista->count(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(A->Lista->picture(i), A->PlaceholderBitmap) << i;
    EXPECT_EQ(A->Lista->thumbSize().height(), 10);
}

TEST_F(Browse, ClosingDuringAScanStopsAndJoinsItFirst)
{
    const QString f = folder("closing", numbered(40));
    useLatch(ListPhotoFiles(f)[5]);
    choose(f);
    ASSERT_TRUE(QTest::qWaitFor([this] { return latch.entered.load(); }, 10000));
    // The window is destroyed while the scan holds a file; A is cleared and the scan had seen the
    // cancel by then.
    destroyGlobals();
    EXPECT_EQ(A, nullptr);
    EXPECT_TRUE(latch.sawCancel);
    QCoreApplication::processEvents(); // calls the scan had queued find no window
}

TEST_F(Browse, EmptyFoldersAndEmptyPaths)
{
    const QString empty = folder("empty", {"notes.txt"});
    A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::black), "/old/x.jpg");
    choose(empty);
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    EXPECT_EQ(A->Lista->count(), 0);
    EXPECT_TRUE(A->StopBtn->isHidden());
    EXPECT_EQ(A->BarMulti->value(), 0);
    EXPECT_TRUE(panelLewo()->isEnabled());

    // The empty path clears the folder list, but not while photos are being added.
    A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::black), "/old/x.jpg");
    // Forced on, so the empty choice below must leave the list alone.
    A->AddingPhotos = true;
    choose(QString());
    EXPECT_EQ(A->Lista->count(), 1);
    // Choosing a folder in between makes the next empty choice a change of the tree's current
    // index.
    choose(empty);
    A->AddingPhotos = false;
    choose(QString());
    EXPECT_EQ(A->Lista->count(), 0);

    // With no folder chosen, the preview switch scans nothing and changes nothing.
    A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::black), "/old/x.jpg");
    A->Prev->setChecked(false);
    // The switch sets the adding flag even with no folder; the wait shows it is cleared again with
    // the list untouched.
    EXPECT_TRUE(A->AddingPhotos);
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    EXPECT_EQ(A->CurrentFolder, QString());
    EXPECT_EQ(A->Lista->count(), 1);
}

// The drives of this machine the tree shows, in their order.
QStringList readyCustomerDrives(const QString& home)
{
    // Reads this machine's mount table, using empty data when it cannot be read, and keeps only
    // the customer mounts whose volume is ready.
    QStringList roots;
    const QByteArray mountinfo = zk::readWholeFile("/proc/self/mountinfo").value_or(QByteArray());
    for (const zk::MountedVolume& volume : zk::customerMounts(mountinfo, home))
        if (zk::readyVolumeName(volume.path))
            roots << volume.path;
    return roots;
}

TEST_F(Browse, TheTreeStartsAtTheHomeFolderAndTheCustomersDrivesThenTheWholeDisk)
{
    // The desktop is the hidden root; under it the home folder, open, then the
    // drives (as each answers), then the whole file system, closed.
    const QString home = QDir::homePath();
    // Expected top level: home, then the ready customer drives, then "/".
    const QStringList expected = QStringList{home} + readyCustomerDrives(home) + QStringList{"/"};
    const auto topLevel = [&] {
        QStringList top;
        for (int i = 0; i < A->Kata->topLevelItemCount(); ++i)
            top << A->Kata->pathOf(A->Kata->indexFromItem(A->Kata->topLevelItem(i)));
        return top;
    };
    // The drives appear as each answers, so the check waits up to 10 s for the full top level.
    EXPECT_TRUE(QTest::qWaitFor([&] { return topLevel() == expected; }, 10000)) << qPrintable(topLevel().join(' '));
    EXPECT_TRUE(A->Kata->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(A->Kata->topLevelItem(A->Kata->topLevelItemCount() - 1)->isExpanded());
    EXPECT_EQ(A->Kata->pathOf(QModelIndex()), QString());

    // Subfolders, hidden ones included, in the old file system's name order.
    const QString f = folder("order", {});
    // Mixed case, a hidden name and digits, to check the sort order.
    for (const char* sub : {"Zima", ".ukryty", "DSC_1", "dscf1", "ala"})
        QDir().mkpath(f + "/" + sub);
    const QModelIndex index = A->Kata->indexOfPath(f);
    ASSERT_TRUE(index.isValid());
    QTreeWidgetItem* item = A->Kata->itemFromIndex(index);
    item->setExpanded(true);
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    // The expected list puts dscf1 before DSC_1, which fits a comparison of upper-cased names,
    // where F comes before the underscore.
    EXPECT_EQ(names, (QStringList{".ukryty", "ala", "dscf1", "DSC_1", "Zima"}));
    // Photos elsewhere on the system disk are reached through the whole file
    // system; a folder that does not exist is nowhere.
    QTemporaryDir elsewhere(QDir::tempPath() + "/dane-XXXXXX");
    // The folder must lie outside home, so it can be reached only under "/".
    ASSERT_FALSE(elsewhere.path().startsWith(home + "/"));
    const QModelIndex outside = A->Kata->indexOfPath(elsewhere.path());
    EXPECT_EQ(A->Kata->pathOf(outside), elsewhere.path());
    // "brak" is never created, so it has no index.
    EXPECT_FALSE(A->Kata->indexOfPath(elsewhere.filePath("brak")).isValid());

    // Nothing is chosen at start, not even when the tree takes the focus.
    A->activateWindow();
    // The tree takes the focus as a Tab key press would give it.
    A->Kata->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    EXPECT_FALSE(A->Kata->currentIndex().isValid());
    EXPECT_FALSE(A->AddingPhotos);
    EXPECT_TRUE(A->CurrentFolder.isEmpty());
}

TEST_F(Browse, TheTreeGetsTheKeyboardBackAfterAScanIfItHadIt)
{
    const QString f = folder("focus", numbered(3));
    const struct {
        const char* before;
        const char* after;
    } cases[] = {{"Kata", "Kata"}, {"Multi", "Multi"}};
    for (const auto& c : cases) {
        A->activateWindow();
        A->findChild<QWidget*>(c.before)->setFocus(Qt::OtherFocusReason);
        // Clearing the choice first makes choosing the folder a change each round, so each round
        // scans.
        choose(QString());
        choose(f);
        ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
        ASSERT_EQ(A->Lista->count(), 3);
        ASSERT_NE(A->focusWidget(), nullptr);
        EXPECT_EQ(A->focusWidget()->objectName(), c.after) << c.before;
    }
}

TEST_F(Browse, RightClickInTheTreeChoosesTheFolder)
{
    const QString f = folder("right", {"a.jpg"});
    const QModelIndex index = A->Kata->indexOfPath(f);
    // The tree fills in over time, so the loop keeps scrolling until the item has a visible
    // rectangle.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            A->Kata->scrollTo(index);
            return A->Kata->visualRect(index).isValid() && A->Kata->visualRect(index).height() > 0;
        },
        10000));
    QTest::mouseClick(A->Kata->viewport(), Qt::RightButton, {}, A->Kata->visualRect(index).center());
    EXPECT_EQ(A->CurrentFolder, f);
    ASSERT_TRUE(QTest::qWaitFor(scanEnded, 10000));
    EXPECT_EQ(listed(), QStringList{f + "/a.jpg"});
}

TEST_F(Browse, PhotoDetailsComeFromTheHeaderOnly)
{
    // The previous locale is kept and put back at the end; Polish gives the decimal comma in the
    // size label.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // A 640 x 480 header followed by no decodable picture, 3,000,000 bytes in all.
    QByteArray header = zk::encodeJpeg(zk::test::solidImage({640, 480}, Qt::red), 90).value();
    // The JPEG is cut just after the two-byte marker found, so the size header stays but no
    // picture data follows.
    header.truncate(header.indexOf("\xFF\xDA") + 2);
    // Padded to exactly 3,000,000 bytes: 3000000 / 1048576 = 2.86, shown as "2,86 Mb".
    header.append(QByteArray(3000000 - header.size(), '\x55'));
    const QString big = photos.filePath("big.jpg");
    zk::test::writeAll(big, header);
    // The file must not load as an undamaged image, so the labels can only come from the header.
    ASSERT_FALSE(zk::loadImage(big).has_value() && !zk::loadImage(big)->damaged);
    const QString png = photos.filePath("p.png");
    zk::test::solidImage({300, 200}, Qt::green).save(png);

    const int iBig = A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::red), big);
    const int iMissing = A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::red), photos.filePath("missing.jpg"));
    const int iPng = A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::red), png);
    // An item with no file name, which must clear the three labels.
    const int iNoName = A->Lista->appendItem(zk::test::solidImage({10, 10}, Qt::red), QString());
    const struct {
        int index;
        const char* width;
        const char* height;
        const char* size;
    } steps[] = {
        {iBig, "640 pix", "480 pix", "2,86 Mb"},
        {iMissing, "640 pix", "480 pix", "2,86 Mb"}, // a failed read leaves the labels
        {iPng, "300 pix", "200 pix", "0,00 Mb"},
        {iNoName, "", "", ""},
    };
    for (const auto& s : steps) {
        A->Lista->scrollToItem(s.index);
        QTest::mouseClick(A->Lista->viewport(), Qt::LeftButton, {}, A->Lista->itemRect(s.index).center());
        EXPECT_EQ(A->SzerLab->text(), s.width) << s.index;
        EXPECT_EQ(A->WysLab->text(), s.height) << s.index;
        EXPECT_EQ(A->RozmLab->text(), QString::fromUtf8(s.size)) << s.index;
    }
    // Selecting the big file also stored its full size in the list.
    EXPECT_EQ(A->Lista->fullWidth(iBig), 640);
    EXPECT_EQ(A->Lista->fullHeight(iBig), 480);
    EXPECT_TRUE(A->Lista->sizeKnown(iBig));
    QLocale::setDefault(previous);
}

TEST_F(Browse, DoubleClicksOpenThePreviewOrTheNotice)
{
    const QString photo = photos.filePath("a.jpg");
    zk::test::writeAll(photo, zk::encodeJpeg(zk::test::solidImage({300, 200}, Qt::red), 90).value());
    const QString bad = photos.filePath("bad.jpg");
    zk::test::writeAll(bad, "not a photo");
    QStringList layout; // the preview's panels while it is shown
    // Records the preview's panel visibility while it is shown, since the checks after the modal
    // call see only its final state.
    duringModal = [&](zk::Form& f) {
        if (&f == static_cast<zk::Form*>(FPrev))
            layout << QString("panel1 %1 panel2 %2 image2 %3")
                          .arg(!FPrev->Panel1->isHidden())
                          .arg(!FPrev->Panel2->isHidden())
                          .arg(!FPrev->Image2->isHidden());
    };

    const struct {
        zk::ThumbList* list;
        QString file; // empty: nothing selected
        QStringList windows;
        QStringList messages;
    } cases[] = {
        {A->Lista, {}, {"FZaznacz"}, {}},
        {A->Lista, photo, {"FPrev"}, {}},
        {A->Lista, bad, {}, {QString::fromUtf8("Błędny format pliku !!!")}},
        {A->Multi, {}, {"FZaznacz"}, {}},
        {A->Multi, photo, {"FPrev"}, {}},
        {A->Multi, bad, {"FPrev"}, {}}, // no message: the preview opens empty
    };
    for (const auto& c : cases) {
        shown.clear();
        messages.clear();
        layout.clear();
        c.list->clear();
        // Without a file, an item with the photo is still added but not selected, and -1 is sent
        // as the double-clicked index.
        const int j = c.list->appendItem(zk::test::solidImage({10, 10}, Qt::red), c.file.isEmpty() ? photo : c.file);
        if (!c.file.isEmpty())
            c.list->select(j);
        emit c.list->imageDoubleClick(c.file.isEmpty() ? -1 : j);
        EXPECT_EQ(shown, c.windows) << c.list->objectName().toStdString() << " " << c.file.toStdString();
        EXPECT_EQ(messages, c.messages) << c.file.toStdString();
        if (c.windows == QStringList{"FPrev"}) {
            // The preview shows only the first panel, both while open and after.
            EXPECT_EQ(layout, QStringList{"panel1 0 panel2 1 image2 0"});
            EXPECT_FALSE(FPrev->Panel1->isHidden());
            EXPECT_TRUE(FPrev->Panel2->isHidden());
            EXPECT_TRUE(FPrev->Image2->isHidden());
        }
    }
    // Double clicks leave no drag armed.
    EXPECT_FALSE(A->DragArmed);
}

TEST_F(Browse, HelpPagesByBrandAndTheLogoWaitsForAdding)
{
    const struct {
        bool brand;
        bool adding;
        bool f1;
        const char* url; // empty: nothing opened
    } cases[] = {
        {true, false, false, "https://www.zenkavo.pl/index.php?&action=p_zenkavo"},
        {true, false, true, "http://www.zenkavo.pl/pomoc1.htm"},
        {true, true, false, ""},
        {true, true, true, "http://www.zenkavo.pl/pomoc1.htm"},
        {false, false, false, "http://www.zenkavo-lab.pl/pomoc/"},
        {false, false, true, "http://www.zenkavo-lab.pl/pomoc/"},
    };
    for (const auto& c : cases) {
        urls.clear();
        // Sets the brand for this case.
        zk::test::editEdition([&](Edition& e) { e.LabBrand = c.brand; });
        A->AddingPhotos = c.adding;
        if (c.f1)
            QTest::keyClick(A->Lista, Qt::Key_F1);
        else
            QTest::mouseClick(A->Logo, Qt::LeftButton, {}, QPoint(50, 50));
        // With the brand, the logo opens nothing while photos are being added, but F1 still opens
        // help; without the brand, both open the same page.
        EXPECT_EQ(urls, *c.url ? QStringList{c.url} : QStringList()) << c.brand << c.adding << c.f1;
    }
    // The flag and the brand are put back so the fixture's teardown sees the usual state.
    A->AddingPhotos = false;
    zk::test::editEdition([&](Edition& e) { e.LabBrand = true; });
}

} // namespace
