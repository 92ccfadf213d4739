#pragma once
// The Patient Info dialog (template 103): corrects the current patient's last name, first name and
// number. Its logic is PatientInfoForm; OK closes it only when the change was stored.

#include "browser/PatientInfoForm.h"

#include <QDialog>

class CPatientInfoDlg : public QDialog {
    Q_OBJECT

public:
    explicit CPatientInfoDlg(QWidget* parent = nullptr);

    // Save true: the three strings from the edits; false: the edits from the strings.
    void DoDataExchange(bool save);
    void LoadTexts();
    void OnOK();

    PatientInfoFields m_fields;

protected:
    void accept() override { OnOK(); }

private:
    bool OnInitDialog();

    PatientInfoForm m_form;
};
