#include "app/Main.h"

TA::TA(QWidget* parent) : zk::Form(parent)
{
    setObjectName("A");
    setWindowTitle("Zenkavo Client");
    setMinimumSize(800, 600);

    ProgramVersion = 367;
    VersionText = " 3.67";
    MailOnlyNotice = false;
    ShowServiceChooser = false;
    LabBrand = true;
    MailOnlyEdition = false;
    PriceVariant = 0;

    static const char* const variantLetters[] = {"p", "f", "r"};
    if (ShowServiceChooser)
        setWindowTitle(windowTitle() + VersionText);
    else if (PriceVariant < 3)
        setWindowTitle(windowTitle() + VersionText + variantLetters[PriceVariant]);
}
