/*
 * Works out where the customer collects the order from the pick-up window's choice. Later rules
 * overwrite earlier ones, and the result is flattened to one line.
 */
#include "order/rules/Place.h"

namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

PickUpPlace PickUpPlaceOf(const DeliveryChoice& choice, int priceVariant, const QString& labText)
{
    PickUpPlace place{QStringLiteral("PKS"), labText};
    if (!choice.PointSymbol.isEmpty())
        place = {choice.PointSymbol, choice.Punkt};
    if (choice.PocztaBox)
        place = {priceVariant == 2 ? QStringLiteral("PARTNER") : QStringLiteral("XXX"),
                 QStringLiteral("Odbiór na poczcie")};
    // InnyBox is tested last, so it wins even when PocztaBox is also set.
    if (choice.InnyBox)
        place = {QStringLiteral("YYY"), choice.Adres};
    return {oneLine(place.code), oneLine(place.text)};
}
