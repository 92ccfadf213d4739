#pragma once
// The Bright/Contrast dialog (template 169): two bars from -100 to 100 whose values the editor
// previews while they move and records when the dialog is confirmed. The dialog never touches the
// editor's pictures: it previews its own copy of the picture the editor handed it.

#include "editor/ui/AdjustDialog.h"

class CAdjustBrightDlg : public AdjustDialog {
    Q_OBJECT
public:
    explicit CAdjustBrightDlg(QWidget* parent = nullptr);
    ~CAdjustBrightDlg() override;

    void OnHScroll(adjust::ScrollCode code, QScrollBar* bar) override;

    int m_contrast = 0;
    int m_brightness = 0;
    QScrollBar* m_contrastBar = nullptr; // 1118
    QScrollBar* m_brightBar = nullptr;   // 1117
    std::string m_brightText = "0";      // shown in 1119
    std::string m_contrastText = "0";    // shown in 1120

private:
    void DoDataExchange();
};
