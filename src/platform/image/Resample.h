#pragma once
// Resampling of decoded pictures through libvips.
#include <QImage>
#include <QSize>

namespace zk {

enum class ResampleKernel {
    Linear,   // fast: thumbnails
    Lanczos3, // sharp: photos that go to print
};

// The picture resampled to exactly `size` with `kernel`. Pictures with an
// alpha channel come back as Format_RGBA8888, all others as Format_RGB888.
// A null image for a null picture, an empty size or a libvips failure.
// Thread-safe: any number of threads may resample their own pictures at once.
QImage resample(const QImage& image, QSize size, ResampleKernel kernel);

} // namespace zk
