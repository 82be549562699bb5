#pragma once
#include "app/PendingForm.h"

namespace zk {
class ThumbList;
}

// The gadget designer.
class TFGadzety : public PendingForm {
    Q_OBJECT
public:
    explicit TFGadzety(QWidget* parent = nullptr) : PendingForm("FGadzety", "Gadżety", parent)
    {
        Panel3 = new QWidget(this);
        Panel3->setObjectName("Panel3");
    }

    // The panel that holds the order list while the designer is shown.
    QWidget* Panel3 = nullptr;
    zk::ThumbList* Multi = nullptr;

    void FormResize() {}
    void KategorieClick() {}
};
