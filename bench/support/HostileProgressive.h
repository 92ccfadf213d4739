#pragma once
// Progressive JPEG frames of about a hundred kilobytes at most that would cost a decoder a gigabyte
// or many seconds, for the benchmarks of their refusal by the JPEG loader and the DICOM reader: frames
// whose data codes their smallest component alone, and a frame of more than a thousand scans.

#include "tests/support/ProgressiveJpeg.h"

#include <vector>

namespace benchsupport {

struct HostileProgressive {
    const char* name;
    testsupport::ProgressiveStreamSpec spec;
};

inline const std::vector<HostileProgressive>& HostileProgressiveFrames() {
    static const std::vector<HostileProgressive> frames = {
        {"13376 x 13376, luminance 4x4, only Cb coded",
         {13376, 13376, {{4, 4, false}, {1, 1, true}, {1, 1, false}}, 0}},
        {"13376 x 13376, 4:2:0, only Cb coded",
         {13376, 13376, {{2, 2, false}, {1, 1, true}, {1, 1, false}}, 0}},
        {"7150 x 7150, 4:4:4, only Y coded", {7150, 7150, {{1, 1, true}, {1, 1, false}, {1, 1, false}}, 0}},
        {"5000 x 5000 grey, 1215 scans", {5000, 5000, {{}}, 1214}},
    };
    return frames;
}

} // namespace benchsupport
