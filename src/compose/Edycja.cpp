#include "compose/Edycja.h"

#include "app/Wcbutton.h"

TFEdit::TFEdit(QWidget* parent) : PendingForm("FEdit", "Edycja zdjęcia", parent)
{
    Logo = new TWCButton(this);
    Logo->setObjectName("Logo");
    Logo->resize(100, 100);
}
