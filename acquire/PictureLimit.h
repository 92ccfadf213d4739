#pragma once
// How many pictures a study may hold, by its series layout (the study's SAlignment): the Video
// Capture and Scan For Images dialogs refuse new pictures beyond it.

#include <cstdint>

// 2 gives 4, 3 gives 2, 4 gives 18, 5 gives 5; any other value (1, the 4 x 5 layout, included) 20.
constexpr std::int32_t StudyPictureLimit(std::int32_t alignment) {
    switch (alignment) {
    case 2:
        return 4;
    case 3:
        return 2;
    case 4:
        return 18;
    case 5:
        return 5;
    default:
        return 20;
    }
}

class CPatientContext;

// The limit of the current study of `context` (20 when none is current).
std::int32_t CurrentStudyPictureLimit(CPatientContext& context);
