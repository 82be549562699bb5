// Walks an order's road through the program's real windows on a real display
// against a running test lab, and saves what the customer sees of the format
// window and of the sending window (QWidget::grab) while they are shown.
// Only the small questions are answered by script; the login, the format
// window, the pick-up window, the review and the sending window run their own
// modal loops and are worked through their controls.
//
// On the way the first photo is turned a quarter in the photo editor, opened
// from the format window (after its crop and red-eye modes were shown and
// cancelled), and saved as its edited copy. Then the program
// starts again and the archive window opens on the order kept in the archive;
// it is saved too and left with "wróć".
//
// Usage: road_shots OUT_DIR, with ZENKAVO_HOME and ZENKAVO_LAB_SERVER set.
// Writes OUT_DIR/main_window_order.png, main_window_compact.png,
// format_window.png, editor_window.png (with editor_crop.png and
// editor_redeye.png of its two modes), sending_window.png and
// archive_window.png; exits 0 when the order was sent, the main window came
// back with an empty order and the archive window showed the order.
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Options.h"
#include "compose/Edycja.h"
#include "disc/Arch.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/AppDir.h"
#include "platform/image/Codecs.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "smoke/RoadDriving.h"
#include "widgets/Prev.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using road::clickItem;
using road::indexOfCaption;
using road::press;

QString outDir;
bool failed = false;

void fail(const QString& why)
{
    std::fprintf(stderr, "road_shots: %s\n", qPrintable(why));
    failed = true;
    zk::Form::requestQuit();
}

bool save(QWidget* w, const QString& name)
{
    const QString path = outDir + "/" + name;
    QString why;
    if (!road::saveShot(w, path, &why)) {
        fail(why);
        return false;
    }
    std::printf("road_shots: %s (%dx%d)\n", qPrintable(path), w->width(), w->height());
    return true;
}

struct Wish {
    const char* file;
    const char* surface;
    const char* format;
    int copies;
};
const Wish wishes[] = {
    {"a0.jpg", "błysk", "10x15", 2}, // the edited copy of a.jpg
    {"b.png", "matowy", "13x18", 1},
    {"c.jpg", "jedwab", "10x15", 3},
};

void logIn()
{
    FLogin->Edit1->clear();
    FLogin->Edit2->clear();
    QTest::keyClicks(FLogin->Edit1, "demo");
    QTest::keyClicks(FLogin->Edit2, "demo");
    press(FLogin->LoginBtn);
}

// The editor loads its photo in its activation while the window paints: the
// presses wait until the photo is there.
void whenEditorReady(std::function<void()> fn)
{
    if (FEdit->busy() || FEdit->edit().photo().isNull()) {
        QTimer::singleShot(10, FEdit, [fn] { whenEditorReady(fn); });
        return;
    }
    fn();
}

// Waits for the layout a mode's panel changed, and for its painting.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::qWait(100);
}

void workEditor()
{
    QTest::qWait(100); // the fitted photo painted
    if (!save(FEdit, "editor_window.png"))
        return;
    // Crop mode: the first frame made smaller, so the dimmed outside shows; cancelled.
    press(FEdit->Kadr);
    settle();
    for (int i = 0; i < 40; ++i)
        press(FEdit->WCButton3);
    for (int i = 0; i < 10; ++i) {
        press(FEdit->WCButton9);
        press(FEdit->WCButton7);
    }
    settle();
    if (!save(FEdit, "editor_crop.png"))
        return;
    press(FEdit->WCButton5);
    // Red-eye mode: the loupe over the middle of the photo and a stroke of grey
    // blocks painted on it; cancelled.
    press(FEdit->Redukcja);
    settle();
    QWidget* view = FEdit->Image->viewport();
    const QSize photo = FEdit->Image->fullSize();
    QTest::mouseMove(view, FEdit->Image->fromPhoto(QPointF(photo.width() / 2.0, photo.height() / 2.0)).toPoint());
    settle(); // the display's pointer arrives in its own time
    const QPoint mid = FEdit->Prev->rect().center();
    QTest::mousePress(FEdit->Prev, Qt::LeftButton, {}, mid - QPoint(30, 0));
    for (int x = -30; x <= 30; x += 2)
        QTest::mouseMove(FEdit->Prev, mid + QPoint(x, x / 3));
    QTest::mouseRelease(FEdit->Prev, Qt::LeftButton, {}, mid + QPoint(30, 10));
    settle();
    if (!save(FEdit, "editor_redeye.png"))
        return;
    press(FEdit->AnulujBtn);
    press(FEdit->EZ90);
    press(FEdit->DalejBtn);
}

void workFormatWindow()
{
    TFWybrane* w = FWybrane;
    // "wróć" asks first; "nie" stays in the window.
    press(w->WrocBtn);
    // The first photo through the editor.
    for (int i = 0; i < w->Multi->count(); ++i)
        if (QFileInfo(w->Multi->fileName(i)).fileName() == "a.jpg")
            clickItem(w->Multi, i);
    press(w->EdycjaBtn);
    for (const Wish& wish : wishes) {
        int photo = -1;
        for (int i = 0; i < w->Multi->count(); ++i)
            if (QFileInfo(w->Multi->fileName(i)).fileName() == wish.file)
                photo = i;
        const int surface = indexOfCaption(w->Papier, QString::fromUtf8(wish.surface));
        if (photo < 0 || surface < 0)
            return fail(QString("format window: no photo %1 or surface %2").arg(wish.file, wish.surface));
        clickItem(w->Multi, photo);
        w->Kopie->selectAll();
        QTest::keyClicks(w->Kopie, QString::number(wish.copies));
        clickItem(w->Papier, surface);
        const int format = indexOfCaption(w->Formaty, wish.format);
        if (format < 0)
            return fail(QString("format window: no format %1").arg(wish.format));
        clickItem(w->Formaty, format);
    }
    // The last photo highlighted, as the customer leaves it after a choice.
    clickItem(w->Multi, w->Multi->count() - 1);
    QTest::qWait(50);
    if (!save(w, "format_window.png"))
        return;
    press(w->DalejBtn);
}

void choosePickUpPoint()
{
    const int city = FOdbior->Miasto->findText(QString::fromUtf8("Łódź"));
    if (city < 0)
        return fail("pick-up window: no city Łódź");
    FOdbior->Miasto->setCurrentIndex(city);
    emit FOdbior->Miasto->activated(city);
    QTest::qWait(50);
    if (!save(FOdbior, "pickup_window.png"))
        return;
    press(FOdbior->DalejBtn);
}

// Saves a dialog as it is shown, then answers it with one of its buttons.
std::optional<int> shootAndPress(TBorderlessDialog* d, const char* file, const char* button)
{
    road::whenWaiting(d, [d, file, button] {
        QTest::qWait(50);
        if (save(d, file))
            press(d->button(button));
    });
    return std::nullopt;
}

std::optional<int> answer(zk::Form& f)
{
    std::printf("road_shots: window %s\n", qPrintable(f.objectName()));
    if (&f == FLogin) {
        road::whenWaiting(FLogin, [] {
            QTest::qWait(50);
            if (save(FLogin, "login_window.png"))
                logIn();
        });
        return std::nullopt;
    }
    if (&f == FArchiwum) {
        road::whenWaiting(FArchiwum, [] {
            if (!QTest::qWaitFor([] { return !FArchiwum->busy(); }, 30000) || FArchiwum->Multi->count() != 3)
                return fail("archive window: the order's three photos were not shown");
            QTest::qWait(50);
            if (save(FArchiwum, "archive_window.png"))
                press(FArchiwum->WrocBtn);
        });
        return std::nullopt;
    }
    if (&f == FWersja)
        return shootAndPress(FWersja, "option_version.png", "WCButton1"); // standard
    if (&f == FWymus)
        return shootAndPress(FWymus, "option_format.png", "WCButton1"); // traditional: forced format
    if (&f == FWybrane) {
        road::whenWaiting(FWybrane, workFormatWindow);
        return std::nullopt;
    }
    if (&f == FEdit) {
        road::whenWaiting(FEdit, [] { whenEditorReady(workEditor); });
        return std::nullopt;
    }
    if (&f == FOdbior) {
        road::whenWaiting(FOdbior, choosePickUpPoint);
        return std::nullopt;
    }
    if (&f == FDoWyslania) {
        return shootAndPress(FDoWyslania, "summary_window.png", "DalejBtn");
    }
    if (&f == FPowrot)
        return shootAndPress(FPowrot, "go_back_question.png", "DodajAllBtn"); // no: stay
    if (&f == FPrev) {
        road::whenWaiting(FPrev, [] {
            QTest::qWait(100);
            if (save(FPrev, "preview_window.png"))
                press(FPrev->WCButton1); // back
        });
        return std::nullopt;
    }
    if (&f == FZachowac)
        return shootAndPress(FZachowac, "archive_question.png", "DodajBtn"); // keep in the archive
    if (&f == FLeci)
        return std::nullopt; // the real send
    if (&f == FStan) {
        // The end of the send, as the sending window shows it.
        QTest::qWait(50);
        save(FLeci, "sending_window.png");
        return shootAndPress(FStan, "send_end_dialog.png", "DodajBtn");
    }
    fail("unexpected window " + f.objectName());
    return zk::mrCancel;
}

bool makePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    const auto a = zk::encodeJpeg(zk::test::photoImage({1200, 800}, 1), 90);
    const auto c = zk::encodeJpeg(zk::test::photoImage({1000, 2000}, 3), 90);
    QFile fa(folder + "/a.jpg");
    QFile fc(folder + "/c.jpg");
    return a && c && fa.open(QIODevice::WriteOnly) && fa.write(*a) == a->size() && fc.open(QIODevice::WriteOnly) &&
           fc.write(*c) == c->size() && zk::test::photoImage({900, 600}, 2).save(folder + "/b.png", "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || qEnvironmentVariableIsEmpty("ZENKAVO_HOME") || qEnvironmentVariableIsEmpty("ZENKAVO_LAB_SERVER")) {
        std::fprintf(stderr, "usage: ZENKAVO_HOME=... ZENKAVO_LAB_SERVER=host:port road_shots OUT_DIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const QString photos = zk::AppFile("photos");
    if (!makePhotos(photos)) {
        std::fprintf(stderr, "road_shots: cannot write the photos\n");
        return 1;
    }

    zk::Form::setModalHandler(answer);
    zk::setMessageSink([](const zk::Message& m) {
        std::printf("road_shots: message \"%s\"\n", qPrintable(m.text));
        return int(zk::IdOk);
    });
    zk::setUrlOpener([](const QString& url) {
        std::printf("road_shots: page %s\n", qPrintable(url));
        return true;
    });
    // The new format catalogue of the first login goes on in this process.
    TFLogin::setRestartHandler([] {});
    // Nothing may hang a smoke run.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { fail("the road did not end in time"); });
    watchdog.start(90000);

    createGlobals();
    A->Show();
    if (!QTest::qWaitFor([] { return !A->FirstActivation; }, 30000) || !FLogin->LoggedIn)
        fail("no login");
    if (!failed) {
        A->Kata->setCurrentIndex(A->Kata->indexOfPath(photos));
        if (!QTest::qWaitFor([] { return !A->AddingPhotos && !A->ScanThread && A->Lista->count() == 3; }, 30000))
            fail("the folder scan did not list the three photos");
    }
    if (!failed) {
        // The first photo at full size in the preview window.
        A->Lista->select(0);
        A->ListaDblClick();
        A->DodajAllBtnClick();
        // The main window as the customer sees it: a photo of the order selected,
        // then the folder listed without previews.
        auto scanned = [] { return !A->AddingPhotos && !A->ScanThread && A->Lista->count() == 3; };
        A->Multi->select(1);
        save(A, "main_window_order.png");
        A->Multi->deselectAll();
        A->Prev->setChecked(false);
        if (!QTest::qWaitFor(scanned, 30000))
            fail("the folder was not listed again without previews");
        save(A, "main_window_compact.png");
        A->Prev->setChecked(true);
        if (!QTest::qWaitFor(scanned, 30000))
            fail("the folder was not listed again with previews");
    }
    if (!failed)
        A->DalejBtnClick(); // the whole order happens in here
    if (!failed && !(DM->SendFinished && A->isVisible() && A->Multi->count() == 0 && !FWybrane->isVisible()))
        fail("the order did not end as a finished send");
    if (!failed) {
        // The program starts again: the archive window opens on the kept order.
        destroyGlobals();
        createGlobals();
        A->Show();
        if (!QTest::qWaitFor(
                [] { return QFileInfo::exists(outDir + "/archive_window.png") && !FArchiwum->isVisible(); }, 30000))
            fail("the archive window did not show the kept order");
    }
    for (const char* shot :
         {"main_window_order.png", "main_window_compact.png", "login_window.png", "preview_window.png",
          "go_back_question.png", "option_version.png", "option_format.png", "format_window.png", "editor_window.png",
          "editor_crop.png", "editor_redeye.png", "pickup_window.png", "summary_window.png", "archive_question.png",
          "sending_window.png", "send_end_dialog.png", "archive_window.png"})
        if (!QFileInfo::exists(outDir + "/" + shot))
            fail(QString("no %1").arg(shot));
    destroyGlobals();
    return failed ? 1 : 0;
}
