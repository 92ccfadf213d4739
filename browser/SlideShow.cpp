/*
 * Parses the interval field into seconds, turns seconds into a timer period, and steps the Play
 * dialog's picture circle. SlideToPaint and OnTimer share m_index, the next picture, and m_shown,
 * the picture on screen. The first paint claims a picture, each tick claims the next one, and
 * every paint in between repeats m_shown.
 */
#include "browser/SlideShow.h"

#include <limits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

IntervalEntry ParseIntervalEntry(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    IntervalEntry entry;
    if (text.empty())
        return entry;
    std::uint64_t value = 0;
    bool tooLarge = false;
    // Digits are still checked after the limit is passed, so "99999999x" is NotANumber, not
    // OutOfRange.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return entry; // NotANumber
        if (!tooLarge) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            tooLarge = value > kMaxSlideIntervalSeconds;
        }
    }
    if (tooLarge) {
        entry.status = IntervalEntry::Status::OutOfRange;
        return entry;
    }
    entry.status = IntervalEntry::Status::Ok;
    entry.seconds = static_cast<std::uint32_t>(value);
    return entry;
}

std::optional<int> SlideTimerPeriodMs(std::uint32_t seconds) {
    const std::uint64_t ms = static_cast<std::uint64_t>(seconds) * 1000u;
    if (ms > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // Example: 3 seconds gives 3000 and 0 gives 0, which is raised to 10. 2147483 gives
    // 2147483000, below the int maximum, while 2147484 gives none.
    return ms < kMinSlidePeriodMs ? kMinSlidePeriodMs : static_cast<int>(ms);
}

SlideShow::SlideShow(int count) : m_count(count) {}

// Advance is reached only after Plays() holds, so m_count is at least 1 and the modulo never
// divides by zero.
void SlideShow::Advance() {
    m_index = (m_index + 1) % m_count;
}

std::optional<int> SlideShow::SlideToPaint() {
    if (!Plays())
        return std::nullopt;
    if (m_firstPaint) {
        m_firstPaint = false;
        m_shown = m_index;
        Advance();
    }
    return m_shown;
}

bool SlideShow::OnTimer() {
    if (!Plays())
        return false;
    m_shown = m_index;
    Advance();
    return true;
}
