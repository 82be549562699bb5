#pragma once
#include "app/PendingForm.h"

class TWCButton;

// The photo editor.
class TFEdit : public PendingForm {
    Q_OBJECT
public:
    explicit TFEdit(QWidget* parent = nullptr);

    TWCButton* Logo = nullptr;
};
