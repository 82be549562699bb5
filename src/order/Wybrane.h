#pragma once
#include "app/PendingForm.h"

class TWCButton;

// The format window: papers, formats, surfaces and copies of an order.
class TFWybrane : public PendingForm {
    Q_OBJECT
public:
    explicit TFWybrane(QWidget* parent = nullptr);

    int PaperCode = 1;
    TWCButton* Logo = nullptr;
};
