#pragma once
// The slide show of the Play dialog without its window: which picture a paint shows, the circle
// the timer drives, and the interval entry with the timer period it gives. Plain C++.

#include <cstdint>
#include <optional>
#include <string_view>

// The longest interval the slide timer can run: its period is a 32-bit signed count of milliseconds.
inline constexpr std::uint32_t kMaxSlideIntervalSeconds = 2147483;
// A shorter period would keep the user-interface thread busy with slide changes.
inline constexpr int kMinSlidePeriodMs = 10;
inline constexpr std::uint32_t kDefaultSlideIntervalSeconds = 3;

// The interval field read back as an unsigned decimal number of seconds: blanks around the digits are
// allowed, anything else (an empty field, a sign, letters) is not a number; a number the timer
// cannot run is out of range.
struct IntervalEntry {
    enum class Status { Ok, NotANumber, OutOfRange };
    Status status = Status::NotANumber;
    std::uint32_t seconds = 0;
};
IntervalEntry ParseIntervalEntry(std::string_view text);

// The timer period of an interval: seconds x 1000 computed in 64 bits, at least kMinSlidePeriodMs;
// none beyond kMaxSlideIntervalSeconds.
std::optional<int> SlideTimerPeriodMs(std::uint32_t seconds);

class SlideShow {
public:
    // The number of pictures to play (cells 0 to count - 1); outside 1 to 20 nothing is shown.
    explicit SlideShow(int count);

    bool Plays() const { return m_count >= 1 && m_count <= 20; }
    int Count() const { return m_count; }

    // The picture a paint shows, or none. The first paint takes the next picture (0) and moves on;
    // every later paint shows the picture shown last, as the window may be repainted at any time.
    std::optional<int> SlideToPaint();
    // A timer tick: the next picture becomes the shown one and the circle moves on (0, 1, ...,
    // count - 1, 0, ...). True when the window is to be repainted.
    bool OnTimer();

    // The picture shown last (none before the first paint or tick), and the next one.
    std::optional<int> Shown() const { return m_shown; }
    int NextIndex() const { return m_index; }

private:
    void Advance();

    int m_count = 0;
    int m_index = 0;
    bool m_firstPaint = true;
    std::optional<int> m_shown;
};
