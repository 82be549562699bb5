#pragma once
#include "app/PendingForm.h"

// The option dialogs of a new order.
class TFOption : public PendingForm {
    Q_OBJECT
public:
    TFOption(const QString& globalName, const QString& caption, QWidget* parent = nullptr)
        : PendingForm(globalName, caption, parent)
    {
    }
};
