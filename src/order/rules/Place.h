#pragma once
// The place code and place text of an order: where the customer collects the
// prints, as the order description files and the upload send it.
#include <QString>

// Collection at the lab itself, used when no pick-up point is chosen.
inline const QString kLabOwnPlaceText = QStringLiteral("Odbiór osobisty w laboratorium");

// What the pick-up window holds about delivery.
struct DeliveryChoice {
    QString PointSymbol;    // code of the chosen pick-up point
    QString Punkt;          // text of the chosen point
    bool PocztaBox = false; // delivery by post
    bool InnyBox = false;   // post to another address
    QString Adres;          // the other address as typed
};

struct PickUpPlace {
    QString code; // PUNKTABR, upload field "punktid"
    QString text; // PUNKT, upload field "adres"
};

// Rules in this order, a later one replacing what an earlier one set:
// "PKS" with labText; the point's code and text when PointSymbol is set;
// post: "XXX" ("PARTNER" in price variant 2) with "Odbiór na poczcie";
// another address: "YYY" with the typed address. Line ends in the texts
// become blanks, so a value never breaks a line of an order file.
PickUpPlace PickUpPlaceOf(const DeliveryChoice& choice, int priceVariant, const QString& labText = kLabOwnPlaceText);
