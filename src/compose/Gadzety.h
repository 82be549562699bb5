#pragma once
#include "app/PendingForm.h"

// The gadget designer.
class TFGadzety : public PendingForm {
    Q_OBJECT
public:
    explicit TFGadzety(QWidget* parent = nullptr) : PendingForm("FGadzety", "Gadżety", parent) {}
};
