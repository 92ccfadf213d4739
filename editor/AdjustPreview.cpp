/*
 * Loads the dialog's source picture once and rebuilds every preview from a fresh copy of it before
 * applying the adjustment, so each call starts from the unchanged source. LoadSource must succeed
 * before BrightContrast or Color produce anything; without a source they empty the preview and
 * return. WritePreviewSource is the editor's side, writing the file that LoadSource reads.
 */
#include "editor/AdjustPreview.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool AdjustPreview::LoadSource(const std::string& path, std::string* error) {
    // The old source is dropped first, so a failed load leaves no source rather than the previous
    // picture.
    m_source.Destroy();
    std::string reason;
    if (!m_source.Load(path, &reason)) {
        m_source.Destroy();
        if (error)
            *error = reason.empty() ? "the file does not read" : reason;
        return false;
    }
    return true;
}

bool AdjustPreview::CopySource(CDib& preview) const {
    if (m_source.IsEmpty()) {
        preview.Destroy();
        return false;
    }
    const bool sameShape = !preview.IsEmpty() && preview.GetWidth() == m_source.GetWidth() &&
                           preview.GetHeight() == m_source.GetHeight() &&
                           preview.GetBitCount() == m_source.GetBitCount();
    // Only the pixel bytes are copied, stride times height taken from the source, so a preview of
    // the same shape is overwritten in place without a new allocation.
    if (sameShape) {
        // The pixels only: header and colour table agree already.
        const std::size_t bytes = m_source.GetStride() * static_cast<std::size_t>(m_source.GetHeight());
        std::memcpy(preview.GetBits(), m_source.GetBits(), bytes);
        return true;
    }
    preview = std::move(*m_source.Clone());
    return true;
}

void AdjustPreview::BrightContrast(CDib& preview, int brightness, int contrast) const {
    if (!CopySource(preview))
        return;
    preview.AdjustBrightness(brightness);
    preview.AdjustContrast(contrast);
}

void AdjustPreview::Color(CDib& preview, int red, int green, int blue) const {
    if (!CopySource(preview))
        return;
    preview.AdjustColor(0, red, green, blue);
}

bool WritePreviewSource(const CDib& picture, const std::string& path, std::string* error) {
    // A removal that fails because the file is absent (ENOENT) is not an error. Removal comes
    // before the empty check, so even a call without a picture leaves no old file behind.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
        if (error)
            *error = std::string("the old file could not be removed: ") + std::strerror(errno);
        return false;
    }
    if (picture.IsEmpty()) {
        if (error)
            *error = "there is no picture";
        return false;
    }
    if (!picture.Save(path)) {
        if (error)
            *error = "the file could not be written";
        return false;
    }
    return true;
}
