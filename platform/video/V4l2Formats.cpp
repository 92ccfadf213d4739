/*
 * Chooses a capture format that the conversion path can handle. kConvertible lists the accepted
 * pixel formats and, by their position, the preference among them. PackedBytesPerPixel gives the
 * bytes per pixel of packed layouts. ExpandStepwise turns a stepwise size range into a short list
 * of concrete sizes. ChooseFormat keeps the current format when it is still offered and usable,
 * and otherwise takes the best-ranked offered format.
 */
#include "platform/video/V4l2Formats.h"

#include "platform/video/FrameLayout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <linux/videodev2.h>
#include <tuple>

namespace v4l2formats {

namespace {

// Source formats of libv4lconvert, in order of preference.
constexpr std::array kConvertible{
    // no conversion or a plain reorder
    V4L2_PIX_FMT_BGR24,
    V4L2_PIX_FMT_RGB24,
    V4L2_PIX_FMT_BGR32,
    V4L2_PIX_FMT_RGB32,
    V4L2_PIX_FMT_XBGR32,
    V4L2_PIX_FMT_XRGB32,
    V4L2_PIX_FMT_ABGR32,
    V4L2_PIX_FMT_ARGB32,
    V4L2_PIX_FMT_RGB565,
    // packed and planar YUV
    V4L2_PIX_FMT_YUYV,
    V4L2_PIX_FMT_UYVY,
    V4L2_PIX_FMT_YVYU,
    V4L2_PIX_FMT_NV12,
    V4L2_PIX_FMT_NV16,
    V4L2_PIX_FMT_NV61,
    V4L2_PIX_FMT_YUV420,
    V4L2_PIX_FMT_YVU420,
    V4L2_PIX_FMT_M420,
    V4L2_PIX_FMT_HM12,
    V4L2_PIX_FMT_NV12_16L16,
    V4L2_PIX_FMT_HSV24,
    V4L2_PIX_FMT_HSV32,
    // compressed
    V4L2_PIX_FMT_MJPEG,
    V4L2_PIX_FMT_JPEG,
    V4L2_PIX_FMT_PJPG,
    V4L2_PIX_FMT_JPGL,
    // grey
    V4L2_PIX_FMT_GREY,
    V4L2_PIX_FMT_Y16,
    V4L2_PIX_FMT_Y16_BE,
    V4L2_PIX_FMT_Y10BPACK,
    V4L2_PIX_FMT_Y6,
    V4L2_PIX_FMT_Y4,
    // raw Bayer
    V4L2_PIX_FMT_SBGGR8,
    V4L2_PIX_FMT_SGBRG8,
    V4L2_PIX_FMT_SGRBG8,
    V4L2_PIX_FMT_SRGGB8,
    V4L2_PIX_FMT_SBGGR10,
    V4L2_PIX_FMT_SGBRG10,
    V4L2_PIX_FMT_SGRBG10,
    V4L2_PIX_FMT_SRGGB10,
    V4L2_PIX_FMT_SBGGR10P,
    V4L2_PIX_FMT_SGBRG10P,
    V4L2_PIX_FMT_SGRBG10P,
    V4L2_PIX_FMT_SRGGB10P,
    V4L2_PIX_FMT_SBGGR16,
    V4L2_PIX_FMT_SGBRG16,
    V4L2_PIX_FMT_SGRBG16,
    V4L2_PIX_FMT_SRGGB16,
    // formats of particular webcam chips
    V4L2_PIX_FMT_SPCA501,
    V4L2_PIX_FMT_SPCA505,
    V4L2_PIX_FMT_SPCA508,
    V4L2_PIX_FMT_SPCA561,
    V4L2_PIX_FMT_SN9C10X,
    V4L2_PIX_FMT_SN9C20X_I420,
    V4L2_PIX_FMT_SN9C2028,
    V4L2_PIX_FMT_PAC207,
    V4L2_PIX_FMT_MR97310A,
    V4L2_PIX_FMT_JL2005BCD,
    V4L2_PIX_FMT_SQ905C,
    V4L2_PIX_FMT_OV511,
    V4L2_PIX_FMT_OV518,
    V4L2_PIX_FMT_STV0680,
    V4L2_PIX_FMT_CIT_YYVYUY,
    V4L2_PIX_FMT_KONICA420,
    V4L2_PIX_FMT_SE401,
    V4L2_PIX_FMT_CPIA1,
};

// The list is in increasing area, so the largest size on the grid can be appended after these and
// still come last.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 9> kCommonSizes{{
    {160, 120},
    {320, 240},
    {352, 288},
    {640, 480},
    {800, 600},
    {1024, 768},
    {1280, 720},
    {1280, 960},
    {1920, 1080},
}};

bool OnGrid(std::int32_t v, std::int32_t lo, std::int32_t hi, std::int32_t step) {
    // A step of 0 or 1 accepts every value in range; otherwise the value must be a whole number of
    // steps above lo, so lo 16 with step 8 accepts 640 but not 644.
    return v >= lo && v <= hi && (step <= 1 || (v - lo) % step == 0);
}

std::int64_t Area(const VideoFormat& f) {
    // Widened before the multiply so that large sizes cannot overflow 32 bits.
    return std::int64_t{f.width} * f.height;
}

} // namespace

bool IsConvertible(std::uint32_t pixelFormat) {
    return std::find(kConvertible.begin(), kConvertible.end(), pixelFormat) != kConvertible.end();
}

std::uint32_t PackedBytesPerPixel(std::uint32_t pixelFormat) {
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_RGB32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_XRGB32:
    case V4L2_PIX_FMT_ABGR32:
    case V4L2_PIX_FMT_ARGB32:
    case V4L2_PIX_FMT_HSV32:
        return 4;
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_HSV24:
        return 3;
    case V4L2_PIX_FMT_RGB565:
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_Y16:
    case V4L2_PIX_FMT_Y16_BE:
    case V4L2_PIX_FMT_SBGGR16:
    case V4L2_PIX_FMT_SGBRG16:
    case V4L2_PIX_FMT_SGRBG16:
    case V4L2_PIX_FMT_SRGGB16:
    case V4L2_PIX_FMT_SBGGR10:
    case V4L2_PIX_FMT_SGBRG10:
    case V4L2_PIX_FMT_SGRBG10:
    case V4L2_PIX_FMT_SRGGB10:
        return 2;
    case V4L2_PIX_FMT_GREY:
    case V4L2_PIX_FMT_SBGGR8:
    case V4L2_PIX_FMT_SGBRG8:
    case V4L2_PIX_FMT_SGRBG8:
    case V4L2_PIX_FMT_SRGGB8:
        return 1;
    default:
        // 0 for every format not listed, the planar and compressed ones among them.
        return 0;
    }
}

int Preference(std::uint32_t pixelFormat) {
    const auto it = std::find(kConvertible.begin(), kConvertible.end(), pixelFormat);
    // Unknown formats rank after every known one, taking an index equal to the list size.
    return it == kConvertible.end() ? static_cast<int>(kConvertible.size())
                                    : static_cast<int>(it - kConvertible.begin());
}

std::vector<std::pair<std::int32_t, std::int32_t>> ExpandStepwise(std::int32_t minW, std::int32_t maxW,
                                                                  std::int32_t stepW, std::int32_t minH,
                                                                  std::int32_t maxH, std::int32_t stepH) {
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    // The range is clamped to 1..kMaxSide first; if it is empty after that, no sizes are returned.
    maxW = std::min(maxW, framelayout::kMaxSide);
    maxH = std::min(maxH, framelayout::kMaxSide);
    minW = std::max(minW, 1);
    minH = std::max(minH, 1);
    if (minW > maxW || minH > maxH)
        return sizes;
    for (const auto& [w, h] : kCommonSizes)
        if (OnGrid(w, minW, maxW, stepW) && OnGrid(h, minH, maxH, stepH))
            sizes.emplace_back(w, h);
    // The largest size on the grid.
    const std::int32_t topW = stepW > 1 ? minW + (maxW - minW) / stepW * stepW : maxW;
    const std::int32_t topH = stepH > 1 ? minH + (maxH - minH) / stepH * stepH : maxH;
    // Appended unless the last common size already is that size; a common size equal to the top
    // size is always the last one accepted, so no size appears twice.
    if (sizes.empty() || sizes.back() != std::pair{topW, topH})
        sizes.emplace_back(topW, topH);
    return sizes;
}

std::optional<VideoFormat> ChooseFormat(const std::vector<VideoFormat>& offered,
                                        const std::optional<VideoFormat>& current) {
    // The current format is kept as it is when it is still offered and convertible, so reopening a
    // device does not change its format.
    if (current && IsConvertible(current->pixelFormat) &&
        std::find(offered.begin(), offered.end(), *current) != offered.end())
        return *current;
    std::optional<VideoFormat> best;
    // Ranks by a tuple, smaller first: same size as the current format, then closeness of the area
    // to 640x480, then position in kConvertible. With no current format, 640x480 MJPEG (distance
    // 0) beats 1280x720 YUYV (distance 614400).
    const auto rank = [&](const VideoFormat& f) {
        const bool sameSize = current && f.width == current->width && f.height == current->height;
        const std::int64_t distance = std::llabs(Area(f) - std::int64_t{640} * 480);
        return std::tuple{sameSize ? 0 : 1, distance, Preference(f.pixelFormat)};
    };
    for (const VideoFormat& f : offered) {
        if (!IsConvertible(f.pixelFormat) || f.width <= 0 || f.height <= 0)
            continue;
        // A strict comparison keeps the earlier offered format when two rank equal.
        if (!best || rank(f) < rank(*best))
            best = f;
    }
    return best;
}

} // namespace v4l2formats
