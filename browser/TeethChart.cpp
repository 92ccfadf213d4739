/*
 * Maps FDI tooth codes to chart boxes and indexes, and converts between the stored ILocation text
 * and the 52 check flags. Box builds kBoxes at compile time in code order, so a code's position in
 * the table equals ToothIndexOf(code). Decode relies on this to set flags, and Encode relies on it
 * to emit codes in ascending order.
 */
#include "browser/TeethChart.h"

namespace {

constexpr int kUpperRowY = 27;
constexpr int kLowerRowY = 53;
constexpr int kLeftGroupX = 5;
constexpr int kRightGroupX = 92;
constexpr int kBoxPitch = 10;

// Quadrants 1, 4, 5 and 8 lie on the chart's left, counted from the midline leftwards; 2, 3, 6 and 7
// on its right, counted rightwards. 1, 2, 5 and 6 are the upper jaw.
constexpr ToothBox Box(int code, int controlId) {
    const int quadrant = code / 10;
    const int tooth = code % 10;
    const bool left = quadrant == 1 || quadrant == 4 || quadrant == 5 || quadrant == 8;
    const bool upper = quadrant == 1 || quadrant == 2 || quadrant == 5 || quadrant == 6;
    // Left boxes run outwards from the midline: 11 gets x 75 and 18 gets x 5. Right boxes start at
    // 92, so 21 is at 92 and 28 at 162.
    const int x = left ? kLeftGroupX + kBoxPitch * (8 - tooth) : kRightGroupX + kBoxPitch * (tooth - 1);
    return ToothBox{code, controlId, x, upper ? kUpperRowY : kLowerRowY};
}

constexpr std::array<ToothBox, kToothCount> kBoxes = {
    Box(11, 1041), Box(12, 1040), Box(13, 1072), Box(14, 1042), Box(15, 1071), Box(16, 1070), Box(17, 1069),
    Box(18, 1068), Box(21, 1043), Box(22, 1044), Box(23, 1045), Box(24, 1046), Box(25, 1050), Box(26, 1047),
    Box(27, 1048), Box(28, 1049), Box(31, 1059), Box(32, 1060), Box(33, 1061), Box(34, 1062), Box(35, 1066),
    Box(36, 1063), Box(37, 1064), Box(38, 1065), Box(41, 1057), Box(42, 1056), Box(43, 1055), Box(44, 1058),
    Box(45, 1054), Box(46, 1053), Box(47, 1052), Box(48, 1051), Box(51, 1076), Box(52, 1075), Box(53, 1074),
    Box(54, 1077), Box(55, 1073), Box(61, 1078), Box(62, 1079), Box(63, 1080), Box(64, 1081), Box(65, 1082),
    Box(71, 1088), Box(72, 1089), Box(73, 1090), Box(74, 1091), Box(75, 1092), Box(81, 1086), Box(82, 1085),
    Box(83, 1084), Box(84, 1087), Box(85, 1083),
};

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

const std::array<ToothBox, kToothCount>& ToothBoxes() {
    return kBoxes;
}

int ToothIndexOf(int code) {
    const int quadrant = code / 10;
    const int tooth = code % 10;
    // Rejects 10 and below, quadrant 9 and up, and a tooth digit of 0 such as 20.
    if (code < 11 || quadrant > 8 || tooth < 1)
        return -1;
    if (quadrant <= 4)
        return tooth <= 8 ? (quadrant - 1) * 8 + tooth - 1 : -1;
    // Deciduous codes follow the 32 permanent ones: 51 gives 32 and 85 gives 32 + 15 + 4 = 51,
    // while tooth digits 6 to 9 give -1.
    return tooth <= 5 ? kPermanentToothCount + (quadrant - 5) * 5 + tooth - 1 : -1;
}

TeethMarks DecodeTeethLocation(std::string_view text) {
    if (text.size() > kTeethTextWidth)
        text = text.substr(0, kTeethTextWidth);
    TeethMarks marks;
    if (!text.empty() && text[0] >= '5' && text[0] <= '8')
        marks.set = ToothSet::Deciduous;
    // The condition i + 1 < size stops before a lone last character. In "11x213" the pair "x2" is
    // skipped, but 11 and 13 still check their boxes.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        if (!IsAsciiDigit(text[i]) || !IsAsciiDigit(text[i + 1]))
            continue;
        const int index = ToothIndexOf((text[i] - '0') * 10 + (text[i + 1] - '0'));
        if (index >= 0)
            marks.checked[static_cast<std::size_t>(index)] = true;
    }
    return marks;
}

std::string EncodeTeethLocation(ToothSet set, const ToothChecks& checked) {
    const int first = set == ToothSet::Permanent ? 0 : kPermanentToothCount;
    const int end = set == ToothSet::Permanent ? kPermanentToothCount : kToothCount;
    std::string text;
    for (int i = first; i < end; ++i) {
        // Every code is two digits, so the 32 permanent codes give at most 64 characters, the
        // field's width.
        if (checked[static_cast<std::size_t>(i)])
            text += std::to_string(kBoxes[static_cast<std::size_t>(i)].code);
    }
    return text;
}
