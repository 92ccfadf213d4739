/*
 * Normalises a requested control value to one the control accepts, and renders a fourcc code as
 * four printable characters.
 */
#include "platform/video/VideoTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

std::int32_t ClampControlValue(const VideoControl& control, std::int32_t value) {
    switch (control.type) {
    case VideoControlType::Boolean:
        return value != 0 ? 1 : 0;
    case VideoControlType::Button:
        return 0;
    case VideoControlType::Menu: {
        if (control.menu.empty())
            return control.value;
        // The entry nearest to the value; ties go to the lower entry.
        auto best = control.menu.front().first;
        for (const auto& [entry, label] : control.menu) {
            // Distances are taken in 64 bits so entries at opposite ends of the int32 range cannot
            // overflow; the strict less-than keeps the earlier entry on a tie.
            if (std::llabs(std::int64_t{entry} - value) < std::llabs(std::int64_t{best} - value))
                best = entry;
        }
        return best;
    }
    case VideoControlType::Integer:
        break;
    }
    const std::int64_t lo = std::min(control.minimum, control.maximum);
    const std::int64_t hi = std::max(control.minimum, control.maximum);
    std::int64_t v = std::clamp<std::int64_t>(value, lo, hi);
    if (control.step > 1) {
        // Rounds half up to the grid; e.g. range 0..10, step 4, value 10 gives 3 steps, 12, which
        // exceeds hi and drops back to 8.
        const std::int64_t steps = (v - lo + control.step / 2) / control.step;
        v = lo + steps * control.step;
        if (v > hi)
            v -= control.step;
    }
    return static_cast<std::int32_t>(v);
}

std::string FourccToString(std::uint32_t fourcc) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte becomes the first character; bytes outside printable ASCII show as '.'.
        const char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return text;
}
