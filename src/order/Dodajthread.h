#pragma once
// The folder-scanning thread: lists the photo files of one folder and hands
// their thumbnails to the window thread, in folder order.
#include "order/rules/FolderScan.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// One listed file, ready for the folder view.
struct ScanItem {
    QString path;
    QImage picture; // null: not made, as the view did not want it (ScanRequest::wanted)
};

// The window side of a scan. Every call arrives in the window thread as a queued
// call, in this order: scanBegin, scanListed, scanItems (any number of times),
// scanEnd; a scan of an empty folder path and no files sends scanEnd alone (listed false).
// scanEnd is always the last call of a scan. `scan` is the number the window gave
// the scan, so that a window ignores the calls of a scan it has replaced.
class ScanView {
public:
    virtual ~ScanView() = default;
    virtual void scanBegin(quint64 scan) = 0;
    virtual void scanListed(quint64 scan, int count) = 0;
    virtual void scanItems(quint64 scan, const QList<ScanItem>& items) = 0;
    virtual void scanEnd(quint64 scan, bool listed) = 0;
};

// What a scan needs, copied at its start: the thread reads no control.
struct ScanRequest {
    QString folder;
    bool previews = true;
    QImage placeholder; // the picture of every file while previews are off, and of undecodable files
    QImage pdf;         // the picture of ".pdf" files
    QSize box = kScanThumbBox;
    int workers = 0;   // decoding threads; 0: one per core, at most 8
    QStringList files; // when not empty: these files, in this order, instead of listing the folder
    // Whether the view wants the picture of the file at this position now; asked
    // on the worker threads before each decode. Empty: every picture is made. A
    // file not wanted is delivered without a picture, for the view to make when
    // it comes near.
    std::function<bool(int index)> wanted;
};

class TDodaj : public QThread {
    Q_OBJECT
public:
    // The scan calls view through context (whose thread runs the calls); context
    // and view must outlive the thread, which the owner ensures by cancel() and
    // wait() before freeing them. stopAdding is the customer's stop button (may be
    // nullptr); the scan polls it after every listed entry and before every file.
    TDodaj(ScanRequest request, quint64 scan, QObject* context, ScanView* view, const std::atomic<bool>* stopAdding,
           QObject* parent = nullptr);
    // Cancels and waits for the thread.
    ~TDodaj() override;

    quint64 scan() const { return scan_; }
    // Stops the scan before its next file; the files in progress are finished.
    // Safe from any thread.
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

    // Test seam: the decoder of thumbnails, called on the worker threads. It gets
    // the scan's cancel flag (set by cancel()). An empty function restores the real
    // decoder (MakeThumbnail). A null result gives the placeholder.
    using Decoder = std::function<QImage(const QString& path, QSize box, const std::atomic<bool>& cancelled)>;
    static void setDecoder(Decoder decoder);

    // The picture of one listed file made as this scan makes it, safe from any
    // thread: the folder list makes a released picture again with it.
    using PictureMaker = std::function<QImage(const QString& path, const std::atomic<bool>& cancelled)>;
    PictureMaker pictureMaker() const;

protected:
    void run() override;

private:
    bool stopRequested() const;
    template <class Fn> void post(Fn&& fn);
    void makeThumbnails(const QStringList& paths);
    static QImage pictureFor(const ScanRequest& request, const QString& path, const Decoder& decoder,
                             const std::atomic<bool>& cancelled);

    const ScanRequest request_;
    const quint64 scan_;
    QObject* context_;
    ScanView* view_;
    const std::atomic<bool>* stopAdding_;
    std::atomic<bool> cancelled_{false};
};
