/*
 * Collects the order options from the format, pick-up and summary windows through their global
 * pointers, skipping any window whose pointer is null, and adds the two colour choices passed in.
 */
#include "order/HandOff.h"

#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QComboBox>

OrderOptions TakeOrderOptions(bool professionalMode, bool moreSaturation)
{
    OrderOptions o;
    o.ProfessionalMode = professionalMode;
    o.MoreSaturation = moreSaturation;
    if (FWybrane) {
        o.PaperCode = FWybrane->PaperCode;
        o.WymusBox = FWybrane->WymusBox->isChecked();
    }
    if (FOdbior) {
        // deliveryChoice gathers the point code, the point text, the postal and other-address
        // boxes and the address in one value.
        o.delivery = FOdbior->deliveryChoice();
        o.Miasto = FOdbior->Miasto->currentText();
        o.FakturaBox = FOdbior->FakturaBox->Down();
        o.Ramka4Box = FOdbior->Ramka4Box->Down();
        o.Ramka10Box = FOdbior->Ramka10Box->Down();
        o.RamkaKolor = FOdbior->RamkaKolor->ItemIndex();
        o.Uwagi = FOdbior->Uwagi->Text();
    }
    if (FDoWyslania)
        o.SzyfrBox = FDoWyslania->SzyfrBox->isChecked();
    return o;
}
