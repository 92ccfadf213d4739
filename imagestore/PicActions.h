#pragma once
// A picture's edit history in memory. The stored pixels are never rewritten: each edit is an
// action, actions are grouped into saves, and the picture as shown is the stored pixels with the
// recorded actions replayed on them. A zero-filled PicActions{} is an empty history.
#include <cstdint>

enum PicActionType : std::uint32_t {
    PA_NONE = 0, // an empty slot; ends a save's list of actions
    PA_ROTATE90 = 10,
    PA_ROTATE180 = 11,
    PA_ROTATE270 = 12,
    PA_FLIPHORZ = 13,
    PA_FLIPVERT = 14,
    PA_BRIGHTNESS = 30, // value: brightness + 256
    PA_CONTRAST = 31,   // value: contrast + 256
    PA_COLOR = 32,      // value: three 9-bit fields, see EncodeColorValue
    PA_GRAYSCALE = 33,
    PA_GAMMA = 34,
    PA_NEGATIVE = 35,
    PA_LOWPASS = 50,
    PA_HIGHPASS = 51,
    PA_EDGE = 52,
    PA_MEDIAN = 53,
    PA_EMBOSS = 54,
};

enum PicSaveState : std::uint32_t {
    PSS_NORMAL = 0,
    PSS_PARTLY_UNDONE = 1, // some of its actions undone
    PSS_UNDONE = 2,        // the whole save undone
};

struct PicAction {
    PicActionType type = PA_NONE;
    std::int32_t value = 0;
};

inline constexpr std::uint32_t kMaxSaves = 10;
inline constexpr std::uint32_t kMaxActions = 50;
inline constexpr std::uint32_t kSaveTimeSize = 32;

struct PicSaveRecord {
    char saveTime[kSaveTimeSize] = {}; // NUL-terminated; always empty in practice
    std::uint32_t state = PSS_NORMAL;  // PicSaveState, in memory only
    std::uint32_t actionNum = 0;       // how many of its actions are applied (the cursor)
    PicAction actions[kMaxActions] = {};
};

struct PicActions {
    std::uint32_t saveNum = 0; // completed saves; also the index of the current save record
    PicSaveRecord saves[kMaxSaves] = {};
};

// PA_COLOR packs red, green and blue (each -255..255) biased by 256 into bits 0-8, 9-17, 18-26.
constexpr std::int32_t EncodeColorValue(int red, int green, int blue) {
    return (red + 256) + (green + 256) * 512 + (blue + 256) * 262144;
}
constexpr int ColorValueRed(std::int32_t value) {
    return (value & 511) - 256;
}
constexpr int ColorValueGreen(std::int32_t value) {
    return ((value >> 9) & 511) - 256;
}
constexpr int ColorValueBlue(std::int32_t value) {
    return ((value >> 18) & 511) - 256;
}
