#pragma once
// Camera buttons among the machine's input devices: every /dev/input/event* node that reports
// the camera key (KEY_CAMERA), as the handpiece buttons and the snapshot buttons of video
// devices do. Nodes that cannot be opened (no permission) are left out.

#include "platform/cambutton/CamButtonSource.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class EvdevCamButtonSource final : public CamButtonSource {
public:
    static constexpr const char* kInputFolder = "/dev/input";

    explicit EvdevCamButtonSource(std::string folder = kInputFolder);

    std::vector<CamButtonInterface> EnumerateInterfaces() override;
    std::unique_ptr<CamButtonDevice> Open(const CamButtonInterface& device) override;

    // The "eventN" entries of `folder`, by number; none when the folder cannot be read.
    static std::vector<std::string> ListEventNodes(const std::string& folder);
    // Whether bit `code` is set in a capability bit mask as EVIOCGBIT fills it.
    static bool HasBit(std::span<const std::uint8_t> bits, unsigned code);

private:
    std::string m_folder;
};
