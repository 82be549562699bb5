// bench-links: compose_rules PkgConfig::VIPS
// The photo editor's operations on a 24-megapixel photo in memory against the same
// operations of libvips in the same process on the same pixels, each forced to
// compute into memory, each the best of several runs:
//   grey             against colourspace to b-w
//   brightness +5    against linear (1, 5)
//   contrast +1      against the band means (stats) and linear (1.1, m - 1.1 m)
//   saturation +0.02 against an HSV round trip with linear on the saturation band
//   quarter turn     against rot 90
// Then the peak memory of an editing session (load, five operations, undo, save)
// as a multiple of one decoded photo.
// Last line: "ratio <geometric mean of editor / libvips>".
// glib before Qt: its headers use the word Qt defines as a keyword.
// glib before Qt: its headers use the word Qt defines as a keyword.
#include <vips/vips.h>

#include "BenchPhotos.h"
#include "compose/rules/PhotoEdit.h"
#include "compose/rules/PhotoOps.h"
#include "platform/image/Codecs.h"
#include "platform/image/Resample.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kRuns = 7;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double BestMs(const std::function<bool()>& run)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        best = std::min(best, Since(start));
    }
    return best;
}

// libvips: the photo's pixels as an sRGB image (no copy), an operation built on it,
// and the result computed into a new memory buffer.
using VipsOp = std::function<VipsImage*(VipsImage* in)>;

bool RunVips(const QImage& photo, const VipsOp& op)
{
    VipsImage* raw = vips_image_new_from_memory(photo.constBits(), size_t(photo.sizeInBytes()), photo.width(),
                                                photo.height(), 3, VIPS_FORMAT_UCHAR);
    if (!raw)
        return false;
    VipsImage* in = nullptr;
    const bool tagged = vips_copy(raw, &in, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0;
    g_object_unref(raw);
    if (!tagged)
        return false;
    VipsImage* out = op(in);
    g_object_unref(in);
    if (!out)
        return false;
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    g_object_unref(out);
    if (!pixels)
        return false;
    g_free(pixels);
    return size > 0;
}

VipsImage* VipsGrey(VipsImage* in)
{
    VipsImage* out = nullptr;
    return vips_colourspace(in, &out, VIPS_INTERPRETATION_B_W, nullptr) == 0 ? out : nullptr;
}

VipsImage* VipsBrighter(VipsImage* in)
{
    VipsImage* out = nullptr;
    return vips_linear1(in, &out, 1.0, 5.0, "uchar", TRUE, nullptr) == 0 ? out : nullptr;
}

VipsImage* VipsContrast(VipsImage* in)
{
    VipsImage* stats = nullptr;
    if (vips_stats(in, &stats, nullptr) != 0)
        return nullptr;
    double a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        const double mean = *VIPS_MATRIX(stats, 4, c + 1); // column 4: the mean; row c + 1: band c
        a[c] = 1.1;
        b[c] = mean - 1.1 * mean;
    }
    g_object_unref(stats);
    VipsImage* out = nullptr;
    return vips_linear(in, &out, a, b, 3, "uchar", TRUE, nullptr) == 0 ? out : nullptr;
}

VipsImage* VipsSaturation(VipsImage* in)
{
    VipsImage* hsv = nullptr;
    if (vips_colourspace(in, &hsv, VIPS_INTERPRETATION_HSV, nullptr) != 0)
        return nullptr;
    double a[3] = {1, 1, 1};
    double b[3] = {0, 0.02 * 255, 0};
    VipsImage* shifted = nullptr;
    const bool ok = vips_linear(hsv, &shifted, a, b, 3, "uchar", TRUE, nullptr) == 0;
    g_object_unref(hsv);
    if (!ok)
        return nullptr;
    VipsImage* tagged = nullptr;
    const bool t = vips_copy(shifted, &tagged, "interpretation", VIPS_INTERPRETATION_HSV, nullptr) == 0;
    g_object_unref(shifted);
    if (!t)
        return nullptr;
    VipsImage* out = nullptr;
    const bool back = vips_colourspace(tagged, &out, VIPS_INTERPRETATION_sRGB, nullptr) == 0;
    g_object_unref(tagged);
    return back ? out : nullptr;
}

VipsImage* VipsTurn(VipsImage* in)
{
    VipsImage* out = nullptr;
    return vips_rot(in, &out, VIPS_ANGLE_D90, nullptr) == 0 ? out : nullptr;
}

long StatusKb(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').front().toLong();
    return -1;
}

// Load, five operations, undo, save: the peak above the start, in decoded photos.
int Memory()
{
    QTemporaryDir dir;
    const QString photoPath = dir.filePath("photo.jpg");
    {
        const auto jpeg = zk::encodeJpeg(bench::GradientPhoto(kWidth, kHeight), 92);
        QFile f(photoPath);
        if (!jpeg || !f.open(QIODevice::WriteOnly) || f.write(*jpeg) != jpeg->size()) {
            std::fprintf(stderr, "cannot write the photo\n");
            return 1;
        }
    }
    malloc_trim(0);
    const long before = StatusKb("VmRSS:");
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from here
    clear.close();

    const auto start = std::chrono::steady_clock::now();
    compose::PhotoEdit edit;
    auto photo = compose::LoadEditPhoto(photoPath, false);
    if (!photo) {
        std::fprintf(stderr, "cannot load the photo\n");
        return 1;
    }
    // The window shows a copy of at most the screen's size and keeps one for the undo state.
    const auto shown = [](const QImage& p) {
        return zk::resample(p, p.size().scaled(QSize(1920, 1200), Qt::KeepAspectRatio), zk::ResampleKernel::Linear);
    };
    edit.load(std::move(*photo), false);
    QImage display = shown(edit.photo());
    QImage undoDisplay;
    for (const compose::EditOp op : {compose::EditOp::Grey, compose::EditOp::Brighter, compose::EditOp::MoreContrast,
                                     compose::EditOp::MoreSaturation, compose::EditOp::TurnQuarter}) {
        undoDisplay = display;
        edit.apply(op);
        display = shown(edit.photo());
    }
    edit.undo();
    display = undoDisplay;
    if (!zk::saveJpeg(edit.photo(), 95, dir.filePath("edited.jpg"))) {
        std::fprintf(stderr, "cannot save the photo\n");
        return 1;
    }
    const double ms = Since(start);
    const long peak = StatusKb("VmHWM:");
    const double decoded = double(kWidth) * kHeight * 3 / 1024.0;
    std::printf("editing session (load, 5 operations, undo, save) in %.0f ms: peak %.1f MB above the start, "
                "%.2f decoded photos (goal <= 3.5)\n",
                ms, double(peak - before) / 1024.0, double(peak - before) / decoded);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]))
        return 1;
    const std::string mode = argc > 1 ? argv[1] : "--time";
    if (mode == "--memory")
        return Memory();

    const QImage photo = bench::GradientPhoto(kWidth, kHeight);
    struct Case {
        const char* name;
        compose::EditOp op;
        VipsOp peer;
        const char* peerName;
    } cases[] = {
        {"grey", compose::EditOp::Grey, VipsGrey, "colourspace b-w"},
        {"brightness +5", compose::EditOp::Brighter, VipsBrighter, "linear"},
        {"contrast +1", compose::EditOp::MoreContrast, VipsContrast, "stats + linear"},
        {"saturation +0.02", compose::EditOp::MoreSaturation, VipsSaturation, "HSV round trip"},
        {"quarter turn", compose::EditOp::TurnQuarter, VipsTurn, "rot 90"},
    };
    double logSum = 0;
    for (const Case& c : cases) {
        const double ours = BestMs([&] { return !compose::ApplyEditOp(photo, c.op).isNull(); });
        const double peer = BestMs([&] { return RunVips(photo, c.peer); });
        if (ours < 0 || peer < 0) {
            std::fprintf(stderr, "%s failed\n", c.name);
            return 1;
        }
        std::printf("%-17s editor %7.1f ms   libvips %-15s %7.1f ms   ratio %.3f\n", c.name, ours, c.peerName, peer,
                    ours / peer);
        logSum += std::log(ours / peer);
    }
    std::printf("ratio %.3f\n", std::exp(logSum / double(std::size(cases))));
    return 0;
}
