/*
 * Runs the Bright/Contrast adjustment: each move of either bar updates that value, refreshes both
 * value texts and recomputes the preview from the source picture.
 */
#include "editor/ui/CAdjustBrightDlg.h"

using namespace adjust;

CAdjustBrightDlg::CAdjustBrightDlg(QWidget* parent)
    : AdjustDialog(parent, BrightTemplate(), kBrightMax, kBrightPageDivisor) {
    m_brightBar = Bar(kIdBrightBar);
    m_contrastBar = Bar(kIdContrastBar);
}

CAdjustBrightDlg::~CAdjustBrightDlg() = default;

void CAdjustBrightDlg::OnHScroll(ScrollCode code, QScrollBar* bar) {
    // A scroll from any other bar returns before the texts or the preview change.
    if (bar == m_brightBar)
        m_brightness = Scrolled(code, bar, m_brightness);
    else if (bar == m_contrastBar)
        m_contrast = Scrolled(code, bar, m_contrast);
    else
        return;
    // Both texts are rebuilt whichever bar moved, because DoDataExchange writes both controls.
    m_brightText = std::to_string(m_brightness);
    m_contrastText = std::to_string(m_contrast);
    DoDataExchange();
    // Every preview starts again from the picture as handed over, so none accumulates.
    Source().BrightContrast(m_previewPic, m_brightness, m_contrast);
    PaintPreview();
}

void CAdjustBrightDlg::DoDataExchange() {
    SetValueText(kIdBrightValue, m_brightText);
    SetValueText(kIdContrastValue, m_contrastText);
}
