#include "order/rules/AutoLevels.h"

#include "platform/image/RowBlocks.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// n / d rounded to the nearest whole number, halves to the even one; d > 0.
// Only the clamped result matters, so a negative quotient gives 0.
int DivRoundHalfEven(std::int64_t n, std::int64_t d)
{
    if (n <= 0)
        return 0;
    std::int64_t q = n / d;
    const std::int64_t twiceRest = 2 * (n % d);
    if (twiceRest > d || (twiceRest == d && (q & 1)))
        ++q;
    return int(std::min<std::int64_t>(q, 255));
}

enum class Layout { Rgb888, Xrgb32 };

struct Picture {
    const std::uint8_t* read = nullptr; // rows for the histogram
    qsizetype readStride = 0;
    std::uint8_t* write = nullptr; // rows for the table pass (set once the plan changes the picture)
    qsizetype writeStride = 0;
    int width = 0;
    int height = 0;
    Layout layout = Layout::Rgb888;
};

// Per-thread counts: two copies of each channel, so that runs of equal neighbouring
// pixels do not wait on one counter. 32-bit counts are moved into the 64-bit totals
// before they can overflow.
struct LocalCounts {
    std::uint32_t h[2][3][256];
};

void Flush(LocalCounts& local, std::array<LevelHistogram, 3>& total)
{
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            total[c][v] += std::int64_t(local.h[0][c][v]) + local.h[1][c][v];
            local.h[0][c][v] = local.h[1][c][v] = 0;
        }
}

void CountRow888(const std::uint8_t* p, int width, LocalCounts& l)
{
    int x = 0;
    for (; x + 2 <= width; x += 2, p += 6) {
        ++l.h[0][0][p[0]];
        ++l.h[0][1][p[1]];
        ++l.h[0][2][p[2]];
        ++l.h[1][0][p[3]];
        ++l.h[1][1][p[4]];
        ++l.h[1][2][p[5]];
    }
    if (x < width) {
        ++l.h[0][0][p[0]];
        ++l.h[0][1][p[1]];
        ++l.h[0][2][p[2]];
    }
}

void CountRow32(const std::uint8_t* row, int width, LocalCounts& l)
{
    for (int x = 0; x < width; ++x, row += 4) {
        std::uint32_t v;
        std::memcpy(&v, row, 4);
        auto& h = l.h[x & 1];
        ++h[0][(v >> 16) & 0xFF];
        ++h[1][(v >> 8) & 0xFF];
        ++h[2][v & 0xFF];
    }
}

void CountRows(const Picture& pic, int rowBegin, int rowEnd, std::array<LevelHistogram, 3>& total)
{
    LocalCounts local{};
    std::uint64_t pending = 0;
    for (int y = rowBegin; y < rowEnd; ++y) {
        if (pending + std::uint64_t(pic.width) > 0xFFFFFFFFu) {
            Flush(local, total);
            pending = 0;
        }
        const std::uint8_t* row = pic.read + qsizetype(y) * pic.readStride;
        if (pic.layout == Layout::Rgb888)
            CountRow888(row, pic.width, local);
        else
            CountRow32(row, pic.width, local);
        pending += std::uint64_t(pic.width);
    }
    Flush(local, total);
}

// Maps one row of 8-bit R, G, B triplets, four pixels at a time: all twelve
// look-ups first, then the stores, so that loads and stores overlap.
void MapRow888(std::uint8_t* p, int width, const std::array<LevelMap, 3>& m)
{
    const std::uint8_t* r = m[0].data();
    const std::uint8_t* g = m[1].data();
    const std::uint8_t* b = m[2].data();
    int x = 0;
    for (; x + 4 <= width; x += 4, p += 12) {
        const std::uint8_t t0 = r[p[0]], t1 = g[p[1]], t2 = b[p[2]];
        const std::uint8_t t3 = r[p[3]], t4 = g[p[4]], t5 = b[p[5]];
        const std::uint8_t t6 = r[p[6]], t7 = g[p[7]], t8 = b[p[8]];
        const std::uint8_t t9 = r[p[9]], t10 = g[p[10]], t11 = b[p[11]];
        p[0] = t0;
        p[1] = t1;
        p[2] = t2;
        p[3] = t3;
        p[4] = t4;
        p[5] = t5;
        p[6] = t6;
        p[7] = t7;
        p[8] = t8;
        p[9] = t9;
        p[10] = t10;
        p[11] = t11;
    }
    for (; x < width; ++x, p += 3) {
        p[0] = r[p[0]];
        p[1] = g[p[1]];
        p[2] = b[p[2]];
    }
}

void MapRow32(std::uint8_t* row, int width, const std::array<LevelMap, 3>& m)
{
    for (int x = 0; x < width; ++x, row += 4) {
        std::uint32_t v;
        std::memcpy(&v, row, 4);
        v = (v & 0xFF000000u) | std::uint32_t(m[0][(v >> 16) & 0xFF]) << 16 |
            std::uint32_t(m[1][(v >> 8) & 0xFF]) << 8 | m[2][v & 0xFF];
        std::memcpy(row, &v, 4);
    }
}

void MapRows(const Picture& pic, int rowBegin, int rowEnd, const std::array<LevelMap, 3>& maps)
{
    for (int y = rowEnd - 1; y >= rowBegin; --y) {
        std::uint8_t* row = pic.write + qsizetype(y) * pic.writeStride;
        if (pic.layout == Layout::Rgb888)
            MapRow888(row, pic.width, maps);
        else
            MapRow32(row, pic.width, maps);
    }
}

} // namespace

std::int64_t AutoLevelsLimit(std::int64_t pixelCount)
{
    // trunc(n × 0.04) = trunc(n / 25): 0.04 is not exact in binary, so whole numbers.
    return pixelCount > 0 ? pixelCount / 25 : 0;
}

ChannelLevels FindChannelLevels(const LevelHistogram& count, std::int64_t limit)
{
    ChannelLevels r;
    std::int64_t below = 0;
    std::int64_t above = 0;
    for (int i = 0; i <= 255; ++i) {
        below += count[i];
        above += count[255 - i];
        if (below > limit && above > limit)
            break;
        if (below < limit)
            r.lo = i;
        if (above < limit)
            r.hi = 255 - i;
    }
    return r;
}

LevelMap EqualiseMap(int lower, int upper)
{
    const int L = std::clamp(lower, 0, 255);
    const int U = std::clamp(upper, 1, 255);
    const std::int64_t D = L == 255 ? 1 : 255 - L;
    LevelMap map{};
    for (int v = 0; v < 256; ++v) {
        const int w = DivRoundHalfEven(std::int64_t(v - L) * 255, D);
        map[v] = std::uint8_t(DivRoundHalfEven(std::int64_t(w) * 255, U));
    }
    return map;
}

AutoLevelsPlan PlanAutoLevels(const std::array<LevelHistogram, 3>& histograms, std::int64_t pixelCount)
{
    AutoLevelsPlan plan;
    const std::int64_t limit = AutoLevelsLimit(pixelCount);
    bool allEqual = true;
    for (int c = 0; c < 3; ++c) {
        plan.levels[c] = FindChannelLevels(histograms[c], limit);
        if (plan.levels[c].lo != std::max(plan.levels[c].hi, 1))
            allEqual = false;
    }
    for (int c = 0; c < 3; ++c) {
        if (allEqual) {
            for (int v = 0; v < 256; ++v)
                plan.maps[c][v] = std::uint8_t(v);
            continue;
        }
        plan.maps[c] = EqualiseMap(plan.levels[c].lo, plan.levels[c].hi);
        for (int v = 0; v < 256; ++v)
            if (plan.maps[c][v] != v)
                plan.changes = true;
    }
    return plan;
}

bool AutoLevels(QImage& image, int threads)
{
    Picture pic;
    switch (image.format()) {
    case QImage::Format_RGB888:
        pic.layout = Layout::Rgb888;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        pic.layout = Layout::Xrgb32;
        break;
    default:
        return false;
    }
    pic.width = image.width();
    pic.height = image.height();
    if (pic.width <= 0 || pic.height <= 0)
        return false;
    const QImage& readOnly = image; // no copy of a shared picture unless it changes
    pic.read = readOnly.constBits();
    pic.readStride = readOnly.bytesPerLine();
    const std::int64_t pixels = std::int64_t(pic.width) * pic.height;

    // Called once, by one thread, after every histogram is counted.
    std::vector<std::array<LevelHistogram, 3>> counts;
    AutoLevelsPlan plan;
    bool writable = true;
    const auto decide = [&]() noexcept {
        std::array<LevelHistogram, 3> total{};
        for (const auto& part : counts)
            for (int c = 0; c < 3; ++c)
                for (int v = 0; v < 256; ++v)
                    total[c][v] += part[c][v];
        plan = PlanAutoLevels(total, pixels);
        if (!plan.changes)
            return;
        pic.write = image.bits(); // detaches a shared picture
        pic.writeStride = image.bytesPerLine();
        if (!pic.write) {
            writable = false;
            plan.changes = false;
        }
    };

    // The row blocks and threads of zk::forRowBlocks; the two phases below share
    // their threads, so they run their own loop over the blocks.
    const int blockRows = zk::rowBlockHeight(pic.height, pic.width);
    const int blocks = zk::rowBlockCount(pic.height, pic.width);
    const int workers = zk::rowBlockThreads(threads, pixels, blocks);
    counts.assign(std::size_t(workers), std::array<LevelHistogram, 3>{});

    // Counting takes blocks from the top down, mapping from the bottom up, so that the
    // blocks counted last, still in the caches, are mapped first. Both give the same
    // result whichever thread takes which block.
    const auto rowsOf = [&](int k) {
        return std::pair{k * blockRows, int(std::min<std::int64_t>(pic.height, std::int64_t(k + 1) * blockRows))};
    };
    std::atomic<int> nextCount{0};
    std::atomic<int> nextMap{blocks};
    const auto count = [&](int worker) {
        for (int k; (k = nextCount.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            const auto [begin, end] = rowsOf(k);
            CountRows(pic, begin, end, counts[std::size_t(worker)]);
        }
    };
    const auto map = [&] {
        if (!plan.changes)
            return;
        for (int k; (k = nextMap.fetch_sub(1, std::memory_order_relaxed) - 1) >= 0;) {
            const auto [begin, end] = rowsOf(k);
            MapRows(pic, begin, end, plan.maps);
        }
    };

    if (workers == 1) {
        count(0);
        decide();
        map();
        return writable;
    }

    std::barrier sync(workers, decide);
    std::vector<std::thread> started;
    started.reserve(std::size_t(workers - 1));
    for (int w = 1; w < workers; ++w) {
        try {
            started.emplace_back([&, w] {
                count(w);
                sync.arrive_and_wait();
                map();
            });
        } catch (const std::system_error&) {
            sync.arrive_and_drop(); // the other threads take its blocks
        }
    }
    count(0);
    sync.arrive_and_wait();
    map();
    for (auto& t : started)
        t.join();
    return writable;
}
