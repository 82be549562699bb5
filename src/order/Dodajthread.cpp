#include "order/Dodajthread.h"

#include "platform/Guarded.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The window gets the thumbnails in batches: the first at once, then at most
// every kBatchInterval, so a folder of thousands of photos costs it a few calls
// a second instead of one per photo.
constexpr auto kBatchInterval = std::chrono::milliseconds(50);
constexpr int kMaxBatch = 256;
// How far the decoding may run ahead of the delivery, per worker.
constexpr int kAheadPerWorker = 4;
constexpr int kMaxWorkers = 8;

std::mutex& decoderMutex()
{
    static std::mutex m;
    return m;
}

TDodaj::Decoder& decoderSeam()
{
    static TDodaj::Decoder d;
    return d;
}

} // namespace

TDodaj::TDodaj(ScanRequest request, quint64 scan, QObject* context, ScanView* view, const std::atomic<bool>* stopAdding,
               QObject* parent)
    : QThread(parent), request_(std::move(request)), scan_(scan), context_(context), view_(view),
      stopAdding_(stopAdding)
{
    setObjectName("TDodaj");
}

TDodaj::~TDodaj()
{
    cancel();
    wait();
}

void TDodaj::setDecoder(Decoder decoder)
{
    std::lock_guard lock(decoderMutex());
    decoderSeam() = std::move(decoder);
}

bool TDodaj::stopRequested() const
{
    return cancelled_ || (stopAdding_ && *stopAdding_);
}

template <class Fn> void TDodaj::post(Fn&& fn)
{
    QMetaObject::invokeMethod(context_, std::forward<Fn>(fn), Qt::QueuedConnection);
}

void TDodaj::run()
{
    ScanView* view = view_;
    const quint64 scan = scan_;
    bool listed = false;
    zk::guarded("TDodaj::run", [&] {
        if (request_.folder.isEmpty() && request_.files.isEmpty())
            return;
        listed = true;
        post([view, scan] { view->scanBegin(scan); });
        const QStringList paths = !request_.files.isEmpty()
                                      ? request_.files
                                      : ListPhotoFiles(request_.folder, [this] { return stopRequested(); });
        const int count = int(paths.size());
        post([view, scan, count] { view->scanListed(scan, count); });
        makeThumbnails(paths);
    });
    // Always the last call of the scan, also after a failure.
    post([view, scan, listed] { view->scanEnd(scan, listed); });
}

QImage TDodaj::pictureFor(const ScanRequest& request, const QString& path, const Decoder& decoder,
                          const std::atomic<bool>& cancelled)
{
    switch (ScanPictureFor(path, request.previews)) {
    case ScanPicture::Pdf:
        return request.pdf;
    case ScanPicture::Placeholder:
        return request.placeholder;
    case ScanPicture::Decode:
        break;
    }
    QImage thumb;
    zk::guarded("TDodaj decode",
                [&] { thumb = decoder ? decoder(path, request.box, cancelled) : MakeThumbnail(path, request.box); });
    return thumb.isNull() ? request.placeholder : thumb;
}

TDodaj::PictureMaker TDodaj::pictureMaker() const
{
    Decoder decoder;
    {
        std::lock_guard lock(decoderMutex());
        decoder = decoderSeam();
    }
    return [request = request_, decoder](const QString& path, const std::atomic<bool>& cancelled) {
        return pictureFor(request, path, decoder, cancelled);
    };
}

// Workers take the files in folder order and decode them in parallel; this thread
// hands the finished ones to the window strictly in folder order. A stop lets the
// files in progress finish; they are delivered, the rest are not started.
void TDodaj::makeThumbnails(const QStringList& paths)
{
    const int n = int(paths.size());
    if (n == 0)
        return;
    Decoder decoder;
    {
        std::lock_guard lock(decoderMutex());
        decoder = decoderSeam();
    }
    const int wanted = request_.workers > 0 ? request_.workers : std::min(QThread::idealThreadCount(), kMaxWorkers);
    const int workers = std::clamp(wanted, 1, n);
    const int ahead = workers * kAheadPerWorker;

    struct Shared {
        std::mutex m;
        std::condition_variable ready; // the next file in order is done, or the work ended
        std::condition_variable room;  // the delivery moved on
        int next = 0;                  // the next file to start
        int delivered = 0;             // files handed on so far
        bool closed = false;           // no file is started any more
        std::vector<QImage> pictures;
        std::vector<char> done;
    } s;
    s.pictures.resize(size_t(n));
    s.done.assign(size_t(n), 0);

    auto work = [&] {
        std::unique_lock lock(s.m);
        for (;;) {
            s.room.wait(lock, [&] { return s.closed || s.next >= n || s.next < s.delivered + ahead; });
            if (s.closed || s.next >= n)
                break;
            if (stopRequested()) {
                s.closed = true;
                break;
            }
            const int i = s.next++;
            lock.unlock();
            QImage picture;
            if (!request_.wanted || request_.wanted(i))
                picture = pictureFor(request_, paths[i], decoder, cancelled_);
            lock.lock();
            s.pictures[size_t(i)] = std::move(picture);
            s.done[size_t(i)] = 1;
            if (i == s.delivered)
                s.ready.notify_one();
        }
        // Wake the others and the delivery: the work may have ended.
        s.room.notify_all();
        s.ready.notify_one();
    };

    // Whatever happens below, the workers end before the shared state goes.
    std::vector<std::unique_ptr<QThread>> pool;
    struct JoinAll {
        Shared& s;
        std::vector<std::unique_ptr<QThread>>& pool;
        ~JoinAll()
        {
            {
                std::lock_guard lock(s.m);
                s.closed = true;
            }
            s.room.notify_all();
            for (auto& t : pool)
                t->wait();
        }
    } joinAll{s, pool};
    for (int w = 0; w < workers; ++w) {
        pool.emplace_back(QThread::create(work));
        pool.back()->setObjectName("TDodaj worker");
        pool.back()->start(QThread::HighPriority);
    }

    ScanView* view = view_;
    const quint64 scan = scan_;
    QList<ScanItem> batch;
    bool posted = false;
    Clock::time_point lastPost = Clock::now();
    auto flush = [&] {
        post([view, scan, items = batch] { view->scanItems(scan, items); });
        batch.clear();
        posted = true;
        lastPost = Clock::now();
    };

    {
        std::unique_lock lock(s.m);
        auto nextReady = [&] { return s.delivered < n && s.done[size_t(s.delivered)]; };
        auto ended = [&] { return s.delivered == n || (s.closed && s.delivered == s.next); };
        for (;;) {
            bool moved = false;
            while (nextReady()) {
                const int i = s.delivered++;
                batch.append(ScanItem{paths[i], std::move(s.pictures[size_t(i)])});
                s.pictures[size_t(i)] = QImage();
                moved = true;
            }
            if (moved)
                s.room.notify_all();
            if (ended())
                break;
            if (!batch.isEmpty() &&
                (!posted || batch.size() >= kMaxBatch || Clock::now() - lastPost >= kBatchInterval)) {
                lock.unlock();
                flush();
                lock.lock();
                continue;
            }
            const auto wake = [&] { return nextReady() || ended(); };
            if (batch.isEmpty())
                s.ready.wait(lock, wake);
            else
                s.ready.wait_until(lock, lastPost + kBatchInterval, wake);
        }
    }
    if (!batch.isEmpty())
        flush();
}
