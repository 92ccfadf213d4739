#include "editor/ui/CAdjustColorDlg.h"

using namespace adjust;

CAdjustColorDlg::CAdjustColorDlg(QWidget* parent)
    : AdjustDialog(parent, ColorTemplate(), kColorMax, kColorPageDivisor) {
    m_redBar = Bar(kIdRedBar);
    m_blueBar = Bar(kIdBlueBar);
    m_greenBar = Bar(kIdGreenBar);
}

CAdjustColorDlg::~CAdjustColorDlg() = default;

void CAdjustColorDlg::OnHScroll(ScrollCode code, QScrollBar* bar) {
    // The colour dialog writes its value texts straight into their controls.
    if (bar == m_redBar) {
        m_red = Scrolled(code, bar, m_red);
        SetValueText(kIdRedValue, std::to_string(m_red));
    } else if (bar == m_greenBar) {
        m_green = Scrolled(code, bar, m_green);
        SetValueText(kIdGreenValue, std::to_string(m_green));
    } else if (bar == m_blueBar) {
        m_blue = Scrolled(code, bar, m_blue);
        SetValueText(kIdBlueValue, std::to_string(m_blue));
    } else {
        return;
    }
    // Every preview starts again from the picture as handed over, so none accumulates.
    Source().Color(m_previewPic, m_red, m_green, m_blue);
    PaintPreview();
}
