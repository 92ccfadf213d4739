#pragma once
// The Search dialog (template 150): patients by names and number, or studies by those and their
// own fields and a date range; a double click on a listed row opens it. Its logic is SearchForm.

#include "browser/SearchForm.h"

#include <QDialog>

class FrameServices;
class QCheckBox;
class QDateEdit;
class QTreeWidget;

class CSearchDlg : public QDialog {
    Q_OBJECT

public:
    explicit CSearchDlg(FrameServices& frame, QWidget* parent = nullptr);

    // Save true: the texts and dates from the controls; false: the record count into its field.
    void DoDataExchange(bool save);
    void LoadTexts();
    void OnStudyLevel();
    void OnSearch();
    void FillResultList();
    // The double click on list item `item`.
    void OnDblclkResultList(int item);

    QTreeWidget* ResultList() const { return m_list; }
    const SearchForm& Form() const { return m_form; }

    SearchInput m_input;

private:
    bool OnInitDialog();

    SearchForm m_form;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_studyLevel = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
};
