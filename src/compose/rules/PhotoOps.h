#pragma once
// The photo editor's operations on the whole photo, as pure functions.
//
// Every operation takes a 24-bit picture (QImage::Format_RGB888) and returns a new
// one, leaving its source untouched (the editor keeps the source as its undo state).
// Any other format gives a null picture. Rows are worked in blocks on several
// threads (threads: 0 all cores, 1 the calling thread only, n at most n); the result
// is the same for every thread count. `percent`, when given, rises to 100 as the
// work goes on and may be read from another thread.
#include <QImage>

#include <array>
#include <atomic>
#include <cstdint>

namespace compose {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

struct OpRun {
    int threads = 0;
    std::atomic<int>* percent = nullptr;
};

// Exact pixel moves: half a turn, and a quarter turn clockwise (width and height exchange).
QImage TurnHalf(const QImage& src, OpRun run = {});
QImage TurnQuarterClockwise(const QImage& src, OpRun run = {});

// Grey: each channel := (21 red + 71 green + 8 blue) div 100.
int GreyLevel(int r, int g, int b);
QImage Grey(const QImage& src, OpRun run = {});

// Adds r, g and b to the three channels of every pixel, each clamped to 0..255.
QImage AddRgb(const QImage& src, int r, int g, int b, OpRun run = {});

// Contrast: the 16.16 factor of a step (72089 for +1, 58982 for -1), the value v
// of a channel whose mean is m moved by it (m + (v - m) × f / 65536, the division
// truncating toward zero, clamped), and the means of the three channels (the sum
// of each channel div the pixel count).
std::int64_t ContrastFactor(int step);
int ContrastValue(int v, int mean, std::int64_t factor);
Rgb ChannelMeans(const QImage& src, OpRun run = {});
QImage StepContrast(const QImage& src, int step, OpRun run = {});

// HSL shift of one pixel: hue by `hueDegrees` (brought back into one turn),
// saturation and lightness by hundredths (each clamped to 0..1), in the standard
// HSL model, where a grey pixel has hue 0 and saturation 0; each channel back to
// 0..255 rounded to the nearest, halves up. Worked in exact integer arithmetic,
// so a channel that is exactly a half rounds up (floating point would leave some
// of them a hair below).
Rgb ShiftHslPixel(Rgb pixel, int hueDegrees, int saturation, int lightness);

// Which pixels an HSL shift moves.
enum class GreyPixels {
    Shift, // every pixel, grey ones too (they have hue 0: red)
    Keep,  // pixels with red = green = blue stay as they are
};
QImage ShiftHsl(const QImage& src, int hueDegrees, int saturation, int lightness, GreyPixels grey, OpRun run = {});

// Saturation step of the editor's buttons: ±2 hundredths, grey pixels kept.
QImage ShiftSaturation(const QImage& src, int saturation, OpRun run = {});

// Sepia: grey, then the HSL shift (+25°, +0.30, 0) of every pixel.
QImage Sepia(const QImage& src, OpRun run = {});

// A copy of any picture as 24-bit RGB, transparent pixels laid on white (the
// editor works on that, and the JPEG encoder lays them on white too).
QImage ToEditable(const QImage& src);

} // namespace compose
