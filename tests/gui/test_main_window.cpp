/*
 * Drives the main window's folder list (Lista) and order list (Multi): adding, removing, sorting,
 * keys and dragging, input arriving while photos are added, and the first showing's work on the
 * Temp folder, the archive and the messages file. Every modal window is answered with cancel and
 * recorded in shown, so the tests read the order of windows the main window opens. fillFolder
 * fills the folder list as a scan would, full size known, so adding needs no file. Further tests
 * check that every global window exists once and that a held lock file keeps a second client from
 * cleaning Temp.
 */
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/MinorWindows.h"
#include "app/Options.h"
#include "app/Warn.h"
#include "compose/Edycja.h"
#include "compose/Gadzety.h"
#include "compose/Kalendar.h"
#include "disc/Arch.h"
#include "disc/Cdunit.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Edition.h"
#include "order/rules/Opis.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Prev.h"
#include "widgets/Questions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

using zk::Caption;

// Queues input as the window system does: the event loop delivers it later,
// unless it is told to leave user input for later still.
void queueClick(QWidget* w, QPoint at)
{
    // The point is mapped to window-local and global positions, as the window system reports them.
    QWindow* window = w->window()->windowHandle();
    const QPointF local = w->mapTo(w->window(), at);
    const QPointF global = w->mapToGlobal(at);
    using Sys = QWindowSystemInterface;
    // Asynchronous delivery queues the press and release; they arrive when the event loop next
    // handles window system events, as inside an add in progress.
    Sys::handleMouseEvent<Sys::AsynchronousDelivery>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
    Sys::handleMouseEvent<Sys::AsynchronousDelivery>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
}

void queueKey(QWidget* w, int key)
{
    using Sys = QWindowSystemInterface;
    // Sent to the window, so the key reaches whichever widget has focus.
    Sys::handleKeyEvent<Sys::AsynchronousDelivery>(w->window()->windowHandle(), QEvent::KeyPress, key, {});
    Sys::handleKeyEvent<Sys::AsynchronousDelivery>(w->window()->windowHandle(), QEvent::KeyRelease, key, {});
}

// The program's windows over a fresh program folder.
struct MainWindow : ::testing::Test {
    zk::test::TempHome home;
    QStringList shown; // modal windows asked, in order

    void SetUp() override
    {
        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            shown << f.objectName();
            return zk::mrCancel;
        });
        createGlobals();
    }
    void TearDown() override
    {
        destroyGlobals();
        zk::Form::setModalHandler({});
    }

    // The folder list as a scan leaves it.
    void fillFolder(const QStringList& names)
    {
        // Colours cycle every five items; each gets a full size of 6000x4000 marked as known, so
        // adding copies it without reading a file.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        for (int i = 0; i < names.size(); ++i) {
            const int j = A->Lista->appendItem(zk::test::solidImage({150, 100}, colours[i % 5]), "/photos/" + names[i]);
            A->Lista->setFullSize(j, 6000, 4000);
            A->Lista->setSizeKnown(j, true);
        }
    }
    QStringList orderNames() const
    {
        QStringList n;
        for (int i = 0; i < A->Multi->count(); ++i)
            n << A->Multi->caption(i, Caption::Bottom);
        return n;
    }
};

TEST_F(MainWindow, CaptionAndStartingState)
{
    EXPECT_EQ(A->windowTitle(), "Zenkavo Client 3.67p");
    EXPECT_EQ(CurrentEdition().ProgramVersion, 367);
    EXPECT_TRUE(CurrentEdition().LabBrand);
    // None of the mail-only or service-chooser flags is set in the starting edition.
    EXPECT_FALSE(CurrentEdition().MailOnlyEdition || CurrentEdition().ShowServiceChooser ||
                 CurrentEdition().MailOnlyNotice);
    EXPECT_TRUE(A->FirstActivation);
    EXPECT_TRUE(A->Prev->isChecked());
    EXPECT_EQ(A->IleLab->text(), "0");
}

TEST_F(MainWindow, AddingSelectedAndAllGivesEachItemItsOwnRecord)
{
    fillFolder({"a.jpg", "b.jpg", "c.jpg"});
    A->Lista->setSelected(0, true);
    A->Lista->setSelected(2, true);
    A->DodajBtnClick();
    EXPECT_EQ(orderNames(), (QStringList{"a.jpg", "c.jpg"}));
    EXPECT_EQ(A->IleLab->text(), "2");
    EXPECT_TRUE(A->Lista->selectedIndexes().empty());
    EXPECT_EQ(A->Multi->fileName(1), "/photos/c.jpg");
    // The full size is copied from the folder item, and the Info and Top captions start empty.
    EXPECT_EQ(A->Multi->fullWidth(0), 6000);
    EXPECT_TRUE(A->Multi->caption(0, Caption::Info).isEmpty());
    EXPECT_TRUE(A->Multi->caption(0, Caption::Top).isEmpty());

    // The same photo twice gives two items with two records; adding all paints navy.
    A->DodajAllBtnClick();
    ASSERT_EQ(A->Multi->count(), 5);
    // Only the items added by add-all get the navy caption colour.
    EXPECT_EQ(A->Multi->captionStyle(4, Caption::Bottom).color, QColor(0, 0, 0x80));
    EXPECT_NE(A->Multi->captionStyle(0, Caption::Bottom).color, QColor(0, 0, 0x80));
    QSet<TOpis*> records;
    for (int i = 0; i < A->Multi->count(); ++i)
        records.insert(A->Multi->payload<TOpis>(i));
    // Five distinct, non-null records: the same photo added twice does not share one.
    EXPECT_EQ(records.size(), 5);
    EXPECT_FALSE(records.contains(nullptr));
    EXPECT_FALSE(A->AddingPhotos);
}

TEST_F(MainWindow, AddingNothingLeavesTheProgressBarEmptyNotBusy)
{
    // A bar whose maximum equals its minimum shows a busy animation.
    const struct {
        const char* what;
        QStringList folder;
        bool all;
    } cases[] = {{"nothing selected", {"a.jpg", "b.jpg"}, false}, {"an empty folder", {}, true}};
    for (const auto& c : cases) {
        A->Lista->clear();
        fillFolder(c.folder);
        c.all ? A->DodajAllBtnClick() : A->DodajBtnClick();
        EXPECT_GT(A->BarMulti->maximum(), A->BarMulti->minimum()) << c.what;
        EXPECT_EQ(A->BarMulti->value(), A->BarMulti->minimum()) << c.what;
        EXPECT_EQ(A->Multi->count(), 0) << c.what;
        EXPECT_FALSE(A->AddingPhotos) << c.what;
    }
}

TEST_F(MainWindow, NothingHappensWhileAddingPhotos)
{
    fillFolder({"a.jpg", "b.jpg"});
    A->DodajAllBtnClick();
    // With the flag set by hand, add, remove, remove all and sort all do nothing.
    A->AddingPhotos = true;
    A->Multi->selectAll();
    A->DodajAllBtnClick();
    A->UsunBtnClick();
    A->UsunAllBtnClick();
    A->SortBtnClick();
    EXPECT_EQ(A->Multi->count(), 2);
    A->AddingPhotos = false;
}

TEST_F(MainWindow, ClicksMadeWhileAddingAreDroppedNotReplayed)
{
    QList<bool> helpWhileAdding;
    QStringList messages; // Next without a catalogue would say so
    // Any message would mean the Next button ran despite the adding.
    zk::setMessageSink([&](const zk::Message& m) {
        messages << m.text;
        return int(zk::IdOk);
    });
    // F1 is the only input expected to act during the add; each opening records whether adding was
    // still under way.
    zk::setUrlOpener([&](const QString&) {
        helpWhileAdding << bool(A->AddingPhotos);
        return true;
    });
    A->Show();
    // The first activation's login is over before the cases start, so shown holds only FLogin.
    ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 5000));
    QStringList names;
    // Names in descending order, so a sort that ran would show it.
    for (int i = 20; i > 0; --i)
        names << QString("p%1.jpg").arg(i, 2, 10, QChar('0')); // sorting would reverse them

    const struct {
        const char* button;
        bool f1;
    } cases[] = {{"DodajAllBtn", false}, {"UsunAllBtn", false}, {"SortBtn", false},
                 {"DalejBtn", false},    {"Kata", false}, // the home folder, which would be scanned
                 {"DodajAllBtn", true}};
    for (const auto& c : cases) {
        A->UsunAllBtnClick();
        A->Lista->clear();
        fillFolder(names);
        helpWhileAdding.clear();
        auto* button = A->findChild<QWidget*>(c.button);
        ASSERT_NE(button, nullptr);
        // The click (or F1) arrives while the first photos are being added.
        QTimer::singleShot(0, A, [&] {
            if (button == A->Kata)
                queueClick(A->Kata->viewport(), A->Kata->visualRect(A->Kata->model()->index(0, 0)).center());
            else
                queueClick(button, button->rect().center());
            if (c.f1)
                queueKey(A->Multi, Qt::Key_F1);
        });
        A->DodajAllBtnClick();
        // Any input left queued would be delivered during this wait, so a replay would show up in
        // the checks.
        QTest::qWait(100);
        EXPECT_EQ(orderNames(), names) << c.button;
        EXPECT_EQ(A->IleLab->text(), "20") << c.button;
        EXPECT_EQ(A->Lista->count(), 20) << c.button;
        // An empty current folder shows that the catalogue click scanned nothing.
        EXPECT_TRUE(A->CurrentFolder.isEmpty()) << c.button;
        EXPECT_EQ(helpWhileAdding, c.f1 ? QList<bool>{true} : QList<bool>{}) << c.button;
        EXPECT_TRUE(messages.isEmpty()) << c.button;
        EXPECT_EQ(shown, QStringList{"FLogin"}) << c.button;
    }
    zk::setUrlOpener({});
    zk::setMessageSink({});
}

TEST_F(MainWindow, AddingWithPreviewsOffLoadsThePhoto)
{
    const QString photo = home.file("p.png");
    zk::test::solidImage({150, 100}, Qt::magenta).save(photo);
    // With previews off the photo is read from disk, giving its own pixels and its width of 150.
    A->Prev->setChecked(false);
    const int j = A->Lista->appendItem(A->PlaceholderBitmap, photo);
    A->Lista->select(j);
    A->Lista->appendItem(A->PlaceholderBitmap, home.file("missing.jpg"));
    A->Lista->setSelected(1, true);
    A->DodajBtnClick();
    ASSERT_EQ(A->Multi->count(), 2);
    EXPECT_EQ(A->Multi->picture(0).pixelColor(10, 10), QColor(Qt::magenta));
    EXPECT_EQ(A->Multi->fullWidth(0), 150);
    // An unreadable photo is added all the same.
    EXPECT_EQ(A->Multi->fileName(1), home.file("missing.jpg"));
}

TEST_F(MainWindow, RemovingSelectedAndAll)
{
    fillFolder({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    A->DodajAllBtnClick();
    // Nothing is selected, so the press removes nothing.
    A->UsunBtnClick(); // nothing selected: nothing removed
    EXPECT_EQ(A->Multi->count(), 4);
    A->Multi->setSelected(1, true);
    A->Multi->setSelected(3, true);
    A->UsunBtnClick();
    EXPECT_EQ(orderNames(), (QStringList{"a.jpg", "c.jpg"}));
    EXPECT_EQ(A->IleLab->text(), "2");
    A->UsunAllBtnClick();
    EXPECT_EQ(A->Multi->count(), 0);
    EXPECT_EQ(A->IleLab->text(), "0");
}

TEST_F(MainWindow, SortingMovesWholeItemsWithTheirRecords)
{
    // Sorts with A.jpg before a.jpg before b.jpg; b.jpg moves from 0 to 2 and a.jpg from 2 to 1,
    // each keeping its captions, file, picture and record.
    fillFolder({"b.jpg", "A.jpg", "a.jpg", "c.jpg"});
    A->DodajAllBtnClick();
    for (int i = 0; i < 4; ++i)
        A->Multi->setCaption(i, Caption::Info, "format " + A->Multi->caption(i, Caption::Bottom));
    A->Multi->payload<TOpis>(0)->WantProfile = true;    // b.jpg
    A->Multi->payload<TOpis>(2)->WantAutoLevels = true; // a.jpg
    const QColor bPicture = A->Multi->picture(0).pixelColor(5, 5);
    A->Multi->select(0);
    A->SortBtnClick();
    EXPECT_EQ(orderNames(), (QStringList{"A.jpg", "a.jpg", "b.jpg", "c.jpg"}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(A->Multi->caption(i, Caption::Info), "format " + orderNames()[i]);
        EXPECT_EQ(A->Multi->fileName(i), "/photos/" + orderNames()[i]);
    }
    EXPECT_TRUE(A->Multi->payload<TOpis>(2)->WantProfile);
    EXPECT_TRUE(A->Multi->payload<TOpis>(1)->WantAutoLevels);
    EXPECT_FALSE(A->Multi->payload<TOpis>(0)->WantProfile || A->Multi->payload<TOpis>(0)->WantAutoLevels);
    EXPECT_EQ(A->Multi->picture(2).pixelColor(5, 5), bPicture);
    // The selection stays with b.jpg and the label shows it.
    EXPECT_EQ(A->Multi->selectedIndex(), 2);
    EXPECT_EQ(A->FileLab->text(), "/photos/b.jpg");
}

TEST_F(MainWindow, KeysAddRemoveAndSelectAll)
{
    fillFolder({"a.jpg", "b.jpg", "c.jpg"});
    A->Lista->select(1);
    // Return adds the one selected; Enter after selecting all adds three more, giving 4; Ctrl+A
    // then selects all four.
    QTest::keyClick(A->Lista, Qt::Key_Return);
    EXPECT_EQ(orderNames(), QStringList{"b.jpg"});
    A->Lista->selectAll();
    QTest::keyClick(A->Lista, Qt::Key_Enter);
    EXPECT_EQ(A->Multi->count(), 4);
    QTest::keyClick(A->Multi, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(A->Multi->selectedCount(), 4);
    A->Multi->select(0);
    QTest::keyClick(A->Multi, Qt::Key_Delete);
    EXPECT_EQ(A->Multi->count(), 3);
}

TEST_F(MainWindow, SelectionShowsTheFileNameAndCount)
{
    fillFolder({"a.jpg", "b.jpg"});
    A->DodajAllBtnClick();
    A->MultiImageSelect(1);
    EXPECT_EQ(A->FileLab->text(), "/photos/b.jpg");
    // An index of -1 clears the file label but leaves the count.
    A->MultiImageSelect(-1);
    EXPECT_EQ(A->FileLab->text(), "");
    EXPECT_EQ(A->IleLab->text(), "2");
}

TEST_F(MainWindow, DraggingFolderPhotosOntoTheOrderListAddsThem)
{
    fillFolder({"a.jpg", "b.jpg"});
    A->Lista->select(1);
    // The mouse down arms the drag; only a drop onto the order list adds the selection, and the
    // drop disarms it.
    A->ListaMouseDown();
    EXPECT_TRUE(A->DragArmed);
    A->Lista->simulateDrop(A->Multi, QPoint(20, 20));
    EXPECT_EQ(orderNames(), QStringList{"b.jpg"});
    EXPECT_FALSE(A->DragArmed);
    // Dropped anywhere else: nothing added.
    A->Lista->select(0);
    A->Lista->simulateDrop(A->Lista, QPoint(20, 20));
    A->Lista->simulateDrop(nullptr, QPoint(20, 20));
    EXPECT_EQ(A->Multi->count(), 1);
}

TEST_F(MainWindow, FirstShowCleansTempAndActivationRunsOnce)
{
    const QString temp = home.file("Temp");
    QDir().mkpath(temp);
    // Files ending in .ftn or .jpg, in any case, are removed; .png and .jpeg are kept.
    for (const char* name : {"a.ftn", "B.FTN", "c.jpg", "D.JPG", "keep.png", "keep.jpeg"})
        zk::test::writeAll(temp + "/" + name, "x");
    QDir().mkpath(home.file("Archiwum/2026-01-02-10-11"));
    zk::test::writeAll(home.file("Archiwum/plik.txt"), "x");

    A->Show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 5000));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files, QDir::Name), (QStringList{"keep.jpeg", "keep.png"}));
    // The login, then the archive 100 ms later, once; the archive lists files too.
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown.contains("FArchiwum"); }, 5000));
    EXPECT_EQ(shown, (QStringList{"FLogin", "FArchiwum"}));
    // One folder and one file give two archive entries.
    EXPECT_EQ(FArchiwum->Zlecenia->count(), 2);
    EXPECT_FALSE(A->RepeatFromArchive);
    // Further activations start nothing again.
    A->hide();
    A->Show();
    // Long enough for a repeat of the login and the archive to show; none comes.
    QTest::qWait(300);
    EXPECT_EQ(shown, (QStringList{"FLogin", "FArchiwum"}));
}

TEST_F(MainWindow, ArchiveListingLeavesOutHiddenEntries)
{
    const struct {
        QStringList folders;
        QStringList files;
        QStringList listed; // in the old file system's name order
    } cases[] = {
        {{"Zlecenie b", ".git", "2026-01-02-10-11"},
         {"a.txt", ".DS_Store", ".zamek"},
         {"2026-01-02-10-11", "a.txt", "Zlecenie b"}},
        {{".ukryty"}, {".plik"}, {}}, // nothing to list: the archive window stays shut
    };
    for (const auto& c : cases) {
        QDir(home.file("Archiwum")).removeRecursively();
        for (const QString& f : c.folders)
            QDir().mkpath(home.file("Archiwum/" + f));
        for (const QString& f : c.files)
            zk::test::writeAll(home.file("Archiwum/" + f), "x");
        // The windows are made afresh so each round gets a new first activation.
        destroyGlobals();
        createGlobals();
        shown.clear();
        A->Show();
        ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 5000));
        // Well past the 100 ms delay before the archive window.
        QTest::qWait(250);
        QStringList listed;
        for (int i = 0; i < FArchiwum->Zlecenia->count(); ++i)
            listed << FArchiwum->Zlecenia->item(i)->text();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(shown.contains("FArchiwum"), !c.listed.isEmpty()) << shown.join(",").toStdString();
    }
}

TEST_F(MainWindow, ValidMessagesComeAfterTheLoginAtTheFirstActivation)
{
    // The warning's validity spans the present; the info entry opens no window.
    zk::test::writeAll(home.file("wiadomosci.xml"),
                       "<w><warning validfrom=\"2000-01-01 00:00\" validto=\"2999-01-01 00:00\">"
                       "<topic>Przerwa</topic><body>Jutro</body></warning>"
                       "<info><topic>x</topic></info></w>");
    A->Show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 5000));
    EXPECT_EQ(shown, (QStringList{"FLogin", "FWarn"}));
}

TEST_F(MainWindow, EveryWindowExistsOnce)
{
    for (QWidget* w : QList<QWidget*>{
             A,        FLogin,          FWybrane, FOdbior,   FCD,        FEdit,      FLeci,   FArchiwum, FPrev,
             FStan,    FAbout,          FFormat,  FWymus,    FPapier,    FPowrot,    FProsze, FWait,     FPytanie,
             FProfil,  FDoWyslania,     FZaznacz, FZachowac, FZalogowac, FZamknac,   FGotowe, FWarn,     FWyborGadzetow,
             FGadzety, FPodgladFormatu, Druk,     FKal,      FWersja,    FSaturacja, Form1}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->objectName().isEmpty());
    }
    EXPECT_NE(DM, nullptr);
    // The second call leaves the existing windows in place.
    createGlobals(); // a second call creates nothing new
    EXPECT_EQ(A->objectName(), "A");
}

TEST_F(MainWindow, EmptyArchiveOpensNoWindowAndMissingTempIsMade)
{
    A->Show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !A->FirstActivation; }, 5000));
    QTest::qWait(250);
    // An empty archive opens no window, and a missing Temp folder is created.
    EXPECT_EQ(shown, QStringList{"FLogin"});
    EXPECT_TRUE(QDir(home.file("Temp")).exists());
}

TEST(MainWindowLock, SecondClientLeavesTheFirstOnesTempFiles)
{
    zk::test::TempHome home;
    QLockFile first(home.file("zenkavo.lock"));
    // A lock held by another owner, taken without waiting, stands for a first client already
    // running.
    ASSERT_TRUE(first.tryLock(0));
    zk::test::writeAll(home.file("Temp/a.ftn"), "x");
    zk::Form::setModalHandler([](zk::Form&) -> std::optional<int> { return zk::mrCancel; });
    createGlobals();
    EXPECT_FALSE(A->ownsProgramFolder());
    A->Show();
    QTest::qWait(50);
    // A client that does not own the program folder leaves its Temp files alone.
    EXPECT_TRUE(QFile::exists(home.file("Temp/a.ftn")));
    destroyGlobals();
    zk::Form::setModalHandler({});
}

} // namespace
