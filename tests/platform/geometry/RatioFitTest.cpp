#include "platform/geometry/RatioFit.h"

#include "tests/support/RectPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FitCase {
    const char* name;
    Rect in;
    double ratio;
    Rect whole; // FitRectToAspect: the same whole number of pixels off both ends
    Rect edges; // FitRectToAspectEdges: each new edge truncated on its own
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FitsBothWays) {
    const FitCase& c = GetParam();
    Rect r = c.in;
    FitRectToAspect(r, c.ratio);
    EXPECT_EQ(r, c.whole);
    EXPECT_EQ(FitRectToAspectEdges(c.in, c.ratio), c.edges);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, FitTest,
    ::testing::Values(
        FitCase{"WideToSquare", {0, 0, 200, 100}, 1.0, {50, 0, 150, 100}, {50, 0, 150, 100}},
        FitCase{"SquareToFourThirdsTruncatesHalfExcess",
                {0, 0, 100, 100},
                4.0 / 3.0,
                {0, 12, 100, 88},
                {0, 12, 100, 87}},
        FitCase{"HalfPixelExcess", {0, 0, 101, 100}, 1.0, {0, 0, 101, 100}, {0, 0, 100, 100}},
        FitCase{"NegativeCoordinates", {-101, -50, 0, 50}, 1.0, {-101, -50, 0, 50}, {-100, -50, 0, 50}},
        FitCase{
            "ExactRatioTakesVerticalBranch", {10, 20, 50, 50}, 4.0 / 3.0, {10, 20, 50, 50}, {10, 20, 50, 50}},
        FitCase{"EmptyUnchanged", {0, 0, 0, 0}, 1.5, {0, 0, 0, 0}, {0, 0, 0, 0}},
        FitCase{"ZeroHeightLosesHalfWidthEachSide", {0, 0, 7, 0}, 2.0, {3, 0, 4, 0}, {3, 0, 3, 0}},
        FitCase{"ZeroWidthLosesHalfHeightEachSide", {0, 0, 0, 9}, 0.5, {0, 4, 0, 5}, {0, 4, 0, 4}},
        FitCase{"InvertedTakenAsEmpty", {50, 50, 10, 10}, 1.0, {50, 50, 50, 50}, {50, 50, 50, 50}},
        FitCase{"NotANumberRatioUnchanged", {0, 0, 200, 100}, kNaN, {0, 0, 200, 100}, {0, 0, 200, 100}},
        FitCase{"InfiniteRatioUnchanged", {0, 0, 200, 100}, kInf, {0, 0, 200, 100}, {0, 0, 200, 100}},
        FitCase{"ZeroRatioUnchanged", {0, 0, 200, 100}, 0.0, {0, 0, 200, 100}, {0, 0, 200, 100}},
        FitCase{"TinyRatio", {0, 0, 100, 100}, 1e-300, {50, 0, 50, 100}, {50, 0, 50, 100}},
        FitCase{"HugeRatio", {0, 0, 100, 100}, 1e300, {0, 50, 100, 50}, {0, 50, 100, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over many sizes and ratios: the fit stays inside, is centred to the pixel, and is at most one
// pixel per side off the exact ratio in the trimmed dimension.
TEST(AspectFit, SweepStaysInsideCentredAndClose) {
    const double ratios[] = {0.25, 0.5, 0.75, 1.0, 4.0 / 3.0, 1.5, 5.0 / 3.0, 2.0, 3.7};
    for (std::int32_t w = 0; w <= 300; w += 7) {
        for (std::int32_t h = 0; h <= 300; h += 11) {
            for (const double ratio : ratios) {
                const Rect in{-20, 30, -20 + w, 30 + h};
                Rect r = in;
                FitRectToAspect(r, ratio);
                SCOPED_TRACE(::testing::Message() << in << " ratio " << ratio << " -> " << r);
                ASSERT_GE(r.Width(), 0);
                ASSERT_GE(r.Height(), 0);
                ASSERT_EQ(r.left - in.left, in.right - r.right);
                ASSERT_EQ(r.top - in.top, in.bottom - r.bottom);
                // Either the full height with a width just over h × ratio, or the full width with a
                // height just over w ÷ ratio.
                const bool widthTrimmed =
                    r.Height() == in.Height() && r.Width() >= h * ratio - 1e-9 && r.Width() < h * ratio + 2;
                const bool heightTrimmed =
                    r.Width() == in.Width() &&
                    (h == 0 || (r.Height() >= w / ratio - 1e-9 && r.Height() < w / ratio + 2));
                ASSERT_TRUE(widthTrimmed || heightTrimmed);
                const Rect e = FitRectToAspectEdges(in, ratio);
                ASSERT_GE(e.left, in.left);
                ASSERT_GE(e.top, in.top);
                ASSERT_LE(e.right, in.right);
                ASSERT_LE(e.bottom, in.bottom);
                ASSERT_LE(std::abs(e.Width() - r.Width()),
                          2); // truncation toward zero moves edges left of 0 the other way
                ASSERT_LE(std::abs(e.Height() - r.Height()), 2);
            }
        }
    }
}

} // namespace
