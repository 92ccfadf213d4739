#pragma once
// The picture an adjustment dialog previews: read once from the file the editor wrote when the dialog
// opened, and every preview made again from that copy with all current values applied, so previews
// never accumulate and nothing can change the source while the dialog runs. Plain C++.

#include "platform/dib/Dib.h"

#include <string>

// The file through which the editor hands its picture to the dialogs.
inline constexpr const char* kPreviewSourceFile = "./edit_t.bmp";

class AdjustPreview {
public:
    // Reads the source; false (and no source) when the file does not read, with the reason in `error`.
    bool LoadSource(const std::string& path, std::string* error = nullptr);
    bool HasSource() const { return !m_source.IsEmpty(); }
    const CDib& Source() const { return m_source; }

    // `preview` becomes the source with brightness and then contrast applied; empty without a source.
    void BrightContrast(CDib& preview, int brightness, int contrast) const;
    // `preview` becomes the source with the three colour amounts added; empty without a source.
    void Color(CDib& preview, int red, int green, int blue) const;

private:
    // `preview` a copy of the source, reusing its memory where the sizes agree.
    bool CopySource(CDib& preview) const;

    CDib m_source;
};

// The editor's side: writes `picture` to `path` for a dialog to preview, after removing what an
// earlier run left there, so a stale file is never read as the new one. False when it fails.
bool WritePreviewSource(const CDib& picture, const std::string& path, std::string* error = nullptr);
