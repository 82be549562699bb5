// glib's headers name members "signals", which Qt defines as a keyword: they
// come first.
#include <vips/vips.h>

#include "platform/image/Resample.h"

#include <cstring>
#include <vector>

namespace zk {

namespace {

// libvips is started at most once per process: C++ initializes a local static only once, even when
// several threads call at the same time. A failed start is kept in `ready`, so every later call
// returns false without trying again.
bool vipsReady()
{
    static const bool ready = [] {
        if (VIPS_INIT("zenkavo") != 0) {
            qWarning("resample: libvips did not start: %s", vips_error_buffer());
            vips_error_clear();
            return false;
        }
        // No operation cache: its entries would keep pointers into the
        // callers' pixel buffers after they are gone.
        vips_cache_set_max(0);
        return true;
    }();
    return ready;
}

// Holds one reference to a VipsImage and drops it when the scope ends. Every early return in
// resample therefore releases whichever image is current at that point.
struct Unref {
    VipsImage* image = nullptr;
    ~Unref()
    {
        if (image)
            g_object_unref(image);
    }
};

// Replaces `image` by the result of an operation; false when it failed.
bool step(Unref& image, int rc, VipsImage*& result)
{
    // On failure the error is logged and cleared, any partial result is unreferenced, and `image`
    // keeps its previous value. On success the old image loses its reference and `result` moves
    // into `image`. `result` is reset to null so the caller can pass it to the next operation.
    if (rc != 0 || !result) {
        qWarning("resample: %s", vips_error_buffer());
        vips_error_clear();
        if (result)
            g_object_unref(result);
        return false;
    }
    if (image.image)
        g_object_unref(image.image);
    image.image = result;
    result = nullptr;
    return true;
}

} // namespace

QImage resample(const QImage& image, QSize size, ResampleKernel kernel)
{
    // A libvips that failed to start turns every call into a null image. So do a null picture and
    // a zero-width or zero-height target.
    if (image.isNull() || size.isEmpty() || !vipsReady())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    // A fixed 8-bit RGB or RGBA layout lets the pixels go to libvips as plain unsigned-char bands.
    // A picture already in that layout is shared rather than converted.
    const QImage src = image.format() == format ? image : image.convertToFormat(format);
    const int bands = alpha ? 4 : 3;
    const int w = src.width();
    const int h = src.height();
    // Example: an RGB picture 3 pixels wide has row = 9 bytes, while QImage's scanlines take 12.
    // The packed copy below is then made.
    const size_t row = size_t(w) * size_t(bands);

    // libvips wants the rows packed; QImage pads them to 4 bytes.
    std::vector<unsigned char> packed;
    const void* pixels = src.constBits();
    // When the stride already equals the packed row length, QImage's own buffer is handed over
    // directly.
    if (size_t(src.bytesPerLine()) != row) {
        packed.resize(row * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(packed.data() + row * size_t(y), src.constScanLine(y), row);
        pixels = packed.data();
    }

    Unref img;
    // The vips image refers to `pixels` rather than owning them. `src` and `packed` must therefore
    // stay alive until the last operation and the write-out below are done; both live until
    // resample returns.
    img.image = vips_image_new_from_memory(pixels, row * size_t(h), w, h, bands, VIPS_FORMAT_UCHAR);
    if (!img.image) {
        vips_error_clear();
        return {};
    }
    // Separate factors let the aspect ratio change. Example: 400×300 to 100×100 gives hscale 0.25
    // and vscale about 0.333.
    const double hscale = double(size.width()) / double(w);
    const double vscale = double(size.height()) / double(h);
    VipsImage* out = nullptr;
    const VipsKernel k = kernel == ResampleKernel::Lanczos3 ? VIPS_KERNEL_LANCZOS3 : VIPS_KERNEL_LINEAR;
    int rc = vips_resize(img.image, &out, hscale, "vscale", vscale, "kernel", k, nullptr);
    if (!step(img, rc, out))
        return {};
    // Rounding may leave a side one pixel off: cut it, or repeat the edge.
    const int gotW = vips_image_get_width(img.image);
    const int gotH = vips_image_get_height(img.image);
    // Cropping keeps the top-left part. Afterwards no side exceeds the target, so the embed below
    // can only pad.
    if (gotW > size.width() || gotH > size.height()) {
        rc = vips_crop(img.image, &out, 0, 0, qMin(gotW, size.width()), qMin(gotH, size.height()), nullptr);
        if (!step(img, rc, out))
            return {};
    }
    if (vips_image_get_width(img.image) < size.width() || vips_image_get_height(img.image) < size.height()) {
        // The image stays at the origin of a canvas of the target size. VIPS_EXTEND_COPY fills the
        // missing column or row by repeating the edge pixels.
        rc = vips_embed(img.image, &out, 0, 0, size.width(), size.height(), "extend", VIPS_EXTEND_COPY, nullptr);
        if (!step(img, rc, out))
            return {};
    }

    size_t length = 0;
    void* memory = vips_image_write_to_memory(img.image, &length);
    if (!memory) {
        vips_error_clear();
        return {};
    }
    const size_t outRow = size_t(size.width()) * size_t(bands);
    QImage result;
    // Only a buffer of exactly width × bands × height bytes is copied. Any other length leaves
    // `result` null, and the caller sees that as a failure.
    if (length == outRow * size_t(size.height())) {
        result = QImage(size, format);
        if (!result.isNull()) {
            const auto* from = static_cast<const unsigned char*>(memory);
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(result.scanLine(y), from + outRow * size_t(y), outRow);
        }
    }
    // The buffer from vips_image_write_to_memory is released with g_free on both the success and
    // the size-mismatch path.
    g_free(memory);
    return result;
}

} // namespace zk
