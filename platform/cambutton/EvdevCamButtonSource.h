#pragma once
// Camera buttons among the machine's input devices: every /dev/input/event* node that reports
// the camera key (KEY_CAMERA), as the handpiece buttons and the snapshot buttons of video
// devices do; or only the device the settings name (CamButtonDevice), when they name one.
// A node that cannot be opened (most often: no permission to read input devices) is left out and
// reported on standard error with the reason, once per node in the process's life; so is a named
// device that is missing or does not report the camera key.

#include "platform/cambutton/CamButtonSource.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class EvdevCamButtonSource final : public CamButtonSource {
public:
    static constexpr const char* kInputFolder = "/dev/input";

    // `namedDevice`: a name under `folder`/by-id, or a path; empty for every node of `folder`.
    explicit EvdevCamButtonSource(std::string folder = kInputFolder, std::string namedDevice = {});

    std::vector<CamButtonInterface> EnumerateInterfaces() override;
    std::unique_ptr<CamButtonDevice> Open(const CamButtonInterface& device) override;

    // The "eventN" entries of `folder`, by number; none when the folder cannot be read.
    static std::vector<std::string> ListEventNodes(const std::string& folder);
    // Whether bit `code` is set in a capability bit mask as EVIOCGBIT fills it.
    static bool HasBit(std::span<const std::uint8_t> bits, unsigned code);

private:
    std::vector<CamButtonInterface> EnumerateNamed();

    std::string m_folder;
    std::string m_named; // the named device's path; empty when none is named
};
