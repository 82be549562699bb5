#pragma once
// One run of the sending thread: the preparation of the order (order
// description files, conversion, working copies), the archive copy, the
// upload, and the end of the run.
//
// The run reads the windows once, in the window thread, at its start
// (RunInputs) and keeps its own copy of the source list and of the queue,
// which it changes together with the windows: every change of a control or
// a list is a call queued into the window thread, in order, and each change
// of an item first checks that the item is still the one the run means.
#include "lab/Wysylaniethread.h"
#include "lab/rules/OrderDescription.h"
#include "order/rules/Order.h"
#include "order/rules/OrderOptions.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace zk {
class ThumbList;
}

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

// What a run reads from the windows.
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
    // The source list (null when the order has none) and its photos.
    QPointer<zk::ThumbList> sourceList;
    std::vector<SourcePhoto> source;
    // The files of the sending window's queue, item 0 first.
    QStringList queue;
};

// Reads the windows; window thread only.
RunInputs TakeRunInputs();

class SendRun {
public:
    explicit SendRun(TWysylanie& thread) : t_(thread) {}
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

    // Changes of the sending window, queued in order.
    static void status(const QString& text);
    static void barMulti(int position, int maximum = -1);
    static void barMultiStep();
    static void barSmall(int position, qint64 maximum = -1);
    static void sentCount(int total, int left);
    static void acceptPhoto(const QString& path);
    static void setSessionId(int id);

    TWysylanie& t_;
    RunInputs in_;
    OrderPlace place_;
    int s_ = 0;                     // source index of queue item 0
    std::deque<QString> queue_;     // the queue's files, as the run has changed them
    std::vector<QString> surfaces_; // the surface value after each source photo
};
