#pragma once
// One run of the sending thread: the preparation of the order (order
// description files, conversion, working copies), the archive copy, the
// upload, and the end of the run.
//
// The run is handed what it reads of the windows as one value, taken in the
// window thread when it is asked for (SendJob), and keeps its own copy of the
// source list and of the queue, which it changes together with the windows:
// every change is a report to its SendView, queued into the window thread in
// order, and the view changes an item only while it is still the one the run
// means.
#include "lab/Wysylaniethread.h"
#include "lab/rules/OrderDescription.h"
#include "order/rules/Order.h"
#include "order/rules/OrderOptions.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class TDM;

// One photo of the order's source list.
struct SourcePhoto {
    QString path;
    QString FormatCaption;
    QString CopiesCaption;
    QString NameCaption;
    // From the photo's TOpis.
    bool WantProfile = false;
    bool WantAutoLevels = false;
    bool AutoLevelsBaked = false;
    QString FormatName;
};

// What a run reads of the windows.
struct RunInputs {
    // Main window.
    QString Caption;
    bool MailOnlyEdition = false;
    bool LabBrand = false;
    bool NewOrderSession = false;
    int PriceVariant = 0;
    int ProgramVersion = 0;
    // Format window.
    int ServiceKind = ServicePrints;
    // The order's options (TakeOrderOptions).
    OrderOptions options;
    // The photos of the order's source list.
    std::vector<SourcePhoto> source;
    // The files of the sending window's queue, item 0 first.
    QStringList queue;
};

// One run as the sending window hands it to the sending thread.
struct SendJob {
    RunInputs inputs;
    // The summary window's "Zamknij program po wysłaniu".
    bool closeAfterSend = false;
    // The window side; its calls run in the thread of `context` (the view's
    // own object), and are dropped once `context` is gone.
    SendView* view = nullptr;
    QPointer<QObject> context;
    // The HTTP client, the send's cancel and shared flags, the order session.
    TDM* dm = nullptr;
};

class SendRun {
public:
    // `job` and `dm` stay for the run's life.
    SendRun(TWysylanie& thread, const SendJob& job, TDM& dm) : t_(thread), job_(job), dm_(dm) {}
    void execute();

private:
    // Stop: the run ends at once, without its end (the flags keep their
    // values and the sending window stays as during a run).
    enum class Step { Go, Stop };
    enum class Prepared { Done, PassedOver, InvalidName, Unreadable };

    Step prepare();
    Prepared prepareOne(int k);
    Step archive();
    Step upload(); // SendRunUpload.cpp
    void end();

    bool cancelled() const;
    QString carriedSurface(int k) const;
    // Points source item k, and its queue item, at `newPath`.
    void moveItem(int k, const QString& newPath);

    // Reports to the view, queued in order.
    template <class Fn> void report(Fn fn) const;
    void status(const QString& text) const;
    void barMulti(int position, int maximum = -1) const;
    void barSmall(int position, qint64 maximum = -1) const;

    TWysylanie& t_;
    const SendJob& job_;
    TDM& dm_;
    RunInputs in_;
    OrderPlace place_;
    int s_ = 0;                     // source index of queue item 0
    std::deque<QString> queue_;     // the queue's files, as the run has changed them
    std::vector<QString> surfaces_; // the surface value after each source photo
    QString brokenOff_;             // why the upload broke off; shown after the run's end
};

template <class Fn> void SendRun::report(Fn fn) const
{
    SendView* view = job_.view;
    TWysylanie::Queue([context = job_.context, view, fn = std::move(fn)] {
        if (context && view)
            fn(*view);
    });
}
