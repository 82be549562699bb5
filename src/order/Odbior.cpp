#include "order/Odbior.h"

#include "app/Wcbutton.h"

TFOdbior::TFOdbior(QWidget* parent) : PendingForm("FOdbior", "Odbiór zdjęć", parent)
{
    Logo = new TWCButton(this);
    Logo->setObjectName("Logo");
    Logo->resize(100, 100);
}
