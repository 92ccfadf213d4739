/*
 * Splits a run of rows into bands and runs them in parallel on one shared worker pool, which is
 * created on first use and torn down at exit. BandCount sizes the split from the thread limit, a
 * minimum number of bytes per band and the row count. RunBands hands the bands to the pool, where
 * the caller and the workers pull band indices under one mutex. Work runs serially on the calling
 * thread instead when there is a single band, when the thread is already inside a band, or when
 * another thread's job holds the pool.
 */
#include "platform/dib/DibThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace dib {
namespace {

constexpr int kMostThreads = 16;

std::atomic<int> g_limit{0};
std::atomic<std::size_t> g_minBandBytes{kDefaultMinBandBytes};
// Set while a thread runs bands, so a nested RunBands or ForEachBand runs inline instead of
// waiting on the pool it is itself serving.
thread_local bool t_inBand = false;

// Workers wait for a job, take its bands one at a time until none is left, and report when done.
class Pool {
public:
    ~Pool() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Runs `bands` bands of `work` over `threads` threads, the caller's included; false when another
    // thread's job holds the pool.
    bool Run(int bands, int threads, const std::function<void(int)>& band) {
        // A second job never blocks here; its caller runs its bands itself.
        std::unique_lock runLock(m_runMutex, std::try_to_lock);
        if (!runLock.owns_lock())
            return false;
        {
            std::lock_guard lock(m_mutex);
            // The pool only grows; the caller counts as one of `threads`.
            while (static_cast<int>(m_threads.size()) < threads - 1)
                m_threads.emplace_back([this] { WorkerLoop(); });
            m_band = &band;
            m_bands = bands;
            m_next = 0;
            m_pending = bands;
            // Caps how many sleeping workers join this generation. With seven workers and threads
            // = 3, only two wake; the rest keep waiting.
            m_helpers = threads - 1;
            ++m_generation;
        }
        m_wake.notify_all();
        TakeBands();
        std::unique_lock lock(m_mutex);
        // Waits for bands finished, not just taken, because `band` lives on the caller's stack.
        m_done.wait(lock, [this] { return m_pending == 0; });
        m_band = nullptr;
        return true;
    }

private:
    void WorkerLoop() {
        std::uint64_t seen = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            // A worker joins each generation at most once.
            m_wake.wait(lock, [&] { return m_stopping || (m_generation != seen && m_helpers > 0); });
            if (m_stopping)
                return;
            seen = m_generation;
            --m_helpers;
            lock.unlock();
            TakeBands();
            lock.lock();
        }
    }

    void TakeBands() {
        t_inBand = true;
        for (;;) {
            int index;
            const std::function<void(int)>* band;
            {
                std::lock_guard lock(m_mutex);
                if (m_band == nullptr || m_next >= m_bands)
                    break;
                index = m_next++;
                band = m_band;
            }
            (*band)(index);
            bool last;
            {
                std::lock_guard lock(m_mutex);
                last = --m_pending == 0;
            }
            if (last)
                m_done.notify_all();
        }
        t_inBand = false;
    }

    std::mutex m_runMutex; // one job at a time
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_band = nullptr;
    int m_bands = 0, m_next = 0, m_pending = 0, m_helpers = 0;
    std::uint64_t m_generation = 0;
    bool m_stopping = false;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

void SetThreadLimit(int threads) {
    g_limit = std::clamp(threads, 0, kMostThreads);
}

int ThreadLimit() {
    const int limit = g_limit;
    if (limit > 0)
        return limit;
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may report 0; the clamp turns that into 1.
    return std::clamp(cores, 1, kMostThreads);
}

void SetMinBandBytes(std::size_t bytes) {
    g_minBandBytes = std::max<std::size_t>(bytes, 1);
}

int BandCount(std::int32_t rows, std::size_t bytesPerRow) {
    if (rows <= 0)
        return 0;
    const std::size_t total = static_cast<std::size_t>(rows) * std::max<std::size_t>(bytesPerRow, 1);
    // For example, 100 rows of 1000 bytes with a 20000-byte minimum gives 5; with a limit of 8
    // that makes 5 bands.
    const auto worth = static_cast<std::int64_t>(total / g_minBandBytes);
    const auto bands = static_cast<int>(std::min<std::int64_t>({ThreadLimit(), worth, rows}));
    return std::max(bands, 1);
}

std::int32_t BandStart(std::int32_t rows, int bands, int i) {
    // Computed in 64 bits so rows * i cannot overflow. For 10 rows in 3 bands the starts are 0, 3,
    // 6 and 10.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(rows) * i / bands);
}

void RunBands(std::int32_t rows, int bands,
              const std::function<void(std::int32_t first, std::int32_t last)>& work) {
    if (rows <= 0 || bands <= 0)
        return;
    const std::function<void(int)> band = [&](int i) {
        work(BandStart(rows, bands, i), BandStart(rows, bands, i + 1));
    };
    if (bands >= 2 && !t_inBand && ThePool().Run(bands, bands, band))
        return;
    for (int i = 0; i < bands; ++i)
        band(i);
}

void ForEachBand(std::int32_t rows, std::size_t bytesPerRow,
                 const std::function<void(std::int32_t first, std::int32_t last)>& work) {
    const int bands = BandCount(rows, bytesPerRow);
    if (bands < 2 || t_inBand) {
        if (rows > 0)
            work(0, rows);
        return;
    }
    RunBands(rows, bands, work);
}

} // namespace dib
