// bench-links: disc_windows
// An order of 200 camera photos (7 of them PNG) burnt by the disc window onto
// an image file ("stdio:" recorder), against `xorriso -as mkisofs -J` building
// the same photos into an image, in the same run.
//
// Both sides include the conversion of the PNG photos to JPEG at quality 97:
// the disc window converts them itself; the peer converts them with one
// `vips jpegsave` per photo before xorriso runs. The disc window's time runs
// from "rozpocznij nagrywanie" to the burner's end of writing (description
// files, conversions, working copies in Temp/, the image, the write and its
// flush); each side is the best of several runs.
//
//   disc --cache DIR    photos are made once into DIR and reused.
// Last line: "ratio <disc window / peer>".
#include "disc/Cdunit.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kPhotos = 200;
constexpr int kPngEvery = 33; // photos 0, 33, 66, ... are PNG: 7 of 200
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kPngWidth = 2000;
constexpr int kPngHeight = 1500;
constexpr int kRuns = 5;

// Photo-like content: gradients, soft bands and sensor-like noise.
QImage makePhoto(int width, int height, std::uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    std::uint32_t state = 0x9E3779B9u ^ (seed * 0x85EBCA6Bu);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int band = ((x / 37 + y / 53 + int(seed)) % 7) * 6;
            for (int k = 0; k < 3; ++k) {
                const int noise = int((state >> (8 * k)) & 15) - 8;
                const int base = k == 0 ? 255 * x / width : k == 1 ? 255 * y / height : int(seed * 37 % 200);
                row[3 * x + k] = std::uint8_t(std::clamp(base + band + noise, 0, 255));
            }
        }
    }
    return image;
}

QString photoPath(const QString& cache, int i)
{
    return cache + (i % kPngEvery == 0 ? QString("/DSC_%1.png") : QString("/DSC_%1.JPG")).arg(i, 4, 10, QChar('0'));
}

bool ensurePhotos(const QString& cache)
{
    QDir().mkpath(cache);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (int i = next++; i < kPhotos && !failed; i = next++) {
            const QString path = photoPath(cache, i);
            if (QFileInfo(path).size() > 0)
                continue;
            const bool png = i % kPngEvery == 0;
            const QImage photo = png ? makePhoto(kPngWidth, kPngHeight, std::uint32_t(i + 1))
                                     : makePhoto(kWidth, kHeight, std::uint32_t(i + 1));
            const QString part = path + ".part";
            const bool ok = png ? photo.save(part, "PNG") : zk::saveJpeg(photo, 92, part);
            if (!ok || !QFile::rename(part, path))
                failed = true;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    return !failed;
}

struct BenchHost : DiscHost {
    DiscOrder order;
    bool done = false;
    DiscOrder TakeOrder() override { return order; }
    void RepointPhoto(int, const QString&, const QString&) override {}
    void ShowDone() override { done = true; }
    QWidget* PictureButton(QWidget* parent, const QString& name, const QString&, QPoint at,
                           std::function<void()> click) override
    {
        auto* b = new QPushButton(parent);
        b->setObjectName(name);
        b->move(at);
        QObject::connect(b, &QPushButton::clicked, b, std::move(click));
        return b;
    }
};

// One burn by the disc window; seconds, or a negative number on failure.
// `prepared`: the seconds until the write started.
double burnOnce(const QString& cache, const QString& work, double& prepared)
{
    const QString home = work + "/home";
    const QString image = work + "/ours.iso";
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    QFile::remove(image);
    qputenv("ZENKAVO_HOME", home.toUtf8());
    qputenv("ZENKAVO_DISC_IMAGE", image.toUtf8());

    auto host = std::make_unique<BenchHost>();
    BenchHost* h = host.get();
    h->order.Caption = "Zenkavo Client 3.67p";
    h->order.options.PaperCode = 1;
    h->order.options.delivery.PointSymbol = "LDZ1";
    h->order.options.Miasto = QString::fromUtf8("Łódź");
    for (int i = 0; i < kPhotos; ++i)
        h->order.photos.push_back(
            {photoPath(cache, i), QString::fromUtf8("10x15 błyszczący"), "Liczba kopii: 1", false});
    TFCD w(std::move(host));
    w.Burn->InitializeASPI();
    w.Drives->addItems(w.Burn->Devices());
    w.Drives->setCurrentIndex(0);
    w.DrivesChange();

    QString error = "not written";
    QEventLoop loop;
    QObject::connect(w.Burn, &zk::Burner::WriteDone, &loop, [&](const QString& e) {
        error = e;
        loop.quit();
    });
    QStringList messages;
    zk::setMessageSink([&](const zk::Message& m) {
        messages << m.text;
        loop.quit();
        return int(zk::IdOk);
    });
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, &w, [&w, &timer, &prepared] {
        w.HSNeoBtn3Click();
        prepared = double(timer.nsecsElapsed()) / 1e9;
    });
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    zk::setMessageSink({});
    if (!messages.isEmpty() || !error.isEmpty()) {
        std::fprintf(stderr, "disc: the burn failed: %s %s\n", qPrintable(messages.join(" | ")), qPrintable(error));
        return -1;
    }
    return seconds;
}

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "disc: %s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The peer: the PNG photos converted by vips, then one xorriso image.
double peerOnce(const QString& cache, const QString& work)
{
    const QString converted = work + "/peer";
    const QString image = work + "/peer.iso";
    QDir(converted).removeRecursively();
    QDir().mkpath(converted);
    QFile::remove(image);
    QElapsedTimer timer;
    timer.start();
    QStringList files;
    for (int i = 0; i < kPhotos; ++i) {
        const QString photo = photoPath(cache, i);
        if (photo.endsWith(".png")) {
            const QString jpg = converted + "/" + QFileInfo(photo).completeBaseName() + ".jpg";
            if (!run("vips", {"jpegsave", photo, jpg, "--Q", "97"}))
                return -1;
            files << jpg;
        } else {
            files << photo;
        }
    }
    if (!run("xorriso", QStringList{"-as", "mkisofs", "-J", "-quiet", "-o", image} + files))
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf("--cache"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: disc --cache DIR\n");
        return 2;
    }
    const QString cache = args.at(at + 1);
    if (!ensurePhotos(cache)) {
        std::fprintf(stderr, "disc: cannot make the photos\n");
        return 1;
    }
    qint64 bytes = 0;
    for (int i = 0; i < kPhotos; ++i)
        bytes += QFileInfo(photoPath(cache, i)).size();
    std::printf("photos: %d (%d PNG), %.1f MB\n", kPhotos, (kPhotos + kPngEvery - 1) / kPngEvery, double(bytes) / 1e6);

    QTemporaryDir work(QDir(cache).filePath("../disc-work-XXXXXX"));
    double ours = 1e9;
    double peer = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        double prepared = 0;
        const double o = burnOnce(cache, work.path(), prepared);
        const double p = peerOnce(cache, work.path());
        if (o < 0 || p < 0)
            return 1;
        std::printf("run %d: disc window %.3f s (write started after %.3f s), xorriso %.3f s\n", r + 1, o, prepared, p);
        ours = std::min(ours, o);
        peer = std::min(peer, p);
    }
    std::printf("image: disc window %.1f MB, xorriso %.1f MB\n",
                double(QFileInfo(work.path() + "/ours.iso").size()) / 1e6,
                double(QFileInfo(work.path() + "/peer.iso").size()) / 1e6);
    std::printf("best: disc window %.3f s, xorriso %.3f s (PNG conversion included in both)\n", ours, peer);
    std::printf("ratio %.2f\n", ours / peer);
    return 0;
}
