#pragma once
#include "app/PendingForm.h"

#include <atomic>

// The sending window.
class TFLeci : public PendingForm {
    Q_OBJECT
public:
    explicit TFLeci(QWidget* parent = nullptr) : PendingForm("FLeci", "Wysyłanie zdjęć", parent) {}

    std::atomic<bool> ArchiveOrder{false};
    std::atomic<bool> PrepareOrder{false};
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> SendingMode{false};
    bool FreshStart = false;
};
