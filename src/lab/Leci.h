#pragma once
#include "platform/ui/Form.h"

#include <QString>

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
    zk::ThumbList* Multi = nullptr;   // still to send; item 0 goes next
    zk::ThumbList* Multi2 = nullptr;  // sent, the newest first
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

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(zk::CloseAction& action) override;
};
