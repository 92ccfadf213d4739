#pragma once
#include <cstdint>

// How the control sockets would be used. Nothing in the workstation writes it: all zero for the run.
struct CtrlSocketConfig {
    std::int32_t mode = 0;
    std::uint32_t localIp = 0;  // host byte order; 0 is any address
    std::uint32_t targetIp = 0; // host byte order
};

extern CtrlSocketConfig g_ctrlSocketConfig;

// The control port that the server would listen on and the client would connect to.
constexpr std::uint16_t kCtrlSocketPort = 8898;
