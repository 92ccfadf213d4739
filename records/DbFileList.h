#pragma once
// The optional list of a patient load: the server paths of the images changed since the access
// time of the request, 128 NUL-padded bytes each.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DbFileList {
    static constexpr std::size_t kPathBytes = 128;
    std::uint32_t count = 0;
    std::vector<char> paths; // count * kPathBytes bytes; empty when count is 0

    std::string Path(std::size_t index) const;
};
