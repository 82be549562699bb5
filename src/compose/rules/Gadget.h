#pragma once
// Rules of the gadget designer: the catalogue of designs and categories in
// the program's folder, prices, the photo's placement, zoom and move steps,
// and the product image (the design over the photo, cut to the design).
#include "platform/Currency.h"

#include <QChar>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// One design of the catalogue. Paths are absolute once read.
struct GadgetDesign {
    qint32 RefWidth = 0; // the photo is scaled by (design width) / RefWidth
    qint32 PhotoX = 0;   // the photo's offset on the design, in design pixels
    qint32 PhotoY = 0;
    QString FormatName; // the product's format, sent with the order
    QString DesignFile;
    QString ThumbFile;
    QString MaskFile;  // grey levels: light = design opaque, dark = the photo shows
    QString GroupName; // the category's name
    zk::Currency FirstPrice;
    zk::Currency NextPrice;
};

// One category: its name (matched against GroupName) and its two pictures.
struct GadgetCategoryEntry {
    QString name;
    QString normalPicture;
    QString selectedPicture;
};

struct GadgetCatalogue {
    std::vector<GadgetCategoryEntry> categories;
    std::vector<GadgetDesign> designs;
};

// The folder of the designs beside the program, and its catalogue file.
inline const QString kGadgetFolder = QStringLiteral("Gadzety");
inline const QString kGadgetCatalogueFile = QStringLiteral("katalog.xml");

// Reads `folder`/katalog.xml:
//   <gadzety>
//     <kategoria nazwa="Kubki" obrazek="k.png" zaznaczony="k_z.png"/>
//     <wzor grupa="Kubki" format="KUBEK" obrazek="w.jpg" miniatura="w_m.jpg"
//           maska="w_maska.png" szerokosc="1000" x="10" y="-20"
//           cena="12.50" nastepna="8.00"/>
//   </gadzety>
// Picture names are files of the folder (no "/", "\" or "..", no leading
// ":"). A category or design with a missing or bad field is left out; a
// missing or damaged catalogue gives an empty one.
GadgetCatalogue ReadGadgetCatalogue(const QString& folder);

// The farthest the photo may lie from the design's origin on either axis, in
// design pixels: a catalogue position beyond it refuses the design, and the
// move cross and the mouse stop there.
inline constexpr int kMaxPhotoOffset = 1'000'000;
// True when a design of the catalogue can be shown: a positive RefWidth, the
// photo's position within kMaxPhotoOffset, and no negative price.
bool UsableDesign(const GadgetDesign& design);
// `at` moved by (dx, dy), each coordinate stopped at +-kMaxPhotoOffset.
QPoint MovedOffset(QPoint at, qint64 dx, qint64 dy);

// A price written as decimal text ("12.50", "12,5", "-3"): at most four
// decimals, either separator. Nullopt for anything else, empty text included.
std::optional<zk::Currency> ParseCurrency(const QString& text);
// The shortest form of a price with `decimalPoint`: "28,5", "12", "0,0001".
QString CurrencyText(zk::Currency value, QChar decimalPoint);
// first + (n - 1) x next, exact; saturates instead of overflowing.
zk::Currency ProductPrice(zk::Currency first, zk::Currency next, qint64 n);

// The placed photo's width: trunc(photoWidth x designWidth / refWidth), at
// least 1. Nullopt when refWidth is not positive.
std::optional<int> PlacedWidth(int photoWidth, int designWidth, int refWidth);
// The placed photo's size: PlacedWidth, the height in proportion. Nullopt
// when refWidth is not positive, the photo's size is empty, or the placed
// photo would hold more than kMaxPlacedPixels (a design whose RefWidth is
// absurdly small would otherwise ask for gigabytes).
inline constexpr qint64 kMaxPlacedPixels = 100'000'000;
std::optional<QSize> PlacedSize(QSize photo, int designWidth, int refWidth);
// The photo's width at a zoom position (-150..150): base + 10 x zoom, at least 1.
int ZoomedWidth(int baseWidth, int zoom);
inline constexpr int kZoomMin = -150;
inline constexpr int kZoomMax = 150;
// The photo layer's size at a zoom position: ZoomedWidth, the height in
// proportion to `placed`. Nullopt when it would hold more than
// kMaxPlacedPixels.
std::optional<QSize> ZoomedSize(QSize placed, int zoom);
// The zoom position to apply when `zoom` is asked for: `zoom` itself when
// its layer stays within kMaxPlacedPixels, else the largest position below
// it whose layer does (0, the placed size, always does).
int CappedZoom(QSize placed, int zoom);
// The height in proportion to a new width, at least 1.
int HeightInProportion(int width, int height, int newWidth);

// The step of the move cross at tick `ticks` (1 = the first tick): 5 px for
// ticks 1 to 5, then 5 + 5 x (ticks div 5).
int MoveStep(int ticks);

// The product as the designer's view draws it: the design picture, the photo
// laid over it at `photoAt` (blended by its own opacity, when it has any),
// and the design again on top with `alpha` (Grayscale8 at the design's size)
// as its opacity; cut to the design's rectangle. Where the photo does not
// lie, the design picture shows. Always the design's size, RGB888.
QImage ProductImage(const QImage& design, const QImage& alpha, const QImage& photo, QPoint photoAt);
