#pragma once
// The pick-up point catalogues: "punkty.xml" (prints) and "punktyGadzety.xml"
// (gadget products), stored beside the program as the Base64 text of an XML
// document, and the branded installation's plain list "dane.dat".
// Reading never changes a file: a damaged catalogue is reported by status,
// and the caller decides what to do with the file.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

inline const QString kPrintPointsFile = QStringLiteral("punkty.xml");
inline const QString kGadgetPointsFile = QStringLiteral("punktyGadzety.xml");
inline const QString kBrandedPointsFile = QStringLiteral("dane.dat");

// The catalogue of an order: prints (service kind below 1) or gadget products.
QString PointCatalogueFile(int serviceKind);

struct CataloguePoint {
    QString Adr = QStringLiteral("???"); // name and address shown in the point list
    QString Abr = QStringLiteral("???"); // point code
    int Partner = 0;                     // 0: not a partner of the lab
    bool isPartner() const { return Partner != 0; }
};

struct CatalogueCity {
    QString Nazwa; // empty when the attribute is absent
    std::vector<CataloguePoint> points;
};

struct PointCatalogue {
    std::vector<CatalogueCity> cities; // document order is display order
};

enum class CatalogueStatus {
    Missing, // no file: empty lists, nothing to do
    Loaded,
    Damaged, // unreadable, or not the Base64 text of an XML document
};

struct CatalogueRead {
    CatalogueStatus status = CatalogueStatus::Missing;
    PointCatalogue catalogue; // empty unless Loaded
};

// The stored text: Base64 (characters outside the alphabet skipped), then one
// XML document. Each child element of the root is a city, each child of a
// city a point; element names are not examined; attribute names are matched
// regardless of case. Absent attributes take the defaults above; a Partner
// that is not a number counts as 0.
CatalogueRead ParsePointCatalogue(const QByteArray& stored);
CatalogueRead ReadPointCatalogue(const QString& path);
// The attributes the reader takes from a city and from a point; it ignores any other.
inline const QStringList kCityAttributes{QStringLiteral("Nazwa")};
inline const QStringList kPointAttributes{QStringLiteral("Adr"), QStringLiteral("Abr"), QStringLiteral("Partner")};

struct BrandedPoint {
    QString text; // second line of a triple
    QString code; // third line of a triple
};

// "dane.dat": triples of lines (city, point text, point code), Windows-1250.
// The first line is the only city; every complete triple gives a point;
// lines after the last complete triple are ignored.
struct BrandedPoints {
    std::optional<QString> city;
    std::vector<BrandedPoint> points;

    // The code of the first triple whose point text equals text exactly.
    std::optional<QString> codeOf(const QString& text) const;
};

BrandedPoints ParseBrandedPoints(const QByteArray& bytes);
// nullopt when the file is missing or cannot be read.
std::optional<BrandedPoints> ReadBrandedPoints(const QString& path);
