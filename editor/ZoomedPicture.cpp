/*
 * Keeps one scaled copy of a picture, keyed by the source's address, a version, and the target
 * size. Get rebuilds the copy only when any part of that key changes. Clear forgets the key, so
 * the next Get always rebuilds.
 */
#include "editor/ZoomedPicture.h"

const CDib& ZoomedPicture::Get(const CDib& picture, std::uint64_t version, std::int32_t width,
                               std::int32_t height) {
    const bool same = m_source == &picture && m_version == version && m_width == width && m_height == height;
    if (same)
        return m_scaled;
    // The old copy goes first, so the two never take memory together.
    m_scaled.Destroy();
    m_source = &picture;
    m_version = version;
    m_width = width;
    m_height = height;
    // The key is stored before this check, so later calls with the same empty picture or size
    // return the empty copy without trying again.
    if (picture.IsEmpty() || width <= 0 || height <= 0)
        return m_scaled;
    m_scaled = std::move(*picture.Clone());
    // A failed resize leaves the copy empty, but it still counts as a build.
    if (!m_scaled.ChangeImageSize(width, height))
        m_scaled.Destroy();
    ++m_builds;
    return m_scaled;
}

void ZoomedPicture::Clear() {
    m_scaled.Destroy();
    m_source = nullptr;
    m_version = 0;
    m_width = 0;
    m_height = 0;
}
