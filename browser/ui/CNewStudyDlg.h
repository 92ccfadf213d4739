#pragma once
// The New Study dialog (template 142): a new patient with the first study, or a new study of the
// current patient, with its series layout picked from a tree beside a preview of the slots. Its
// logic is NewStudyForm; this class places the controls and wires them to it.

#include "browser/NewStudyForm.h"

#include <QDialog>

#include <cstdint>
#include <string>

class FrameServices;
class LayoutPreview;
class QCheckBox;
class QTreeWidget;

// Starts the desktop's on-screen keyboard, detached; its result is not examined. The New Study and
// Search dialogs' keyboard buttons call it.
void OpenOnScreenKeyboard();

class CNewStudyDlg : public QDialog {
    Q_OBJECT

public:
    explicit CNewStudyDlg(FrameServices& frame, QWidget* parent = nullptr);

    // Save true: the six strings from the edits; false: the edits from the strings.
    void DoDataExchange(bool save);
    void LoadTexts();
    void OnNewPatient();
    void OnSelchangedTree();
    void OnOK();
    void OnCancel();

    // The layout code of the selected tree item; 0 when none is selected.
    std::int32_t SelectedLayout() const;
    QTreeWidget* Tree() const { return m_tree; }
    LayoutPreview* Preview() const { return m_preview; }

    NewStudyFields m_fields;

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    bool OnInitDialog();
    void ShowPatientFields(const PatientFieldsState& state);

    NewStudyForm m_form;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_newPatient = nullptr;
    LayoutPreview* m_preview = nullptr;
};
