#pragma once
// Pixel rules of the calendar and card composer: the photo's size steps and
// moves, its quarter turn, and the merge of background, photo and template.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// "pomniejsz": the width to 75 % (integer arithmetic), the height in
// proportion, only while the photo is larger than 800 x 600 on both sides.
std::optional<QSize> ShrunkPhotoSize(QSize size);
// "powiększ": the width to 150 %, the height in proportion, only while the
// longer side is below 3000 and the shorter below 2000.
std::optional<QSize> GrownPhotoSize(QSize size);
// The image at `size` without a smoothing filter (nearest neighbour).
QImage ScaledNearest(const QImage& image, QSize size);
// A quarter turn clockwise: the top left pixel goes to the top right.
QImage QuarterTurn(const QImage& image);

// The steps of the move buttons.
enum class PhotoMove { Up, Down, Right, Left };
inline constexpr int kMoveStep = 20;
// One step of 20 px; up and left only while the offset is above -20, so the
// photo's offset never goes below -20 on either axis.
QPoint MovedPhoto(QPoint position, PhotoMove move);

// The selection put on a photo when the composer opens: the middle half in
// each direction, from (W div 4, H div 4) to (3 x (W div 4), 3 x (H div 4)).
QRect MiddleHalf(QSize photo);

// The template's opacity from its mask: the mask's grey levels (light: the
// template covers, dark: the photo shows), at the template's size.
QImage MaskAlpha(const QImage& mask, QSize templateSize);

// The three layers merged and cut to the background's rectangle: the
// background, the photo over it with its top left at `photoAt` (whatever lies
// outside the background dropped; a photo with an alpha channel blended by
// its opacity), and the template at (0, 0) over both with
// `alpha` (Grayscale8, the template's size) as its opacity. The result has
// the background's size, in Format_RGB888; a null photo leaves the background
// under the template.
QImage MergeLayers(const QImage& background, const QImage& photo, QPoint photoAt, const QImage& templ,
                   const QImage& alpha);
