// bench-links: order_windows PkgConfig::EXIF
// The folder scan (TDodaj, delivering into a thumbnail list) against vipsthumbnail.
//
//   folder-scan --time CACHE       100 camera-like JPEGs of 6000 x 4000 (4:2:0, quality 90)
//                                  without an embedded thumbnail: the scan's thumbnails of all
//                                  of them, and one vipsthumbnail call making 150-pixel
//                                  thumbnails of the same files, each the best of several runs.
//                                  Last line: "ratio <scan / vipsthumbnail>".
//   folder-scan --time-exif CACHE  the same for 100 photos of 4000 x 3000 as phones write them:
//                                  an EXIF segment (written by libexif) with a 160 x 120
//                                  thumbnail. vipsthumbnail decodes the photo at a reduced scale
//                                  and ignores the embedded thumbnail.
//   folder-scan --memory CACHE     20,000 small JPEGs listed into a shown list set as the main
//                                  window sets its folder list: the peak memory above the start.
//
// The photos are made once into CACHE and reused by later runs.
#include "BenchPhotos.h"
#include "order/Dodajthread.h"
#include "order/rules/FolderScan.h"
#include "platform/Colors.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ThumbList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <libexif/exif-data.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kBigCount = 100;
constexpr int kBigWidth = 6000;
constexpr int kBigHeight = 4000;
constexpr int kPhoneWidth = 4000;
constexpr int kPhoneHeight = 3000;
constexpr int kExifThumbWidth = 160;
constexpr int kExifThumbHeight = 120;
constexpr int kSmallCount = 20000;
constexpr int kSmallWidth = 640;
constexpr int kSmallHeight = 480;
constexpr int kQuality = 90;
constexpr int kRuns = 3;

using bench::EnsurePhotos;

// The photo's JPEG with an EXIF segment holding its thumbnail, as a camera writes it:
// the segment made by libexif, placed right after the start of the image.
QByteArray WithExifThumbnail(const QByteArray& jpeg, const QImage& photo)
{
    const QImage small =
        photo.scaled(kExifThumbWidth, kExifThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray thumb = zk::encodeJpeg(small, 85).value_or(QByteArray());
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    exif->data = static_cast<unsigned char*>(std::malloc(size_t(thumb.size())));
    std::memcpy(exif->data, thumb.constData(), size_t(thumb.size()));
    exif->size = unsigned(thumb.size());
    unsigned char* payload = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &payload, &size);
    exif_data_unref(exif);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((size + 2) >> 8)).append(char((size + 2) & 0xFF));
    segment.append(reinterpret_cast<const char*>(payload), qsizetype(size));
    std::free(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QStringList PhotosOf(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({"*.JPG"}, QDir::Files, QDir::Name))
        paths << folder + "/" + name;
    return paths;
}

// The window side of the scan as the main window does it: items with their name captions.
class ListView : public QObject, public ScanView {
public:
    explicit ListView(zk::ThumbList* list) : list_(list) {}
    bool ended = false;
    int items = 0;
    TDodaj::PictureMaker maker;

    void scanBegin(quint64) override
    {
        list_->clear();
        if (maker)
            list_->setPictureLoader(maker);
    }
    void scanListed(quint64, int) override {}
    void scanItems(quint64, const QList<ScanItem>& batch) override
    {
        list_->lockUpdate();
        for (const ScanItem& item : batch) {
            const int j = list_->appendItem(item.picture, item.path);
            list_->setCaptionBackground(j, zk::Caption::Bottom, zk::fromBgr(0xE1E3E4));
            list_->setCaption(j, zk::Caption::Bottom, QFileInfo(item.path).fileName());
            list_->setCaptionColor(j, zk::Caption::Bottom, zk::fromBgr(0x800000));
            list_->setReloadable(j, true);
        }
        list_->unlockUpdate();
        items += int(batch.size());
    }
    void scanEnd(quint64, bool) override { ended = true; }

private:
    zk::ThumbList* list_;
};

// One scan of folder into list, until its last call; the milliseconds it took.
double Scan(const QString& folder, zk::ThumbList& list, int& items)
{
    ListView view(&list);
    ScanRequest request;
    request.folder = folder;
    request.placeholder = QImage(150, 140, QImage::Format_RGB888);
    request.pdf = request.placeholder;
    request.wanted = list.nearView(); // as the main window asks
    QElapsedTimer timer;
    timer.start();
    TDodaj scan(request, 1, &view, &view, nullptr);
    view.maker = scan.pictureMaker();
    scan.start(QThread::HighPriority);
    while (!view.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    scan.wait();
    items = view.items;
    return ms;
}

long StatusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int TimeRun(const QString& cache, bool exif)
{
    const int width = exif ? kPhoneWidth : kBigWidth;
    const int height = exif ? kPhoneHeight : kBigHeight;
    const QString folder = cache + QString("/folder-scan-%1x%2%3").arg(width).arg(height).arg(exif ? "-exif" : "");
    std::printf("photos: %d JPEGs of %d x %d, quality %d, %s, in %s\n", kBigCount, width, height, kQuality,
                exif ? "with a 160 x 120 EXIF thumbnail" : "without an EXIF thumbnail", qPrintable(folder));
    std::fflush(stdout);
    if (!EnsurePhotos(folder, kBigCount, width, height, kQuality,
                      exif ? bench::FinishJpeg(WithExifThumbnail) : nullptr)) {
        std::fprintf(stderr, "cannot write the photos\n");
        return 1;
    }
    const QStringList photos = PhotosOf(folder);
    qint64 bytes = 0;
    for (const QString& p : photos) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll().size(); // also brings them into the page cache for both
    }
    std::printf("files: %lld, %.1f MB each on average\n", qlonglong(photos.size()),
                double(bytes) / photos.size() / 1048576.0);

    zk::ThumbList list;
    double scanMs = 1e300, vipsMs = 1e300;
    int items = 0, made = 0;
    for (int run = 0; run < kRuns; ++run) {
        scanMs = std::min(scanMs, Scan(folder, list, items));
        const double v = bench::VipsThumbnail(photos, "150x140", made);
        if (v < 0)
            return 1;
        vipsMs = std::min(vipsMs, v);
    }
    if (items != kBigCount || made != kBigCount) {
        std::fprintf(stderr, "expected %d thumbnails, the scan made %d, vipsthumbnail %d\n", kBigCount, items, made);
        return 1;
    }
    std::printf("threads: %d\n", QThread::idealThreadCount());
    std::printf("scan (TDodaj into the list): %.1f ms (%.2f ms a photo)\n", scanMs, scanMs / kBigCount);
    std::printf("vipsthumbnail -s 150x140: %.1f ms (%.2f ms a photo)\n", vipsMs, vipsMs / kBigCount);
    std::printf("ratio %.3f\n", scanMs / vipsMs);
    std::fflush(stdout);
    return 0;
}

int MemoryRun(const QString& cache)
{
    const QString folder = cache + QString("/folder-scan-%1x%2").arg(kSmallWidth).arg(kSmallHeight);
    if (!EnsurePhotos(folder, kSmallCount, kSmallWidth, kSmallHeight)) {
        std::fprintf(stderr, "cannot write the photos\n");
        return 1;
    }
    // Started again, so that making the photos leaves no peak behind.
    if (!qEnvironmentVariableIsSet("FOLDER_SCAN_MEASURING")) {
        QProcess again;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FOLDER_SCAN_MEASURING", "1");
        again.setProcessEnvironment(env);
        again.setProcessChannelMode(QProcess::ForwardedChannels);
        again.start(QCoreApplication::applicationFilePath(), {"--memory", cache});
        again.waitForFinished(-1);
        return again.exitCode();
    }
    // The folder list as the main window shows and sets it.
    zk::ThumbList list;
    list.setThumbSize(QSize(150, 140));
    list.setGridColumns(1);
    list.resize(180, 900);
    list.setImageCacheSize(100);
    list.setLookAhead(1000);
    list.setReleaseDistance(1000);
    list.show();
    QCoreApplication::processEvents();
    const long before = StatusKb("VmRSS:");
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from here
    clear.close();
    int items = 0;
    const double ms = Scan(folder, list, items);
    // Scrolled through the folder as a customer would, a screen at a time with a
    // pause at the middle and the end: pictures far from view are released, the ones
    // near it made again from their files.
    auto settle = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    auto loadedNear = [&](int i) {
        for (int j = i; j < std::min(list.count(), i + 1000); ++j)
            if (!list.pictureLoaded(j))
                return false;
        return true;
    };
    QElapsedTimer scrolling;
    scrolling.start();
    for (int at : {kSmallCount / 2, kSmallCount - 1, 0}) {
        list.scrollToItem(at);
        const int top = list.indexAt(QPoint(10, 10));
        QElapsedTimer wait;
        wait.start();
        while (!loadedNear(std::max(0, top)) && wait.elapsed() < 60000)
            settle(20);
    }
    const double scrollMs = double(scrolling.nsecsElapsed()) / 1e6;
    settle(300);
    const long peak = StatusKb("VmHWM:");
    const long after = StatusKb("VmRSS:");
    int loaded = 0;
    for (int i = 0; i < list.count(); ++i)
        loaded += list.pictureLoaded(i) ? 1 : 0;
    if (items != kSmallCount) {
        std::fprintf(stderr, "expected %d thumbnails, the scan made %d\n", kSmallCount, items);
        return 1;
    }
    std::printf("memory: %d JPEGs of %d x %d listed in %.0f ms, then scrolled to the middle, the end and back"
                " with the pictures near view made in %.0f ms; peak %.1f MB above the start, %.1f KB a photo;"
                " at the end %.1f MB above the start with %d pictures held\n",
                kSmallCount, kSmallWidth, kSmallHeight, ms, scrollMs, double(peak - before) / 1024.0,
                double(peak - before) / kSmallCount, double(after - before) / 1024.0, loaded);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != "--time" && args[1] != "--time-exif" && args[1] != "--memory")) {
        std::fprintf(stderr, "usage: folder-scan --time|--time-exif|--memory CACHE_DIR\n");
        return 2;
    }
    if (args[1] == "--memory")
        return MemoryRun(args[2]);
    return TimeRun(args[2], args[1] == "--time-exif");
}
