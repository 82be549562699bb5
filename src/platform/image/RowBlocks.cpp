/*
 * Splits a picture's rows into blocks of about 64k pixels and runs a callback over them on worker
 * threads plus the calling thread. rowBlockHeight and rowBlockCount fix the block layout, and
 * rowBlockThreads picks how many threads run. forRowBlocks hands out block indices through a
 * shared atomic counter, so each block is claimed by exactly one thread. An optional atomic
 * percentage rises as blocks finish and is set to 100 at the end.
 */
#include "platform/image/RowBlocks.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace zk {

namespace {
constexpr qint64 kBlockPixels = 1 << 16;
// In automatic mode a thread is added only for each 262,144 pixels of the picture, with at most
// kMaxThreads threads in all.
constexpr qint64 kMinPixelsPerThread = 1 << 18;
constexpr int kMaxThreads = 16;
} // namespace

int rowBlockHeight(int rows, qint64 rowPixels)
{
    // Example: rows of 1,000 pixels give 65,536 / 1,000 = 65 rows per block. A row wider than
    // 65,536 pixels still gets one row per block, a rowPixels of zero or less counts as 1, and the
    // height never exceeds the row count.
    return int(std::clamp<qint64>(kBlockPixels / std::max<qint64>(rowPixels, 1), 1, std::max(rows, 1)));
}

int rowBlockCount(int rows, qint64 rowPixels)
{
    if (rows <= 0)
        return 0;
    const int h = rowBlockHeight(rows, rowPixels);
    // Rounds up. Example: 1,000 rows at 65 rows per block give 16 blocks, the last holding 25
    // rows.
    return (rows + h - 1) / h;
}

int rowBlockThreads(int threads, qint64 pixels, int blocks)
{
    int n = threads;
    if (n <= 0) {
        const int machine = int(std::max(1u, std::thread::hardware_concurrency()));
        // Example: 4000×3000 is 12,000,000 pixels, and 12,000,000 / 262,144 = 45, so an 8-core
        // machine uses 8 threads. A 300×300 picture (90,000 pixels) gets 1.
        n = int(std::min<qint64>({machine, kMaxThreads, std::max<qint64>(1, pixels / kMinPixelsPerThread)}));
    }
    // Even an explicit request is held between one thread and one thread per block.
    return std::clamp(n, 1, std::max(blocks, 1));
}

void forRowBlocks(int rows, qint64 rowPixels, int threads, const std::function<void(int, int)>& work,
                  std::atomic<int>* percent)
{
    if (percent)
        percent->store(0);
    const int blocks = rowBlockCount(rows, rowPixels);
    if (blocks == 0) {
        if (percent)
            percent->store(100);
        return;
    }
    const int blockRows = rowBlockHeight(rows, rowPixels);
    const int n = rowBlockThreads(threads, qint64(rows) * std::max<qint64>(rowPixels, 1), blocks);

    std::atomic<int> next{0};
    std::atomic<int> done{0};
    const auto run = [&] {
        // Each pass claims the next unclaimed block index. A thread leaves the loop once the
        // counter has passed the last block.
        for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            const int begin = k * blockRows;
            // The last block is cut at `rows`, so block ends never run past the picture.
            work(begin, std::min(rows, begin + blockRows));
            const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (percent) {
                // Only ever raised: a thread that stalls between its block and this store
                // must not pull back what a later block already reported.
                const int p = int(qint64(finished) * 100 / blocks);
                // Retries only while the stored value is lower than `p`. A failed
                // compare_exchange_weak reloads `seen`, so a higher value stored meanwhile ends
                // the loop.
                for (int seen = percent->load(std::memory_order_relaxed);
                     seen < p && !percent->compare_exchange_weak(seen, p, std::memory_order_relaxed);) {
                }
            }
        }
    };
    std::vector<std::thread> started;
    started.reserve(std::size_t(n - 1));
    // Only n-1 threads are started, because the calling thread runs blocks as well.
    for (int t = 1; t < n; ++t) {
        try {
            started.emplace_back(run);
        } catch (const std::system_error&) {
            break; // the threads already running take the remaining blocks
        }
    }
    // With n = 1, or when no thread could be started, the calling thread does every block alone.
    run();
    // Joining every started thread makes all blocks complete before the final 100 is stored and
    // the function returns.
    for (auto& t : started)
        t.join();
    if (percent)
        percent->store(100);
}

} // namespace zk
