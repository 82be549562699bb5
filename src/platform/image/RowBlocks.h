#pragma once
// Runs work over the rows of a picture in blocks, on several threads.
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace zk {

// Calls work(begin, end) once for every block of rows [begin, end) that together
// cover 0..rows, each block on one of at most `threads` threads (0: as many as the
// machine has cores, fewer for a small picture; 1: the calling thread only). Blocks
// hold about 64k pixels, so that a thread the system holds back delays the others
// by one block at most. Returns once every block is done.
//
// `percent`, when given, is raised from 0 to 100 as blocks finish; another thread
// may read it meanwhile. A result that does not depend on which thread takes which
// block is the same for every thread count.
void forRowBlocks(int rows, qint64 rowPixels, int threads, const std::function<void(int begin, int end)>& work,
                  std::atomic<int>* percent = nullptr);

// The number of blocks forRowBlocks cuts `rows` rows into, and the rows of block k.
int rowBlockCount(int rows, qint64 rowPixels);
int rowBlockHeight(int rows, qint64 rowPixels);
// The threads forRowBlocks uses for `blocks` blocks of `pixels` pixels in all
// when asked for `threads` (0: the machine's cores, fewer for a small picture).
int rowBlockThreads(int threads, qint64 pixels, int blocks);

} // namespace zk
