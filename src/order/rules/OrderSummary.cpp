/*
 * Builds the order summary text from the photos' captions. Each format caption is split into a
 * format and a surface letter, and photos whose keys match case-insensitively are merged by adding
 * up their copies. The entries are then sorted by their text in the Polish collation and written
 * after the optional paper header.
 */
#include "order/rules/OrderSummary.h"

#include "order/rules/Captions.h"
#include "order/rules/Copies.h"
#include "order/rules/Order.h"
#include "platform/text/Numbers.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

QString SummaryHeader(int paperCode)
{
    switch (paperCode) {
    case PaperAgfa:
        return QStringLiteral("Papier: AGFA");
    case PaperFuji:
        return QStringLiteral("Papier: Fuji");
    case PaperTheta:
        return QStringLiteral("Papier: Theta");
    case PaperXerox:
        return QStringLiteral("Papier: Xerox");
    case PaperPhotoBook:
        return QStringLiteral("Fotoksiążka");
    default:
        return {};
    }
}

QChar SurfaceLetter(const QString& formatCaption, QString* formatOut)
{
    static const struct {
        int surfaceIndex;
        char letter;
    } letters[] = {{SurfaceMatt, 'M'}, {SurfaceGloss, 'B'}, {SurfaceMetallic, 'E'}, {SurfaceSilk, 'J'}};
    const FormatCaptionParts parts = SplitFormatCaption(formatCaption);
    if (formatOut)
        *formatOut = parts.format;
    for (const auto& l : letters) {
        // The isEmpty test means a caption without a surface word matches no row, so it keeps a
        // null letter and stays whole.
        if (!parts.surface.isEmpty() && parts.surface == SurfaceDescriptionWord(l.surfaceIndex))
            return QLatin1Char(l.letter);
    }
    return {};
}

OrderSummaryData OrderSummary(const QList<OrderItemCaptions>& items, int paperCode)
{
    OrderSummaryData data;
    data.header = SummaryHeader(paperCode);

    for (const OrderItemCaptions& item : items) {
        OrderSummaryEntry e;
        e.letter = SurfaceLetter(item.format, &e.format);
        e.key = e.letter.isNull() ? e.format : e.format + e.letter;
        // A copies caption that holds no integer counts 0, but it still creates or joins an entry.
        e.copies = zk::StrToIntDef(CopiesOfCaption(item.copies), 0);
        // A linear search keeps the entry met first, and with it the case of its key. Two photos
        // with the key 10x15B and 3 and 4 copies give one entry, 10x15B=7.
        auto same = std::find_if(data.entries.begin(), data.entries.end(), [&](const OrderSummaryEntry& known) {
            return known.key.compare(e.key, Qt::CaseInsensitive) == 0;
        });
        if (same == data.entries.end())
            data.entries.append(e);
        else
            same->copies += e.copies;
    }

    QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(data.entries.begin(), data.entries.end(),
                     [&](const OrderSummaryEntry& a, const OrderSummaryEntry& b) {
                         return collator.compare(a.text(), b.text()) < 0;
                     });

    if (!data.header.isEmpty())
        data.text = data.header + QStringLiteral("\r\n");
    for (const OrderSummaryEntry& e : data.entries)
        data.text += '[' + e.text() + QStringLiteral("]    ");
    return data;
}
