/*
 * Works out the photo editor's crop frame in photo pixels; each function returns a new frame and
 * leaves its input as it was. EnterCrop fixes the mode's ratio and first frame. The step buttons
 * go through MoveCropFrame, ShrinkCropFrame and GrowCropFrame, the turn through SwapCropFrame,
 * which also inverts the ratio, and the mouse through CropHandleAt with DragCropFrame,
 * ShiftCropFrame or ResizeCropFrame. EnterCrop, SwapCropFrame, DragCropFrame and ResizeCropFrame
 * end in ClampFrame, which pins the result inside the W x H photo.
 */
#include "compose/rules/CropFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace compose {

std::optional<CropFrame> ClampFrame(CropFrame f, int W, int H)
{
    if (W <= 0 || H <= 0 || f.x2 < f.x1 || f.y2 < f.y1)
        return std::nullopt;
    // x1 and y1 stop one short of the photo's size so the left and top edges lie on a pixel, while
    // x2 and y2 may reach W and H as outer edges. Example W = 100: {150, 0, 180, 10} becomes {99,
    // 0, 100, 10}.
    f.x1 = std::clamp(f.x1, 0, W - 1);
    f.y1 = std::clamp(f.y1, 0, H - 1);
    f.x2 = std::clamp(f.x2, 0, W);
    f.y2 = std::clamp(f.y2, 0, H);
    return f;
}

CropEntry EnterCrop(float v, bool forcedBox, bool fromDesigner, int W, int H)
{
    CropEntry e;
    e.forced = forcedBox && !fromDesigner;
    const float own = W > 0 && H > 0 ? float(H) / float(W) : 1.0f;
    const float inverse = 1.0f / v;
    if (fromDesigner || !std::isfinite(v) || v <= 0 || !std::isfinite(inverse))
        e.aspect = own;
    else if (e.forced)
        e.aspect = H > W ? std::max(v, inverse) : std::min(v, inverse);
    else
        e.aspect = v;
    if (!e.forced) {
        e.frame = ClampFrame({0, 0, W, H}, W, H);
        return e;
    }
    e.keepAspect = true;
    // Integer halves truncate toward zero, also when the frame is taller than the photo.
    const int c = int(std::trunc(double(W) * double(e.aspect)));
    const int top = (H - c) / 2;
    e.frame = ClampFrame({0, top, W, top + c}, W, H);
    return e;
}

std::optional<CropFrame> MoveCropFrame(const CropFrame& f, CropMove move, int W, int H)
{
    const int s = kCropMoveStep;
    CropFrame m = f;
    switch (move) {
    case CropMove::Up:
        // A step past an edge is refused whole rather than shortened: with y1 = 3 the frame cannot
        // move up at all.
        if (f.y1 - s < 0)
            return std::nullopt;
        m.y1 -= s, m.y2 -= s;
        break;
    case CropMove::Down:
        if (f.y2 + s > H)
            return std::nullopt;
        m.y1 += s, m.y2 += s;
        break;
    case CropMove::Left:
        if (f.x1 - s < 0)
            return std::nullopt;
        m.x1 -= s, m.x2 -= s;
        break;
    case CropMove::Right:
        if (f.x2 + s > W)
            return std::nullopt;
        m.x1 += s, m.x2 += s;
        break;
    }
    return m;
}

std::optional<CropFrame> ShrinkCropFrame(const CropFrame& f, float aspect)
{
    // The top is stepped in double and truncated only at the end, so shrink and grow need not
    // cancel: with aspect 0.667 and y1 = 0 a shrink leaves y1 = 6, and a grow from there is
    // refused (6 - 6.67 < 0). The negated tests also refuse a NaN aspect.
    const double top = f.y1 + kCropSizeStep * double(aspect);
    if (!(top <= f.y2) || f.x2 - kCropSizeStep < f.x1)
        return std::nullopt;
    return CropFrame{f.x1, int(std::trunc(top)), f.x2 - kCropSizeStep, f.y2};
}

std::optional<CropFrame> GrowCropFrame(const CropFrame& f, float aspect, int W)
{
    const double top = f.y1 - kCropSizeStep * double(aspect);
    if (!(top >= 0) || f.x2 + kCropSizeStep > W)
        return std::nullopt;
    return CropFrame{f.x1, int(std::trunc(top)), f.x2 + kCropSizeStep, f.y2};
}

CropSwap SwapCropFrame(const std::optional<CropFrame>& f, float aspect, int W, int H)
{
    CropSwap out;
    out.aspect = 1.0f / aspect;
    if (!f)
        return out;
    const double w = f->width();
    const double h = f->height();
    const double a = out.aspect;
    // Width and height swap; both fits then use the new ratio, not the frame's own. Example W =
    // 400, H = 300, frame 200 x 100, aspect 0.5: a = 2, the 100 x 200 frame fits and is centred at
    // {150, 50, 250, 250}.
    double nw = h;
    double nh = w;
    if (H < nh) {
        nh = H;
        nw = H / a;
    }
    if (W < nw) {
        nw = W;
        nh = W * a;
    }
    const double x = W > nw ? (W - nw) * 0.5 : 0;
    const double y = H > nh ? (H - nh) * 0.5 : 0;
    out.frame =
        ClampFrame({int(std::trunc(x)), int(std::trunc(y)), int(std::trunc(x + nw)), int(std::trunc(y + nh))}, W, H);
    return out;
}

std::optional<CropFrame> DragCropFrame(int ax, int ay, int px, int py, bool keepAspect, float aspect, int W, int H)
{
    ax = std::clamp(ax, 0, W);
    ay = std::clamp(ay, 0, H);
    px = std::clamp(px, 0, W);
    py = std::clamp(py, 0, H);
    const int sx = px < ax ? -1 : 1;
    const int sy = py < ay ? -1 : 1;
    int w = std::abs(px - ax);
    int h = std::abs(py - ay);
    // Example W = 400, H = 300, anchor (100, 250), pointer (300, 100), aspect 2: w = 200 asks h =
    // 400, the room above is 250, so h = 250 and w = 125, giving {100, 0, 225, 250}.
    if (keepAspect && std::isfinite(aspect) && aspect > 0) {
        // The width leads; where its height would leave the photo, the height does.
        const int roomH = sy < 0 ? ay : H - ay;
        h = int(std::trunc(w * double(aspect)));
        if (h > roomH) {
            h = roomH;
            w = int(std::trunc(h / double(aspect)));
        }
    }
    if (w == 0 || h == 0)
        return std::nullopt; // a click draws no frame
    const int x2 = ax + sx * w;
    const int y2 = ay + sy * h;
    return ClampFrame({std::min(ax, x2), std::min(ay, y2), std::max(ax, x2), std::max(ay, y2)}, W, H);
}

CropFrame ShiftCropFrame(const CropFrame& f, int dx, int dy, int W, int H)
{
    // The shift is limited, not the frame, so the frame keeps its size and stops flush with the
    // edge. Example x1 = 10, x2 = 110, W = 200: dx is held to -10..90.
    dx = std::clamp(dx, -f.x1, W - f.x2);
    dy = std::clamp(dy, -f.y1, H - f.y2);
    return {f.x1 + dx, f.y1 + dy, f.x2 + dx, f.y2 + dy};
}

CropHandle CropHandleAt(const CropFrame& f, double x, double y, double reach, bool sideHandles)
{
    const double mx = (f.x1 + f.x2) / 2.0;
    const double my = (f.y1 + f.y2) / 2.0;
    struct Spot {
        CropHandle handle;
        double x, y;
        bool side;
    };
    const Spot spots[] = {
        {CropHandle::TopLeft, double(f.x1), double(f.y1), false},
        {CropHandle::TopRight, double(f.x2), double(f.y1), false},
        {CropHandle::BottomRight, double(f.x2), double(f.y2), false},
        {CropHandle::BottomLeft, double(f.x1), double(f.y2), false},
        {CropHandle::Top, mx, double(f.y1), true},
        {CropHandle::Right, double(f.x2), my, true},
        {CropHandle::Bottom, mx, double(f.y2), true},
        {CropHandle::Left, double(f.x1), my, true},
    };
    // Corners are tried before sides, and handles before Inside; the first spot within reach (a
    // circle, by hypot) wins. Inside is half open, matching x2 and y2 as outer edges.
    for (const Spot& s : spots)
        if ((sideHandles || !s.side) && std::hypot(x - s.x, y - s.y) <= reach)
            return s.handle;
    if (x >= f.x1 && x < f.x2 && y >= f.y1 && y < f.y2)
        return CropHandle::Inside;
    return CropHandle::None;
}

std::optional<CropFrame> ResizeCropFrame(const CropFrame& f, CropHandle handle, int px, int py, bool keepAspect,
                                         float aspect, int W, int H)
{
    CropFrame r = f;
    switch (handle) {
    case CropHandle::TopLeft:
        // A corner drag anchors at the opposite corner, so the pointer may cross it and flip the
        // frame.
        return DragCropFrame(f.x2, f.y2, px, py, keepAspect, aspect, W, H);
    case CropHandle::TopRight:
        return DragCropFrame(f.x1, f.y2, px, py, keepAspect, aspect, W, H);
    case CropHandle::BottomRight:
        return DragCropFrame(f.x1, f.y1, px, py, keepAspect, aspect, W, H);
    case CropHandle::BottomLeft:
        return DragCropFrame(f.x2, f.y1, px, py, keepAspect, aspect, W, H);
    case CropHandle::Top:
        // A side stays at least one pixel from the opposite side; side handles do not keep the
        // ratio.
        r.y1 = std::clamp(py, 0, f.y2 - 1);
        break;
    case CropHandle::Bottom:
        r.y2 = std::clamp(py, f.y1 + 1, H);
        break;
    case CropHandle::Left:
        r.x1 = std::clamp(px, 0, f.x2 - 1);
        break;
    case CropHandle::Right:
        r.x2 = std::clamp(px, f.x1 + 1, W);
        break;
    case CropHandle::None:
    case CropHandle::Inside:
        break;
    }
    return ClampFrame(r, W, H);
}

} // namespace compose
