/*
 * Reads the gadget catalogue and does the designer's arithmetic on prices and on the photo's
 * placement. ReadGadgetCatalogue turns the catalogue's category and design elements into entries
 * and skips any with a bad field. Prices are counts of ten-thousandths in zk::Currency:
 * ParseCurrency reads them, CurrencyText writes them, and ProductPrice multiplies them out with
 * saturation. PlacedSize scales the photo to the design, ZoomedSize and CappedZoom resize it under
 * kMaxPlacedPixels, MovedOffset keeps it within kMaxPhotoOffset, and ProductImage hands the layers
 * to MergeLayers.
 */
#include "compose/rules/Gadget.h"

#include "compose/rules/ComposeImage.h"
#include "compose/rules/ComposeTemplates.h"
#include "platform/text/Xml.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

std::optional<qint32> intField(const zk::XmlNode& node, const char* name)
{
    bool ok = false;
    // Blanks are trimmed first; text that is no number, or lies outside int range, fails toInt and
    // gives nullopt.
    const int v = node.attribute(QString::fromLatin1(name)).trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(v) : std::nullopt;
}

// A picture of the folder, as an absolute path; nullopt when the name would
// leave the folder.
std::optional<QString> pictureField(const zk::XmlNode& node, const char* name, const QString& folder)
{
    const QString file = node.attribute(QString::fromLatin1(name)).trimmed();
    if (!SafeTemplatePart(file))
        return std::nullopt;
    return QDir(folder).absoluteFilePath(file);
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

GadgetCatalogue ReadGadgetCatalogue(const QString& folder)
{
    GadgetCatalogue out;
    const std::optional<zk::XmlNode> root = zk::parseXmlFile(QDir(folder).filePath(kGadgetCatalogueFile));
    // A catalogue that cannot be parsed gives empty lists; the root element's own name is not
    // checked.
    if (!root)
        return out;
    for (const zk::XmlNode* k : root->childrenNamed(QStringLiteral("kategoria"))) {
        const QString name = k->attribute(QStringLiteral("nazwa"));
        const auto normal = pictureField(*k, "obrazek", folder);
        const auto selected = pictureField(*k, "zaznaczony", folder);
        if (name.isEmpty() || !normal || !selected)
            continue;
        out.categories.push_back({name, *normal, *selected});
    }
    for (const zk::XmlNode* w : root->childrenNamed(QStringLiteral("wzor"))) {
        const auto ref = intField(*w, "szerokosc");
        const auto x = intField(*w, "x");
        const auto y = intField(*w, "y");
        const auto design = pictureField(*w, "obrazek", folder);
        const auto thumb = pictureField(*w, "miniatura", folder);
        const auto mask = pictureField(*w, "maska", folder);
        const auto first = ParseCurrency(w->attribute(QStringLiteral("cena")));
        const auto next = ParseCurrency(w->attribute(QStringLiteral("nastepna")));
        const QString group = w->attribute(QStringLiteral("grupa"));
        const QString format = w->attribute(QStringLiteral("format"));
        // All ten fields are required here, but prices and offsets are not range-checked;
        // UsableDesign judges those.
        if (!ref || !x || !y || !design || !thumb || !mask || !first || !next || group.isEmpty() || format.isEmpty())
            continue;
        out.designs.push_back({*ref, *x, *y, format, *design, *thumb, *mask, group, *first, *next});
    }
    return out;
}

std::optional<zk::Currency> ParseCurrency(const QString& text)
{
    // At most 14 whole digits keep the value times 10000 within qint64 (10^18 against about 9.2 x
    // 10^18). Example "12,5": 12 x 10000 = 120000, the decimals padded to "5000", total 125000.
    static const QRegularExpression form(QStringLiteral("^\\s*([+-]?)(\\d{1,14})(?:[.,](\\d{1,4}))?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    qint64 v = m.captured(2).toLongLong() * 10000;
    const QString decimals = m.captured(3).leftJustified(4, QLatin1Char('0'));
    v += decimals.toLongLong();
    if (m.captured(1) == QLatin1String("-"))
        v = -v;
    return zk::Currency{v};
}

QString CurrencyText(zk::Currency value, QChar decimalPoint)
{
    const bool negative = value.value < 0;
    // Magnitude without overflow for the smallest value.
    const quint64 magnitude = negative ? quint64(0) - quint64(value.value) : quint64(value.value);
    // Example 285000 with ',': 28, and "5000" trimmed to "5", gives "28,5"; 1 gives "0,0001";
    // 120000 loses all decimals and gives "12".
    QString text = QString::number(magnitude / 10000);
    QString decimals = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (!decimals.isEmpty())
        text += decimalPoint + decimals;
    return negative ? QLatin1Char('-') + text : text;
}

zk::Currency ProductPrice(zk::Currency first, zk::Currency next, qint64 n)
{
    qint64 more = 0;
    qint64 total = 0;
    // On overflow the product saturates toward the sign the exact result would have, and the sum
    // toward the sign of that product. Example first 125000, next 80000, n = 3: 125000 + 160000 =
    // 285000, that is 28.5.
    if (__builtin_mul_overflow(next.value, n - 1, &more))
        more = ((next.value < 0) != (n - 1 < 0)) ? kMin : kMax;
    if (__builtin_add_overflow(first.value, more, &total))
        total = more < 0 ? kMin : kMax;
    return zk::Currency{total};
}

std::optional<int> PlacedWidth(int photoWidth, int designWidth, int refWidth)
{
    if (refWidth <= 0)
        return std::nullopt;
    // Worked in double and truncated by the int cast after the clamp: photo 2000, design 500, ref
    // 1000 gives 1000; a negative design width gives 1.
    const double ratio = double(designWidth) / double(refWidth);
    const double w = double(photoWidth) * ratio;
    return int(std::clamp(w, 1.0, 1.0e6));
}

bool UsableDesign(const GadgetDesign& design)
{
    auto within = [](qint32 v) { return v >= -kMaxPhotoOffset && v <= kMaxPhotoOffset; };
    return design.RefWidth > 0 && within(design.PhotoX) && within(design.PhotoY) && design.FirstPrice.value >= 0 &&
           design.NextPrice.value >= 0;
}

QPoint MovedOffset(QPoint at, qint64 dx, qint64 dy)
{
    auto moved = [](qint64 v, qint64 by) {
        // Both stay far inside 64 bits: |v| <= 2^31, |by| is clamped first.
        by = std::clamp<qint64>(by, -2 * qint64(kMaxPhotoOffset), 2 * qint64(kMaxPhotoOffset));
        return int(std::clamp<qint64>(v + by, -kMaxPhotoOffset, kMaxPhotoOffset));
    };
    return QPoint(moved(at.x(), dx), moved(at.y(), dy));
}

std::optional<QSize> PlacedSize(QSize photo, int designWidth, int refWidth)
{
    if (photo.isEmpty())
        return std::nullopt;
    const std::optional<int> width = PlacedWidth(photo.width(), designWidth, refWidth);
    if (!width)
        return std::nullopt;
    const QSize size(*width, HeightInProportion(photo.width(), photo.height(), *width));
    if (qint64(size.width()) * size.height() > kMaxPlacedPixels)
        return std::nullopt;
    return size;
}

int ZoomedWidth(int baseWidth, int zoom)
{
    zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    return std::max(1, baseWidth + 10 * zoom);
}

std::optional<QSize> ZoomedSize(QSize placed, int zoom)
{
    if (placed.isEmpty())
        return std::nullopt;
    const qint64 width = ZoomedWidth(placed.width(), zoom);
    // In 64 bits: a tall, narrow photo widened 1500 px would overflow an int.
    const qint64 height = std::max<qint64>(1, qint64(placed.height()) * width / placed.width());
    // Example placed 100 x 4000 at zoom 150: width 1600, height 64000, 102,400,000 pixels, over
    // the cap, so nullopt.
    if (width * height > kMaxPlacedPixels)
        return std::nullopt;
    return QSize(int(width), int(height));
}

int CappedZoom(QSize placed, int zoom)
{
    zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    // A negative position is returned as asked, unchecked; an empty placed size fails every
    // position and comes down to 0.
    while (zoom > 0 && !ZoomedSize(placed, zoom))
        --zoom;
    return zoom;
}

int HeightInProportion(int width, int height, int newWidth)
{
    if (width <= 0)
        return 1;
    // Example 4000 x 3000 to width 1000: 3000 x 1000 / 4000 = 750; the product is taken in 64 bits
    // and the division truncates.
    return std::max(1, int(qint64(height) * newWidth / width));
}

int MoveStep(int ticks)
{
    // Example: ticks 7 gives 10, ticks 10 gives 15; zero or negative ticks count as the first.
    return ticks <= 5 ? 5 : 5 + 5 * (ticks / 5);
}

QImage ProductImage(const QImage& design, const QImage& alpha, const QImage& photo, QPoint photoAt)
{
    // A null design gives a null image. The design goes in both as background and as template, so
    // it lies under the photo and, where its mask is light, over it.
    if (design.isNull())
        return {};
    return MergeLayers(design, photo, photoAt, design, alpha);
}
