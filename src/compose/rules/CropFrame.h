#pragma once
// The crop frame of the photo editor: where it starts, how the step buttons move
// and resize it, the swap of its orientation, and the shapes the mouse gives it.
// All in photo pixels; x2 and y2 are the right and bottom edges.
#include <optional>

namespace compose {

struct CropFrame {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    bool operator==(const CropFrame&) const = default;
};

// A frame as the view holds it: x1 within 0..W-1, y1 within 0..H-1, x2 within
// 0..W, y2 within 0..H. A frame of no width or height stays a frame ("pomniejsz"
// may leave one, and "powiększ" grows it back); nullopt only for a photo without
// pixels or a frame whose edges are crossed.
std::optional<CropFrame> ClampFrame(CropFrame f, int W, int H);

// Entering crop mode. `cropAspect` is the format window's ratio (height / width)
// and `forcedBox` its format switch. In the forced format the ratio follows the
// photo's shape, whatever an earlier entry or swap left: the smaller of v and 1/v
// for a landscape or square photo, the larger for a portrait one; the first frame
// spans the full width, centred vertically, trunc(W × ratio) high (clamped to the
// photo), and the mouse keeps the ratio. In the dynamic format the ratio is v and
// the first frame the whole photo. From the gadget designer the crop is always
// dynamic with the photo's own height / width, and a ratio that is 0, negative or
// not finite falls back to that too.
struct CropEntry {
    bool forced = false;
    float aspect = 1;               // the frame ratio of the mode, written back to the format window
    bool keepAspect = false;        // the mouse keeps the frame's ratio
    std::optional<CropFrame> frame; // the first frame
};
CropEntry EnterCrop(float cropAspect, bool forcedBox, bool fromDesigner, int W, int H);

// The arrow buttons: a move of 5 pixels, refused whole (nullopt) past an edge.
enum class CropMove { Up, Down, Left, Right };
inline constexpr int kCropMoveStep = 5;
std::optional<CropFrame> MoveCropFrame(const CropFrame& f, CropMove move, int W, int H);

// "pomniejsz" and "powiększ": the bottom-left corner stays, the top edge moves by
// 10 × aspect and the right edge by 10; nullopt when the step is refused.
inline constexpr int kCropSizeStep = 10;
std::optional<CropFrame> ShrinkCropFrame(const CropFrame& f, float aspect);
std::optional<CropFrame> GrowCropFrame(const CropFrame& f, float aspect, int W);

// "obrót o 90": the ratio inverted (single precision) and the frame turned by a
// quarter, fitted into the photo and centred on it (not on the old frame); no
// frame stays none.
struct CropSwap {
    float aspect = 0;
    std::optional<CropFrame> frame;
};
CropSwap SwapCropFrame(const std::optional<CropFrame>& f, float aspect, int W, int H);

// The mouse: a frame from a fixed corner `ax, ay` to the pointer `px, py`, inside
// the photo; with keepAspect its height is its width × aspect (and the width
// shrinks where that height would leave the photo). Nullopt for an empty frame.
std::optional<CropFrame> DragCropFrame(int ax, int ay, int px, int py, bool keepAspect, float aspect, int W, int H);
// The frame moved by (dx, dy), stopped at the photo's edges.
CropFrame ShiftCropFrame(const CropFrame& f, int dx, int dy, int W, int H);

// The parts of the frame the mouse grabs.
enum class CropHandle { None, Inside, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };
// Which handle is at photo point (x, y): a handle within `reach` photo pixels of
// the point (the side handles only with `sideHandles`), else Inside or None.
CropHandle CropHandleAt(const CropFrame& f, double x, double y, double reach, bool sideHandles);
// The frame while a handle is dragged to (px, py): a corner handle spans the
// frame from the opposite corner (as DragCropFrame), a side handle moves its side
// only (at least one pixel of frame stays).
std::optional<CropFrame> ResizeCropFrame(const CropFrame& f, CropHandle handle, int px, int py, bool keepAspect,
                                         float aspect, int W, int H);

} // namespace compose
