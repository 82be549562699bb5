/*
 * Holds the composer's picture rules as free functions with no shared state: the size steps for
 * reducing and enlarging a photo and their limits, nearest-pixel scaling, the quarter turn, photo
 * moves by steps, the default middle selection, the mask turned into opacity, and the merge of
 * background, photo and template into RGB888. MergeLayers is the one rule both
 * KalCompositionView::redraw and merged() use, so the screen and the full-size merge agree.
 */
#include "compose/rules/ComposeImage.h"

#include <QTransform>

#include <algorithm>
#include <limits>

namespace {

// The other side of a resized photo, in proportion, rounded; at least 1.
int proportional(int side, int newWidth, int oldWidth)
{
    // Rounds to nearest in 64 bits: side 600 from width 800 to 600 gives (360000+400)/800 = 450.
    const qint64 scaled = (qint64(side) * newWidth + oldWidth / 2) / oldWidth;
    return int(std::max<qint64>(1, scaled));
}

QImage rgb888(const QImage& image)
{
    return image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
}

// `over` laid on `under` with the opacity `cover` (0..255), rounded.
uchar blend(int over, int under, int cover)
{
    // Over 200, under 100, cover 128: (25600+12700+127)/255 = 150.
    return uchar((over * cover + under * (255 - cover) + 127) / 255);
}

// A step that cannot overflow while a button is held for ever.
int stepped(int value, int by)
{
    // The sum is taken in 64 bits and clamped back into int.
    const qint64 next = qint64(value) + by;
    return int(std::clamp<qint64>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::optional<QSize> ShrunkPhotoSize(QSize size)
{
    // Reducing stops once either side is at most 800x600; 1600x1200 becomes 1200x900.
    if (size.width() <= 800 || size.height() <= 600)
        return std::nullopt;
    const int width = size.width() * 75 / 100;
    return QSize(width, proportional(size.height(), width, size.width()));
}

std::optional<QSize> GrownPhotoSize(QSize size)
{
    if (size.isEmpty())
        return std::nullopt;
    const int longer = std::max(size.width(), size.height());
    const int shorter = std::min(size.width(), size.height());
    // Enlarging stops at a longer side of 3000 or a shorter side of 2000; 1000x750 becomes
    // 1500x1125.
    if (longer >= 3000 || shorter >= 2000)
        return std::nullopt;
    const int width = size.width() * 150 / 100;
    return QSize(width, proportional(size.height(), width, size.width()));
}

QImage ScaledNearest(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    // FastTransformation picks the nearest pixel with no smoothing.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage QuarterTurn(const QImage& image)
{
    if (image.isNull())
        return {};
    // Rotating by 90 degrees is an exact pixel permutation in Qt.
    return image.transformed(QTransform().rotate(90), Qt::FastTransformation);
}

QPoint MovedPhoto(QPoint position, PhotoMove move)
{
    switch (move) {
    case PhotoMove::Up:
        // Up and Left step only while the coordinate is above -kMoveStep, so it can go below zero
        // by less than two steps; Down and Right are bounded only by stepped.
        if (position.y() > -kMoveStep)
            position.setY(position.y() - kMoveStep);
        break;
    case PhotoMove::Down:
        position.setY(stepped(position.y(), kMoveStep));
        break;
    case PhotoMove::Right:
        position.setX(stepped(position.x(), kMoveStep));
        break;
    case PhotoMove::Left:
        if (position.x() > -kMoveStep)
            position.setX(position.x() - kMoveStep);
        break;
    }
    return position;
}

QRect MiddleHalf(QSize photo)
{
    const int x = photo.width() / 4;
    const int y = photo.height() / 4;
    // A 400x300 photo gives x 100 and y 75, and the inclusive corners (100,75) and (299,224) make
    // a 200x150 rectangle.
    return QRect(QPoint(x, y), QPoint(3 * x, 3 * y) - QPoint(1, 1));
}

QImage MaskAlpha(const QImage& mask, QSize templateSize)
{
    if (mask.isNull() || templateSize.isEmpty())
        return {};
    // Grey and stretched with smoothing, so a mask of another resolution still covers the whole
    // template.
    QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    if (grey.size() != templateSize)
        grey = grey.scaled(templateSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return grey;
}

QImage MergeLayers(const QImage& background, const QImage& photo, QPoint photoAt, const QImage& templ,
                   const QImage& alpha)
{
    if (background.isNull())
        return {};
    // The result is always RGB888; any opacity in the background is dropped.
    QImage out = background.convertToFormat(QImage::Format_RGB888);
    const int width = out.width();
    const int height = out.height();

    // The photo, cut to the background's rectangle; worked out in 64 bits, so
    // that a photo lying far off cannot wrap the rectangle round.
    if (!photo.isNull()) {
        const qint64 left = std::max<qint64>(0, photoAt.x());
        const qint64 top = std::max<qint64>(0, photoAt.y());
        const qint64 right = std::min<qint64>(width, qint64(photoAt.x()) + photo.width());
        const qint64 bottom = std::min<qint64>(height, qint64(photoAt.y()) + photo.height());
        if (left < right && top < bottom) {
            const int x0 = int(left);
            // dx counts photo columns left of the background's edge: at x -30 the copy starts at
            // column 30 of the photo.
            const int dx = int(left - photoAt.x());
            const int n = int(right - left);
            if (photo.hasAlphaChannel()) {
                // Blended over what lies under it by its own opacity.
                const QImage src = photo.convertToFormat(QImage::Format_RGBA8888);
                for (int y = int(top); y < int(bottom); ++y) {
                    // Row y of the result takes photo row y minus the photo's top.
                    const uchar* from = src.constScanLine(y - photoAt.y()) + 4 * dx;
                    uchar* row = out.scanLine(y) + 3 * x0;
                    for (int x = 0; x < n; ++x) {
                        const int cover = from[4 * x + 3];
                        for (int c = 0; c < 3; ++c)
                            row[3 * x + c] = blend(from[4 * x + c], row[3 * x + c], cover);
                    }
                }
            } else {
                const QImage src = rgb888(photo);
                for (int y = int(top); y < int(bottom); ++y) {
                    const uchar* from = src.constScanLine(y - photoAt.y()) + 3 * dx;
                    // An opaque photo replaces the background's bytes outright.
                    std::copy(from, from + 3 * n, out.scanLine(y) + 3 * x0);
                }
            }
        }
    }

    // The template over both, its opacity from the mask.
    if (templ.isNull() || alpha.isNull())
        return out;
    const QImage top = rgb888(templ);
    const QImage opacity =
        alpha.format() == QImage::Format_Grayscale8 ? alpha : alpha.convertToFormat(QImage::Format_Grayscale8);
    // Only the area common to the background, the template and the mask is covered; outside it the
    // photo and background stay as they are.
    const int w = std::min({width, top.width(), opacity.width()});
    const int h = std::min({height, top.height(), opacity.height()});
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        const uchar* t = top.constScanLine(y);
        const uchar* a = opacity.constScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = blend(t[3 * x + c], row[3 * x + c], a[x]);
    }
    return out;
}
