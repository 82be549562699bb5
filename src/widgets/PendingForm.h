#pragma once
#include "platform/ui/Form.h"

// A window whose work is built elsewhere: until then it answers "back" as
// soon as it is shown, so every caller's road stays walkable.
class PendingForm : public zk::Form {
    Q_OBJECT
public:
    PendingForm(const QString& globalName, const QString& caption, QWidget* parent = nullptr) : zk::Form(parent)
    {
        setObjectName(globalName);
        setWindowTitle(caption);
    }

protected:
    void FormShow() override { setModalResult(zk::mrCancel); }
};
