// The disc window over a fake burner: the speed list, a whole burn of an
// order with its files in Temp/ and on the image, and every way a burn can
// end without a disc (no space, a write error, a busy recorder, a broken
// photo, a refusing burner), each leaving the window ready for another try.
#include "FakeBurner.h"
#include "JpegSegments.h"
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "disc/Cdunit.h"
#include "lab/rules/OrderDescription.h"
#include "platform/image/Codecs.h"
#include "platform/image/ExifThumbnail.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using zk::test::FakeBurner;

// The exact texts the window shows, compared whole against `messages`; kFailed is only a prefix,
// to which the cases below append the reason the burner gave.
const QString kNoSpace = QString::fromUtf8("Za mało miejsca na dysku CD-R/CD-RW.");
const QString kBusy = QStringLiteral("Trwa nagrywanie.");
const QString kFailed = QString::fromUtf8("Nagrywanie nie powiodło się: ");

// Stands in for the window's owner: it hands out a copy of its order, applies repoints to that
// order, and logs each repoint and the done call so tests can check what was reported and in what
// order.
struct Host : DiscHost {
    DiscOrder order;
    QStringList log; // "done", "repoint <i> <to>"
    DiscOrder TakeOrder() override { return order; }
    void RepointPhoto(int index, const QString& from, const QString& to) override
    {
        // The path changes only while it still equals `from`, but the log line is written either
        // way, with just the file name so expectations don't depend on the temporary home's path.
        if (order.photos[size_t(index)].path == from)
            order.photos[size_t(index)].path = to;
        log << QStringLiteral("repoint %1 %2").arg(index).arg(QFileInfo(to).fileName());
    }
    void ShowDone() override { log << "done"; }
    // The third argument is ignored; each button is a plain 60x50 QPushButton at `at` whose click
    // runs the given callback.
    QWidget* PictureButton(QWidget* parent, const QString& name, const QString&, QPoint at,
                           std::function<void()> click) override
    {
        auto* b = new QPushButton(parent);
        b->setObjectName(name);
        b->setGeometry(QRect(at, QSize(60, 50)));
        // The button itself is the connection's context, so the callback can't outlive the widget
        // it belongs to.
        QObject::connect(b, &QPushButton::clicked, b, std::move(click));
        return b;
    }
};

// `messages` comes from ShownRecorder and collects what the window shows. `host` and `burner` are
// raw pointers into objects owned by `w`; they stay usable only while `w` holds them.
struct DiscWindow : ::testing::Test, zk::test::ShownRecorder {
    zk::test::TempHome home;
    Host* host = nullptr;
    FakeBurner* burner = nullptr;
    std::unique_ptr<TFCD> w;

    void SetUp() override
    {
        // The raw pointer is taken before ownership moves into the window; the caption and paper
        // code are set before TFCD is built from the host.
        auto h = std::make_unique<Host>();
        host = h.get();
        host->order.Caption = "Zenkavo Client 3.67p";
        host->order.options.PaperCode = 1;
        w = std::make_unique<TFCD>(std::move(h));
        // setBurner is called on the window, so the first burner can only be installed after `w`
        // exists.
        freshBurner();
    }
    void freshBurner()
    {
        // Each case gets a new FakeBurner, so no settings, calls or inserted files carry over from
        // an earlier case; `burner` always names the newest one.
        auto b = std::make_unique<FakeBurner>();
        burner = b.get();
        w->setBurner(std::move(b));
    }
    // TearDown runs before the members are destroyed, so the window goes while the temporary home
    // and its files still exist.
    void TearDown() override { w.reset(); }

    QString photo(const QString& name, int seed, const char* format = nullptr)
    {
        // The width 64 + seed tells photos apart, and the height is always 48, which the burn test
        // checks on converted copies; seed 3 gives a 67x48 image filled with red 120.
        QImage img(64 + seed, 48, QImage::Format_RGB888);
        img.fill(QColor(seed * 40 % 256, 90, 200));
        const QString path = home.file("zdjecia/" + name);
        // Photos live in a `zdjecia` subfolder that QImage::save and writeAll would not create.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // With a format such as "PNG" Qt writes the file; without one it is JPEG at quality 90
        // through the project's encoder.
        if (format)
            EXPECT_TRUE(img.save(path, format));
        else
            zk::test::writeAll(path, *zk::encodeJpeg(img, 90));
        return path;
    }
    void order(const QStringList& paths)
    {
        // Replaces the whole list; every photo gets the same glossy 10x15 format caption, which
        // the descriptions later read back.
        host->order.photos.clear();
        for (const QString& p : paths)
            host->order.photos.push_back({p, QString::fromUtf8("10x15 błyszczący"), "Liczba kopii: 1", false});
    }
    // As the format window opens it: recorders listed, the first chosen.
    void open()
    {
        // After clear, the first added item becomes current on its own, so setCurrentIndex(0)
        // emits nothing; DrivesChange is called directly so the speeds are read for each open.
        w->Drives->clear();
        w->Drives->addItems(burner->devices);
        w->Drives->setCurrentIndex(0);
        w->DrivesChange();
        w->show();
        // An ASSERT here only returns from this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void start() { QTest::mouseClick(w->WCButton1, Qt::LeftButton); }
    // Sorted by name and limited to files, so expectations are independent of directory order.
    QStringList temp() const { return QDir(home.file("Temp")).entryList(QDir::Files, QDir::Name); }
    QStringList insertedNames() const
    {
        // Kept in the order the burner received them, which puts each photo's .ftn before its
        // .jpg.
        QStringList names;
        for (const QString& p : burner->inserted)
            names << QFileInfo(p).fileName();
        return names;
    }
    // The burn's state as the customer sees it: another press either starts
    // again or answers "Trwa nagrywanie.".
    bool stillBurning()
    {
        // Old messages are cleared on entry and on exit, so the probe neither sees nor leaves any
        // text of its own.
        messages.clear();
        const int burns = int(burner->calls.count("BurnCD"));
        // If the window were idle, the extra press would start a real burn; failing Prepare stops
        // it before BurnCD, so the count check below holds in both cases.
        burner->failPrepare = true; // a press that gets through stops early
        start();
        burner->failPrepare = false;
        // True only when the single message is kBusy and nothing else was shown.
        const bool busy = messages == QStringList{kBusy};
        EXPECT_EQ(burner->calls.count("BurnCD"), burns);
        messages.clear();
        return busy;
    }
};

TEST_F(DiscWindow, TheWindowAsTheCustomerSeesIt)
{
    EXPECT_EQ(w->objectName(), "FCD");
    EXPECT_EQ(w->windowTitle(), "Nagrywanie na CD");
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    QStringList texts;
    for (const char* name : {"Label9", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"})
        texts << w->findChild<QLabel*>(name)->text();
    EXPECT_EQ(texts, QStringList({"Nagraj zlecenie", "CD-RW", QString::fromUtf8("Prędkość"),
                                  "Bufor:", "Bufor2:", QString::fromUtf8("Postęp:"), QString::fromUtf8("Wielkość:"),
                                  "rozpocznij nagrywanie", QString::fromUtf8("wróć")}));
    EXPECT_FALSE(w->Drives->isEditable());
    EXPECT_FALSE(w->Speed->isEditable());
    // The counter ticks every 300 ms and stays stopped until a burn begins.
    EXPECT_EQ(w->Licznik->interval(), 300);
    EXPECT_FALSE(w->Licznik->isActive());
    open();
    for (QWidget* panel : {w->Panel1, w->Panel2})
        EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0xD4, 0xD3, 0xD1));

    // The title panel drags the borderless window.
    const QPoint before = w->pos();
    QTest::mousePress(w->Panel3, Qt::LeftButton, {}, QPoint(300, 10));
    // QTest::mouseMove can't carry a held button, so the move is built by hand with LeftButton in
    // the buttons; going from (300,10) to (330,30) must shift the window by (30,20).
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 30), w->Panel3->mapToGlobal(QPointF(330, 30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(w->Panel3, &move);
    QTest::mouseRelease(w->Panel3, Qt::LeftButton, {}, QPoint(330, 30));
    EXPECT_EQ(w->pos() - before, QPoint(30, 20));

    // "wróć" without a burn lets the recorder go.
    burner->calls.clear();
    QTest::mouseClick(w->WrocBtn, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(burner->calls, QStringList{"LockMedium false"});
}

TEST_F(DiscWindow, SpeedsFollowTheRecorderAndTheDisc)
{
    // `takesUp` maps a requested speed to the one the burner accepts; `selectedBefore` is an index
    // set on a ten-entry placeholder list before open(), to show what happens to an earlier
    // choice.
    struct Case {
        const char* name;
        int discType;
        int maxSpeed;
        std::map<int, int> takesUp;
        int selectedBefore;
        QStringList speeds;
        int selected;
    };
    // Tracing the CD case: 1760/176 gives 10X, 1584 is taken as 1408 (8X), 1408 is 8X again and is
    // dropped, and 1232 is taken as 1056 (6X). Index 2 still fits the nine entries and is kept,
    // whereas 9 does not fit the DVD list and falls back to 0 (Max).
    const Case cases[] = {
        {"no capabilities", zk::DiscCdR, 0, {}, -1, {"Max"}, 0},
        {"CD, speeds rounded down",
         zk::DiscCdRw,
         1760,
         {{1584, 1408}, {1232, 1056}, {1056, 1056}},
         2,
         // 1760..176 asked, taken up as 10X 8X 8X 6X 6X 5X ...: each once, fastest first.
         {"Max", "10X", "8X", "6X", "5X", "4X", "3X", "2X", "1X"},
         2},
        // Asked in steps of 176 on a DVD too, so speeds below one unit show as 0X.
        {"DVD", zk::DiscDvdPlusR, 2464, {}, 9, {"Max", "2X", "1X", "0X"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        burner->discType = c.discType;
        burner->maxSpeed = c.maxSpeed;
        burner->takesUp = c.takesUp;
        w->Speed->clear();
        w->Speed->addItems(QStringList(10, "x"));
        w->Speed->setCurrentIndex(c.selectedBefore);
        open();
        QStringList speeds;
        for (int i = 0; i < w->Speed->count(); ++i)
            speeds << w->Speed->itemText(i);
        EXPECT_EQ(speeds, c.speeds);
        EXPECT_EQ(w->Speed->currentIndex(), c.selected);
        // Opening chooses the first listed recorder as the burner's device.
        EXPECT_EQ(burner->deviceId, burner->devices.first());
    }
    // The chosen entry is the speed the burn asks for.
    order({photo("a.jpg", 1)});
    burner->discType = zk::DiscCdR;
    // 8448/176 lists speeds up to 48X; choosing 40X must ask for 40 × 176 = 7040.
    burner->maxSpeed = 8448;
    burner->takesUp.clear();
    open();
    w->Speed->setCurrentIndex(w->Speed->findText("40X"));
    start();
    EXPECT_EQ(burner->speed, 7040);
}

TEST_F(DiscWindow, BurnPutsEveryPhotoAndItsDescriptionOnTheDiscThenSaysDone)
{
    const QString a = photo("a.jpg", 1);
    const QString pict = photo("PICT.JPG", 2);
    const QString png = photo("obraz.png", 3, "PNG");
    const QString jpeg = photo("x.jpeg", 4);
    // A camera's orientation, which the converted copy carries on.
    zk::test::writeAll(jpeg, zk::encodeJpeg(zk::decodeJpegFile(jpeg)->image, 90, 6).value());
    order({a, pict, png, jpeg});
    host->order.photos[1].FormatCaption = "13x18 matowy";
    // An image of exactly the free space is burnt.
    burner->freeBeyondImage = 0;
    open();
    start();

    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // Only the calls from locking onward are compared, leaving out those made while opening.
    EXPECT_EQ(burner->calls.mid(burner->calls.indexOf("LockMedium true")),
              QStringList({"LockMedium true", "LoadMedium false", "ClearAll 65535 8191", "Prepare", "BurnCD"}));
    // Each name is the photo's five-digit position plus its stem, with the stem of x.jpeg kept as
    // "x.", and the .ftn description is inserted before the .jpg.
    EXPECT_EQ(insertedNames(), QStringList({"00000_a.ftn", "00000_a.jpg", "00001_PICT.ftn", "00001_PICT.jpg",
                                            "00002_obraz.ftn", "00002_obraz.jpg", "00003_x..ftn", "00003_x..jpg"}));
    // Files already ending in .jpg are copied byte for byte; the PNG and the .jpeg are decoded and
    // re-encoded, and the height of 48 shows they are the same pictures.
    EXPECT_EQ(zk::test::readAll(home.file("Temp/00000_a.jpg")), zk::test::readAll(a));
    EXPECT_EQ(zk::test::readAll(home.file("Temp/00001_PICT.jpg")), zk::test::readAll(pict));
    for (const char* converted : {"Temp/00002_obraz.jpg", "Temp/00003_x..jpg"}) {
        const auto decoded = zk::decodeJpegFile(home.file(converted));
        ASSERT_TRUE(decoded.has_value()) << converted;
        EXPECT_EQ(decoded->fullSize.height(), 48);
    }
    EXPECT_TRUE(zk::test::carriesOrientation(zk::test::readAll(home.file("Temp/00003_x..jpg")), 6));
    EXPECT_TRUE(zk::test::carriesOrientation(zk::test::readAll(home.file("Temp/00002_obraz.jpg")), 0));
    const auto second = ReadOrderDescription(zk::test::readAll(home.file("Temp/00001_PICT.ftn")));
    EXPECT_EQ(second.value("FORMAT"), "13x18");
    EXPECT_EQ(second.value("GRAD"), "Matowy");
    // The default glossy caption becomes "Błysk" in the description, while the matte caption of
    // photo 1 became "Matowy".
    EXPECT_EQ(ReadOrderDescription(zk::test::readAll(home.file("Temp/00002_obraz.ftn"))).value("GRAD"),
              QString::fromUtf8("Błysk"));
    EXPECT_TRUE(burner->locked);
    EXPECT_TRUE(w->Licznik->isActive());
    EXPECT_EQ(w->CDBar->maximum(), burner->imageBlocks());
    // Nothing is pointed elsewhere before the disc is written.
    EXPECT_TRUE(host->log.isEmpty());

    // Progress while writing.
    burner->bytesWritten = 10 * 2048 + 5;
    w->LicznikTimer();
    EXPECT_EQ(w->BufBar->value(), 75);
    EXPECT_EQ(w->SizeLab->text(), BurnSizeText(10 * 2048 + 5, burner->imageBlocks(), QLocale::system()));
    EXPECT_EQ(w->CDBar->value(), 10);
    EXPECT_EQ(w->HBufBar->value(), burner->bufferCapacity - burner->bufferCapacity / 4);
    EXPECT_TRUE(stillBurning());

    // Both the size text and the disc bar are reset as soon as the burner finishes, before the
    // next tick.
    burner->finish();
    EXPECT_EQ(w->SizeLab->text(), QString());
    EXPECT_EQ(w->CDBar->value(), 0);
    w->LicznikTimer();
    // Only the converted photos, at indexes 2 and 3, are repointed to their Temp JPEGs, and this
    // happens before done; the copied photos keep their original paths.
    EXPECT_EQ(host->log, QStringList({"repoint 2 00002_obraz.jpg", "repoint 3 00003_x..jpg", "done"}));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Licznik->isActive());
    EXPECT_FALSE(burner->locked);
    EXPECT_FALSE(w->burning());
    // Temp/ keeps what the burn wrote.
    EXPECT_EQ(temp(), QStringList({"00000_a.ftn", "00000_a.jpg", "00001_PICT.ftn", "00001_PICT.jpg", "00002_obraz.ftn",
                                   "00002_obraz.jpg", "00003_x..ftn", "00003_x..jpg"}));
}

TEST_F(DiscWindow, EveryBurnThatEndsWithoutADiscLeavesTheWindowReadyForAnotherTry)
{
    struct Case {
        const char* name;
        std::function<void(DiscWindow&)> arrange;
        // Empty for faults found before writing; otherwise it ends the write, and the test then
        // ticks the counter once so the window sees the end.
        std::function<void(DiscWindow&)> afterStart; // the write's end, when it started
        QString message;
        std::function<void(DiscWindow&)> repair = {}; // what the customer mends before trying again
    };
    const Case cases[] = {
        {"no space", [](DiscWindow& t) { t.burner->freeBeyondImage = -1; }, {}, kNoSpace},
        {"write error",
         {},
         [](DiscWindow& t) { t.burner->finish("Cannot write (No space left on device)"); },
         kFailed + "Cannot write (No space left on device)"},
        {"a photo that is no picture",
         [](DiscWindow& t) {
             // A .png whose bytes are text, inserted at position 1 so that good photos come both
             // before and after it.
             const QString bad = t.home.file("zdjecia/zly.png");
             zk::test::writeAll(bad, "to nie jest obraz");
             t.host->order.photos.insert(t.host->order.photos.begin() + 1,
                                         {bad, "10x15 matowy", "Liczba kopii: 1", false});
         },
         {},
         QString::fromUtf8("Nieprawidłowy plik: zly.png")},
        {"a JPEG to convert that is cut short",
         [](DiscWindow& t) {
             // The .jpeg extension puts this file through conversion, where the truncation shows
             // up; the repair deletes it so the retry drops it.
             const QString cut = t.home.file("zdjecia/ciete.jpeg");
             const QByteArray jpeg = zk::encodeJpeg(zk::test::photoImage({320, 240}, 1), 90).value();
             zk::test::writeAll(cut, zk::test::spoiltJpeg(jpeg, zk::test::JpegFault::CutShort));
             t.host->order.photos.push_back({cut, "10x15 matowy", "Liczba kopii: 1", false});
         },
         {},
         QString::fromUtf8("Nieprawidłowy plik: ciete.jpeg"),
         [](DiscWindow& t) { QFile::remove(t.home.file("zdjecia/ciete.jpeg")); }},
        {"a missing JPEG",
         [](DiscWindow& t) {
             // A path that never exists; the retry's filter removes it because it isn't a file.
             t.host->order.photos.push_back(
                 {t.home.file("zdjecia/nie ma.jpg"), "10x15 matowy", "Liczba kopii: 1", false});
         },
         {},
         QString::fromUtf8("Nieprawidłowy plik: nie ma.jpg")},
        {"the image cannot be laid out",
         [](DiscWindow& t) { t.burner->failPrepare = true; },
         {},
         kFailed + "the image cannot be laid out"},
        {"the recorder refuses",
         [](DiscWindow& t) { t.burner->failBurn = true; },
         {},
         kFailed + "the recorder refused the write"},
        {"no work folder",
         [](DiscWindow& t) { zk::test::writeAll(t.home.file("Temp"), "plik, nie katalog"); },
         {},
         QString::fromUtf8("Błąd podczas tworzenia katalogu tymczasowego."),
         [](DiscWindow& t) { QFile::remove(t.home.file("Temp")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears Temp whether the previous case left it as a folder or, in the last case, as a
        // file.
        QDir(home.file("Temp")).removeRecursively();
        QFile::remove(home.file("Temp"));
        freshBurner();
        host->log.clear();
        messages.clear();
        order({photo("a.jpg", 1), photo("obraz.png", 3, "PNG")});
        if (c.arrange)
            c.arrange(*this);
        // A copy of the order after arranging, used to check that a failed burn repoints nothing
        // and to restore the order for the retry.
        const DiscOrder before = host->order;
        open();
        start();
        if (c.afterStart) {
            // Only cases whose write actually began have a running counter here.
            ASSERT_TRUE(w->Licznik->isActive());
            c.afterStart(*this);
            w->LicznikTimer();
        }
        EXPECT_EQ(messages, QStringList{c.message});
        // No done dialog, the window stays, the order is as it was, the medium is free.
        EXPECT_EQ(host->log, QStringList());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(host->order.photos.size(), before.photos.size());
        for (size_t i = 0; i < before.photos.size(); ++i)
            EXPECT_EQ(host->order.photos[i].path, before.photos[i].path);
        EXPECT_FALSE(burner->locked);
        EXPECT_FALSE(w->Licznik->isActive());
        EXPECT_FALSE(w->burning());

        // Another try with the fault gone: the first attempt's files make
        // way, so the disc gets no numbered duplicates.
        if (c.repair)
            c.repair(*this);
        freshBurner();
        host->order = before;
        // Drops missing photos, the removed truncated JPEG, and the bad PNG, which still exists as
        // a file and so needs matching by name.
        host->order.photos.erase(std::remove_if(host->order.photos.begin(), host->order.photos.end(),
                                                [](const DiscPhoto& p) {
                                                    return !QFileInfo(p.path).isFile() || p.path.endsWith("zly.png");
                                                }),
                                 host->order.photos.end());
        messages.clear();
        start();
        ASSERT_TRUE(w->Licznik->isActive()) << messages.join("|").toStdString();
        // Numbers come from positions in the cleaned order, so obraz is 00001 even where it was
        // 00002 on the first attempt.
        EXPECT_EQ(insertedNames(), QStringList({"00000_a.ftn", "00000_a.jpg", "00001_obraz.ftn", "00001_obraz.jpg"}));
        burner->finish();
        w->LicznikTimer();
        // Repoint lines come before done, so only the last entry is compared.
        EXPECT_EQ(host->log.value(host->log.size() - 1), "done");
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(DiscWindow, TheEndWaitsForABusyRecorder)
{
    order({photo("a.jpg", 1)});
    open();
    start();
    burner->busy = true;
    // While the recorder reports busy, the three ticks must not end the burn: the timer keeps
    // running and nothing is logged.
    burner->finish();
    for (int tick = 0; tick < 3; ++tick)
        w->LicznikTimer();
    EXPECT_TRUE(host->log.isEmpty());
    EXPECT_TRUE(w->Licznik->isActive());
    EXPECT_TRUE(stillBurning());
    burner->busy = false;
    // One tick after the recorder frees up is enough; a.jpg needs no conversion, so done is the
    // only entry.
    w->LicznikTimer();
    EXPECT_EQ(host->log, QStringList{"done"});
}

TEST_F(DiscWindow, BackDuringABurnLetsItFinish)
{
    order({photo("obraz.png", 3, "PNG")});
    open();
    start();
    ASSERT_TRUE(w->Licznik->isActive());
    QTest::mouseClick(w->WrocBtn, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    // Hiding the window neither stops the counter nor unlocks the medium.
    EXPECT_TRUE(burner->locked) << "the recorder stays with the running burn";
    // Shown again while the disc is written: the burn is still running.
    w->show();
    EXPECT_TRUE(w->Licznik->isActive());
    EXPECT_TRUE(stillBurning());
    w->hide();
    burner->finish();
    // No manual tick here: the window is hidden, and qWaitFor runs the event loop until the 300 ms
    // timer finishes the burn, giving up after 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->log.isEmpty(); }, 5000));
    // The single PNG was converted, so photo 0 is repointed to its JPEG before done.
    EXPECT_EQ(host->log, QStringList({"repoint 0 00000_obraz.jpg", "done"}));
    EXPECT_FALSE(burner->locked);
}

TEST_F(DiscWindow, APhotoChangedWhileTheDiscIsWrittenFailsTheBurnWithItsName)
{
    const QString changed = kFailed + QString::fromUtf8("plik a.jpg zmienił się podczas nagrywania");
    struct Case {
        const char* name;
        std::function<void(const QString&)> change; // made while the disc is written
        QString message;                            // none: the burn is done
    };
    const Case cases[] = {
        {"cut short",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Shrinks the photo to 1000 bytes in place while the disc is written.
             ASSERT_TRUE(f.resize(1000));
         },
         changed},
        {"written over in place, the size kept",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Overwrites the first bytes of the same file; the JPEG is longer than this text, so
             // its size stays the same.
             f.write("zmienione");
         },
         changed},
        // As editors save: a new file put in the photo's place. The disc
        // holds the photo as it was taken.
        {"replaced by a new file",
         [](const QString& path) {
             // A new file takes the old one's place, and the burn must still end with done.
             zk::test::writeAll(path + ".new", "nowe zdjecie");
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(path + ".new", path));
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.file("Temp")).removeRecursively();
        freshBurner();
        host->log.clear();
        messages.clear();
        const QString a = photo("a.jpg", 1);
        // Taken long ago, so that any change dates it anew.
        {
            QFile f(a);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // An old modification time, so that any later write gives a different one.
            ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 5, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
        }
        const QByteArray taken = zk::test::readAll(a);
        order({a});
        open();
        start();
        ASSERT_TRUE(w->Licznik->isActive());
        // The copy exists before the change, so the change hits only the source photo.
        ASSERT_EQ(insertedNames(), QStringList({"00000_a.ftn", "00000_a.jpg"}));
        c.change(a);
        // An ASSERT inside the lambda returns only from the lambda, so the case stops here if the
        // change couldn't be made.
        ASSERT_FALSE(HasFatalFailure());
        burner->finish();
        w->LicznikTimer();
        if (c.message.isEmpty()) {
            // inserted[1] is the .jpg from Temp; it must still hold the bytes read before the
            // burn.
            EXPECT_EQ(zk::test::readAll(burner->inserted[1]), taken);
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
            EXPECT_EQ(host->log, QStringList{"done"});
        } else {
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(host->log, QStringList());
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(w->burning());
        }
    }
}

TEST_F(DiscWindow, APhotoConvertedByAnEarlierBurnIsKnownByItsBytes)
{
    // The order list was changed during the first burn, so the converted
    // photo was not pointed at its JPEG: the next burns convert it again.
    const QString png = photo("obraz.png", 3, "PNG");
    // order() sets the PNG path anew each time, so every burn starts from the PNG as if no earlier
    // repoint had happened.
    const auto burnOnce = [&] {
        order({png});
        open();
        start();
        burner->finish();
        w->LicznikTimer();
        return insertedNames();
    };
    ASSERT_EQ(burnOnce(), QStringList({"00000_obraz.ftn", "00000_obraz.jpg"}));
    // Unchanged PNG bytes lead to the earlier JPEG under the same stem instead of a numbered new
    // one.
    EXPECT_EQ(burnOnce(), QStringList({"00000_obraz.ftn", "00000_obraz.jpg"})) << "the same photo: its JPEG again";
    // Rewrites the same path with a different picture (seed 5, 69x48), so its bytes no longer
    // match the earlier JPEG.
    photo("obraz.png", 5, "PNG");
    EXPECT_EQ(burnOnce(), QStringList({"00000_obraz0.ftn", "00000_obraz0.jpg"}))
        << "a changed photo: a JPEG of its own";
    // The first stem's JPEG stays but its description is gone; only the new stem has both files.
    EXPECT_EQ(temp(), QStringList({"00000_obraz.jpg", "00000_obraz0.ftn", "00000_obraz0.jpg"}));
    EXPECT_EQ(host->log.count("done"), 3);
}

TEST_F(DiscWindow, FilesLeftInTempNeverStandInForThisOrdersPhotos)
{
    const QString a = photo("a.jpg", 1);
    // An earlier burn's JPEG under this photo's disc stem, with no description.
    zk::test::writeAll(home.file("Temp/00000_a.jpg"), "stary plik");
    order({a});
    open();
    start();
    // The stale file can't be used for this photo, so the burn takes the next stem, "a0".
    EXPECT_EQ(insertedNames(), QStringList({"00000_a0.ftn", "00000_a0.jpg"}));
    EXPECT_EQ(zk::test::readAll(home.file("Temp/00000_a0.jpg")), zk::test::readAll(a));
    // The stale file is left exactly as it was.
    EXPECT_EQ(zk::test::readAll(home.file("Temp/00000_a.jpg")), "stary plik");
}

} // namespace
