// bench-links: app_windows
// The upload of an order to the test lab server on loopback, against its peers.
//
//   upload --port N --cache DIR
//
// 50 camera-like JPEGs of 6000 x 4000 (quality 90, made once into DIR) in a
// 10x15 order, so every photo is limited to 1650 x 1100 and gets a thumbnail,
// are sent by the real sending thread to zenkavo-labsim on 127.0.0.1:N. Then
// the peers do the same work on the same files: vipsthumbnail makes the
// limited photos and the thumbnails (same sizes, same JPEG qualities), and
// curl posts the same bodies to the same lab. Prints the client's time per
// photo split into preparation and transfer, the peers' times, and last
// "ratio <client total / (vipsthumbnail + curl)>".
#include "lab/rules/Upload.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Wysylaniethread.h"
#include "lab/rules/UploadPhoto.h"
#include "order/Wybrane.h"
#include "order/rules/Edition.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Form.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Questions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Every later check counts against this: the paths from ensurePhotos, the client's photo timings
// and the curl config's entries, the last of which gets no "next".
constexpr int kCount = 50;
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kQuality = 90;
// The same format goes into each order item's Info caption, into PrepareUploadPhoto and into the
// curl bodies, so the client and the peers limit the photos by one rule.
const char* const kFormat = "10x15";

// Deterministic camera-like content: a graded sky over textured ground, a few
// soft shapes, and sensor noise in every channel.
QImage cameraPhoto(std::uint32_t seed)
{
    // RGB888 keeps three bytes a pixel, so the loop below writes each pixel as three consecutive
    // bytes of its scan line.
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    // The + 1 keeps seed 0 from giving state 0, which the shift-xor steps would return forever;
    // the same seed always yields the same photo.
    std::uint32_t s = 0x2545F491u * (seed + 1);
    const auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    // With kHeight 4000 the horizon falls between 1000 and 2999, so the ground below it is never
    // empty and the division by kHeight - horizon is never by zero.
    const int horizon = kHeight / 4 + int(next() % unsigned(kHeight / 2));
    struct Blob {
        int x, y, r, dr, dg, db;
    };
    std::vector<Blob> blobs;
    // Eight blobs: centres anywhere in the frame, radii 150 to 749 pixels, each channel shifted by
    // -60 to 59.
    for (int i = 0; i < 8; ++i)
        blobs.push_back({int(next() % kWidth), int(next() % kHeight), 150 + int(next() % 600), int(next() % 120) - 60,
                         int(next() % 120) - 60, int(next() % 120) - 60});
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            int r, g, b;
            // The sky ramps from (100, 150, 230) at the top toward (150, 190, 200) at the horizon;
            // multiplying before dividing keeps the integer ramp smooth.
            if (y < horizon) {
                r = 100 + 50 * y / horizon;
                g = 150 + 40 * y / horizon;
                b = 230 - 30 * y / horizon;
            } else {
                // A ripple of -10 to 10, truncated toward zero, added to all three channels of the
                // ground.
                const int t = int(10 * std::sin(x * 0.9) * std::cos(y * 0.6));
                r = 80 + 40 * x / kWidth + t;
                g = 120 - 40 * (y - horizon) / (kHeight - horizon) + t;
                b = 60 + t;
            }
            // Overlapping blobs add up and can push a channel outside 0 to 255; the clamps below
            // bring it back.
            for (const Blob& o : blobs) {
                const int dx = x - o.x, dy = y - o.y;
                if (dx * dx + dy * dy < o.r * o.r) {
                    r += o.dr;
                    g += o.dg;
                    b += o.db;
                }
            }
            // One draw a pixel: bits 0, 8 and 16 give each channel its own 4-bit noise, from -8 to
            // 7.
            const std::uint32_t n = next();
            row[3 * x] = uchar(std::clamp(r + int(n & 15) - 8, 0, 255));
            row[3 * x + 1] = uchar(std::clamp(g + int((n >> 8) & 15) - 8, 0, 255));
            row[3 * x + 2] = uchar(std::clamp(b + int((n >> 16) & 15) - 8, 0, 255));
        }
    }
    return image;
}

// Returns DSC_0001.jpg to DSC_0050.jpg in cache, writing only the files that are missing or empty,
// or an empty list when any write failed.
QStringList ensurePhotos(const QString& cache)
{
    QDir().mkpath(cache);
    QStringList paths;
    for (int i = 0; i < kCount; ++i)
        paths << cache + QString("/DSC_%1.jpg").arg(i + 1, 4, 10, QChar('0'));
    // Each worker claims the next index with next++, so every photo is made by exactly one thread
    // and the workers stop once the counter passes kCount.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (int i = next++; i < kCount; i = next++) {
            if (QFileInfo(paths[i]).size() > 0)
                continue;
            if (!zk::saveJpeg(cameraPhoto(std::uint32_t(i)), kQuality, paths[i]))
                failed = true;
        }
    };
    std::vector<std::thread> pool;
    // hardware_concurrency may report 0; at least one worker runs then.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    if (failed)
        return {};
    return paths;
}

double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

// Runs a program and returns its wall time in seconds; negative when it failed.
double timed(const QString& program, const QStringList& args)
{
    // The program's errors reach this terminal while its standard output stays with QProcess,
    // unread.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    // Waits without a time limit; a crash or a nonzero exit code counts as failure and gives -1,
    // which main tests only after all three peers have run.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "upload: %s failed\n", qPrintable(program));
        return -1;
    }
    return seconds(clock.nsecsElapsed());
}

// curl's config syntax: a value between double quotes with \ and " escaped.
QString quoted(QString s)
{
    s.replace("\\", "\\\\");
    s.replace("\"", "\\\"");
    return "\"" + s + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the run need no display; a platform the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int port = 0;
    QString cache;
    // Arguments are read in pairs; an unknown flag is skipped with its value, and a last argument
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString arg = argv[i];
        if (arg == "--port")
            port = QString(argv[i + 1]).toInt();
        else if (arg == "--cache")
            cache = QString::fromLocal8Bit(argv[i + 1]);
    }
    // toInt gives 0 for a value that is not a number, so a bad port also ends here.
    if (port <= 0 || cache.isEmpty()) {
        std::fprintf(stderr, "usage: upload --port N --cache DIR\n");
        return 2;
    }

    // The home and lab server variables are set before the application object exists; the
    // temporary home is removed when main returns.
    QTemporaryDir home;
    qputenv("ZENKAVO_HOME", home.path().toUtf8());
    qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
    QApplication app(argc, argv);

    const QStringList photos = ensurePhotos(cache);
    if (photos.size() != kCount) {
        std::fprintf(stderr, "upload: cannot make the photos in %s\n", qPrintable(cache));
        return 1;
    }
    // The server list in the fresh home holds a single entry, whose path is the one the curl URL
    // below uses.
    QFile servers(home.path() + "/serwery.xml");
    if (!servers.open(QIODevice::WriteOnly))
        return 1;
    servers.write("<?xml version=\"1.0\"?><serwery><lista><serwer Adres=\"lab\" sciezka=\"/~proto3/\" port=\"80\" "
                  "Nazwa=\"lab\" prio=\"0\"/></lista></serwery>");
    servers.close();
    QDir(home.path()).mkpath("Temp");

    // --- the client --------------------------------------------------------
    zk::Form::setModalHandler([](zk::Form& f) -> std::optional<int> {
        // Modal forms other than FLeci are answered with mrOk at once, so no dialog waits for a
        // person during the run.
        if (&f == FLeci)
            return std::nullopt;
        return zk::mrOk;
    });
    // The globals A, DM, FLeci and FWybrane used below exist only after this call, until
    // destroyGlobals at the end.
    createGlobals();
    Edition e = CurrentEdition();
    e.LabBrand = true;
    e.ProgramVersion = 367;
    SetEdition(e);
    A->setWindowTitle("Zenkavo Client 3.67p");
    DM->HTTP.setCredentials("demo", "demo");
    // The sending thread stays owned here: it is detached from FLeci and deleted once it has
    // stopped.
    auto* thread = new TWysylanie;
    FLeci->setSendThread(thread);
    auto* order = new zk::ThumbList;
    // Each photo becomes an order item with no picture yet, one copy, the format caption and its
    // own TOpis payload.
    for (const QString& path : photos) {
        const int i = order->appendItem(QImage(), path);
        order->setCaption(i, zk::Caption::Bottom, QFileInfo(path).fileName());
        order->setCaption(i, zk::Caption::Top, "Liczba kopii: 1");
        order->setCaption(i, zk::Caption::Info, QString(kFormat) + QString::fromUtf8(" błyszczący"));
        order->setPayload(i, std::make_unique<TOpis>());
    }
    FWybrane->adoptOrderList(order);
    FWybrane->PaperCode = 1;

    QElapsedTimer clock;
    // The clock starts before PrepareFreshSend, so the client time covers the window's preparation
    // as well as the whole send.
    clock.start();
    FLeci->PrepareFreshSend(false);
    FLeci->Show();
    QEventLoop loop;
    QTimer poll;
    bool started = false;
    // The loop ends on the first 1 ms tick after the thread, once seen running, stops; a thread
    // not yet started at the first tick is not taken as finished.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        started = started || thread->running();
        if (started && !thread->running())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    const double client = seconds(clock.nsecsElapsed());
    // The session and timings are read before the thread is stopped and deleted; the session goes
    // into the curl bodies so the peers post to the same one.
    const int session = DM->Session.SessionId;
    const bool finished = DM->SendFinished;
    const std::vector<TWysylanie::PhotoTiming> timings = thread->LastRunTimings();
    thread->TerminateAndWait();
    FLeci->setSendThread(nullptr);
    delete thread;
    // A run counts only when the send finished and each of the photos got a timing.
    if (!finished || int(timings.size()) != kCount) {
        std::fprintf(stderr, "upload: the client did not send the order (%d photos timed)\n", int(timings.size()));
        return 1;
    }
    qint64 prepare = 0, wait = 0, transfer = 0;
    for (const auto& t : timings) {
        prepare += t.prepareNs;
        wait += t.waitNs;
        transfer += t.transferNs;
    }

    // --- the peers ---------------------------------------------------------
    QTemporaryDir out;
    const QString thumbDir = out.path() + "/vips";
    QDir().mkpath(thumbDir);
    // All photos share one size, so the first photo's limited size, and the thumbnail size derived
    // from it, hold for every photo given to vipsthumbnail.
    const UploadPhoto probe = PrepareUploadPhoto({photos.front(), kFormat, false, false});
    const QSize limited = probe.size;
    QStringList limitArgs = photos;
    // vipsthumbnail replaces %s with each input's base name and takes the JPEG quality from
    // [Q=...], so DSC_0001.jpg becomes DSC_0001_limited.jpg, read back below.
    limitArgs << "--size" << QString("%1x%2").arg(limited.width()).arg(limited.height()) << "-o"
              << thumbDir + QString("/%s_limited.jpg[Q=%1]").arg(kUploadJpegQuality);
    const double vipsLimit = timed("vipsthumbnail", limitArgs);
    const QSize thumb = UploadThumbnailSize(limited);
    QStringList thumbArgs = photos;
    thumbArgs << "--size" << QString("%1x%2").arg(thumb.width()).arg(thumb.height()) << "-o"
              << thumbDir + QString("/%s_thumb.jpg[Q=%1]").arg(kUploadThumbnailQuality);
    const double vipsThumb = timed("vipsthumbnail", thumbArgs);
    // The sizes vipsthumbnail actually made are printed; a file that cannot be read prints as 0x0.
    const auto made = zk::readImageSize(thumbDir + "/DSC_0001_limited.jpg");
    const auto madeThumb = zk::readImageSize(thumbDir + "/DSC_0001_thumb.jpg");

    // The same bodies as the client's, written out for curl (not timed).
    QFile config(out.path() + "/curl.cfg");
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    const QString url = QString("http://127.0.0.1:%1/~proto3/upload.php").arg(port);
    // Bodies are built outside the timing, each photo prepared again as the client does, with the
    // client's session and options.
    for (int i = 0; i < kCount; ++i) {
        const UploadPhoto p = PrepareUploadPhoto({photos[i], kFormat, false, false});
        OrderOptions options;
        options.PaperCode = 1;
        UploadBodyInput in;
        in.uploadName = UploadName(photos[i], i);
        in.photo = p.photo;
        in.thumbnail = p.thumbnail;
        in.SessionId = session;
        in.format = kFormat;
        in.surface = QString::fromUtf8("Błysk");
        in.CopiesCaption = "Liczba kopii: 1";
        in.place = {"PKS", kLabPickUpText};
        in.ProgramVersion = 367;
        const UploadBodyResult body = BuildUploadBody(options, in);
        const QString file = out.path() + QString("/body%1").arg(i);
        QFile f(file);
        // A body that failed to build, a file that cannot be opened or a short write ends the run.
        if (!body.ok() || !f.open(QIODevice::WriteOnly) || f.write(body.body->toByteArray()) != body.body->size())
            return 1;
        // fail makes an HTTP error a nonzero exit, the empty Expect header stops curl waiting for
        // a 100 reply, data-binary posts the file's bytes unchanged and the replies are discarded.
        QString entry = "url = " + quoted(url) + "\nuser = \"demo:demo\"\nhttp1.0\nfail\n" +
                        "header = " + quoted(QString("Content-Type: ") + kUploadContentType) + "\n" +
                        "header = \"Expect:\"\ndata-binary = " + quoted("@" + file) + "\noutput = \"/dev/null\"\n";
        // "next" starts a new set of options for the following URL; the last entry needs none.
        if (i + 1 < kCount)
            entry += "next\n";
        config.write(entry.toUtf8());
    }
    config.close();
    // One curl process posts all the bodies; -s hides progress while -S still shows errors.
    const double curl = timed("curl", {"-s", "-S", "-K", config.fileName()});
    if (vipsLimit < 0 || vipsThumb < 0 || curl < 0)
        return 1;

    std::printf("%d photos %dx%d (quality %d), order %s, zenkavo-labsim on 127.0.0.1:%d\n", kCount, kWidth, kHeight,
                kQuality, kFormat, port);
    std::printf("sent as %dx%d (quality %d) with a %dx%d thumbnail (quality %d)\n", limited.width(), limited.height(),
                kUploadJpegQuality, thumb.width(), thumb.height(), kUploadThumbnailQuality);
    std::printf("client per photo: preparation %.1f ms (on a worker, overlapping the previous transfer), "
                "transfer %.1f ms, waiting for the preparation %.1f ms\n",
                1e3 * seconds(prepare) / kCount, 1e3 * seconds(transfer) / kCount, 1e3 * seconds(wait) / kCount);
    std::printf("client total          %.3f s (%.1f ms per photo)\n", client, 1e3 * client / kCount);
    std::printf("vipsthumbnail limited %.3f s (%dx%d)\n", vipsLimit, made ? made->width() : 0,
                made ? made->height() : 0);
    std::printf("vipsthumbnail thumbs  %.3f s (%dx%d)\n", vipsThumb, madeThumb ? madeThumb->width() : 0,
                madeThumb ? madeThumb->height() : 0);
    std::printf("curl posts            %.3f s\n", curl);
    std::printf("peers total           %.3f s\n", vipsLimit + vipsThumb + curl);
    // Below 1 the client was faster than vipsthumbnail and curl together.
    std::printf("ratio %.3f\n", client / (vipsLimit + vipsThumb + curl));
    std::fflush(stdout);

    // Teardown reverses the setup: the window hidden, the order list taken back and deleted, the
    // globals destroyed, then the modal handler cleared.
    FLeci->hide();
    delete FWybrane->releaseOrderList();
    destroyGlobals();
    zk::Form::setModalHandler({});
    return 0;
}
