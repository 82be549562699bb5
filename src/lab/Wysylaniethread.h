#pragma once
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zk {
class CancelToken;
}

// The sending thread: one for the program's life. It waits between runs
// ("suspended") and runs one send each time it is resumed.
//
// Every call it makes into the window thread is either queued (control
// changes, in order) or a blocking Synchronize; a Synchronize gives up as
// soon as the thread is asked to stop, so the window thread may always wait
// for the thread to end.
class TWysylanie : public QThread {
    Q_OBJECT
public:
    explicit TWysylanie(QObject* parent = nullptr);
    ~TWysylanie() override;

    // Starts one run (or starts the thread, waiting, the first time).
    void Resume();
    // Asks the thread to end and waits for it: the send's requests are cut,
    // a pause between tries ends, and a wait for the window thread gives up,
    // so this never deadlocks, also while a run is in hand.
    void TerminateAndWait();

    bool running() const { return busy_; }

    // Copy of the summary window's "Zamknij program po wysłaniu", taken at the
    // start of every run.
    std::atomic<bool> CloseAfterSend{false};
    // Photos in the sending window's queue when the current run started.
    std::atomic<int> PhotoCount{0};

    // Pauses between tries of a photo the lab refused: `first`, doubled after
    // every try, at most `longest`. 1 s and 30 s unless changed.
    void setRetryPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    std::chrono::milliseconds firstRetryPause() const { return firstPause_.load(); }
    std::chrono::milliseconds longestRetryPause() const { return longestPause_.load(); }

    // Where the time of each photo of the last run went.
    struct PhotoTiming {
        QString name;          // file name without the folder
        qint64 prepareNs = 0;  // reading, limiting, levels, thumbnail, body (possibly overlapped)
        qint64 waitNs = 0;     // how long the upload waited for the preparation
        qint64 transferNs = 0; // the POSTs and pauses until the lab accepted it
        int tries = 0;
    };
    std::vector<PhotoTiming> LastRunTimings() const;

    // What SyncTerminateApp does to end the program: QCoreApplication::quit()
    // unless replaced (tests).
    static void setTerminateAppHandler(std::function<void()> handler);

protected:
    void run() override;
    // One send; the work of a run.
    virtual void SendOrder();

    // Runs fn in the window thread and waits for it. Returns false, without
    // waiting any longer, once the thread is asked to stop; fn then does not
    // run, or runs on by itself. So fn must not touch the thread object or
    // the caller's stack: it shares results through what it captures by value.
    bool Synchronize(std::function<void()> fn);
    // The value fn computes in the window thread; nullopt when the thread is
    // asked to stop first.
    template <class T> std::optional<T> SyncRead(std::function<T()> fn)
    {
        auto box = std::make_shared<std::optional<T>>();
        if (!Synchronize([box, fn = std::move(fn)] { *box = fn(); }))
            return std::nullopt;
        return std::move(*box);
    }
    // Queues fn into the window thread, in order with every other such call
    // and with the HTTP progress signals.
    static void Queue(std::function<void()> fn);

    bool stopRequested() const;
    // Waits `pause`; false when a stop, or a cancel of `token`, ended it first.
    bool Pause(std::chrono::milliseconds pause, zk::CancelToken* token);

    // The end of a run in the window thread: the status, the back button's
    // label, the count of photos sent, and the back button itself after a
    // finished send unless the program is to close.
    void SyncSendFinished();
    // Ends the program when CloseAfterSend is set.
    void SyncTerminateApp();

    void setTimings(std::vector<PhotoTiming> timings);

private:
    friend class SendRun;
    void runLoop();
    struct Gate;
    std::shared_ptr<Gate> gate_;
    std::atomic<bool> busy_{false};
    std::atomic<std::chrono::milliseconds> firstPause_{std::chrono::seconds(1)};
    std::atomic<std::chrono::milliseconds> longestPause_{std::chrono::seconds(30)};
    mutable std::mutex timingsMutex_;
    std::vector<PhotoTiming> timings_;
};
