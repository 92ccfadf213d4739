#pragma once
// The patient pane: the tree of the patients in g_searchResults (one node per patient, one child
// per study) over a read-only panel with the chosen row's patient and study and the picture last
// clicked in the view. Form 101: every control is registered under its id. The nodes, the double
// click and the current row live in PatientTree; this widget mirrors the nodes and fills the
// fields. It reaches the picture view and the Teeth Location dialog through FrameServices only.

#include "browser/PatientTree.h"
#include "services/PatientPaneService.h"

#include <QWidget>

#include <memory>
#include <optional>

class CPatientContext;
class CSearchResultList;
class FrameServices;
class PatientTreeItemModel;
class QModelIndex;
class QScrollArea;
class QTreeView;

class CShowInfo : public QWidget, public PatientPaneService {
    Q_OBJECT
public:
    // Ids of form 101.
    static constexpr int kFormId = 101;
    static constexpr int kTreeId = 1007;
    static constexpr int kInfoGroupId = 1148;
    static constexpr int kLastNameId = 1015;
    static constexpr int kFirstNameId = 1016;
    static constexpr int kPatientNoId = 1017;
    static constexpr int kStudyDateId = 1006;
    static constexpr int kDescriptionId = 1019;
    static constexpr int kStudyCommentsId = 1020;
    static constexpr int kImageDateId = 1023;
    static constexpr int kImageTypeId = 1021;
    static constexpr int kImageCommentsId = 1022;
    // The icon every tree item shows.
    static constexpr int kTreeIconId = 136;

    // `request` runs the database requests (DoDbRequest by default).
    explicit CShowInfo(FrameServices& frame, CSearchResultList& results, CPatientContext& patient,
                       PatientTree::RequestFn request = {}, QWidget* parent = nullptr);
    // On g_searchResults and g_curPatient.
    explicit CShowInfo(FrameServices& frame, QWidget* parent = nullptr);
    ~CShowInfo() override;

    // PatientPaneService.
    void OnInitialUpdate() override;
    void BuildPatientTree(std::int32_t studyId) override;
    void ShowPatientInfo(const SearchRow* row) override;
    void ShowImageInfo(const ImageRecord* record) override;
    void InsertNewPatientNode(std::int32_t row) override;
    void InsertNewStudyNode(std::int32_t row) override;
    const SearchRow* CurRow() const override { return m_model.CurRow(); }
    void SetCurRow(std::int32_t index) override { m_model.SetCurRow(index); }

    // The labels' interface texts, in the section the setting Language names.
    void LoadTexts();
    // Today's patients into the list and the tree; nothing selected.
    void LoadTodaysPatients();

    // A double click on the node `node` (the tree's own handling, opening or closing the node,
    // follows).
    void OnDblclkTree(const QModelIndex& node);

    QTreeView* Tree() const { return m_tree; }
    // The tree's item model: patient nodes at the root, their study nodes below.
    PatientTreeItemModel* TreeItems() const { return m_items.get(); }
    const PatientTree& Model() const { return m_model; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateForm();
    // Opens the patient node and selects the study node (the caret follows).
    void SelectStudy(int patient, int study);
    void OnSelchangedTree(const QModelIndex& current);
    void ShowInserted(const PatientTree::Insertion& insertion);
    void SetField(int id, const std::string& text);

    PatientTree m_model;
    std::unique_ptr<PatientTreeItemModel> m_items; // destroyed before m_model, which it listens to
    QScrollArea* m_scroll = nullptr;
    QWidget* m_form = nullptr;
    QTreeView* m_tree = nullptr;
};
