#pragma once
// The correction library as its callers see it: the four calls of ScCorrection.h behind an
// interface, so that a test can put a recording stand-in in place of the library.

#include <cstdint>

struct ScGainFactors;
struct ScFrameSteps;

class CorrectionLibrary {
public:
    virtual ~CorrectionLibrary() = default;

    virtual void ScOffsetCorrection(std::uint16_t* image, const std::uint16_t* offset, std::int32_t width,
                                    std::int32_t height) = 0;
    virtual void ScGainCorrection(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                                  std::int32_t height, std::int32_t mode) = 0;
    // The gain correction with `factors` made beforehand by ScPrepareGain from the same `gain` samples,
    // so that a frame need not repeat the work that depends on the gain image alone. A library that
    // has no use for them corrects from `gain` as ScGainCorrection does.
    virtual void ScGainCorrectionPrepared(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                                          std::int32_t height, std::int32_t mode,
                                          const ScGainFactors& factors) {
        (void)factors;
        ScGainCorrection(image, gain, width, height, mode);
    }
    // Every step of one frame in a single pass, as ScCorrectFrame (ScCorrection.h) defines it; false when
    // the library does not do it that way (the default), and the caller makes the separate calls.
    virtual bool ScCorrectFrame(std::uint16_t* image, std::int32_t width, std::int32_t height,
                                const ScFrameSteps& steps) {
        (void)image, (void)width, (void)height, (void)steps;
        return false;
    }
    // 0 when the map was read.
    virtual std::int16_t ScReadPixMap(const char* path, std::uint16_t* map, std::int32_t* count) = 0;
    virtual void ScPixelCorrection(std::uint16_t* image, std::int32_t width, std::int32_t height,
                                   const std::uint16_t* map, std::int32_t count, std::int32_t radius) = 0;

    // The library of ScCorrection.h; it keeps no state, so one instance serves every caller.
    static CorrectionLibrary& BuiltIn();
};
