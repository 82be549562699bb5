#pragma once
// The format window's pictures (surfaces, the built-in format picture, the
// profile and levels icons) and what it draws over the thumbnails of the
// order list. Drawn in code; they know nothing of the order.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

// The size of a surface picture and of a format picture.
inline constexpr QSize kSurfacePictureSize{90, 60};
inline constexpr QSize kFormatPictureSize{85, 85};

// How a print surface looks; Plain for a surface without a picture of its own.
enum class SurfaceLook { Plain, Gloss, Matt, Metallic, Silk };

// A print sheet as the surface looks (kSurfacePictureSize).
QImage surfacePicture(SurfaceLook look);
// The built-in format picture: a print with its size arrows (kFormatPictureSize).
QImage formatPicture();
// The icon over thumbnails of photos that get the colour profile: a palette (16 x 16).
QImage profilePicture();
// The icon over thumbnails of photos that get automatic levels: a histogram (16 x 16).
QImage autoLevelsPicture();

// What is drawn over one drawn thumbnail, in this order: the caption again in
// its ink, the dotted guide lines, the album position, the two icons.
struct FormatOverlay {
    QRect cell; // the thumbnail's cell

    // The caption drawn again over its strip, centred and elided; empty: not drawn.
    QString caption;
    QRect captionStrip;
    QColor stripBackground;
    QFont captionFont;
    QColor ink; // the caption's and the guide lines' colour

    std::vector<QLine> guideLines;

    int albumPosition = 0; // drawn on white at the cell's top left; 0: none

    // The icons at the cell's top right, the levels icon under the profile
    // icon's place whether that is drawn or not.
    QImage profileIcon;
    bool profile = false;
    QImage levelsIcon;
    bool levels = false;
};

void drawFormatOverlay(QPainter& painter, const FormatOverlay& overlay);
