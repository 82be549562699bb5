/*
 * Reads the pick-up point catalogues and the branded point list. The stored XML catalogue is
 * Base64-decoded and parsed into cities and their points. The branded list is decoded from
 * Windows-1250, split into lines and grouped in threes. Reading reports Missing, Damaged or Loaded
 * as a status and never changes the file.
 */
#include "order/rules/PointCatalogue.h"

#include "order/rules/Order.h"
#include "platform/text/Base64.h"
#include "platform/text/Numbers.h"
#include "platform/text/Win1250.h"
#include "platform/text/Xml.h"

#include "platform/Files.h"

#include <QFile>
#include <QStringList>

namespace {

// Lines ended by CR LF, LF or CR; a line end at the very end adds no line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            // A CR directly followed by LF is one line end, so "a\r\nb" gives two lines, not three
            // with an empty one between them.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

QString PointCatalogueFile(int serviceKind)
{
    // Service kind 0 and any negative kind, the photo book start, use the print catalogue; every
    // other kind uses the gadget catalogue.
    return serviceKind <= ServicePrints ? kPrintPointsFile : kGadgetPointsFile;
}

CatalogueRead ParsePointCatalogue(const QByteArray& stored)
{
    CatalogueRead read;
    const std::optional<zk::XmlNode> root = zk::parseXml(zk::base64Decode(stored));
    if (!root) {
        read.status = CatalogueStatus::Damaged;
        return read;
    }
    read.status = CatalogueStatus::Loaded;
    for (const zk::XmlNode& cityNode : root->children) {
        CatalogueCity city;
        city.Nazwa = cityNode.attribute(QStringLiteral("Nazwa"));
        for (const zk::XmlNode& pointNode : cityNode.children) {
            CataloguePoint point;
            point.Adr = pointNode.attribute(QStringLiteral("Adr"), point.Adr);
            point.Abr = pointNode.attribute(QStringLiteral("Abr"), point.Abr);
            // The default "0" and StrToIntDef's fallback make both an absent Partner and a
            // non-numeric one count as not a partner.
            point.Partner = zk::StrToIntDef(pointNode.attribute(QStringLiteral("Partner"), QStringLiteral("0")), 0);
            city.points.push_back(std::move(point));
        }
        read.catalogue.cities.push_back(std::move(city));
    }
    return read;
}

CatalogueRead ReadPointCatalogue(const QString& path)
{
    // A missing file gives the default result, status Missing with an empty catalogue. A file that
    // exists but cannot be read is Damaged.
    if (!QFile::exists(path))
        return {};
    const std::optional<QByteArray> bytes = zk::readWholeFile(path);
    if (!bytes)
        return {CatalogueStatus::Damaged, {}};
    return ParsePointCatalogue(*bytes);
}

std::optional<QString> BrandedPoints::codeOf(const QString& text) const
{
    for (const BrandedPoint& p : points)
        if (p.text == text)
            return p.code;
    return std::nullopt;
}

BrandedPoints ParseBrandedPoints(const QByteArray& bytes)
{
    BrandedPoints list;
    const QStringList lines = splitLines(zk::fromWin1250(bytes));
    if (!lines.isEmpty())
        list.city = lines.first();
    for (qsizetype i = 0; i + 2 < lines.size(); i += 3)
        list.points.push_back({lines.at(i + 1), lines.at(i + 2)});
    return list;
}

std::optional<BrandedPoints> ReadBrandedPoints(const QString& path)
{
    const std::optional<QByteArray> bytes = zk::readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return ParseBrandedPoints(*bytes);
}
