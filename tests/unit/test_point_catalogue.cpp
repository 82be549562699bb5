/*
 * Tests for the print point catalogue, which is Base64 text of an XML list of cities and their
 * points, and for the branded point list, a text file read in groups of three lines. They also
 * cover the catalogue file name chosen for each service kind and PickUpPlaceOf, which picks a
 * pick-up code and text from a delivery choice and a price variant. The Parse functions take raw
 * bytes, while the Read functions take a path and report a missing or damaged file without
 * changing it.
 */
#include "order/rules/Place.h"
#include "order/rules/PointCatalogue.h"
#include "platform/text/Base64.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Wraps XML in Base64 split into lines, the form the catalogue file holds, so tests can build
// valid input.
QByteArray stored(const QByteArray& xml)
{
    return zk::base64Lines(xml);
}

// Expected values for one parsed point, compared field by field.
struct PointRow {
    QString Adr;
    QString Abr;
    int Partner;
};

TEST(PointCatalogue, CitiesAndPointsWithTheirDefaults)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                           "<punkty>\r\n"
                           " <miasto Nazwa=\"\xa3\xf3\x64\x9f\">\r\n" // Łódź in Windows-1250
                           "  <punkt Adr=\"Foto Plus, ul. Piotrkowska 1\" Abr=\"LDZ1\" Partner=\"1\"/>\r\n"
                           "  <p ADR=\"Foto Mix\" abr=\"LDZ2\" PARTNER=\"2\"/>\r\n"
                           "  <punkt Adr=\"Bez kodu\" Partner=\"x\"/>\r\n"
                           "  <punkt Abr=\"\" Partner=\"0\"/>\r\n"
                           " </miasto>\r\n"
                           " <city/>\r\n"
                           " <miasto Nazwa=\"Warszawa\"><punkt Adr=\"Rynek\" Abr=\"WAW1\"/></miasto>\r\n"
                           "</punkty>\r\n";
    // Element names are not checked. <city/> counts as a second city with an empty name, and <p>
    // counts as a point, so any child of the root is a city and any child of a city is a point.
    const CatalogueRead read = ParsePointCatalogue(stored(xml));
    ASSERT_EQ(read.status, CatalogueStatus::Loaded);
    const auto& cities = read.catalogue.cities;
    ASSERT_EQ(cities.size(), 3u);
    EXPECT_EQ(cities[0].Nazwa, QString::fromUtf8("Łódź"));
    EXPECT_EQ(cities[1].Nazwa, "");
    EXPECT_TRUE(cities[1].points.empty());
    EXPECT_EQ(cities[2].Nazwa, "Warszawa");

    const std::vector<PointRow> expected = {
        {"Foto Plus, ul. Piotrkowska 1", "LDZ1", 1},
        {"Foto Mix", "LDZ2", 2}, // attribute names in any case
        {"Bez kodu", "???", 0},  // no Abr; a Partner that is no number
        {"???", "", 0},          // no Adr; an empty Abr stays empty
    };
    ASSERT_EQ(cities[0].points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cities[0].points[i].Adr, expected[i].Adr);
        EXPECT_EQ(cities[0].points[i].Abr, expected[i].Abr);
        EXPECT_EQ(cities[0].points[i].Partner, expected[i].Partner);
    }
    // Partner 2 counts as a partner, while 0 and a missing Partner do not.
    EXPECT_TRUE(cities[0].points[1].isPartner());
    EXPECT_FALSE(cities[0].points[2].isPartner());
    EXPECT_FALSE(cities[2].points[0].isPartner()); // no Partner attribute
}

TEST(PointCatalogue, TextThatIsNotBase64OfXmlIsDamaged)
{
    const QByteArray xml = "<punkty><miasto Nazwa=\"A\"><punkt Abr=\"A1\"/></miasto></punkty>";
    const struct {
        const char* name;
        QByteArray bytes;
        CatalogueStatus status;
    } cases[] = {
        {"Base64 in one line", xml.toBase64(), CatalogueStatus::Loaded},
        {"Base64 in lines", stored(xml), CatalogueStatus::Loaded},
        {"plain XML, not Base64", xml, CatalogueStatus::Damaged},
        {"Base64 of text that is no XML", stored("Brak pliku"), CatalogueStatus::Damaged},
        {"Base64 of a cut document", stored(xml.left(40)), CatalogueStatus::Damaged},
        {"empty file", QByteArray(), CatalogueStatus::Damaged},
        {"binary junk", QByteArray("\x00\xff\x10", 3), CatalogueStatus::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogueRead read = ParsePointCatalogue(c.bytes);
        EXPECT_EQ(read.status, c.status);
        // A damaged read gives no cities at all, never a partial list.
        EXPECT_EQ(read.catalogue.cities.size(), c.status == CatalogueStatus::Loaded ? 1u : 0u);
    }
}

TEST(PointCatalogue, ReadingAFileNeverChangesIt)
{
    zk::test::TempHome home;
    const QString path = home.file(kPrintPointsFile);
    // A path with no file gives Missing, which is kept apart from Damaged, the result for a file
    // that exists but is not Base64.
    EXPECT_EQ(ReadPointCatalogue(path).status, CatalogueStatus::Missing);
    zk::test::writeAll(path, "<punkty/>");
    EXPECT_EQ(ReadPointCatalogue(path).status, CatalogueStatus::Damaged);
    EXPECT_EQ(zk::test::readAll(path), "<punkty/>"); // the caller decides about the file
}

TEST(PointCatalogue, FileByServiceKind)
{
    // Kinds -1 and 0 map to punkty.xml, and kinds 1, 3 and 4 map to punktyGadzety.xml.
    const std::pair<int, QString> cases[] = {
        {-1, "punkty.xml"},       {0, "punkty.xml"},        {1, "punktyGadzety.xml"},
        {3, "punktyGadzety.xml"}, {4, "punktyGadzety.xml"},
    };
    for (const auto& [kind, file] : cases)
        EXPECT_EQ(PointCatalogueFile(kind), file) << kind;
}

TEST(BrandedPoints, TriplesOfLines)
{
    // Lines are read as triples of city, point text and code, and the list's city comes from the
    // first triple. A line left over after the last full triple is ignored, and an empty file
    // gives no city rather than an empty one.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QString> city;
        QStringList texts;
        QStringList codes;
    } cases[] = {
        {"seven lines: line 7 ignored",
         "Gda\xf1sk\r\nPunkt A\r\nGDA1\r\nSopot\r\nPunkt B\r\nGDA2\r\nreszta\r\n",
         QString::fromUtf8("Gdańsk"),
         {"Punkt A", "Punkt B"},
         {"GDA1", "GDA2"}},
        {"LF and a last line without end", "Miasto\nP\nK1\nX\nQ\nK2", "Miasto", {"P", "Q"}, {"K1", "K2"}},
        {"two lines: a city, no point", "Miasto\r\nPunkt\r\n", "Miasto", {}, {}},
        {"empty lines count", "\r\n\r\nK\r\n", "", {""}, {"K"}},
        {"empty file", "", std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BrandedPoints list = ParseBrandedPoints(c.bytes);
        EXPECT_EQ(list.city, c.city);
        QStringList texts, codes;
        for (const BrandedPoint& p : list.points) {
            texts << p.text;
            codes << p.code;
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(BrandedPoints, CodeOfTheFirstTripleWithTheText)
{
    // codeOf returns the code of the first triple whose text matches exactly, so K2 from the
    // second "P" triple is never returned.
    const BrandedPoints list = ParseBrandedPoints("M\r\nP\r\nK1\r\nM\r\nP\r\nK2\r\nM\r\nR\r\nK3\r\n");
    EXPECT_EQ(list.codeOf("P"), QString("K1"));
    EXPECT_EQ(list.codeOf("R"), QString("K3"));
    EXPECT_EQ(list.codeOf("p"), std::nullopt); // exact text only
    EXPECT_EQ(list.codeOf("P "), std::nullopt);

    zk::test::TempHome home;
    // A file that does not exist gives nullopt rather than an empty list.
    EXPECT_EQ(ReadBrandedPoints(home.file(kBrandedPointsFile)), std::nullopt);
}

TEST(PickUpPlace, LaterRulesReplaceEarlierOnes)
{
    const QString post = QString::fromUtf8("Odbiór na poczcie");
    // With no point code the result is "PKS" with the lab's own text. Post delivery gives "XXX"
    // with the post text, except at price variant 2, which keeps the point's code. Another address
    // always gives "YYY" with that address. Line breaks become spaces, so "\r\n" turns into two
    // spaces.
    const struct {
        const char* name;
        DeliveryChoice choice;
        int priceVariant;
        PickUpPlace place;
    } cases[] = {
        {"no point: the lab itself", {"", "", false, false, ""}, 0, {"PKS", kLabOwnPlaceText}},
        {"a point", {"KRK1", "Foto, Rynek 1", false, false, ""}, 0, {"KRK1", "Foto, Rynek 1"}},
        {"a point without code", {"???", "Foto", false, false, ""}, 0, {"???", "Foto"}},
        {"post", {"KRK1", "Foto", true, false, "ul. Długa 5"}, 0, {"XXX", post}},
        {"post, price variant 2", {"PARTNER", "Foto", true, false, ""}, 2, {"PARTNER", post}},
        {"a point, price variant 2", {"PARTNER", "Foto", false, false, ""}, 2, {"PARTNER", "Foto"}},
        {"other address", {"KRK1", "Foto", true, true, "ul. Długa 5"}, 0, {"YYY", "ul. Długa 5"}},
        {"other address, price variant 2", {"PARTNER", "Foto", true, true, "A"}, 2, {"YYY", "A"}},
        {"line ends in the address",
         {"", "", true, true, "ul. Długa 5\r\nKraków\nPUNKTABR=X"},
         0,
         {"YYY", "ul. Długa 5  Kraków PUNKTABR=X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PickUpPlace place = PickUpPlaceOf(c.choice, c.priceVariant);
        EXPECT_EQ(place.code, c.place.code);
        EXPECT_EQ(place.text, c.place.text);
    }
    // The third argument replaces the lab's own place text when no point is chosen.
    EXPECT_EQ(PickUpPlaceOf({}, 0, "Lab, ul. Jasna 1").text, "Lab, ul. Jasna 1");
}

} // namespace
