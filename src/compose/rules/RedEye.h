#pragma once
// Red-eye reduction of the photo editor: where the loupe looks and the grey
// blocks its brush paints.
#include <QImage>
#include <QPoint>
#include <QRect>

namespace compose {

// The loupe's zoom in percent.
inline constexpr int kLoupeZoom = 200;

// The loupe's scroll offsets that show photo pixel (px, py) about 120 pixels from
// its left edge and 90 from its top: trunc(px × zoom / 100 − 120) and
// trunc(py × zoom / 100 − 90). The view clamps them to its picture.
QPoint LoupeOffset(double px, double py, int zoom = kLoupeZoom);

// The brush: the 4 x 4 block from 2 pixels left of and above (qx, qy) to 1 pixel
// right of and below it, clipped to a picture of `size`.
QRect BrushBlock(int qx, int qy, QSize size);

// One brush stroke: every pixel of the block is read from `loupe`, made grey with
// g = (R + G + B) div 3, and written to both `photo` and `loupe` (the same size,
// 24-bit). Pixels outside the pictures are left alone. Returns the block painted
// (empty when it lies wholly outside or the pictures do not match).
QRect PaintGreyBlock(QImage& photo, QImage& loupe, int qx, int qy);

} // namespace compose
