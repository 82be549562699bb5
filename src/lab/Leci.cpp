#include "lab/Leci.h"

TFLeci::TFLeci(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FLeci");
    setWindowTitle("Wysyłanie zdjęć");
}

void TFLeci::WrocBtnClick() {}
void TFLeci::PolaczClick() {}
void TFLeci::Do2Click() {}
void TFLeci::FormShow()
{
    // Until the sending window is built it answers "back" at once.
    setModalResult(zk::mrCancel);
}
void TFLeci::FormActivate() {}
void TFLeci::FormClose(zk::CloseAction&) {}
