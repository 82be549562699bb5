#pragma once
#include "app/PendingForm.h"

#include <QListWidget>

// The archive window: earlier orders kept in Archiwum/.
class TFArchiwum : public PendingForm {
    Q_OBJECT
public:
    explicit TFArchiwum(QWidget* parent = nullptr) : PendingForm("FArchiwum", "Archiwum zamówień", parent)
    {
        Zlecenia = new QListWidget(this);
        Zlecenia->setObjectName("Zlecenia");
    }

    QListWidget* Zlecenia = nullptr;
};
