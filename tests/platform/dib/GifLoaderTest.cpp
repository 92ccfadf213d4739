// CGif: files written by giflib itself, and bad files.

#include "DibTestSupport.h"
#include "LibraryFixtures.h"

#include "platform/dib/ImageLoaders.h"

using namespace dibtest;

namespace {

// The local table differs from the global one in every entry, so a result shows which table
// decoded the frame.
const std::vector<std::uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030};
const std::vector<std::uint32_t> kOther = {0x111111, 0xABCDEF, 0x777700, 0x00AAAA};

// Cycles the four indices across the picture, for example (1, 1) to 3.
int Index(int x, int y) {
    return (x + 2 * y) % 4;
}

GifFrame Frame(int w, int h, bool interlace, std::vector<std::uint32_t> local,
               std::function<int(int, int)> index) {
    GifFrame f;
    f.width = w;
    f.height = h;
    f.interlace = interlace;
    f.localMap = std::move(local);
    f.index = std::move(index);
    return f;
}

class GifFiles : public ScratchDir {};

} // namespace

// Only the 256-entry grey table loads as an 8-bit picture; every other table gives 24-bit.
TEST_F(GifFiles, FirstFrameWithItsColours) {
    std::vector<std::uint32_t> greys;
    for (std::uint32_t i = 0; i < 256; ++i)
        greys.push_back(Grey(i));
    struct Case {
        const char* name;
        std::vector<std::uint32_t> global;
        std::vector<GifFrame> frames;
        bool control;
        int bits;
        PixelFn expected;
    };
    // The interlaced case's 13 rows put rows in each interlace pass, and the row-dependent colour
    // checks that they come back in picture order; in the last case the second frame, all index 3,
    // must not show.
    const std::vector<Case> cases = {
        {"global colours",
         kColours,
         {Frame(5, 3, false, {}, Index)},
         true,
         24,
         [](int x, int y) { return kColours[static_cast<std::size_t>(Index(x, y))]; }},
        {"grey table",
         greys,
         {Frame(7, 2, false, {}, [](int x, int y) { return x * 30 + y; })},
         false,
         8,
         [](int x, int y) { return Grey(static_cast<std::uint32_t>(x * 30 + y)); }},
        {"interlaced",
         kColours,
         {Frame(3, 13, true, {}, [](int, int y) { return y % 4; })},
         true,
         24,
         [](int, int y) { return kColours[static_cast<std::size_t>(y % 4)]; }},
        {"local table first",
         kColours,
         {Frame(5, 3, false, kOther, Index)},
         true,
         24,
         [](int x, int y) { return kOther[static_cast<std::size_t>(Index(x, y))]; }},
        {"only local table",
         {},
         {Frame(5, 3, false, kOther, Index)},
         false,
         24,
         [](int x, int y) { return kOther[static_cast<std::size_t>(Index(x, y))]; }},
        {"first of two frames",
         kColours,
         {Frame(5, 3, false, {}, Index), Frame(5, 3, false, {}, [](int, int) { return 3; })},
         true,
         24,
         [](int x, int y) { return kColours[static_cast<std::size_t>(Index(x, y))]; }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteGif("in.gif", c.global, c.frames, c.control)) << c.name;
        CGif gif;
        ASSERT_TRUE(gif.Load("in.gif")) << c.name;
        EXPECT_EQ(gif.GetDib()->GetBitCount(), c.bits) << c.name;
        EXPECT_EQ(Differences(*gif.GetDib(), c.frames[0].width, c.frames[0].height, c.expected), "")
            << c.name;
    }
}

TEST_F(GifFiles, TruncatedAndBrokenFilesFail) {
    std::vector<std::uint32_t> greys;
    for (std::uint32_t i = 0; i < 256; ++i)
        greys.push_back(Grey(i));
    // A hashed pattern gives data that barely compresses, so each cut below lands inside the
    // picture data.
    ASSERT_TRUE(WriteGif("noise.gif", greys, {Frame(60, 40, false, {}, [](int x, int y) {
                             return static_cast<int>((x * 2654435761u + y * 40503u) >> 7) & 0xFF;
                         })}));
    const std::string good = Get("noise.gif");
    // Thirteen bytes are the signature and logical screen descriptor, and 768 the 256 entries of
    // the global table, so that cut ends just before the first frame.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"signature only", good.substr(0, 6)},
        {"screen only", good.substr(0, 13 + 768)},
        {"half", good.substr(0, good.size() / 2)},
        {"all but the end", good.substr(0, good.size() - 20)},
        {"not a GIF", std::string(100, 'G')},
    };
    for (const auto& [name, data] : files) {
        Put("bad.gif", data);
        CGif gif;
        EXPECT_FALSE(gif.Load("bad.gif")) << name;
        // A failed load may leave no picture or an empty one, but never a partial picture.
        EXPECT_TRUE(gif.GetDib() == nullptr || gif.GetDib()->IsEmpty()) << name;
    }
    CGif gif;
    EXPECT_FALSE(gif.Load("absent.gif"));
}
