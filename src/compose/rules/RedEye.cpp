/*
 * Computes where the loupe scrolls to show a photo point and which 4 x 4 block the brush covers,
 * and paints that block grey into both the loupe and the photo.
 */
#include "compose/rules/RedEye.h"

#include <cmath>

namespace compose {

QPoint LoupeOffset(double px, double py, int zoom)
{
    // Example at zoom 200: photo pixel x = 100 gives 200 - 120 = 80.
    return {int(std::trunc(px * zoom / 100.0 - 120)), int(std::trunc(py * zoom / 100.0 - 90))};
}

QRect BrushBlock(int qx, int qy, QSize size)
{
    // Example: (10, 10) covers x and y 8..11; at (0, 0) the clip leaves 0..1, a 2 x 2 block.
    return QRect(qx - 2, qy - 2, 4, 4).intersected(QRect(QPoint(0, 0), size));
}

QRect PaintGreyBlock(QImage& photo, QImage& loupe, int qx, int qy)
{
    // Both pictures are indexed with the same coordinates, so they must match in size and be
    // 24-bit.
    if (photo.size() != loupe.size() || photo.format() != QImage::Format_RGB888 ||
        loupe.format() != QImage::Format_RGB888)
        return {};
    const QRect block = BrushBlock(qx, qy, photo.size());
    for (int y = block.top(); y <= block.bottom(); ++y) {
        uchar* from = loupe.scanLine(y) + 3 * block.left();
        uchar* to = photo.scanLine(y) + 3 * block.left();
        for (int x = 0; x < block.width(); ++x, from += 3, to += 3) {
            const uchar g = uchar((from[0] + from[1] + from[2]) / 3);
            // The grey is written back into the loupe too, so a second stroke over the same pixel
            // reads the grey already painted.
            from[0] = from[1] = from[2] = g;
            to[0] = to[1] = to[2] = g;
        }
    }
    return block;
}

} // namespace compose
