/*
 * Supplies the process-wide correction library, a single instance created on first use that
 * forwards each interface call to the free functions of ScCorrection.h.
 */
#include "platform/xraycorr/CorrectionLibrary.h"

#include "platform/xraycorr/ScCorrection.h"

namespace {

// Forwards to the free functions of ScCorrection.h.
class BuiltInCorrectionLibrary final : public CorrectionLibrary {
public:
    void ScOffsetCorrection(std::uint16_t* image, const std::uint16_t* offset, std::int32_t width,
                            std::int32_t height) override {
        ::ScOffsetCorrection(image, offset, width, height);
    }
    void ScGainCorrection(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                          std::int32_t height, std::int32_t mode) override {
        ::ScGainCorrection(image, gain, width, height, mode);
    }
    void ScGainCorrectionPrepared(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                                  std::int32_t height, std::int32_t mode,
                                  const ScGainFactors& factors) override {
        // Prepared factors are used only when their count equals width times height of a non-empty
        // frame; e.g. 910 x 1450 needs 1,319,500 factors, and any other count or a zero or
        // negative size falls back to the full gain correction from `gain`.
        if (factors.count == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) &&
            width > 0 && height > 0)
            ::ScApplyGain(image, factors);
        else
            ::ScGainCorrection(image, gain, width, height, mode);
    }
    bool ScCorrectFrame(std::uint16_t* image, std::int32_t width, std::int32_t height,
                        const ScFrameSteps& steps) override {
        // The result is passed through, so whether callers skip the separate calls depends on the
        // free function's answer.
        return ::ScCorrectFrame(image, width, height, steps);
    }
    std::int16_t ScReadPixMap(const char* path, std::uint16_t* map, std::int32_t* count) override {
        return ::ScReadPixMap(path, map, count);
    }
    void ScPixelCorrection(std::uint16_t* image, std::int32_t width, std::int32_t height,
                           const std::uint16_t* map, std::int32_t count, std::int32_t radius) override {
        ::ScPixelCorrection(image, width, height, map, count, radius);
    }
};

} // namespace

CorrectionLibrary& CorrectionLibrary::BuiltIn() {
    // A function-local static is initialised once, even under concurrent first calls, and lives
    // until program exit.
    static BuiltInCorrectionLibrary library;
    return library;
}
