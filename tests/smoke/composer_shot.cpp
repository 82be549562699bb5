// Shows the calendar and card composer on a real display with small
// generated templates, works it as a customer does (the photo's middle put
// into the template, moved, "dalej") and saves what the customer sees of it
// (QWidget::grab) before saving.
//
// Usage: composer_shot OUT_DIR, with ZENKAVO_HOME set. Writes
// OUT_DIR/composer_window.png; exits 0 when the composition was shown with
// the template and the photo and was saved to Temp/.
#include "compose/Kalendar.h"
#include "compose/KalendarViews.h"
#include "platform/AppDir.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "smoke/KalendarFixtures.h"
#include "smoke/RoadDriving.h"
#include "widgets/Wcbutton.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QString outDir;
bool failed = false;

void fail(const QString& why)
{
    std::fprintf(stderr, "composer_shot: %s\n", qPrintable(why));
    failed = true;
    zk::Form::requestQuit();
}

// A caller's order of one photo: matt, format 20x30.
struct ShotOrder : ComposerOrder {
    QString photo;
    ComposedPhoto saved;
    QString photoFile() const override { return photo; }
    int surfaceIndex() const override { return 1; }
    QString formatName() const override { return "20x30"; }
    QString programFolder() const override { return zk::AppDir(); }
    bool repointPhoto(const ComposedPhoto& p) override
    {
        saved = p;
        return true;
    }
};

void work(TFKal& kal)
{
    using road::press;
    if (kal.Wybor->count() != 2)
        return fail(QString("%1 templates listed, expected 2").arg(kal.Wybor->count()));
    press(kal.DodajBtn);
    press(kal.EZButton3);
    press(kal.EZButton2);
    QTest::qWait(100);
    const QString path = outDir + "/composer_window.png";
    QString why;
    if (!road::saveShot(&kal, path, &why))
        return fail(why);
    std::printf("composer_shot: %s (%dx%d)\n", qPrintable(path), kal.width(), kal.height());

    // What the composition view shows: the template's colour at its lower
    // right, the photo inside its window.
    const QImage view = kal.Image->grab().toImage();
    const QSize shown = kal.Image->shown().size();
    const QRect box(QPoint((view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2), shown);
    const QRgb ink = view.pixel(box.x() + box.width() * 9 / 10, box.y() + box.height() * 9 / 10);
    const QRgb inWindow = view.pixel(box.x() + box.width() * 3 / 10, box.y() + box.height() * 4 / 10);
    if (shown.isEmpty() || kal::colourDistance(ink, kal::kLato.ink.rgb()) > 16)
        return fail("the template does not show in the composition");
    if (kal::colourDistance(inWindow, kal::kLato.ink.rgb()) < 60 ||
        kal::colourDistance(inWindow, qRgb(255, 255, 255)) < 20)
        return fail("the photo does not show in the template's window");
    press(kal.DalejBtn);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || qEnvironmentVariableIsEmpty("ZENKAVO_HOME")) {
        std::fprintf(stderr, "usage: ZENKAVO_HOME=... composer_shot OUT_DIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const QString templates = zk::AppFile("Kalendarze/20x30");
    auto order = std::make_unique<ShotOrder>();
    order->photo = zk::AppFile("photos/IMG_0001.jpg");
    QDir().mkpath(zk::AppFile("photos"));
    if (!kal::writeTemplate(templates, kal::kLato) || !kal::writeTemplate(templates, kal::kZima) ||
        !zk::saveJpeg(kal::gradientPhoto({800, 600}), 92, order->photo)) {
        std::fprintf(stderr, "composer_shot: cannot write the templates and the photo\n");
        return 1;
    }
    ShotOrder* shot = order.get();

    zk::setMessageSink([](const zk::Message& m) {
        fail(QString("message \"%1\"").arg(m.text));
        return int(zk::IdOk);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { fail("the composer did not end in time"); });
    watchdog.start(60000);

    TFKal kal;
    kal.setOrder(std::move(order));
    zk::Form::setModalHandler([&kal](zk::Form& f) -> std::optional<int> {
        if (&f == &kal)
            road::whenWaiting(&kal, [&kal] { work(kal); });
        return std::nullopt;
    });
    const int result = kal.ShowModal();
    if (!failed && result != zk::mrOk)
        fail("the composer did not save");
    if (!failed && (shot->saved.file != zk::AppFile("Temp/IMG_00010.jpg") ||
                    zk::readImageSize(shot->saved.file) != kal::kLato.size))
        fail("no composition of the template's size in Temp/");
    zk::Form::setModalHandler({});
    return failed ? 1 : 0;
}
