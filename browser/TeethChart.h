#pragma once
// The dental chart of the Teeth Location dialog and the text that stores its marks (ILocation of an
// image record): two-digit FDI tooth codes run together, all of the permanent set (11-18, 21-28,
// 31-38, 41-48) or all of the deciduous set (51-55, 61-65, 71-75, 81-85). Plain C++.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int kToothCount = 52;
inline constexpr int kPermanentToothCount = 32;
inline constexpr int kDeciduousToothCount = 20;
// The stored text: at most 64 characters; the 32 permanent codes fill it without a NUL.
inline constexpr std::size_t kTeethTextWidth = 64;

// Control ids of the chart's other boxes and buttons.
inline constexpr int kIdPermanentSet = 1038;
inline constexpr int kIdDeciduousSet = 1067;
inline constexpr int kIdPermanentLabel = 1129;
inline constexpr int kIdDeciduousLabel = 1130;
inline constexpr int kIdSaveTeeth = 1095;
inline constexpr int kIdGroupUpperLeft = 1131;
inline constexpr int kIdGroupUpperRight = 1132;
inline constexpr int kIdGroupLowerLeft = 1133;
inline constexpr int kIdGroupLowerRight = 1134;

enum class ToothSet { Permanent, Deciduous };

// One tooth box: its code, its control id and its place on the chart in dialog units (each box is
// 9 x 11). Deciduous boxes lie on top of the five permanent boxes nearest the midline.
struct ToothBox {
    int code;
    int controlId;
    int x;
    int y;
};
inline constexpr int kToothBoxWidth = 9;
inline constexpr int kToothBoxHeight = 11;

// The 52 boxes in code order: 11 to 18, 21 to 28, 31 to 38, 41 to 48, then 51 to 55, 61 to 65, 71 to
// 75, 81 to 85. Index i of this table is index i of every check array below.
const std::array<ToothBox, kToothCount>& ToothBoxes();

// The index of a code in ToothBoxes, or -1 for any number that is not one of the 52 codes.
int ToothIndexOf(int code);
constexpr bool IsDeciduousIndex(int index) {
    return index >= kPermanentToothCount;
}

using ToothChecks = std::array<bool, kToothCount>;

struct TeethMarks {
    ToothSet set = ToothSet::Permanent;
    ToothChecks checked{};
};

// Reads a stored text: the whole field or a shorter text, at most 64 bytes. A first character 5 to 8
// means the deciduous set, anything else (an empty text too) the permanent set. The text is read as
// pairs from its start; a pair of two ASCII digits that forms one of the 52 codes checks its box, also
// a box of the other set; any other pair (the NUL padding, an odd last character, bytes that are not
// digits) is ignored.
TeethMarks DecodeTeethLocation(std::string_view text);

// The codes of the checked boxes of `set`, in ascending order, run together; the other set's checks
// count for nothing.
std::string EncodeTeethLocation(ToothSet set, const ToothChecks& checked);
