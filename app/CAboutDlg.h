#pragma once
// The about box (template 100): the product's name and version, fixed texts, OK or Escape closes it.

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
