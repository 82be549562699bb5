#pragma once
#include "app/PendingForm.h"

// The calendar and card composer.
class TFKal : public PendingForm {
    Q_OBJECT
public:
    explicit TFKal(QWidget* parent = nullptr) : PendingForm("FKal", "Kalendarze i kartki", parent) {}
};
