#pragma once
#include "app/PendingForm.h"

class TWCButton;

// The pick-up and delivery window.
class TFOdbior : public PendingForm {
    Q_OBJECT
public:
    explicit TFOdbior(QWidget* parent = nullptr);

    bool FirstShow = true;
    QString PointSymbol;
    int OrderRoute = 0;
    TWCButton* Logo = nullptr;
};
