// bench-links: disc_windows
// The archive window showing an archived order against vipsthumbnail.
//
//   archive CACHE   an order of 300 camera-like JPEGs of 4000 x 3000 (4:2:0, quality 90),
//                   each with its order description file, in CACHE/Archiwum/: the window's
//                   showing of the order (130-pixel thumbnails and captions) from the click
//                   to its end, and one vipsthumbnail call making 130-pixel thumbnails of the
//                   same files, each the best of several runs.
//                   Last line: "ratio <showing / vipsthumbnail>".
//
// The photos are made once into CACHE and reused by later runs.
#include "BenchPhotos.h"
#include "disc/Arch.h"
#include "lab/rules/OrderDescription.h"
#include "platform/ui/ThumbList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>

#include <cstdio>

namespace {

constexpr int kCount = 300;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRuns = 3;
const char* const kOrder = "2026-01-02-10-11";

// The main window as far as the archive window needs it.
struct Host : ArchiveHost {
    ArchiveOrderSettings settings;
    ArchiveOrderSettings archiveSettings() const override { return settings; }
    void setArchiveSettings(const ArchiveOrderSettings& s) override { settings = s; }
    void appendRestoredPhotos(const QList<RestoredPhoto>&) override {}
};

bool EnsureDescriptions(const QStringList& photos)
{
    const char* surfaces[] = {"Matowy", "Błysk", "Metalik", "Jedwab"};
    for (int i = 0; i < photos.size(); ++i) {
        const QString path = photos[i].left(photos[i].size() - 3) + "ftn";
        if (QFileInfo(path).size() > 0)
            continue;
        const QStringList lines = {"[Zenkavo Client 3.67p]",
                                   "FORMAT=10x15",
                                   QString::fromUtf8("GRAD=") + QString::fromUtf8(surfaces[i % 4]),
                                   "PAPIER=Kodak",
                                   QString("KOPIE=%1").arg(1 + i % 5),
                                   "PUNKTABR=LDZ1",
                                   "WYMUS=1",
                                   "ZLECENIE=0"};
        if (!SaveOrderDescription(path, EncodeOrderDescription(lines)))
            return false;
    }
    return true;
}

// One showing of the order, from the click to its end; the milliseconds it took.
double Show(TFArchiwum& window, int& items)
{
    window.hide();
    QElapsedTimer timer;
    timer.start();
    window.Show(); // shows the last order of the list
    while (window.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    items = 0;
    for (int i = 0; i < window.Multi->count(); ++i)
        items += window.Multi->caption(i, zk::Caption::Info).isEmpty() ? 0 : 1;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: archive CACHE_DIR\n");
        return 2;
    }
    const QString home = app.arguments()[1] + "/archive";
    qputenv("ZENKAVO_HOME", QFile::encodeName(home));
    const QString folder = home + "/Archiwum/" + kOrder;
    std::printf("order: %d JPEGs of %d x %d with descriptions, in %s\n", kCount, kWidth, kHeight, qPrintable(folder));
    std::fflush(stdout);
    if (!bench::EnsurePhotos(folder, kCount, kWidth, kHeight)) {
        std::fprintf(stderr, "cannot write the photos\n");
        return 1;
    }
    const QStringList photos = ArchivedOrderPhotos(folder);
    if (!EnsureDescriptions(photos)) {
        std::fprintf(stderr, "cannot write the descriptions\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QString& p : photos) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll().size(); // also brings them into the page cache for both
    }
    std::printf("files: %lld, %.1f MB each on average\n", qlonglong(photos.size()),
                double(bytes) / double(photos.size()) / 1048576.0);

    Host host;
    TFArchiwum window;
    window.setHost(&host);
    window.Zlecenia->addItem(kOrder);
    double showMs = 1e300, vipsMs = 1e300;
    int items = 0, made = 0;
    for (int run = 0; run < kRuns; ++run) {
        showMs = std::min(showMs, Show(window, items));
        const double v = bench::VipsThumbnail(photos, "130", made);
        if (v < 0)
            return 1;
        vipsMs = std::min(vipsMs, v);
    }
    if (items != kCount || made != kCount) {
        std::fprintf(stderr, "expected %d thumbnails, the window showed %d with captions, vipsthumbnail made %d\n",
                     kCount, items, made);
        return 1;
    }
    std::printf("threads: %d\n", QThread::idealThreadCount());
    std::printf("archive window (thumbnails and captions): %.1f ms (%.2f ms a photo)\n", showMs, showMs / kCount);
    std::printf("vipsthumbnail -s 130: %.1f ms (%.2f ms a photo)\n", vipsMs, vipsMs / kCount);
    std::printf("ratio %.3f\n", showMs / vipsMs);
    return 0;
}
