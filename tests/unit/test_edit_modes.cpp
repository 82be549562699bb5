// The photo editor's crop frame (first frame, steps, swap, mouse shapes) and
// red-eye brush (loupe offsets, grey blocks at the photo's edges).
#include "compose/rules/CropFrame.h"
#include "compose/rules/RedEye.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace {

using compose::CropFrame;
using compose::CropHandle;
using compose::CropMove;

std::string show(const std::optional<CropFrame>& f)
{
    if (!f)
        return "none";
    std::ostringstream s;
    s << "(" << f->x1 << "," << f->y1 << "," << f->x2 << "," << f->y2 << ")";
    return s.str();
}

const float kInv068 = 1.0f / 0.68f; // 1.4705882 in single precision

TEST(CropEntry, FirstFrameByFormatMode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float aspect;
        bool forcedBox, fromDesigner;
        int W, H;
        bool forced;
        float ratio;
        const char* frame;
    } cases[] = {
        // 10x15 on landscape photos: c = 2040 is taller than 2000 and 1800, so the whole photo.
        {0.68f, true, false, 3000, 2000, true, 0.68f, "(0,0,3000,2000)"},
        {0.68f, true, false, 3000, 1800, true, 0.68f, "(0,0,3000,1800)"},
        {0.68f, true, false, 3000, 2500, true, 0.68f, "(0,230,3000,2270)"},
        // A portrait photo takes the reciprocal: c = trunc(2000 × 1.4705882) = 2941, top 29.
        {0.68f, true, false, 2000, 3000, true, kInv068, "(0,29,2000,2970)"},
        // Entering again (the ratio inverted last time) keeps the portrait frame.
        {kInv068, true, false, 2000, 3000, true, kInv068, "(0,29,2000,2970)"},
        // A square photo: c = 1360, top 320.
        {0.68f, true, false, 2000, 2000, true, 0.68f, "(0,320,2000,1680)"},
        // A table ratio above 1 gives a landscape photo a landscape frame: 3000 × 0.7868852 = 2360.
        {1.2708334f, true, false, 3000, 2500, true, 1.0f / 1.2708334f, "(0,70,3000,2430)"},
        // Dynamic: the whole photo, the ratio as the format window set it.
        {0.75f, false, false, 400, 300, false, 0.75f, "(0,0,400,300)"},
        // From the designer: dynamic with the photo's own ratio, whatever the format window holds.
        {0.68f, true, true, 400, 300, false, 0.75f, "(0,0,400,300)"},
        // A ratio that cannot be one falls back to the photo's own.
        {0.0f, true, false, 400, 300, true, 0.75f, "(0,0,400,300)"},
        {-2.0f, false, false, 300, 400, false, 400.0f / 300.0f, "(0,0,300,400)"},
        {nan, true, false, 400, 200, true, 0.5f, "(0,0,400,200)"},
        {std::numeric_limits<float>::infinity(), true, false, 400, 200, true, 0.5f, "(0,0,400,200)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << " " << c.W << "x" << c.H << " forced " << c.forcedBox
                                        << " designer " << c.fromDesigner);
        const auto e = compose::EnterCrop(c.aspect, c.forcedBox, c.fromDesigner, c.W, c.H);
        EXPECT_EQ(e.forced, c.forced);
        EXPECT_EQ(e.keepAspect, c.forced);
        EXPECT_EQ(e.aspect, c.ratio);
        EXPECT_EQ(show(e.frame), c.frame);
    }
}

TEST(CropSteps, MovesAndResizesRefusedWholePastAnEdge)
{
    const int W = 200, H = 100;
    struct Case {
        const char* what;
        CropFrame f;
        std::optional<CropFrame> (*step)(const CropFrame&);
        const char* result;
    } cases[] = {
        {"up from 3 is refused",
         {10, 3, 60, 53},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Up, W, H); },
         "none"},
        {"up from 5",
         {10, 5, 60, 55},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Up, W, H); },
         "(10,0,60,50)"},
        {"down to the edge",
         {10, 5, 60, 95},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Down, W, H); },
         "(10,10,60,100)"},
        {"down past it",
         {10, 5, 60, 96},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Down, W, H); },
         "none"},
        {"left",
         {5, 5, 60, 55},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Left, W, H); },
         "(0,5,55,55)"},
        {"left past it",
         {4, 5, 60, 55},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Left, W, H); },
         "none"},
        {"right",
         {10, 5, 195, 55},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Right, W, H); },
         "(15,5,200,55)"},
        {"right past it",
         {10, 5, 196, 55},
         [](const CropFrame& f) { return compose::MoveCropFrame(f, CropMove::Right, W, H); },
         "none"},
        // Resizing keeps the bottom-left corner: the top by 10 × 0.68 = 6.8, the right by 10.
        {"smaller",
         {0, 0, 3000, 2000},
         [](const CropFrame& f) { return compose::ShrinkCropFrame(f, 0.68f); },
         "(0,6,2990,2000)"},
        {"smaller, top would pass the bottom",
         {0, 995, 100, 1000},
         [](const CropFrame& f) { return compose::ShrinkCropFrame(f, 0.68f); },
         "none"},
        {"smaller, right would pass the left",
         {0, 0, 9, 1000},
         [](const CropFrame& f) { return compose::ShrinkCropFrame(f, 0.68f); },
         "none"},
        {"smaller to nothing wide",
         {0, 0, 10, 1000},
         [](const CropFrame& f) { return compose::ShrinkCropFrame(f, 0.68f); },
         "(0,6,0,1000)"},
        {"larger",
         {100, 100, 2000, 1000},
         [](const CropFrame& f) { return compose::GrowCropFrame(f, 0.68f, 3000); },
         "(100,93,2010,1000)"},
        {"larger, top would leave the photo",
         {0, 6, 2990, 2000},
         [](const CropFrame& f) { return compose::GrowCropFrame(f, 0.68f, 3000); },
         "none"},
        {"larger, right would leave the photo",
         {0, 100, 2991, 2000},
         [](const CropFrame& f) { return compose::GrowCropFrame(f, 0.68f, 3000); },
         "none"},
        {"larger by a portrait ratio",
         {0, 100, 100, 2000},
         [](const CropFrame& f) { return compose::GrowCropFrame(f, kInv068, 3000); },
         "(0,85,110,2000)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(c.step(c.f)), c.result) << c.what;
}

TEST(CropSteps, TheViewKeepsAFrameOfNoWidthOrHeight)
{
    const int W = 200, H = 100;
    struct Case {
        CropFrame f;
        const char* held;
    } cases[] = {
        {{0, 6, 0, 100}, "(0,6,0,100)"},         // "pomniejsz" down to no width
        {{50, 100, 50, 100}, "(50,99,50,100)"},  // no width nor height, at the bottom edge
        {{-20, 10, 300, 150}, "(0,10,200,100)"}, // beyond the photo: ends at its edges
        {{-20, 10, -5, 50}, "(0,10,0,50)"},
        {{60, 10, 50, 50}, "none"}, // edges crossed
        {{10, 60, 50, 50}, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(compose::ClampFrame(c.f, W, H)), c.held) << show(c.f);

    // Shrunk until refused, the frame is still there and grows back.
    std::optional<CropFrame> f = CropFrame{0, 0, 200, 100};
    for (int i = 0; i < 30; ++i)
        if (const auto smaller = compose::ShrinkCropFrame(*f, 0.5f))
            f = compose::ClampFrame(*smaller, W, H);
    EXPECT_EQ(show(f), "(0,99,0,100)");
    const auto larger = compose::GrowCropFrame(*f, 0.5f, W);
    EXPECT_EQ(show(larger ? compose::ClampFrame(*larger, W, H) : std::nullopt), "(0,94,10,100)");
    // Turned, it stays a frame too.
    EXPECT_EQ(show(compose::SwapCropFrame(CropFrame{0, 6, 0, 100}, 0.5f, W, H).frame), "(53,50,147,50)");
}

TEST(CropSwap, TurnsTheFrameCentredOnThePhoto)
{
    struct Case {
        std::optional<CropFrame> f;
        float aspect;
        int W, H;
        float ratio;
        const char* frame;
    } cases[] = {
        // nh = 3000 > H, so nh = 2000, nw = 2000 / 1.4705882 = 1360.0000259, x = 819.99999.
        {CropFrame{0, 0, 3000, 2000}, 0.68f, 3000, 2000, kInv068, "(819,0,2180,2000)"},
        // A frame that fits turned is centred on the photo, not on itself.
        {CropFrame{0, 0, 1000, 680}, 0.68f, 3000, 2000, kInv068, "(1160,500,1840,1500)"},
        // Turned wider than the photo: nw = W and nh = W × ratio; 0.1 in single precision
        // is a hair above, so y = 474.9999996.
        {CropFrame{0, 0, 100, 1000}, 10.0f, 500, 1000, 0.1f, "(0,474,500,525)"},
        // No frame turns into none; the ratio is inverted all the same.
        {std::nullopt, 0.68f, 3000, 2000, kInv068, "none"},
    };
    for (const Case& c : cases) {
        const auto s = compose::SwapCropFrame(c.f, c.aspect, c.W, c.H);
        EXPECT_EQ(s.aspect, c.ratio) << show(c.f);
        EXPECT_EQ(show(s.frame), c.frame) << show(c.f);
    }
}

TEST(CropMouse, DraggedFramesStayInsideAndKeepTheRatio)
{
    const int W = 1000, H = 1000;
    struct Case {
        const char* what;
        std::optional<CropFrame> frame;
        const char* expected;
    } cases[] = {
        {"free, any direction", compose::DragCropFrame(10, 10, 5, 50, false, 0.5f, W, H), "(5,10,10,50)"},
        {"kept ratio, down right", compose::DragCropFrame(100, 100, 300, 900, true, 0.5f, W, H), "(100,100,300,200)"},
        {"kept ratio, up left", compose::DragCropFrame(100, 100, 0, 0, true, 1.0f, W, H), "(0,0,100,100)"},
        {"kept ratio, stopped by the bottom", compose::DragCropFrame(0, 900, 500, 1000, true, 1.0f, W, H),
         "(0,900,100,1000)"},
        {"pointer beyond the photo", compose::DragCropFrame(900, 900, 2000, 2000, false, 1.0f, W, H),
         "(900,900,1000,1000)"},
        {"a click draws nothing", compose::DragCropFrame(50, 50, 50, 50, false, 1.0f, W, H), "none"},
        {"moved, stopped at the edges", CropFrame(compose::ShiftCropFrame({10, 10, 110, 60}, -50, 2000, W, H)),
         "(0,950,100,1000)"},
        {"corner from its opposite corner",
         compose::ResizeCropFrame({100, 100, 300, 200}, CropHandle::TopLeft, 0, 0, true, 0.5f, W, H), "(0,50,300,200)"},
        {"side moves its side only",
         compose::ResizeCropFrame({100, 100, 300, 200}, CropHandle::Right, 700, 5, false, 0.5f, W, H),
         "(100,100,700,200)"},
        {"side cannot pass the other side",
         compose::ResizeCropFrame({100, 100, 300, 200}, CropHandle::Bottom, 5, 0, false, 0.5f, W, H),
         "(100,100,300,101)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(c.frame), c.expected) << c.what;
}

TEST(CropMouse, HandlesUnderThePointer)
{
    const CropFrame f{100, 100, 300, 200};
    struct Case {
        double x, y;
        bool sides;
        CropHandle handle;
    } cases[] = {
        {102, 98, false, CropHandle::TopLeft}, {300, 200, false, CropHandle::BottomRight},
        {200, 100, true, CropHandle::Top},     {200, 100, false, CropHandle::Inside},
        {300, 150, true, CropHandle::Right},   {150, 150, true, CropHandle::Inside},
        {50, 150, true, CropHandle::None},     {296, 102, false, CropHandle::TopRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compose::CropHandleAt(f, c.x, c.y, 5, c.sides), c.handle) << c.x << "," << c.y << " " << c.sides;
}

TEST(RedEye, LoupeOffsetsFollowThePixelUnderThePointer)
{
    struct Case {
        double px, py;
        QPoint offset;
    } cases[] = {{100, 50, {80, 10}}, {0, 0, {-120, -90}}, {60.75, 45.25, {1, 0}}, {30.2, 20.1, {-59, -49}}};
    for (const Case& c : cases)
        EXPECT_EQ(compose::LoupeOffset(c.px, c.py), c.offset) << c.px << "," << c.py;
}

TEST(RedEye, GreyBlocksAreReadFromTheLoupeAndClippedToThePhoto)
{
    // The photo and the loupe's copy differ, so the test sees which one is read.
    auto picture = [](int seed) {
        QImage img(8, 6, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                uchar* p = img.scanLine(y) + 3 * x;
                p[0] = uchar(seed + 20 * x), p[1] = uchar(seed + 30 * y), p[2] = uchar(7 * x * y + 1);
            }
        return img;
    };
    struct Case {
        int qx, qy;
        QRect block;
    } cases[] = {
        {4, 3, QRect(2, 1, 4, 4)}, // the pixel under the pointer is the third of the block
        {0, 0, QRect(0, 0, 2, 2)}, // top-left corner: only the pixels inside
        {7, 5, QRect(5, 3, 3, 3)}, // bottom-right corner
        {-3, 2, QRect()},          // wholly outside: nothing
        {9, 2, QRect(7, 0, 1, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qx << "," << c.qy);
        const QImage photo0 = picture(100), loupe0 = picture(10);
        QImage photo = photo0, loupe = loupe0;
        EXPECT_EQ(compose::PaintGreyBlock(photo, loupe, c.qx, c.qy), c.block);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const QRgb was = loupe0.pixel(x, y);
                const int g = (qRed(was) + qGreen(was) + qBlue(was)) / 3;
                const bool in = c.block.contains(x, y);
                EXPECT_EQ(photo.pixel(x, y), in ? qRgb(g, g, g) : photo0.pixel(x, y)) << x << "," << y;
                EXPECT_EQ(loupe.pixel(x, y), in ? qRgb(g, g, g) : was) << x << "," << y;
            }
    }
    // A pixel already grey stays as it is.
    QImage grey(4, 4, QImage::Format_RGB888), copy;
    grey.fill(QColor(77, 77, 77));
    copy = grey.copy();
    compose::PaintGreyBlock(grey, copy, 2, 2);
    EXPECT_EQ(grey.pixel(1, 1), qRgb(77, 77, 77));
}

} // namespace
