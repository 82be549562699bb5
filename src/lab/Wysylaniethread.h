#pragma once
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zk {
class CancelToken;
}
struct SendJob;
class TDM;

// The window side of a send run: the sending window. Every call arrives in
// the window thread, in the order the run makes them and in order with the
// HTTP progress signals; a call whose view object is gone is dropped. All are
// queued, but for sendRunEnded and sendMessage, which the run waits for (a
// stop of the thread ends the wait).
class SendView {
public:
    virtual ~SendView() = default;
    // The status line.
    virtual void sendStatus(const QString& text) = 0;
    // The order's bar at `position`; a `maximum` of 0 or more sets its range first.
    virtual void sendBarMulti(int position, int maximum) = 0;
    // The order's bar one step on, never past its maximum.
    virtual void sendBarMultiStep() = 0;
    // The photo's bar, as sendBarMulti.
    virtual void sendBarSmall(int position, qint64 maximum) = 0;
    // The count of photos sent: `total` at the run's start, `left` still queued.
    virtual void sendCount(int total, int left) = 0;
    // The run's source photo `sourceIndex`, and queue item `queueIndex` (when
    // one stands for it), now go up as `newPath`: each list item still
    // showing `oldPath` is pointed at it.
    virtual void sendPhotoMoved(int sourceIndex, int queueIndex, const QString& oldPath, const QString& newPath) = 0;
    // The lab accepted `path`, the head of the queue.
    virtual void sendPhotoAccepted(const QString& path) = 0;
    // The run's end (a run that breaks off at once has none): `total` photos
    // were queued at its start.
    virtual void sendRunEnded(int total, bool closeAfterSend) = 0;
    // A message the customer confirms.
    virtual void sendMessage(const QString& text) = 0;
};

// The flags of a send, shared by the sending thread and the sending window.
struct SendState {
    // The customer interrupted the send; set by the window during a run.
    std::atomic<bool> Cancelled{false};
    // The next run prepares the order (working copies, order descriptions)
    // and copies it into the archive first; set by the window before a run,
    // cleared by the run as it starts that phase.
    std::atomic<bool> PrepareOrder{false};
    std::atomic<bool> ArchiveOrder{false};
    // The summary window's "Zamknij program po wysłaniu" of the current run.
    std::atomic<bool> CloseAfterSend{false};
    // Photos in the sending window's queue when the current run started.
    std::atomic<int> PhotoCount{0};
};

// The sending thread: one for the program's life. It waits between runs
// ("suspended") and runs one send each time it is resumed.
//
// A run gets everything it reads of the windows as one value, taken in the
// window thread when the run is asked for (SendJob), and reports through its
// SendView. Every call it makes into the window thread is either queued
// (reports, in order) or a blocking Synchronize; a Synchronize gives up as
// soon as the thread is asked to stop, so the window thread may always wait
// for the thread to end.
class TWysylanie : public QThread {
    Q_OBJECT
public:
    explicit TWysylanie(QObject* parent = nullptr);
    ~TWysylanie() override;

    // Starts one run of `job` (or starts the thread, waiting, the first time).
    void Resume(SendJob job);
    // Asks the thread to end and waits for it: the send's requests are cut,
    // a pause between tries ends, and a wait for the window thread gives up,
    // so this never deadlocks, also while a run is in hand.
    void TerminateAndWait();

    bool running() const { return busy_; }

    // The send's flags; the sending window writes them too.
    SendState State;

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
    // Queues fn into the window thread, in order with every other such call
    // and with the HTTP progress signals.
    static void Queue(std::function<void()> fn);

    bool stopRequested() const;
    // Waits `pause`; false when a stop, or a cancel of `token`, ended it first.
    bool Pause(std::chrono::milliseconds pause, zk::CancelToken* token);

    // Ends the program when CloseAfterSend is set.
    void SyncTerminateApp();

    void setTimings(std::vector<PhotoTiming> timings);

private:
    friend class SendRun;
    void runLoop();
    struct Gate;
    std::shared_ptr<Gate> gate_;
    std::unique_ptr<SendJob> job_; // the run in hand; the thread's own
    std::atomic<bool> busy_{false};
    std::atomic<std::chrono::milliseconds> firstPause_{std::chrono::seconds(1)};
    std::atomic<std::chrono::milliseconds> longestPause_{std::chrono::seconds(30)};
    mutable std::mutex timingsMutex_;
    std::vector<PhotoTiming> timings_;
};
