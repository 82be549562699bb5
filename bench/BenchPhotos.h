#pragma once
// Camera-like photos for the benchmarks, made once into a cache folder.
#include "platform/Files.h"
#include "platform/image/Codecs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace bench {

// Deterministic photo-like content, different for every seed: a sky-to-ground
// gradient, soft discs of colour, fine texture and sensor-like noise.
inline QImage MakePhoto(int width, int height, std::uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    std::uint32_t state = 0x9E3779B9u ^ (seed * 0x85EBCA6Bu);
    const auto random = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    struct Disc {
        float x, y, r;
        int c[3];
    };
    std::vector<Disc> discs(12);
    for (Disc& d : discs) {
        d.x = float(random() % unsigned(width));
        d.y = float(random() % unsigned(height));
        d.r = float(width) * (0.03f + float(random() % 100) / 800.0f);
        for (int& c : d.c)
            c = int(random() % 200) - 100;
    }
    const int horizon = height / 3 + int(random() % unsigned(height / 3));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.scanLine(y);
        const bool sky = y < horizon;
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            if (sky) {
                rgb[0] = 90 + 60 * y / horizon;
                rgb[1] = 140 + 50 * y / horizon;
                rgb[2] = 220 - 20 * y / horizon;
            } else {
                rgb[0] = 70 + 40 * x / width;
                rgb[1] = 110 - 30 * (y - horizon) / (height - horizon);
                rgb[2] = 50;
            }
            // Texture: a pattern of a few pixels' period, as foliage or fabric give.
            const int texture = sky ? 0 : int(12 * std::sin(float(x) * 0.7f) * std::cos(float(y) * 0.45f));
            for (const Disc& d : discs) {
                const float dx = float(x) - d.x, dy = float(y) - d.y;
                if (std::fabs(dx) < d.r && std::fabs(dy) < d.r && dx * dx + dy * dy < d.r * d.r)
                    for (int k = 0; k < 3; ++k)
                        rgb[k] += d.c[k];
            }
            const std::uint32_t n = random();
            for (int k = 0; k < 3; ++k) {
                const int noise = int((n >> (8 * k)) & 31) - 16;
                row[3 * x + k] = std::uint8_t(std::clamp(rgb[k] + texture + noise, 0, 255));
            }
        }
    }
    return image;
}

// Deterministic photo-like content held in memory: smooth gradients per channel
// with some noise, leaving room at both ends so that a levels correction changes
// every channel.
inline QImage GradientPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    std::uint32_t state = 0x9E3779B9u;
    const auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % 25) - 12;
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int base = 40 + (140 * x) / width + (50 * y) / height;
            row[3 * x] = std::uint8_t(std::clamp(base + noise(), 0, 255));
            row[3 * x + 1] = std::uint8_t(std::clamp(base - 25 + noise(), 0, 255));
            row[3 * x + 2] = std::uint8_t(std::clamp(215 - base / 2 + noise(), 0, 255));
        }
    }
    return image;
}

// Makes count photos "IMG_0000.JPG", ... in folder unless they are all there
// already. `finish`, when given, turns each photo's JPEG bytes into the bytes
// stored (an EXIF segment added, say).
using FinishJpeg = std::function<QByteArray(const QByteArray& jpeg, const QImage& photo)>;
inline bool EnsurePhotos(const QString& folder, int count, int width, int height, int quality = 90,
                         const FinishJpeg& finish = {})
{
    QDir().mkpath(folder);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (int i = next++; i < count && !failed; i = next++) {
            const QString path = folder + QString("/IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
            if (QFileInfo(path).size() > 0)
                continue;
            const QImage photo = MakePhoto(width, height, std::uint32_t(i + 1));
            auto bytes = zk::encodeJpeg(photo, quality);
            if (!bytes || !zk::writeFileChecked(path, finish ? finish(*bytes, photo) : *bytes))
                failed = true;
        }
    };
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    return !failed;
}

// The peer of the thumbnail benchmarks: one `vipsthumbnail -s SIZE` call over
// every photo into a scratch folder. Returns its milliseconds (-1 when it
// failed) and sets `made` to the thumbnails it wrote.
inline double VipsThumbnail(const QStringList& photos, const QString& size, int& made)
{
    QTemporaryDir out;
    QStringList args{"-s", size, "-o", out.path() + "/%s.jpg"};
    args += photos;
    QElapsedTimer timer;
    timer.start();
    QProcess vips;
    vips.start("vipsthumbnail", args);
    if (!vips.waitForFinished(-1) || vips.exitCode() != 0) {
        std::fprintf(stderr, "vipsthumbnail failed: %s\n", vips.readAllStandardError().constData());
        return -1;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    made = int(QDir(out.path()).entryList(QDir::Files).size());
    return ms;
}

} // namespace bench
