#pragma once
// Automatic levels correction of a photo: the one correction of its kind, shared by
// the format window's preview, the photo editor and the sending thread.
//
// Pure functions without shared state: any number of threads may correct their own
// pictures at the same time.
#include <QImage>

#include <array>
#include <cstdint>

using LevelHistogram = std::array<std::int64_t, 256>; // pixels at each level of one channel
using LevelMap = std::array<std::uint8_t, 256>;       // new value of each level of one channel

// The 4 % count of a picture of pixelCount pixels: trunc(pixelCount × 0.04), which is
// pixelCount / 25 in whole numbers (0 for fewer than 25 pixels).
std::int64_t AutoLevelsLimit(std::int64_t pixelCount);

struct ChannelLevels {
    int lo = 0;   // highest level whose count at and below it is still under the limit
    int hi = 255; // lowest level whose count at and above it is still under the limit
    bool operator==(const ChannelLevels&) const = default;
};

// The two levels of one channel; a count equal to the limit moves neither.
ChannelLevels FindChannelLevels(const LevelHistogram& count, std::int64_t limit);

// The equalising map of one channel between its lower level L and upper level U:
// v -> T2(T1(v)), T1(v) = round((v - L) / (255 - L) × 255), T2(w) = round(w / U × 255),
// each limited to 0..255, halves rounded to the even number. U below 1 counts as 1.
LevelMap EqualiseMap(int lower, int upper);

struct AutoLevelsPlan {
    std::array<ChannelLevels, 3> levels; // red, green, blue
    std::array<LevelMap, 3> maps;        // red, green, blue
    bool changes = false;                // some map is not the identity
};

// The correction of a picture from its three histograms (red, green, blue).
AutoLevelsPlan PlanAutoLevels(const std::array<LevelHistogram, 3>& histograms, std::int64_t pixelCount);

// Corrects the picture in place. Works on Format_RGB888, Format_RGB32 and Format_ARGB32
// (alpha untouched); returns false and leaves any other picture as it is (also one whose
// shared pixels could not be copied for writing). A picture sharing its pixels with
// another QImage is detached first; the other keeps its pixels.
// threads: 0 picks the number by the picture's size and the machine, 1 works in the
// calling thread only, n uses at most n threads. The result is the same for every choice.
bool AutoLevels(QImage& image, int threads = 0);
