#pragma once
#include "lab/Wysylaniethread.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <atomic>

class LabWindowHost;
class QLabel;
class QProgressBar;
class QWidget;
class TWCButton;
struct RunInputs;
namespace zk {
class ThumbList;
}

// The sending window: shown modally for every send. It copies the order's
// photos into its queue, starts or resumes the sending thread and shows its
// progress; its back button interrupts, asks and closes.
//
// It takes a run's inputs when it starts the run and hands them to the
// sending thread, whose run reports to it as its SendView. The run and the
// HTTP progress events change the controls below only through queued calls
// into the window thread, in order.
class TFLeci : public zk::Form, private SendView {
    Q_OBJECT
public:
    explicit TFLeci(QWidget* parent = nullptr);

    // What the window needs of the main window.
    void setHost(LabWindowHost* host) { host_ = host; }
    // The sending thread, which the main window creates at its first show;
    // the send's flags (Cancelled, PrepareOrder, ArchiveOrder) are its State.
    void setSendThread(TWysylanie* thread) { thread_ = thread; }

    std::atomic<bool> SendingMode{false};
    bool FreshStart = false;
    // The notification-area icon while a send runs in the background.
    QSystemTrayIcon* TrayIcon = nullptr;

    // Controls.
    QWidget* Panel4 = nullptr;
    QLabel* Label9 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* StatusLab = nullptr;
    QProgressBar* BarMulti = nullptr;
    QProgressBar* BarSmall = nullptr;
    zk::ThumbList* Multi = nullptr;  // still to send; item 0 goes next
    zk::ThumbList* Multi2 = nullptr; // sent, the newest first
    QLabel* Wyslano = nullptr;
    QLabel* Wielkosc = nullptr;
    TWCButton* WrocBtn = nullptr;
    QLabel* Label1 = nullptr;
    TWCButton* Polacz = nullptr;
    QLabel* PolaczLab = nullptr;
    TWCButton* Do2 = nullptr;
    QLabel* Label2 = nullptr;

    void WrocBtnClick();
    void PolaczClick();
    void Do2Click();

    // The notification-area icon's handler: a left or right click while a
    // send is in hand brings back the windows that Do2Click put away and
    // removes the icon.
    void TrayIconMessage(QSystemTrayIcon::ActivationReason reason);

    // What a caller does before showing the window for a new order:
    // SendFinished false, PrepareOrder and FreshStart true, ArchiveOrder as
    // the customer chose, Wyslano and Wielkosc empty. The flags need the
    // sending thread.
    void PrepareFreshSend(bool archive);

    // Interrupts the send in hand: Cancelled set and the send's requests cut
    // at once. The program's end calls it before it waits for the sending thread.
    void CancelSend();

    // The card payment page opened after a finished send.
    static QString PaymentPageUrl(bool labBrand);

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(zk::CloseAction& action) override;

private:
    // The run's reports (TWysylanie).
    void sendStatus(const QString& text) override;
    void sendBarMulti(int position, int maximum) override;
    void sendBarMultiStep() override;
    void sendBarSmall(int position, qint64 maximum) override;
    void sendCount(int total, int left) override;
    void sendPhotoMoved(int sourceIndex, int queueIndex, const QString& oldPath, const QString& newPath) override;
    void sendPhotoAccepted(const QString& path) override;
    void sendRunEnded(int total, bool closeAfterSend) override;
    void sendMessage(const QString& text) override;

    void buildLayout();
    void freshStart();
    void copyOrder();
    // The order's list: the format window's for prints and the photo book,
    // the gadget designer's products otherwise, the main window's list in
    // the mail-only edition.
    zk::ThumbList* orderSource() const;
    // What a run reads of the windows, in the window thread as it starts.
    RunInputs TakeRunInputs() const;
    // Resumes the sending thread for one run over the photos in Multi.
    void startRun();
    void closeSendingWindow();
    void removeTrayIcon();
    // The sending thread's Cancelled; false without a thread.
    bool cancelled() const { return thread_ && thread_->State.Cancelled; }

    LabWindowHost* host_ = nullptr;
    TWysylanie* thread_ = nullptr;
    // The source list of the run in hand, which its photo moves change.
    QPointer<zk::ThumbList> runSource_;

    // The queue's length when the current run started: the total of "Wysłano".
    int photoCount_ = 0;
    // Windows Do2Click put away; TrayIconMessage brings back these.
    QPointer<QWidget> putAwayFormatWindow_;
    bool putAway_ = false;
    // The deletion of an interrupted order is in hand: presses are refused
    // and the window stays open until the lab answers or the limit passes.
    bool deleting_ = false;
    // Cuts the deletion when the program quits during it.
    zk::CancelToken deleteCancel_;
};

// The one instance, created at start-up by the main window.
extern TFLeci* FLeci;
