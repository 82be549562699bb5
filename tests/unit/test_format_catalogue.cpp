/*
 * Tests for reading the format catalogue and for the rules built on it. ReadFormatCatalogue reads
 * the root's first child as the format list and its second as the availability list, filling
 * absent or unreadable attributes with defaults. ReadFormatCatalogueFile does the same from disk
 * and must leave the folder untouched. OfferedFormats, PaperWithFallback and FindCatalogueFormat
 * all work on the parsed catalogue, so several tests share kCatalogue. The paper, surface,
 * mini-name and caption rules are pure functions checked through tables. Helpers flatten each list
 * into semicolon-joined lines so that a whole list compares in one expectation.
 */
#include "order/rules/Captions.h"
#include "order/rules/FormatCatalogue.h"
#include "platform/text/Win1250.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Fields are written in the order given by ReadCase's comment. The two-argument arg fills %3 with
// mini and %4 with name in one call.
Lines formatLines(const FormatCatalogue& c)
{
    Lines out;
    for (const CatalogueFormat& f : c.formats)
        out.push_back(QString("%1;%2;%3;%4;%5;%6")
                          .arg(f.paper)
                          .arg(f.dynamic)
                          .arg(f.mini, f.name)
                          .arg(f.minCount)
                          .arg(f.maxCount)
                          .toStdString());
    return out;
}

// One line per availability entry, as name;surface;paper, where surface is the grad attribute.
Lines availabilityLines(const FormatCatalogue& c)
{
    Lines out;
    for (const CatalogueAvailability& a : c.availability)
        out.push_back(QString("%1;%2;%3").arg(a.name).arg(a.surface).arg(a.paper).toStdString());
    return out;
}

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

// One parsing row. hasFormatList is false whenever the document gives no usable format list.
struct ReadCase {
    const char* name;
    QByteArray xml;
    bool hasFormatList;
    Lines formats;      // paper;dynamic;mini;name;min;max
    Lines availability; // name;grad;paper
};

TEST(ReadFormatCatalogue, ReadsBothListsByPositionWithTheirDefaults)
{
    const QByteArray cp1250 = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<r><f>"
                              "<x Papier=\"40\" Nazwa=\"Fotoksi\xb9\xbf"
                              "ka A4\" MinIlosc=\"10\" MaxIlosc=\"60\"/>"
                              "</f><a><y Nazwa=\"Fotoksi\xb9\xbf"
                              "ka A4\" Papier=\"40\"/></a></r>";
    // The literal is split after the escape because 'd' is a hex digit and would otherwise
    // lengthen it.
    const QByteArray undeclared1250 = "<r><f><x Nazwa=\"\xa3\xf3"
                                      "d\x9f\"/></f></r>";
    const ReadCase cases[] = {
        {"attribute names in any case, element names ignored",
         utf8(
             "<formaty><lista><format PAPIER=\"1\" dynamik=\"1\" mini=\"a.png\" NAZWA=\"10x15\" minilosc=\"2\" "
             "MAXILOSC=\"5\"/></lista><dostepnosc><d nazwa=\"10x15\" GRAD=\"1\" papier=\"1\"/></dostepnosc></formaty>"),
         true,
         {"1;1;a.png;10x15;2;5"},
         {"10x15;1;1"}},
        {"absent attributes take the defaults",
         utf8("<r><f><x/></f><a><y/></a></r>"),
         true,
         {"0;0;;???;-1;-1"},
         {"???;0;0"}},
        {"an empty name is a name",
         utf8("<r><f><x Nazwa=\"\"/></f><a><y Nazwa=\"\"/></a></r>"),
         true,
         {"0;0;;;-1;-1"},
         {";0;0"}},
        {"text that is no integer takes the default",
         utf8("<r><f><x Papier=\"x\" Dynamik=\"1.0\" MinIlosc=\"abc\" MaxIlosc=\"5 \"/></f>"
              "<a><y grad=\"\" Papier=\"one\"/></a></r>"),
         true,
         {"0;0;;???;-1;-1"},
         {"???;0;0"}},
        {"integers as the platform reads them",
         utf8("<r><f><x Papier=\"  4\" Dynamik=\"+1\" MinIlosc=\"$A\" MaxIlosc=\"-0\"/></f></r>"),
         true,
         {"4;1;;???;10;0"},
         {}},
        {"duplicates are kept in document order",
         utf8("<r><f><x Nazwa=\"9x13\"/><x Nazwa=\"9x13\"/></f><a><y Nazwa=\"9x13\"/><y Nazwa=\"9x13\"/></a></r>"),
         true,
         {"0;0;;9x13;-1;-1", "0;0;;9x13;-1;-1"},
         {"9x13;0;0", "9x13;0;0"}},
        {"children after the second are ignored",
         utf8("<r><f/><a><y Nazwa=\"A\"/></a><f><x Nazwa=\"B\"/></f></r>"),
         true,
         {},
         {"A;0;0"}},
        {"text and comments are no children",
         utf8("<r>\n<!-- c -->\n  <f>\n<x Nazwa=\"A\"/>\n</f>\n</r>"),
         true,
         {"0;0;;A;-1;-1"},
         {}},
        {"a Windows-1250 document", cp1250, true, {"40;0;;Fotoksiążka A4;10;60"}, {"Fotoksiążka A4;0;40"}},
        {"an undeclared document that is no UTF-8 is Windows-1250", undeclared1250, true, {"0;0;;Łódź;-1;-1"}, {}},
        {"a UTF-8 document",
         utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><f><x Nazwa=\"Album Łódź\" Papier=\"40\"/></f></r>"),
         true,
         {"40;0;;Album Łódź;-1;-1"},
         {}},
        {"a root without children has no format list", utf8("<r/>"), false, {}, {}},
        {"a broken document", utf8("<r><f><x Nazwa=\"A\"></f></r>"), false, {}, {}},
        {"a document cut off", utf8("<r><f><x Nazwa=\"A\"/>"), false, {}, {}},
        {"no document", QByteArray(), false, {}, {}},
        {"blanks only", utf8(" \r\n"), false, {}, {}},
        {"not XML", utf8("<html"), false, {}, {}},
    };
    for (const ReadCase& c : cases) {
        const FormatCatalogue catalogue = ReadFormatCatalogue(c.xml);
        EXPECT_EQ(catalogue.hasFormatList, c.hasFormatList) << c.name;
        EXPECT_EQ(formatLines(catalogue), c.formats) << c.name;
        EXPECT_EQ(availabilityLines(catalogue), c.availability) << c.name;
    }
}

// The contents and the modification time are compared after the read, so reading must neither
// rewrite nor touch the file.
TEST(ReadFormatCatalogue, ReadsAFileAndLeavesTheFolderAsItWas)
{
    zk::test::TempHome home;
    const QString path = home.file("formaty.xml");
    const QByteArray xml = "<r><f><x Nazwa=\"10x15\" Papier=\"1\"/></f><a/></r>";
    zk::test::writeAll(path, xml);
    const QDateTime modified = QFileInfo(path).lastModified();

    EXPECT_EQ(formatLines(ReadFormatCatalogueFile(path)), Lines{"1;0;;10x15;-1;-1"});
    EXPECT_EQ(zk::test::readAll(path), xml);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);

    // A missing file or a folder in its place: empty lists, nothing created.
    const FormatCatalogue missing = ReadFormatCatalogueFile(home.file("brak.xml"));
    EXPECT_FALSE(missing.hasFormatList);
    EXPECT_TRUE(missing.formats.empty());
    QDir(home.path()).mkdir("katalog.xml");
    EXPECT_TRUE(ReadFormatCatalogueFile(home.file("katalog.xml")).formats.empty());
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"formaty.xml", "katalog.xml"}));
}

// Only the codes 0, 1, 3, 4, 10 and 40 map to themselves. Every other code, negatives included,
// gives 0.
TEST(CataloguePaper, IsThePaperCodeForCataloguePapersElseZero)
{
    const std::pair<int, int> cases[] = {{0, 0},   {1, 1},  {2, 0},  {3, 3},   {4, 4},  {5, 0},
                                         {10, 10}, {20, 0}, {30, 0}, {40, 40}, {-1, 0}, {41, 0}};
    for (const auto& [code, paper] : cases)
        EXPECT_EQ(CataloguePaper(code), paper) << code;
}

// Paper 2 shows the surface panel with no surfaces in it. Paper 5 offers gloss but hides the
// panel. So panelShown does not follow from whether the surface list is empty.
TEST(SurfacesForPaper, OffersTheSurfacesOfEachPaper)
{
    const std::vector<int> all{SurfaceGloss, SurfaceMatt, SurfaceMetallic, SurfaceSilk};
    struct Case {
        int code;
        std::vector<int> surfaces;
        bool panel;
    };
    const Case cases[] = {
        {0, {SurfaceGloss, SurfaceMatt}, true},
        {1, all, true},
        {2, {}, true},
        {3, {}, false},
        {4, all, true},
        {5, {SurfaceGloss}, false},
        {10, {}, false},
        {20, {}, false},
        {40, {}, false},
        {-3, {}, false},
    };
    for (const Case& c : cases) {
        const PaperSurfaces s = SurfacesForPaper(c.code);
        EXPECT_EQ(s.surfaces, c.surfaces) << c.code;
        EXPECT_EQ(s.panelShown, c.panel) << c.code;
    }
}

// Shared catalogue with traps. 13x18 has two identical availability entries. "10X15" differs from
// "10x15" only by case. 30x90 is a paper 1 format that is available only on paper 4. Album1 has no
// grad, so its surface is the default 0.
const QByteArray kCatalogue = "<r><f>"
                              "<x Papier=\"1\" Dynamik=\"0\" Nazwa=\"10x15\" Mini=\"10x15.png\"/>"
                              "<x Papier=\"1\" Dynamik=\"0\" Nazwa=\"13x18\"/>"
                              "<x Papier=\"1\" Dynamik=\"1\" Nazwa=\"10x...30\"/>"
                              "<x Papier=\"1\" Nazwa=\"30x90\"/>"
                              "<x Papier=\"4\" Dynamik=\"0\" Nazwa=\"15x21\"/>"
                              "<x Papier=\"40\" Nazwa=\"Album1\" MinIlosc=\"10\" MaxIlosc=\"40\"/>"
                              "</f><a>"
                              "<y Nazwa=\"10x15\" grad=\"0\" Papier=\"1\"/>"
                              "<y Nazwa=\"10x15\" grad=\"1\" Papier=\"1\"/>"
                              "<y Nazwa=\"13x18\" grad=\"0\" Papier=\"1\"/>"
                              "<y Nazwa=\"13x18\" grad=\"0\" Papier=\"1\"/>"
                              "<y Nazwa=\"10X15\" grad=\"2\" Papier=\"1\"/>"
                              "<y Nazwa=\"10x...30\" grad=\"0\" Papier=\"1\"/>"
                              "<y Nazwa=\"30x90\" grad=\"0\" Papier=\"4\"/>"
                              "<y Nazwa=\"15x21\" grad=\"1\" Papier=\"4\"/>"
                              "<y Nazwa=\"Album1\" Papier=\"40\"/>"
                              "</a></r>";

// Keeps order and duplicates, so repeated offers stay visible.
QStringList names(const std::vector<OfferedFormat>& offered)
{
    QStringList out;
    for (const OfferedFormat& f : offered)
        out << f.name;
    return out;
}

// A format is offered when an availability entry matches its name exactly and the same paper and
// surface, and its dynamic flag equals the mode. Tracing paper 1 gloss (grad 0): 10x15, then 13x18
// twice, 10x...30 dropped as dynamic, and 30x90 dropped because its entry is on paper 4.
TEST(OfferedFormats, MatchPaperSurfaceAndModeInDocumentOrder)
{
    const FormatCatalogue c = ReadFormatCatalogue(kCatalogue);
    struct Case {
        int paper;
        int surface;
        bool dynamicMode;
        QStringList expected;
    };
    const Case cases[] = {
        // Two availability entries give two thumbnails; the paper of the
        // availability entry must match too ("30x90" is available on paper 4 only).
        {1, SurfaceGloss, false, {"10x15", "13x18", "13x18"}},
        {1, SurfaceMatt, false, {"10x15"}},
        {1, SurfaceMetallic, false, {}}, // names compare exactly: "10X15" is not "10x15"
        {1, SurfaceGloss, true, {"10x...30"}},
        {4, SurfaceMatt, false, {"15x21"}},
        {4, SurfaceGloss, false, {}},
        {40, SurfaceGloss, false, {"Album1"}},
        {3, SurfaceGloss, false, {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(names(OfferedFormats(c, k.paper, k.surface, k.dynamicMode)), k.expected)
            << k.paper << "/" << k.surface << "/" << k.dynamicMode;
    // mini comes from the format entry, not from the availability entry.
    EXPECT_EQ(OfferedFormats(c, 1, SurfaceGloss, false).front().mini, "10x15.png");
}

TEST(OfferedFormats, AnUnnamedFormatMatchesUnnamedAvailability)
{
    const FormatCatalogue c = ReadFormatCatalogue("<r><f><x Papier=\"1\"/></f><a><y Papier=\"1\"/></a></r>");
    EXPECT_EQ(names(OfferedFormats(c, 1, SurfaceGloss, false)), QStringList{"???"});
}

// The fallback is to paper 1, and only when some format list was read and none of its entries has
// the paper. Papers 0 and 3 appear in no format entry of kCatalogue.
TEST(PaperWithFallback, SwitchesToPaperOneOnlyWhenTheCatalogueLacksThePaper)
{
    const FormatCatalogue c = ReadFormatCatalogue(kCatalogue);
    EXPECT_EQ(PaperWithFallback(c, 4), 4);
    EXPECT_EQ(PaperWithFallback(c, 40), 40);
    EXPECT_EQ(PaperWithFallback(c, 0), 1);
    EXPECT_EQ(PaperWithFallback(c, 3), 1);
    // A catalogue whose format list is empty lacks every paper.
    EXPECT_EQ(PaperWithFallback(ReadFormatCatalogue("<r><f/></r>"), 4), 1);
    // An unreadable catalogue says nothing about papers: the order keeps its own.
    EXPECT_EQ(PaperWithFallback(ReadFormatCatalogue("<r><f>"), 4), 4);
    // A default-built catalogue behaves like an unreadable one: hasFormatList is false, so the
    // paper is kept.
    EXPECT_EQ(PaperWithFallback(FormatCatalogue{}, 4), 4);
}

// The lookup needs both the paper and the name, compared case-sensitively, so Album1 is found only
// on paper 40.
TEST(FindCatalogueFormat, FindsTheFirstEntryOfThePaperByExactName)
{
    const FormatCatalogue c = ReadFormatCatalogue(kCatalogue);
    const CatalogueFormat* album = FindCatalogueFormat(c, 40, "Album1");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->minCount, 10);
    EXPECT_EQ(album->maxCount, 40);
    EXPECT_EQ(FindCatalogueFormat(c, 1, "album1"), nullptr);
    EXPECT_EQ(FindCatalogueFormat(c, 1, "Album1"), nullptr);
    ASSERT_NE(FindCatalogueFormat(c, 1, "10x...30"), nullptr); // whatever its mode
}

// Anything that is not a bare file name comes back empty. That covers "." and "..", any "..",
// separators of either kind, a drive-style colon and a line break. Non-ASCII letters are kept.
TEST(PlainMiniName, KeepsOnlyPlainFileNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"10x15.png", "10x15.png"},
        {"Fotoksiążka A4.jpg", "Fotoksiążka A4.jpg"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"../logo.jpg", ""},
        {"a..b.png", ""},
        {"sub/a.png", ""},
        {"/etc/passwd", ""},
        {"sub\\a.png", ""},
        {"C:a.png", ""},
        {"a\nb.png", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PlainMiniName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(CaptionForSurface, KeepsAnOfferedFormatElseTakesTheFirstOffered)
{
    const QStringList offered{"13x18", "10x15"};
    struct Case {
        const char* caption;
        QStringList offered;
        int surface;
        const char* expected; // nullptr: unchanged
    };
    const Case cases[] = {
        {"10x15 błyszczący", offered, SurfaceMatt, "10x15 matowy"},
        {"10x15 matowy", offered, SurfaceSilk, "10x15 jedwab"},
        {"20x30 błyszczący", offered, SurfaceMatt, "13x18 matowy"},
        {"10x15 błyszczący", {}, SurfaceMatt, "??? matowy"},
        // The dynamic placeholder is replaced unless it is itself offered.
        {"10x...30 błyszczący", offered, SurfaceMetallic, "13x18 metalik"},
        {"10x...30 błyszczący", {"10x...30"}, SurfaceMetallic, "10x...30 metalik"},
        // Names compare exactly.
        {"10X15 błyszczący", offered, SurfaceGloss, "13x18 błyszczący"},
        // No surface highlighted: the format alone.
        {"10x15 matowy", offered, -1, "10x15"},
        // Captions without a surface word stay as they are.
        {"Album1", offered, SurfaceMatt, nullptr},
        {"10x15", offered, SurfaceMatt, nullptr},
        {"", offered, SurfaceMatt, nullptr},
        {"10x15 matowe", offered, SurfaceMatt, nullptr},
    };
    for (const Case& c : cases) {
        const auto result = CaptionForSurface(QString::fromUtf8(c.caption), c.offered, c.surface);
        if (c.expected) {
            ASSERT_TRUE(result.has_value()) << c.caption;
            EXPECT_EQ(*result, QString::fromUtf8(c.expected)) << c.caption;
        } else {
            EXPECT_FALSE(result.has_value()) << c.caption;
        }
    }
}

TEST(CaptionForFormat, IsTheFormatWithTheHighlightedSurface)
{
    EXPECT_EQ(CaptionForFormat("13x18", SurfaceMatt), QString::fromUtf8("13x18 matowy"));
    EXPECT_EQ(CaptionForFormat("13x18", SurfaceGloss), QString::fromUtf8("13x18 błyszczący"));
    EXPECT_EQ(CaptionForFormat("Album1", -1), "Album1");
    // Every caption it makes splits back into the format and the surface.
    for (int s = SurfaceGloss; s <= SurfaceSilk; ++s) {
        const auto parts = SplitFormatCaption(CaptionForFormat("30,5x40", s));
        EXPECT_EQ(parts.format, "30,5x40");
        EXPECT_EQ(parts.surface, SurfaceDescriptionWord(s));
    }
}

} // namespace
