#pragma once
// The Colors dialog (template 171): red, green and blue bars from -255 to 255 whose values the
// editor previews while they move and records when the dialog is confirmed. The dialog never
// touches the editor's pictures: it previews its own copy of the picture the editor handed it.

#include "editor/ui/AdjustDialog.h"

class CAdjustColorDlg : public AdjustDialog {
    Q_OBJECT
public:
    explicit CAdjustColorDlg(QWidget* parent = nullptr);
    ~CAdjustColorDlg() override;

    void OnHScroll(adjust::ScrollCode code, QScrollBar* bar) override;

    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    QScrollBar* m_redBar = nullptr;   // 1122
    QScrollBar* m_blueBar = nullptr;  // 1123
    QScrollBar* m_greenBar = nullptr; // 1124
};
