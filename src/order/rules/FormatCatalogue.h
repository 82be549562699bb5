#pragma once
// The format catalogue "formaty.xml" and the rules the format window builds on it:
// which papers and surfaces an order offers, which formats the catalogue offers
// for a paper and surface, and how a chosen surface or format relabels a photo.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One format offered on one paper in one format mode (an entry of the first list).
struct CatalogueFormat {
    int paper = 0;                        // "Papier": catalogue paper
    int dynamic = 0;                      // "Dynamik": 1 dynamic format mode, 0 forced format mode
    QString mini;                         // "Mini": picture file in the folder "Mini"; empty: the built-in picture
    QString name = QStringLiteral("???"); // "Nazwa"
    int minCount = -1;                    // "MinIlosc": least number of photos in an order of this format
    int maxCount = -1;                    // "MaxIlosc": most number of photos
};

// A format offered on a surface of a paper (an entry of the second list).
struct CatalogueAvailability {
    QString name = QStringLiteral("???"); // "Nazwa", compared exactly with the format's name
    int surface = 0;                      // "grad": the surface index
    int paper = 0;                        // "Papier"
};

struct FormatCatalogue {
    // The document was read and its root has a first child (the format list).
    // Only then can the catalogue say that it has no entry for a paper.
    bool hasFormatList = false;
    std::vector<CatalogueFormat> formats;
    std::vector<CatalogueAvailability> availability;
};

// Reads the catalogue: the root's first child holds the formats, its second the
// availability; element names are not examined, attribute names match in any
// case, integers that are not integers take their defaults. A missing, empty
// or malformed document gives empty lists. Reading writes nothing.
FormatCatalogue ReadFormatCatalogue(const QByteArray& bytes);
FormatCatalogue ReadFormatCatalogueFile(const QString& path);
// The attributes the reader takes from an entry of the format list and of the
// availability list; it ignores any other.
inline const QStringList kFormatAttributes{QStringLiteral("Papier"),   QStringLiteral("Dynamik"),
                                           QStringLiteral("Mini"),     QStringLiteral("Nazwa"),
                                           QStringLiteral("MinIlosc"), QStringLiteral("MaxIlosc")};
inline const QStringList kAvailabilityAttributes{QStringLiteral("Nazwa"), QStringLiteral("grad"),
                                                 QStringLiteral("Papier")};

// The catalogue paper of an order: the paper code itself for 0, 1, 3, 4, 10 and 40, else 0.
int CataloguePaper(int paperCode);

// The surfaces the surface list offers for a paper code (surface indexes, in
// list order) and whether the surface panel is shown.
struct PaperSurfaces {
    std::vector<int> surfaces;
    bool panelShown = false;
};
PaperSurfaces SurfacesForPaper(int paperCode);

// The catalogue paper the format list uses: `paper`, or 1 when the catalogue
// (read with its format list) has no format for that paper.
int PaperWithFallback(const FormatCatalogue& catalogue, int paper);

// A thumbnail of the format list: its caption and its picture's file name.
struct OfferedFormat {
    QString name;
    QString mini;
};

// The formats offered for a catalogue paper, a surface and a format mode: for
// each format of the paper and mode in document order, one entry for each
// availability entry in document order with the same name, surface and paper.
std::vector<OfferedFormat> OfferedFormats(const FormatCatalogue& catalogue, int paper, int surface, bool dynamicMode);

// The first format entry of a paper with exactly this name (whatever its mode);
// where the photo-count limits of a format are read.
const CatalogueFormat* FindCatalogueFormat(const FormatCatalogue& catalogue, int paper, const QString& name);

// The "Mini" value when it is a plain file name (no folder separators, no "..",
// no control characters); empty otherwise, which means the built-in picture.
QString PlainMiniName(const QString& mini);

// A surface chosen for a photo. A caption that is a format followed by a surface
// word gets the chosen surface's word (surface -1: none) after that format when
// the format is offered, else after the first offered format ("???" when none is
// offered). Any other caption stays as it is: nullopt.
std::optional<QString> CaptionForSurface(const QString& caption, const QStringList& offered, int surface);

// A format chosen for a photo: the format followed by the highlighted surface's
// word, or the format alone when no surface is highlighted (surface -1).
QString CaptionForFormat(const QString& format, int surface);
