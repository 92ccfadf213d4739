#include "platform/xray/XrayPhantom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBackground = 3600.0; // open field: full exposure
constexpr double kTeeth = 3;

// Attenuation of one tooth at (u, v): u across the tooth from -1 to 1, v down the frame from
// 0 (top) to 1 (bottom). The crown is an ellipse at the top with a dense enamel rim, the root
// tapers below it to the apex, and the pulp (less dense) runs from the crown down the root.
double ToothAttenuation(double u, double v) {
    double crown = 0.0;
    const double cv = (v - 0.25) / 0.17;
    const double r = u * u / 0.81 + cv * cv;
    if (r <= 1.0) {
        crown = 2100.0 * std::sqrt(1.0 - r);
        if (r > 0.55 && v < 0.27)
            crown += 650.0; // enamel
    }
    double root = 0.0;
    if (v > 0.30 && v < 0.92) {
        const double half = 0.62 * (0.92 - v) / 0.62; // narrows to the apex
        if (std::fabs(u) < half) {
            const double q = u / half;
            root = 1700.0 * std::sqrt(1.0 - q * q);
        }
    }
    double a = std::max(crown, root);
    const double pv = (v - 0.28) / 0.07;
    const bool chamber = u * u / 0.09 + pv * pv <= 1.0;
    const bool canal = v > 0.28 && v < 0.88 && std::fabs(u) < 0.07 * (0.90 - v) / 0.62 + 0.015;
    if (chamber || canal)
        a -= 550.0;
    return std::max(a, 0.0);
}

} // namespace

std::uint16_t XrayPhantom::SampleAt(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    const double fx = (x + 0.5) / width;
    const double fy = (y + 0.5) / height;
    // The teeth stand side by side, each in a third of the width.
    const double slot = fx * kTeeth;
    const double u = (slot - std::floor(slot) - 0.5) * 2.4;
    double value = kBackground - ToothAttenuation(u, fy);
    // A falling exposure toward the frame's edges, as a real source gives.
    const double dx = fx - 0.5;
    const double dy = fy - 0.5;
    value *= 1.0 - 0.25 * (dx * dx + dy * dy);
    return static_cast<std::uint16_t>(std::clamp(value, 0.0, static_cast<double>(kMaxSample)));
}

std::vector<std::uint8_t> XrayPhantom::Generate(int width, int height, std::size_t padBytes) {
    if (width <= 0 || height <= 0)
        return std::vector<std::uint8_t>(padBytes, 0);
    const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> frame(samples * 2 + padBytes, 0);
    std::uint32_t noise = 0x2545F491u; // a fixed seed: every frame is the same
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int jitter = static_cast<int>((noise >> 24) % 41) - 20;
            const int value =
                std::clamp(SampleAt(x, y, width, height) + jitter, 0, static_cast<int>(kMaxSample));
            frame[i++] = static_cast<std::uint8_t>(value >> 8);
            frame[i++] = static_cast<std::uint8_t>(value & 0xFF);
        }
    }
    return frame;
}
