#include "platform/dib/SampleRange.h"

#include <bit>

namespace dib {

SampleRange RobustRange(const SampleHistogram& histogram) {
    std::uint64_t count = 0;
    for (std::uint64_t n : histogram)
        count += n;
    // The brightest thousandth (rounded down, so a small picture keeps every sample) is set aside.
    const std::uint64_t setAside = count / 1000;
    std::uint64_t above = 0;
    std::uint32_t top = 0;
    for (std::uint32_t v = static_cast<std::uint32_t>(histogram.size()); v-- > 0;) {
        if (histogram[v] == 0)
            continue;
        if (above + histogram[v] > setAside) {
            top = v;
            break;
        }
        above += histogram[v];
    }
    SampleRange range;
    range.low = 0;
    range.high = static_cast<std::int32_t>((1u << std::bit_width(top)) - 1);
    if (range.high == 0)
        range.high = 1; // an all-black picture stays black
    return range;
}

} // namespace dib
