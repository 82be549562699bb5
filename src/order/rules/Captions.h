#pragma once
#include <QString>
#include <QStringList>

#include <vector>

// Rules by which every window writes and reads the captions of an order item.

// Surface indexes of the format catalogue and the surface list.
enum SurfaceIndex { SurfaceGloss = 0, SurfaceMatt = 1, SurfaceMetallic = 2, SurfaceSilk = 3 };

// The last word of a print format caption, with its leading blank (" matowy").
QString SurfaceWord(int surfaceIndex);
// The word order descriptions write for a surface ("Matowy").
QString SurfaceDescriptionWord(int surfaceIndex);

struct FormatCaptionParts {
    QString format;
    QString surface; // "Matowy", "Błysk", "Metalik", "Jedwab", or empty when none matched
};

// Cuts a format caption into its format and surface. A caption shorter than
// a cut gives an empty format.
FormatCaptionParts SplitFormatCaption(const QString& caption);

// Turns a placeholder format ("10x...30") into a print format ("10x15").
QString ResolvePlaceholderFormat(const QString& format);

inline const QString kCopiesPrefix = QStringLiteral("Liczba kopii: ");
inline const QString kQuantityPrefix = QStringLiteral("Ilość: ");

// The copies text of a copies caption: after "Liczba kopii: " for prints and
// the photo book (IsPhotoOrder), after "Ilość: " for products.
QString CaptionCopies(const QString& copiesCaption, int paperCode);

// The new order of items sorted by name: indexes of the former positions.
// Names compare case-insensitively with the Polish collation; ties by former
// position compared as text ("10" before "9").
std::vector<int> SortOrder(const QStringList& names);
