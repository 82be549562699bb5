#pragma once
#include "platform/net/HttpClient.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// The lab's order session, one live value for the program's life: the login
// says whether a run opens a new order, a run writes the order number the lab
// gave it, and the sending window deletes an interrupted order's photos by
// that number.
struct OrderSession {
    // The order number of the last session a run opened; 0: none.
    std::atomic<int> SessionId{0};
    // The customer asked at login for the photos to go into a new order.
    std::atomic<bool> NewOrderSession{false};
};

// The data module: the one HTTP client of the program, the flags that the
// windows and the sending thread share about a send, and the order session.
//
// The client's progress events run on the thread that makes the request
// (the window thread for the login and the catalogues, the sending thread
// for the order session and the uploads). For an upload (Uploading set)
// they report to the sending window through the signals below, which that
// window connects with Qt::QueuedConnection so its controls change in the
// window thread, in order. A cancelled send is cut through the CancelToken
// its own requests carry (SendCancel), never through the events, so a later
// login is never cut by an earlier cancel.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    zk::HttpClient HTTP;

    // The last send run uploaded the whole order without being cancelled.
    std::atomic<bool> SendFinished{false};
    // A photo upload (a multipart POST of the sending thread) is in progress.
    std::atomic<bool> Uploading{false};
    // When the current upload began, in whole milliseconds of the module's
    // clock (a steady one, so the rate never goes wrong across midnight or a
    // clock change).
    std::atomic<std::int64_t> TransferStart{0};
    // Stops the send in hand: the sending window cancels it, the sending
    // code passes it with the send's requests and resets it for a new run.
    zk::CancelToken SendCancel;
    OrderSession Session;

    // TransferStart := now.
    void MarkTransferStart();

    // The clock of the transfer rate: whole milliseconds. Tests put their own.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock);

    // Progress handlers bound to HTTP.
    void HTTPWorkBegin(zk::WorkMode mode, qint64 expected);
    void HTTPWork(zk::WorkMode mode, qint64 count);
    void HTTPWorkEnd(zk::WorkMode mode);

    // "Transfer " + kilobytes per second, rounded, digits grouped, at least
    // two digits + " kB/s". A duration of exactly 0 counts as 1.1 seconds.
    static QString RateText(qint64 count, double seconds);
    // "Wysłano: " + sent + " z " + photoCount, sent = photoCount - left.
    static QString SentText(int photoCount, int left);

signals:
    // BarSmall := 0 with the maximum expected.
    void BarSmallStarted(qint64 expected);
    // BarSmall := count; Wielkosc := rateText.
    void BarSmallProgress(qint64 count, const QString& rateText);
    // Wyslano := SentText(PhotoCount, photos left in the queue);
    // Wielkosc := ""; BarSmall := 0.
    void UploadWorkEnded();

private:
    std::int64_t nowMs() const;

    mutable std::mutex clockMutex_;
    Clock clock_;
};

// The one instance, created at start-up by the main window.
extern TDM* DM;
