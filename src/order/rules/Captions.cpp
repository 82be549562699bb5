/*
 * Holds the caption rules that windows share for order items. Surface indexes map to caption words
 * and description words. Format captions are split by their last word. Placeholder formats are
 * resolved by their first two characters. Copies text is cut after a prefix picked by paper code.
 * Items are sorted by name with the Polish collation. The functions keep no state between calls.
 */
#include "order/rules/Captions.h"

#include "order/rules/Order.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

struct Surface {
    const char16_t* word;
    const char16_t* description;
};

constexpr Surface kSurfaces[] = {
    {u" błyszczący", u"Błysk"},
    {u" matowy", u"Matowy"},
    {u" metalik", u"Metalik"},
    {u" jedwab", u"Jedwab"},
};

} // namespace

QString SurfaceWord(int surfaceIndex)
{
    // An index outside the four surfaces gives an empty string.
    if (surfaceIndex < 0 || surfaceIndex >= int(std::size(kSurfaces)))
        return {};
    return QString::fromUtf16(kSurfaces[surfaceIndex].word);
}

QString SurfaceDescriptionWord(int surfaceIndex)
{
    if (surfaceIndex < 0 || surfaceIndex >= int(std::size(kSurfaces)))
        return {};
    return QString::fromUtf16(kSurfaces[surfaceIndex].description);
}

FormatCaptionParts SplitFormatCaption(const QString& caption)
{
    struct Cut {
        const char16_t* ending;
        int length;
        const char16_t* surface;
    };
    // Each length is that of the whole surface word with its leading blank: " matowy" is 7 and "
    // błyszczący" is 11.
    static constexpr Cut cuts[] = {
        {u"owy", 7, u"Matowy"},
        {u"ący", 11, u"Błysk"},
        {u"lik", 8, u"Metalik"},
        {u"wab", 7, u"Jedwab"},
    };
    FormatCaptionParts parts{caption, {}};
    // The loop does not stop at a match, so a later ending may cut the remaining text again.
    for (const Cut& cut : cuts) {
        if (parts.format.endsWith(QString::fromUtf16(cut.ending))) {
            parts.format.chop(cut.length); // chop of more than the length gives empty
            parts.surface = QString::fromUtf16(cut.surface);
        }
    }
    return parts;
}

QString ResolvePlaceholderFormat(const QString& format)
{
    if (!format.contains(QStringLiteral("...")))
        return format;
    // Only the first two characters choose the size: "13x...40" gives "13x18". An unknown head is
    // returned on its own.
    const QString head = format.left(2);
    static const QPair<const char*, const char*> sizes[] = {
        {"10", "x15"}, {"13", "x18"}, {"15", "x21"}, {"20", "x30"}, {"30", "x45"},
    };
    for (const auto& [prefix, rest] : sizes) {
        if (head == QLatin1String(prefix))
            return head + QLatin1String(rest);
    }
    return head;
}

QString CaptionCopies(const QString& copiesCaption, int paperCode)
{
    // 14 is the length of "Liczba kopii: " and 7 is the length of "Ilość: ".
    return copiesCaption.mid(IsPhotoOrder(paperCode) ? 14 : 7);
}

std::vector<int> SortOrder(const QStringList& names)
{
    QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = collator.compare(names[a], names[b]);
        if (c != 0)
            return c < 0;
        // Index ties compare as text, so index 10 sorts before index 9.
        return QString::number(a) < QString::number(b);
    });
    return order;
}
