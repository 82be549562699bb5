#pragma once
#include "platform/ui/Form.h"

#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <atomic>

class QLabel;
class QProgressBar;
class QWidget;
class TWCButton;
namespace zk {
class ThumbList;
}

// The sending window: shown modally for every send. It copies the order's
// photos into its queue, starts or resumes the sending thread and shows its
// progress; its back button interrupts, asks and closes.
//
// The sending thread and the HTTP progress events change the controls below
// only through queued calls into the window thread, in order.
class TFLeci : public zk::Form {
    Q_OBJECT
public:
    explicit TFLeci(QWidget* parent = nullptr);

    // Flags shared with the callers and the sending thread.
    std::atomic<bool> ArchiveOrder{false};
    std::atomic<bool> PrepareOrder{false};
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> SendingMode{false};
    bool FreshStart = false;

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
    // the customer chose, Wyslano and Wielkosc empty.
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
    void buildLayout();
    void freshStart();
    void copyOrder();
    // Resumes the sending thread for one run over the photos in Multi.
    void startRun();
    void closeSendingWindow();
    void removeTrayIcon();

    // The queue's length when the current run started: the total of "Wysłano".
    int photoCount_ = 0;
    // Windows Do2Click put away; TrayIconMessage brings back these.
    QPointer<QWidget> putAwayFormatWindow_;
    bool putAway_ = false;
};

// The one instance, created at start-up by the main window.
extern TFLeci* FLeci;
