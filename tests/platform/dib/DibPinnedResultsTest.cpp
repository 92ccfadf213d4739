// Every pixel operation on generated pictures of both formats and of odd sizes, pinned by a checksum of
// the resulting block: the edit history replays operations on stored pictures, so a faster kernel must
// give exactly the bytes that the plain kernels gave when these checksums were taken.

#include "DibTestSupport.h"

#include "platform/dib/DibSimd.h"

#include <map>

using namespace dibtest;

namespace {

// FNV-1a over every byte of every result, in order.
struct Checksum {
    // The FNV-1a 64-bit offset basis. The product in Add wraps modulo 2^64.
    std::uint64_t value = 0xcbf29ce484222325ull;
    void Add(const CDib& dib) {
        // A leading 1 or 0 byte records whether the picture is empty, so an emptied result still
        // changes the sum even though no block bytes follow.
        Add(static_cast<std::uint8_t>(dib.IsEmpty() ? 0 : 1));
        if (!dib.IsEmpty())
            for (std::uint8_t b : *dib.GetHandle())
                Add(b);
    }
    void Add(std::uint8_t b) {
        // One FNV-1a step per byte: XOR in the byte, then multiply by the prime.
        value ^= b;
        value *= 0x100000001b3ull;
    }
};

// Gradients, noise, hard edges and runs of 0 and 255, so that rounding and clamping both show.
CDib Scene(int bits, int w, int h) {
    // The seed depends on size and format, so each scene differs. It is captured by reference and
    // advanced three times per pixel, so the values depend on the order in which MakePicture
    // visits the pixels.
    std::uint32_t seed = 0x9E3779B9u ^ static_cast<std::uint32_t>(w * 7919 + h * 104729 + bits);
    return MakePicture(bits, w, h, [&](int x, int y) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            // One xorshift step on the 32-bit seed.
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // The sum of a horizontal gradient scaled down per channel, a row and channel term
            // below 211, and noise of 0 to 15 from the seed's top four bits. `std::max` avoids a
            // division by zero when w is 1.
            int v = (x * 255) / std::max(w - 1, 1) / (c + 1) + (y * 97 + c * 40) % 211 +
                    static_cast<int>(seed >> 28);
            // Overrides that set diagonal runs to 255, scatter zeros, and fold the values in the
            // upper-right region, so the later clamp matters.
            if ((x + 2 * y + c) % 11 == 0)
                v = 255;
            else if ((x * y + c) % 13 == 0)
                v = 0;
            else if (x > w / 2 && y < h / 3)
                v = 250 - v / 9;
            // Clamped to 0 to 255 and stored as byte c.
            out |= static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << (8 * c);
        }
        return out;
    });
}

// Every level in every channel (the channels shifted against each other), then two noisy rows; 259
// wide so that the last pixels of a row come after a whole number of 16-byte blocks.
CDib Levels(int bits) {
    std::uint32_t seed = 12345;
    return MakePicture(bits, 259, 3, [&](int x, int y) {
        if (y == 0) {
            // Row 0 holds x modulo 256, so the 259 columns cover every level from 0 to 255 and
            // then 0, 1 and 2 again.
            const std::uint32_t v = static_cast<std::uint32_t>(x) & 0xFF;
            // 8-bit pixels take v as it is. In 24-bit, byte 1 holds v + 85 and byte 2 holds v +
            // 170, both modulo 256. For example, x = 200 gives 200, 29 and 114.
            return bits == 8 ? v : v | (((v + 85) & 0xFF) << 8) | (((v + 170) & 0xFF) << 16);
        }
        // One linear congruential step. The top 24 bits become the pixel.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    });
}

using Op = std::function<bool(CDib&)>;

struct Size {
    int w, h;
};

// The sizes include a single pixel and long, thin pictures in both directions.
const Size kGeometrySizes[] = {{1, 1}, {2, 3}, {37, 23}, {67, 45}, {130, 3}, {3, 130}};
// The filter sizes add 3x1 and 131x97.
const Size kFilterSizes[] = {{1, 1}, {2, 3}, {3, 1}, {37, 23}, {131, 97}};

// Each operation's checksum for one format: the operation run on a fresh copy of each given picture.
std::uint64_t RunOn(int bits, const std::vector<Size>& sizes, const Op& op) {
    Checksum sum;
    for (const Size s : sizes) {
        CDib dib = Scene(bits, s.w, s.h);
        // The success flag is summed before the block, so a change from refusing to accepting, or
        // back, also changes the checksum.
        sum.Add(static_cast<std::uint8_t>(op(dib)));
        // The resulting block follows its flag, so each size's result is hashed in the order of
        // `sizes`.
        sum.Add(dib);
    }
    return sum.value;
}

struct Pinned {
    std::string name;
    std::uint64_t bits8, bits24;
};

// Checks each entry with the AVX2 kernels (where the machine has them) and with the plain kernels that
// machines without AVX2 run: both must give the pinned bytes.
void ExpectPinned(const std::vector<Pinned>& table,
                  const std::function<std::uint64_t(int, const std::string&)>& run) {
    // AVX2 kernels run first, then the plain ones. The checks use EXPECT, so a mismatch does not
    // stop the loop and the reset after it is still reached.
    for (bool avx2 : {true, false}) {
        dib::SetAvx2Kernels(avx2);
        const char* kernels = avx2 ? "" : " with the plain kernels";
        for (const Pinned& p : table) {
            EXPECT_EQ(run(8, p.name), p.bits8) << p.name << " on 8-bit" << kernels;
            EXPECT_EQ(run(24, p.name), p.bits24) << p.name << " on 24-bit" << kernels;
        }
    }
    // The kernel switch is global state, so it is put back for the tests that follow.
    dib::SetAvx2Kernels(true);
}

} // namespace

TEST(DibPinned, Geometry) {
    const std::map<std::string, Op> ops = {
        {"Rotate90", [](CDib& d) { return d.Rotate90(); }},
        {"Rotate270", [](CDib& d) { return d.Rotate270(); }},
        {"Rotate180", [](CDib& d) { return d.Rotate180(); }},
        {"FlipHorz", [](CDib& d) { return d.FlipHorz(); }},
        {"FlipVert", [](CDib& d) { return d.FlipVert(); }},
    };
    // The sizes are copied into a vector for RunOn.
    const std::vector<Size> sizes(std::begin(kGeometrySizes), std::end(kGeometrySizes));
    ExpectPinned(
        {
            {"Rotate90", 0x78052dc920b31476ull, 0x9ff2553f68f53e9cull},
            {"Rotate270", 0x5599666f5d2d7ad6ull, 0xde57bddb7d3269eeull},
            {"Rotate180", 0x324f0e272d23a29dull, 0x1ac9591378d39d6aull},
            {"FlipHorz", 0x7b88f593597cfca5ull, 0x786f0cca03f73f5eull},
            {"FlipVert", 0x4f9f0000e9ba3dd5ull, 0x8eab6bfa360e7546ull},
        },
        [&](int bits, const std::string& name) { return RunOn(bits, sizes, ops.at(name)); });
}

TEST(DibPinned, Resize) {
    // Halving (even and odd sources), quarter, fits that change the aspect, slight changes, enlargements by
    // whole and broken factors, one axis only, and the extremes.
    struct Resize {
        Size from, to;
    };
    // Each group's pairs are hashed in order into one sum under the group's name.
    const std::vector<std::pair<std::string, std::vector<Resize>>> groups = {
        {"half",
         {{{64, 48}, {32, 24}},
          {{65, 49}, {32, 24}},
          {{63, 47}, {31, 23}},
          {{302, 200}, {151, 100}},
          {{4, 2}, {2, 1}},
          {{2, 2}, {1, 1}}}},
        {"quarter", {{{128, 96}, {32, 24}}, {{120, 160}, {30, 40}}, {{301, 203}, {75, 50}}}},
        {"fit",
         {{{130, 98}, {13, 29}},
          {{402, 300}, {100, 133}},
          {{200, 150}, {3, 2}},
          {{64, 48}, {33, 25}},
          {{64, 48}, {63, 47}},
          {{97, 61}, {40, 61}},
          {{37, 23}, {37, 5}},
          {{37, 23}, {11, 23}}}},
        {"enlarge",
         {{{64, 48}, {128, 96}},
          {{20, 10}, {60, 30}},
          {{37, 23}, {100, 61}},
          {{1, 1}, {5, 5}},
          {{5, 1}, {2, 1}},
          {{17, 1}, {40, 3}},
          {{64, 48}, {65, 49}},
          {{3, 2}, {301, 7}}}},
    };
    // Only the group whose name matches is run. Each pair starts from a fresh scene of the source
    // size.
    auto run = [&](int bits, const std::string& name) {
        Checksum sum;
        for (const auto& [group, list] : groups)
            if (group == name)
                for (const Resize& r : list) {
                    CDib dib = Scene(bits, r.from.w, r.from.h);
                    // Both the result of ChangeImageSize and the resulting block are hashed.
                    sum.Add(static_cast<std::uint8_t>(dib.ChangeImageSize(r.to.w, r.to.h)));
                    sum.Add(dib);
                }
        return sum.value;
    };
    ExpectPinned(
        {
            {"half", 0x9b18c18386858086ull, 0x17f25550ca18cd6eull},
            {"quarter", 0x7601ef0708114697ull, 0x07a6f53c3e0568dfull},
            {"fit", 0xb9644a6608697d26ull, 0x1f92401fde85fae6ull},
            {"enlarge", 0x822eb71ebcf2a2eaull, 0x6e4b47bcee65a0c6ull},
        },
        run);
}

TEST(DibPinned, Tone) {
    // Each entry runs on fresh copies of the levels picture; a list of values is run in turn into one sum.
    const std::map<std::string, std::function<void(int, Checksum&)>> ops = {
        {"AdjustBrightness -100..100",
         [](int bits, Checksum& sum) {
             // 201 values, each run on a fresh levels picture, so one edit never sees another's
             // result.
             for (int v = -100; v <= 100; ++v) {
                 CDib d = Levels(bits);
                 sum.Add(static_cast<std::uint8_t>(d.AdjustBrightness(v)));
                 sum.Add(d);
             }
         }},
        {"AdjustContrast -100..100",
         [](int bits, Checksum& sum) {
             for (int v = -100; v <= 100; ++v) {
                 CDib d = Levels(bits);
                 sum.Add(static_cast<std::uint8_t>(d.AdjustContrast(v)));
                 sum.Add(d);
             }
         }},
        {"CorrectGamma",
         [](int bits, Checksum& sum) {
             // The list includes 1.0 and the far values 0.01 and 100.
             for (double g : {1.6, 0.45, 2.2, 1.0, 0.01, 100.0}) {
                 CDib d = Levels(bits);
                 sum.Add(static_cast<std::uint8_t>(d.CorrectGamma(g)));
                 sum.Add(d);
             }
         }},
        {"Negative",
         [](int bits, Checksum& sum) {
             CDib d = Levels(bits);
             sum.Add(static_cast<std::uint8_t>(d.Negative()));
             sum.Add(d);
         }},
        {"AdjustColor",
         [](int bits, Checksum& sum) {
             // The first argument stays 0. The shifts reach plus and minus 255 and mix signs
             // across channels.
             const int shifts[][3] = {{0, 0, 0},    {10, 10, 10},   {-255, -255, -255}, {255, 255, 255},
                                      {10, -20, 5}, {255, -255, 0}, {-7, 3, 100},       {1, 0, 0}};
             for (const auto& s : shifts) {
                 CDib d = Levels(bits);
                 sum.Add(static_cast<std::uint8_t>(d.AdjustColor(0, s[0], s[1], s[2])));
                 sum.Add(d);
             }
         }},
        {"ChangeToGrayscale",
         [](int bits, Checksum& sum) {
             // The weights include sets that do not sum to 1: negative weights, a single channel,
             // and large values such as 16.
             const double weights[][3] = {{0.30, 0.59, 0.11},
                                          {0.299, 0.587, 0.114},
                                          {1, 0, 0},
                                          {0, 0, 1},
                                          {0.5, 0.5, 0.5},
                                          {-0.2, 1.1, 0.1},
                                          {1.0 / 3, 1.0 / 3, 1.0 / 3},
                                          {16, 16, 16},
                                          {-16, 0.25, 0.75}};
             for (const auto& w : weights) {
                 CDib d = Levels(bits);
                 sum.Add(static_cast<std::uint8_t>(d.ChangeToGrayscale(0, w[0], w[1], w[2])));
                 sum.Add(d);
             }
         }},
        {"ConvertFormat",
         [](int bits, Checksum& sum) {
             // Both target formats, one of which is the picture's own format.
             for (int to : {8, 24}) {
                 CDib d = Levels(bits);
                 sum.Add(static_cast<std::uint8_t>(d.ConvertFormat(to)));
                 sum.Add(d);
             }
         }},
    };
    ExpectPinned(
        {
            {"AdjustBrightness -100..100", 0xd9cba938ee88a1baull, 0x154f896b9a45b594ull},
            {"AdjustContrast -100..100", 0x540d52f6e8668094ull, 0xa8d875e985c0c105ull},
            {"CorrectGamma", 0x910294fb179819b4ull, 0xb44a723e98ef8417ull},
            {"Negative", 0xdefe44191472d755ull, 0x286059169d833d00ull},
            {"AdjustColor", 0xfe84adfadc7dcfedull, 0x36348e13aa08fb8eull},
            {"ChangeToGrayscale", 0x26d3ea9f17660ab8ull, 0xa96d1ceb1d432c1cull},
            {"ConvertFormat", 0x3f7a09e478c149d6ull, 0x7b77f37faa756a52ull},
        },
        [&](int bits, const std::string& name) {
            Checksum sum;
            ops.at(name)(bits, sum);
            return sum.value;
        });
}

TEST(DibPinned, Filters) {
    // The sizes and strengths include HighPass strength 10 and Embossment values from 0 to 1000.
    const std::map<std::string, Op> ops = {
        {"LowPass(3,1)", [](CDib& d) { return d.LowPass(3, 1); }},
        {"LowPass(5,1)", [](CDib& d) { return d.LowPass(5, 1); }},
        {"LowPass(7,1)", [](CDib& d) { return d.LowPass(7, 1); }},
        {"LowPass(3,4)", [](CDib& d) { return d.LowPass(3, 4); }},
        {"HighPass(3,1)", [](CDib& d) { return d.HighPass(3, 1); }},
        {"HighPass(5,2)", [](CDib& d) { return d.HighPass(5, 2); }},
        {"HighPass(7,10)", [](CDib& d) { return d.HighPass(7, 10); }},
        {"HighPass(3,10)", [](CDib& d) { return d.HighPass(3, 10); }},
        {"DifferenceEdegeDetect", [](CDib& d) { return d.DifferenceEdegeDetect(); }},
        {"MedianFilter", [](CDib& d) { return d.MedianFilter(); }},
        {"Embossment(100)", [](CDib& d) { return d.Embossment(100); }},
        {"Embossment(0)", [](CDib& d) { return d.Embossment(0); }},
        {"Embossment(37)", [](CDib& d) { return d.Embossment(37); }},
        {"Embossment(250)", [](CDib& d) { return d.Embossment(250); }},
        {"Embossment(1000)", [](CDib& d) { return d.Embossment(1000); }},
    };
    // The same filter sizes are used for every entry, each on a fresh scene.
    const std::vector<Size> sizes(std::begin(kFilterSizes), std::end(kFilterSizes));
    ExpectPinned(
        {
            {"LowPass(3,1)", 0xcd43c370a452b28dull, 0x50ddf765be0f5e53ull},
            {"LowPass(5,1)", 0xf512a91486e020a2ull, 0xed57844acd89b396ull},
            {"LowPass(7,1)", 0xefb9f2ebad31095cull, 0x72841cfa161105c5ull},
            {"LowPass(3,4)", 0x2c2cb339310ec2ccull, 0x47a19b53e5962fb5ull},
            {"HighPass(3,1)", 0x53a09b6ef9722232ull, 0x138af2d55861baf8ull},
            {"HighPass(5,2)", 0x1b81f7636d68c00aull, 0x7a249abf3e528366ull},
            {"HighPass(7,10)", 0x59a4668cffbb3174ull, 0x8e702257546c92e9ull},
            {"HighPass(3,10)", 0x9b4a766f8c20e882ull, 0xd6b257937eaa4103ull},
            {"DifferenceEdegeDetect", 0x32a2d74173c72e24ull, 0x87eeac7b6feabfbeull},
            {"MedianFilter", 0xbd21d6c78f11909eull, 0xf45354f05de791e3ull},
            {"Embossment(100)", 0xe4064d3003495cb5ull, 0xa28976752822772bull},
            {"Embossment(0)", 0xe3bc57e16aacf511ull, 0xbd74b4f5a2d2e015ull},
            {"Embossment(37)", 0xde48a9d4bdb44de0ull, 0x51081b5e305a8f9bull},
            {"Embossment(250)", 0x5f139e6e0d5808feull, 0xa7c107c8d5fe4ad6ull},
            {"Embossment(1000)", 0x91ea632465569646ull, 0x8856600f4b9043feull},
        },
        [&](int bits, const std::string& name) { return RunOn(bits, sizes, ops.at(name)); });
}
