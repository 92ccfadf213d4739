#pragma once
// The zoom view's scaled copy of its picture: made once for a picture and a size, and kept until
// either changes, so a paint only copies the visible part of it. Plain C++.

#include "platform/dib/Dib.h"

#include <cstdint>

class ZoomedPicture {
public:
    // `picture` resized to width x height. `version` tells a changed picture from the one the copy
    // was made of (a picture edited in place keeps its address). Empty for an empty picture or size.
    const CDib& Get(const CDib& picture, std::uint64_t version, std::int32_t width, std::int32_t height);
    void Clear();
    // Whether a copy is held.
    bool Holds() const { return !m_scaled.IsEmpty(); }
    // How many copies were made, for the tests.
    std::uint64_t Builds() const { return m_builds; }

private:
    CDib m_scaled;
    const CDib* m_source = nullptr;
    std::uint64_t m_version = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint64_t m_builds = 0;
};
