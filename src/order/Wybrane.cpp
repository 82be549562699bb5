#include "order/Wybrane.h"

#include "app/Wcbutton.h"

TFWybrane::TFWybrane(QWidget* parent) : PendingForm("FWybrane", "Zenkavo", parent)
{
    Logo = new TWCButton(this);
    Logo->setObjectName("Logo");
    Logo->resize(100, 100);
}
