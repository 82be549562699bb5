#pragma once
#include "app/PendingForm.h"

// The login window.
class TFLogin : public PendingForm {
    Q_OBJECT
public:
    explicit TFLogin(QWidget* parent = nullptr) : PendingForm("FLogin", "Logowanie", parent) {}

    bool LoggedIn = false;
};
