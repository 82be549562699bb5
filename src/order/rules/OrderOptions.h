#pragma once
// The choices that hold for the whole order, the same for every photo: taken
// from the windows once, where a send run or a burn starts, and read by the
// order description writer and the upload body.
#include "order/rules/Order.h"
#include "order/rules/Place.h"

#include <QString>

struct OrderOptions {
    // Format window.
    int PaperCode = PaperAgfa;
    bool WymusBox = false; // forced format ticked
    // Pick-up window.
    DeliveryChoice delivery; // the point, post or another address
    QString Miasto;          // text of the city list (the disc's place text)
    bool FakturaBox = false; // invoice button down
    bool Ramka4Box = false;  // 4 mm border button down
    bool Ramka10Box = false; // 10 mm border button down
    int RamkaKolor = -1;     // item index of the border colour group
    QString Uwagi;           // the order remarks as typed, line breaks CR LF
    // Main window.
    bool ProfessionalMode = false;
    bool MoreSaturation = false;
    // Summary window.
    bool SzyfrBox = false; // "Zaszyfruj przed wysłaniem" ticked
};
