#pragma once
#include "app/PendingForm.h"

// The disc window: writes an order to a CD/DVD instead of sending it.
class TFCD : public PendingForm {
    Q_OBJECT
public:
    explicit TFCD(QWidget* parent = nullptr) : PendingForm("FCD", "Nagrywanie zamówienia", parent) {}
};
