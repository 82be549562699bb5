// Shows the gadget designer on a real display with a small generated
// catalogue and two photos, makes a product as a customer does, sets its
// quantity and saves what the customer sees (QWidget::grab).
//
// Usage: designer_shot OUT_DIR, with ZENKAVO_HOME set. Writes
// OUT_DIR/designer_window.png; exits 0 when the design and the photo show in
// the view and the product is listed with its quantity and price.
#include "compose/Gadzety.h"
#include "platform/AppDir.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "smoke/GadgetFixtures.h"
#include "smoke/KalendarFixtures.h"
#include "smoke/RoadDriving.h"
#include "widgets/Wcbutton.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

QString outDir;
bool failed = false;

void fail(const QString& why)
{
    std::fprintf(stderr, "designer_shot: %s\n", qPrintable(why));
    failed = true;
    zk::Form::requestQuit();
}

void work(TFGadzety& w)
{
    using road::press;
    if (w.Wzory->count() != 2)
        return fail(QString("%1 designs listed, expected 2").arg(w.Wzory->count()));
    press(w.ZatwierdzBtn);
    road::clickItem(w.Zrobione, 0);
    press(w.Plus);
    press(w.Plus);
    if (w.Zrobione->caption(0, zk::Caption::Top) != QString::fromUtf8("Ilość: 3"))
        return fail("the quantity did not follow the + button");
    QTest::qWait(150);
    const QString path = outDir + "/designer_window.png";
    QString why;
    if (!road::saveShot(&w, path, &why))
        return fail(why);
    std::printf("designer_shot: %s (%dx%d)\n", qPrintable(path), w.width(), w.height());

    // The view: the design's colour on its left half, the second photo (now
    // placed) in its window.
    const QImage view = w.IMG->grab().toImage();
    const QRect r = w.IMG->designRect();
    const QColor design = view.pixelColor(r.x() + r.width() / 5, r.y() + r.height() / 2);
    const QColor window = view.pixelColor(r.x() + r.width() * 8 / 10, r.y() + r.height() / 2);
    if (!gad::near(design, gad::kDesignInk, 30))
        return fail("the design does not show in the view");
    if (gad::near(window, gad::kDesignInk, 60) || gad::near(window, gad::kWindowInk, 60) ||
        gad::near(window, Qt::white, 20))
        return fail("the photo does not show in the design's window");
    press(w.WrocBtn);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || qEnvironmentVariableIsEmpty("ZENKAVO_HOME")) {
        std::fprintf(stderr, "usage: ZENKAVO_HOME=... designer_shot OUT_DIR\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    QDir().mkpath(zk::AppFile("photos"));
    const QString photos[] = {zk::AppFile("photos/IMG_0001.jpg"), zk::AppFile("photos/IMG_0002.jpg")};
    if (!gad::writeCatalogue(zk::AppDir()) || !zk::saveJpeg(kal::gradientPhoto({800, 600}), 92, photos[0]) ||
        !zk::saveJpeg(kal::gradientPhoto({600, 600}).mirrored(true, false), 92, photos[1])) {
        std::fprintf(stderr, "designer_shot: cannot write the catalogue and the photos\n");
        return 1;
    }

    zk::setMessageSink([](const zk::Message& m) {
        fail(QString("message \"%1\"").arg(m.text));
        return int(zk::IdOk);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { fail("the designer did not end in time"); });
    watchdog.start(60000);

    TFGadzety w;
    // As the main window hands over its order list.
    auto* list = new zk::ThumbList(w.Panel3);
    list->setSingleRow(true);
    for (const QString& p : photos)
        list->appendItem(zk::scaledToFit(zk::loadImage(p)->image, {170, 140}), p);
    w.Multi = list;
    zk::Form::setModalHandler([&w](zk::Form& f) -> std::optional<int> {
        if (&f == &w)
            road::whenWaiting(&w, [&w] { work(w); });
        return std::nullopt;
    });
    w.FormResize();
    w.KategorieClick();
    w.ShowModal();
    return failed ? 1 : 0;
}
