#pragma once
// What the two adjustment dialogs share: their controls built from a template under their ids, their
// texts, their place over the editor's lower-left corner, the scroll rules of their bars, and the
// picture they preview, read once when they open. Each dialog keeps its values and applies them.

#include "editor/AdjustPreview.h"
#include "editor/AdjustValues.h"
#include "platform/dib/Dib.h"

#include <QDialog>

#include <string>

class CEditPicDlg;
class QScrollBar;
class QShowEvent;

// Shown when the picture to preview could not be handed to an adjustment dialog.
inline constexpr const char* kPreviewUnavailableText =
    "The picture could not be prepared for the preview, so the adjustment is not shown while it is "
    "made. It is applied when confirmed with OK.";

class AdjustDialog : public QDialog {
    Q_OBJECT
public:
    ~AdjustDialog() override;

    // Opens the dialog (OnInitDialog) and runs it modally.
    int exec() override;
    // Texts, placement over the editor, ranges at 0, and the picture to preview read once.
    bool OnInitDialog();
    void LoadTexts();
    // A scroll of `bar` by `code`.
    virtual void OnHScroll(adjust::ScrollCode code, QScrollBar* bar) = 0;
    // The editor could not hand over its picture: the dialog runs without a preview.
    void NoPreviewSource() { m_sourceHanded = false; }

    CDib m_previewPic; // empty until the first change
    CEditPicDlg* m_editor = nullptr;
    std::string m_language;

protected:
    AdjustDialog(QWidget* parent, const adjust::DialogTemplate& dialogTemplate, int barMax, int pageDivisor);
    void showEvent(QShowEvent* event) override;

    QScrollBar* Bar(int id) const;
    // `value` after `code` on `bar`, which then shows it.
    int Scrolled(adjust::ScrollCode code, QScrollBar* bar, int value) const;
    void SetValueText(int id, const std::string& text);
    const AdjustPreview& Source() const { return m_source; }
    // The editor paints the new preview; nothing without an editor or a preview.
    void PaintPreview();

private:
    const adjust::DialogTemplate& m_template;
    adjust::ScrollRange m_range;
    int m_pageStep;
    AdjustPreview m_source;
    bool m_sourceHanded = true;
    bool m_initialised = false;
};
