/*
 * Decides whether the format window's next step may go on for a given number of photos: it looks
 * up the highlighted format in the catalogue and compares the count with that format's minimum and
 * maximum.
 */
#include "order/rules/PhotoCountLimits.h"

PhotoCountVerdict CheckPhotoCount(const FormatCatalogue& catalogue, int paperCode,
                                  const std::optional<QString>& highlightedFormat, int photos)
{
    if (!highlightedFormat)
        return {};
    const CatalogueFormat* format = FindCatalogueFormat(catalogue, CataloguePaper(paperCode), *highlightedFormat);
    // A negative limit on either side turns off both checks.
    if (!format || format->minCount < 0 || format->maxCount < 0)
        return {};
    // The messages say "albumu" for every kind of order.
    if (photos < format->minCount)
        return {false, QString::fromUtf8("Minimalna liczba zdjęć dla wybranego albumu to ") +
                           QString::number(format->minCount) + '.'};
    if (photos > format->maxCount)
        return {false, QString::fromUtf8("Maksymalna liczba zdjęć dla wybranego albumu to ") +
                           QString::number(format->maxCount) + '.'};
    return {};
}
