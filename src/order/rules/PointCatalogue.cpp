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

// Reads the document; complete, when given, tells whether every city and
// every point had every attribute read here.
CatalogueRead pointsOf(const std::optional<zk::XmlNode>& root, bool* complete = nullptr)
{
    CatalogueRead read;
    if (!root) {
        read.status = CatalogueStatus::Damaged;
        return read;
    }
    read.status = CatalogueStatus::Loaded;
    bool allThere = true;
    for (const zk::XmlNode& cityNode : root->children) {
        zk::XmlEntry cityEntry(cityNode);
        CatalogueCity city;
        city.Nazwa = cityEntry.attribute(QStringLiteral("Nazwa"));
        allThere = allThere && cityEntry.complete();
        for (const zk::XmlNode& pointNode : cityNode.children) {
            zk::XmlEntry entry(pointNode);
            CataloguePoint point;
            point.Adr = entry.attribute(QStringLiteral("Adr"), point.Adr);
            point.Abr = entry.attribute(QStringLiteral("Abr"), point.Abr);
            point.Partner = zk::StrToIntDef(entry.attribute(QStringLiteral("Partner"), QStringLiteral("0")), 0);
            allThere = allThere && entry.complete();
            city.points.push_back(std::move(point));
        }
        read.catalogue.cities.push_back(std::move(city));
    }
    if (complete)
        *complete = allThere;
    return read;
}

} // namespace

QString PointCatalogueFile(int serviceKind)
{
    return serviceKind <= ServicePrints ? kPrintPointsFile : kGadgetPointsFile;
}

CatalogueRead ParsePointCatalogue(const QByteArray& stored)
{
    return pointsOf(zk::parseXml(zk::base64Decode(stored)));
}

bool ReadsAsPointCatalogue(const QByteArray& xml, bool mayBeEmpty)
{
    bool complete = false;
    const CatalogueRead read = pointsOf(zk::parseXml(xml), &complete);
    if (read.status != CatalogueStatus::Loaded || !complete)
        return false;
    if (mayBeEmpty)
        return true;
    for (const CatalogueCity& city : read.catalogue.cities)
        if (!city.points.empty())
            return true;
    return false;
}

CatalogueRead ReadPointCatalogue(const QString& path)
{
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
