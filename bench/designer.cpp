// bench-links: compose_windows PkgConfig::VIPS
// The gadget designer placing a 24-megapixel photo on a 2,000-pixel-wide
// design and ten zoom changes, against libvips loading the same file and
// resizing its pixels to the same sizes (linear kernel) in the same process;
// each the best of several runs. Last line: "ratio <designer / libvips>".

// libvips first: glib names a member "signals", which Qt defines as a keyword.
#include <vips/vips.h>

#include "BenchPhotos.h"
#include "compose/Gadzety.h"
#include "platform/ui/ThumbList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScrollBar>

#include <chrono>
#include <cstdio>

namespace {

// 6000 x 4000 is a 24-megapixel photo; 2000 x 1333 keeps close to its 3:2 shape.
constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;
constexpr int kDesignWidth = 2000;
constexpr int kDesignHeight = 1333;
constexpr int kRuns = 5;
constexpr int kZooms = 10;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Writes a blue design, a white mask with a black 1000 x 700 hole at (500, 300), a 170 x 113
// thumbnail and a katalog.xml naming them; the && chain stops and returns false at the first save
// or write that fails.
bool WriteCatalogue(const QString& dir)
{
    QDir().mkpath(dir);
    QImage design(kDesignWidth, kDesignHeight, QImage::Format_RGB888);
    design.fill(Qt::blue);
    QImage mask(design.size(), QImage::Format_Grayscale8);
    mask.fill(255);
    QPainter(&mask).fillRect(QRect(500, 300, 1000, 700), Qt::black);
    QFile xml(dir + "/katalog.xml");
    return design.save(dir + "/w.png") && mask.save(dir + "/m.png") && design.scaled(170, 113).save(dir + "/t.png") &&
           xml.open(QIODevice::WriteOnly) &&
           xml.write("<gadzety><kategoria nazwa=\"K\" obrazek=\"t.png\" zaznaczony=\"t.png\"/>"
                     "<wzor grupa=\"K\" format=\"F\" obrazek=\"w.png\" miniatura=\"t.png\" maska=\"m.png\" "
                     "szerokosc=\"6000\" x=\"0\" y=\"0\" cena=\"1\" nastepna=\"1\"/></gadzety>") > 0;
}

// The widths of the ten zoom changes, 10 px apart per step of the bar.
int ZoomWidth(int base, int k)
{
    // k runs from 0 to 9, so the widths are base + 100 up to base + 1000: with base 2000 the last
    // zoom is 3000 px wide.
    return base + 10 * 10 * (k + 1);
}

// Forces the lazy libvips pipeline to compute every pixel; the buffer is freed at once and only
// success is reported.
bool VipsToMemory(VipsImage* image)
{
    size_t length = 0;
    void* memory = vips_image_write_to_memory(image, &length);
    g_free(memory);
    return memory != nullptr;
}

VipsImage* VipsResize(VipsImage* in, int width)
{
    VipsImage* out = nullptr;
    // For example 2000 / 6000 gives a scale of about 0.333.
    const double scale = double(width) / vips_image_get_width(in);
    if (vips_resize(in, &out, scale, "kernel", VIPS_KERNEL_LINEAR, nullptr) != 0)
        return nullptr;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    // A libvips operation cache of size zero makes every run recompute instead of reusing results
    // from earlier runs.
    vips_cache_set_max(0);
    const QString cache = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString photos = cache + "/designer";
    if (!bench::EnsurePhotos(photos, 1, kPhotoWidth, kPhotoHeight) || !WriteCatalogue(cache + "/designer-home/Gadzety"))
        return 1;
    const QString photo = photos + "/IMG_0000.JPG";
    // Set before the designer window is built, so it reads the home that holds the catalogue just
    // written.
    qputenv("ZENKAVO_HOME", (cache + "/designer-home").toLocal8Bit());

    TFGadzety w;
    auto* list = new zk::ThumbList(w.Panel3);
    list->appendItem(QImage(), photo);
    w.Multi = list;
    w.LoadCatalogue(cache + "/designer-home/Gadzety");
    w.DesignerReady = true;
    w.KategorieClick();
    // The untimed first placement must already fill the design width, or the timed runs would
    // measure something else.
    if (w.PhotoBuffer.width() != kDesignWidth) {
        std::fprintf(stderr, "the photo was placed %d px wide\n", w.PhotoBuffer.width());
        return 1;
    }

    double designer = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        w.MultiClick();
        for (int k = 0; k < kZooms; ++k)
            w.Zoom->setValue((k + 1) * 10);
        designer = std::min(designer, Since(start));
        // After the last zoom, layer 1 must be ZoomWidth(2000, 9) = 3000 px wide, which shows each
        // zoom step was applied.
        if (w.IMG->layer(1).image.width() != ZoomWidth(kDesignWidth, kZooms - 1))
            return 1;
    }

    double peer = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        VipsImage* file = vips_image_new_from_file(photo.toLocal8Bit().constData(), nullptr);
        VipsImage* placedLazy = file ? VipsResize(file, kDesignWidth) : nullptr;
        // Copying the resized image into memory makes the later zooms start from computed pixels,
        // as the designer's placed buffer does.
        VipsImage* placed = placedLazy ? vips_image_copy_memory(placedLazy) : nullptr;
        bool ok = placed != nullptr;
        for (int k = 0; ok && k < kZooms; ++k) {
            VipsImage* zoomed = VipsResize(placed, ZoomWidth(kDesignWidth, k));
            ok = zoomed && VipsToMemory(zoomed);
            if (zoomed)
                g_object_unref(zoomed);
        }
        // All three images are released in one place whatever failed; null pointers are skipped.
        for (VipsImage* i : {file, placedLazy, placed})
            if (i)
                g_object_unref(i);
        if (!ok) {
            std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
            return 1;
        }
        // Only complete, successful runs reach the minimum.
        peer = std::min(peer, Since(start));
    }

    std::printf("designer: placement and %d zooms  %.1f ms\n", kZooms, designer);
    std::printf("libvips:  the same sizes          %.1f ms\n", peer);
    std::printf("ratio %.2f\n", designer / peer);
    return 0;
}
