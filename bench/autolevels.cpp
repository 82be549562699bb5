// bench-links: order_rules
// AutoLevels on a 24-megapixel RGB picture in memory against one memcpy of the same
// buffer, each the best of several runs. Last line: "ratio <AutoLevels / memcpy>".
#include "order/rules/AutoLevels.h"
#include "BenchPhotos.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kRuns = 15;

// Calls run the given number of times and keeps the smallest result, so a slow first pass (cold
// caches, page faults) does not count; with zero runs it returns 1e300.
template <class F> double BestMs(int runs, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double ms = run();
        best = std::min(best, ms);
    }
    return best;
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    const QImage photo = bench::GradientPhoto(kWidth, kHeight);
    const std::size_t bytes = std::size_t(photo.sizeInBytes());
    // A separate copy that AutoLevels writes into, so photo stays the unchanged input for every
    // run and for the final comparison.
    QImage work = photo.copy();
    // Starting with the same byte count as the picture lets one memcpy fill it exactly.
    std::vector<std::uint8_t> target(bytes, 1); // touched, so no page faults are timed

    const double copyMs = BestMs(kRuns, [&] {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), photo.constBits(), bytes);
        return Since(start);
    });
    if (std::memcmp(target.data(), photo.constBits(), bytes) != 0) {
        std::fprintf(stderr, "memcpy gave a different buffer\n");
        return 1;
    }

    // Each run restores work from photo before the clock starts: the restore is not timed, and
    // every run levels the same unlevelled picture rather than an already corrected one.
    const auto levelsMs = [&](int threads, int runs) {
        return BestMs(runs, [&] {
            std::memcpy(work.bits(), photo.constBits(), bytes); // the same input every run
            const auto start = std::chrono::steady_clock::now();
            AutoLevels(work, threads);
            return Since(start);
        });
    };
    // Three single-thread runs are printed for reference; the ratio uses only the runs with 0
    // passed as the thread count.
    const double singleMs = levelsMs(1, 3);
    const double levels = levelsMs(0, kRuns);
    // work still holds the last run's output; if it equals the input, the levels correction
    // changed nothing.
    if (std::memcmp(work.constBits(), photo.constBits(), bytes) == 0) {
        std::fprintf(stderr, "the picture was not changed: the table pass did not run\n");
        return 1;
    }

    std::printf("picture %dx%d RGB888, %zu bytes, %u hardware threads\n", kWidth, kHeight, bytes,
                std::thread::hardware_concurrency());
    // bytes / ms / 1e6 is GB per second: for example 72,000,000 bytes in 10 ms gives 7.2 GB/s.
    std::printf("memcpy                  best of %2d: %8.2f ms (%.1f GB/s)\n", kRuns, copyMs, bytes / copyMs / 1e6);
    std::printf("AutoLevels, one thread  best of %2d: %8.2f ms\n", 3, singleMs);
    std::printf("AutoLevels              best of %2d: %8.2f ms\n", kRuns, levels);
    std::printf("ratio %.2f\n", levels / copyMs);
    return 0;
}
