// Burns an order through the program's real windows on a real display: the
// format window's Next, the pick-up window ("nagraj"), the disc window with
// the image-file recorder, the done dialog. Saves what the customer sees of
// the disc window before the burn starts.
//
// Usage: disc_shots OUT_DIR, with ZENKAVO_HOME and ZENKAVO_DISC_IMAGE set.
// Writes OUT_DIR/disc_window.png; exits 0 when the image file holds the order.
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "disc/Cdunit.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Captions.h"
#include "order/rules/Opis.h"
#include "platform/AppDir.h"
#include "platform/image/Codecs.h"
#include "platform/text/Base64.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "smoke/RoadDriving.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Drives a burn through the real windows by pressing the format window's Next and answering each
// modal window in answer(), which is set as the modal handler. The pick-up and disc windows are
// worked through their controls once they wait; the done dialog is answered by its button. Before
// that, main stores the demo pick-up points as Base64 lines in the program's folder and hands the
// format window a ThumbList of three photos it writes. Once the press returns, it checks the order
// of the windows, the size of the image file and the saved shot.
QString outDir;
bool failed = false;
// Object names of the modal windows in the order answer() meets them; main expects exactly
// FOdbior, FCD, FGotowe.
QStringList shown;

// Besides recording the reason, it asks the form loop to quit, so the modal chain ends without
// waiting for the watchdog.
void fail(const QString& why)
{
    std::fprintf(stderr, "disc_shots: %s\n", qPrintable(why));
    failed = true;
    zk::Form::requestQuit();
}

void workPickUpWindow()
{
    const int city = FOdbior->Miasto->findText(QString::fromUtf8("Łódź"));
    if (city < 0)
        return fail("pick-up window: no city Łódź");
    FOdbior->Miasto->setCurrentIndex(city);
    // setCurrentIndex does not emit activated, the signal of a customer's pick, so it is emitted
    // by hand for the window to take up the city.
    emit FOdbior->Miasto->activated(city);
    road::press(FOdbior->Nagraj);
}

void workDiscWindow()
{
    // Gives the disc window time to paint before it is grabbed.
    QTest::qWait(50);
    const QString path = outDir + "/disc_window.png";
    QString why;
    if (!road::saveShot(FCD, path, &why))
        return fail(why);
    std::printf("disc_shots: %s (%dx%d)\n", qPrintable(path), FCD->width(), FCD->height());
    road::press(FCD->WCButton1);
}

// The pick-up and disc windows get their work queued for when they wait, with nullopt returned.
// The done dialog gets the answer of its DodajBtn. Any other window fails the run and gets
// mrCancel.
std::optional<int> answer(zk::Form& f)
{
    shown << f.objectName();
    std::printf("disc_shots: window %s\n", qPrintable(f.objectName()));
    if (&f == FOdbior) {
        road::whenWaiting(FOdbior, workPickUpWindow);
        return std::nullopt;
    }
    if (&f == FCD) {
        road::whenWaiting(FCD, workDiscWindow);
        return std::nullopt;
    }
    if (&f == FGotowe)
        return FGotowe->answerByButton("DodajBtn");
    fail("unexpected window " + f.objectName());
    return zk::mrCancel;
}

// The extension picks the codec: ".png" goes through QImage::save and anything else, "c.jpeg" too,
// through encodeJpeg. The item is listed with its captions and an empty TOpis even when writing
// failed; the return value only reports the write.
bool addPhoto(zk::ThumbList* list, const QString& name, const QString& formatCaption, int seed)
{
    const QString path = zk::AppFile("photos/" + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage picture = zk::test::photoImage({900, 600}, seed);
    bool ok = false;
    if (name.endsWith(".png")) {
        ok = picture.save(path, "PNG");
    } else if (const auto jpeg = zk::encodeJpeg(picture, 90)) {
        QFile f(path);
        // A short write counts as a failure, just as a failed open does.
        ok = f.open(QIODevice::WriteOnly) && f.write(*jpeg) == jpeg->size();
    }
    const int i = list->appendItem(picture.scaled(150, 100), path);
    list->setCaption(i, zk::Caption::Info, formatCaption);
    list->setCaption(i, zk::Caption::Top, kCopiesPrefix + "1");
    list->setCaption(i, zk::Caption::Bottom, name);
    list->setPayload(i, std::make_unique<TOpis>());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString image = qEnvironmentVariable("ZENKAVO_DISC_IMAGE");
    // Two arguments are needed: OUT_DIR and the folder that holds punkty.xml.
    if (argc != 3 || qEnvironmentVariableIsEmpty("ZENKAVO_HOME") || image.isEmpty()) {
        std::fprintf(stderr, "usage: ZENKAVO_HOME=... ZENKAVO_DISC_IMAGE=... disc_shots OUT_DIR DEMO_DIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    QFile points(QString::fromLocal8Bit(argv[2]) + "/punkty.xml");
    QFile stored(zk::AppFile("punkty.xml"));
    // A negative write result is the only write failure caught here.
    if (!points.open(QIODevice::ReadOnly) || !stored.open(QIODevice::WriteOnly) ||
        stored.write(zk::base64Lines(points.readAll())) < 0) {
        std::fprintf(stderr, "disc_shots: cannot store the pick-up points\n");
        return 1;
    }
    stored.close();

    zk::Form::setModalHandler(answer);
    // Any message the program shows fails the run; it is still answered with IdOk so the program
    // goes on.
    zk::setMessageSink([](const zk::Message& m) {
        fail("message \"" + m.text + "\"");
        return int(zk::IdOk);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { fail("the burn did not end in time"); });
    watchdog.start(60000);

    createGlobals();
    A->FirstActivation = false;
    auto* list = new zk::ThumbList;
    if (!addPhoto(list, "a.jpg", QString::fromUtf8("10x15 błyszczący"), 1) ||
        !addPhoto(list, "b.png", "13x18 matowy", 2) || !addPhoto(list, "c.jpeg", "10x15 jedwab", 3)) {
        std::fprintf(stderr, "disc_shots: cannot write the photos\n");
        return 1;
    }
    FWybrane->PaperCode = 1;
    FWybrane->adoptOrderList(list);
    FWybrane->Show();
    // DalejBtn is pressed only after the format window has been activated at least once, with a 10
    // s limit.
    if (!QTest::qWaitFor([] { return FWybrane->activateCount() > 0; }, 10000)) {
        std::fprintf(stderr, "disc_shots: the format window did not come up\n");
        return 1;
    }
    road::press(FWybrane->DalejBtn); // the whole route runs in here

    // Each check runs only while nothing has failed, so the first reason is the one reported.
    if (!failed && shown != QStringList({"FOdbior", "FCD", "FGotowe"}))
        fail("windows shown: " + shown.join(", "));
    // An image under 3 × 2048 = 6144 bytes counts as not written.
    if (!failed && QFileInfo(image).size() < 3 * 2048)
        fail("no image written to " + image);
    if (!failed && !QFileInfo::exists(outDir + "/disc_window.png"))
        fail("no disc_window.png");
    // The list the format window adopted is taken back and deleted before the globals go.
    delete FWybrane->releaseOrderList();
    destroyGlobals();
    return failed ? 1 : 0;
}
