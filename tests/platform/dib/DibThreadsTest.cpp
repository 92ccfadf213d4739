// Bands of rows over the pool: every row exactly once, nested and concurrent calls, and every picture
// operation giving the same bytes on one thread and on several.

#include "DibTestSupport.h"

#include "platform/dib/DibThreads.h"

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

using namespace dibtest;

namespace {

// Restores the defaults after each test, so the other tests run as the program does.
class DibThreads : public ::testing::Test {
protected:
    void TearDown() override {
        dib::SetThreadLimit(0);
        dib::SetMinBandBytes(dib::kDefaultMinBandBytes);
    }
};

struct Band {
    std::int32_t first, last;
    bool operator<(const Band& o) const { return first < o.first; }
};

std::vector<Band> BandsOf(std::int32_t rows, std::size_t bytesPerRow) {
    std::mutex m;
    std::vector<Band> bands;
    dib::ForEachBand(rows, bytesPerRow, [&](std::int32_t first, std::int32_t last) {
        std::lock_guard lock(m);
        bands.push_back({first, last});
    });
    std::sort(bands.begin(), bands.end());
    return bands;
}

} // namespace

TEST_F(DibThreads, BandsCoverEveryRowOnce) {
    dib::SetThreadLimit(4);
    dib::SetMinBandBytes(100);
    struct Case {
        std::int32_t rows;
        std::size_t bytesPerRow;
        std::size_t bands;
    };
    for (const Case c :
         {Case{1, 1000, 1}, {3, 1000, 3}, {7, 1000, 4}, {1000, 1, 4}, {10, 10, 1}, {10, 20, 2}}) {
        const std::vector<Band> bands = BandsOf(c.rows, c.bytesPerRow);
        ASSERT_EQ(bands.size(), c.bands) << c.rows << " rows of " << c.bytesPerRow;
        std::int32_t next = 0;
        for (const Band& b : bands) {
            EXPECT_EQ(b.first, next);
            EXPECT_LT(b.first, b.last);
            next = b.last;
        }
        EXPECT_EQ(next, c.rows);
    }
    EXPECT_TRUE(BandsOf(0, 1000).empty());
    dib::SetThreadLimit(1);
    EXPECT_EQ(BandsOf(1000, 1000).size(), 1u);
}

TEST_F(DibThreads, NestedAndConcurrentCallsFinish) {
    dib::SetThreadLimit(4);
    dib::SetMinBandBytes(1);
    std::atomic<int> rows{0};
    auto nested = [&] {
        dib::ForEachBand(8, 1, [&](std::int32_t first, std::int32_t last) {
            for (std::int32_t y = first; y < last; ++y)
                dib::ForEachBand(5, 1, [&](std::int32_t a, std::int32_t b) { rows += b - a; });
        });
    };
    std::thread other([&] {
        for (int i = 0; i < 20; ++i)
            nested();
    });
    for (int i = 0; i < 20; ++i)
        nested();
    other.join();
    EXPECT_EQ(rows.load(), 2 * 20 * 8 * 5);
}

TEST_F(DibThreads, EveryOperationGivesTheSameBytesOnAnyNumberOfThreads) {
    const std::vector<std::pair<const char*, std::function<bool(CDib&)>>> ops = {
        {"brightness", [](CDib& d) { return d.AdjustBrightness(-37); }},
        {"contrast", [](CDib& d) { return d.AdjustContrast(41); }},
        {"colour", [](CDib& d) { return d.AdjustColor(0, 10, -20, 5); }},
        {"grey", [](CDib& d) { return d.ChangeToGrayscale(0, 0.30, 0.59, 0.11); }},
        {"to 24-bit", [](CDib& d) { return d.ConvertFormat(24); }},
        {"gamma", [](CDib& d) { return d.CorrectGamma(1.6); }},
        {"negative", [](CDib& d) { return d.Negative(); }},
        {"half", [](CDib& d) { return d.ChangeImageSize(d.GetWidth() / 2, d.GetHeight() / 2); }},
        {"fit", [](CDib& d) { return d.ChangeImageSize(31, 45); }},
        {"enlarge", [](CDib& d) { return d.ChangeImageSize(203, 150); }},
        {"rotate 90", [](CDib& d) { return d.Rotate90(); }},
        {"rotate 270", [](CDib& d) { return d.Rotate270(); }},
        {"rotate 180", [](CDib& d) { return d.Rotate180(); }},
        {"flip", [](CDib& d) { return d.FlipHorz() && d.FlipVert(); }},
        {"low pass", [](CDib& d) { return d.LowPass(5, 2); }},
        {"high pass", [](CDib& d) { return d.HighPass(3, 4); }},
        {"edges", [](CDib& d) { return d.DifferenceEdegeDetect(); }},
        {"median", [](CDib& d) { return d.MedianFilter(); }},
        {"emboss", [](CDib& d) { return d.Embossment(100); }},
    };
    dib::SetMinBandBytes(64);
    for (int bits : {8, 24})
        for (const auto& [name, op] : ops) {
            std::mt19937 rng(static_cast<unsigned>(bits));
            const PixelFn random = [&](int, int) { return static_cast<std::uint32_t>(rng()) & 0xFFFFFFu; };
            const CDib original = MakePicture(bits, 101, 67, random);
            dib::SetThreadLimit(1);
            std::unique_ptr<CDib> alone = original.Clone();
            ASSERT_TRUE(op(*alone)) << name;
            for (int threads : {2, 3, 7}) {
                dib::SetThreadLimit(threads);
                std::unique_ptr<CDib> split = original.Clone();
                ASSERT_TRUE(op(*split)) << name;
                EXPECT_TRUE(SameBlock(*alone, *split))
                    << name << " on " << bits << "-bit, " << threads << " threads";
            }
        }
}

namespace {

// A picture held by an object of the thread that outlives the thread's spare blocks: it is
// destroyed after them when the thread ends, as a static picture is after main returns.
struct LatePicture {
    CDib picture;
};
thread_local LatePicture t_latePicture;

} // namespace

TEST(DibBlocks, PictureDestroyedAfterItsThreadsSparesIsFreedSafely) {
    std::thread([] {
        LatePicture& late = t_latePicture; // made before the spares, so destroyed after them
        CDib first;
        ASSERT_TRUE(first.Create(1024, 1024, 8)); // a large block: kept as a spare when freed
        first.Destroy();
        ASSERT_TRUE(late.picture.Create(1024, 1024, 8));
    }).join();
    SUCCEED(); // a fault would be reported by the address sanitizer when the thread ended
}
