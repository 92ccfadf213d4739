#pragma once
// Large pictures are worked on in bands of rows spread over a small pool of threads. Every operation
// computes each output row from the same inputs whatever the split, so the result never depends on
// the number of threads.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace dib {

// The most threads one operation may use: 0 (the default) means one per core, 1 the calling thread
// alone. Values are bounded to 0..16.
void SetThreadLimit(int threads);
int ThreadLimit(); // the effective limit, 1..16

// The least work (in bytes of rows) worth a band of its own; below twice that a picture stays on the
// calling thread. Tests lower it to split small pictures.
inline constexpr std::size_t kDefaultMinBandBytes = std::size_t{1} << 20;
void SetMinBandBytes(std::size_t bytes);

// The number of bands ForEachBand makes of these rows, and where band i of them starts (band i covers
// [BandStart(rows, bands, i), BandStart(rows, bands, i + 1))).
int BandCount(std::int32_t rows, std::size_t bytesPerRow);
std::int32_t BandStart(std::int32_t rows, int bands, int i);

// Calls work(first, last) for exactly `bands` bands of rows, as ForEachBand does; when the pool is not
// free the bands run one after the other on the calling thread, first band first.
void RunBands(std::int32_t rows, int bands,
              const std::function<void(std::int32_t first, std::int32_t last)>& work);

// Calls work(first, last) for consecutive bands of rows that together cover [0, rows), and returns
// when every band is done. `bytesPerRow` is the work per row, which decides how many bands are worth
// making. Bands run on the pool and on the calling thread; a call made from inside a band, or while
// another thread's call is running, runs all its bands on its own thread.
void ForEachBand(std::int32_t rows, std::size_t bytesPerRow,
                 const std::function<void(std::int32_t first, std::int32_t last)>& work);

} // namespace dib
