#pragma once
// The patient tree's nodes as a Qt item model for the pane's tree view: a patient node per root
// row, its study nodes as children. Texts are made when the view asks for them, so a rebuild of
// thousands of rows costs a reset, not an item each. Every item shows the same icon; the row role
// gives the index of the node's row in the search-result list (the item data of the tree).

#include "browser/PatientTree.h"

#include <QAbstractItemModel>
#include <QIcon>

class PatientTreeItemModel : public QAbstractItemModel, private PatientTree::Listener {
    Q_OBJECT
public:
    static constexpr int kRowRole = Qt::UserRole;

    // Follows `tree` from now on; `tree` outlives the model.
    PatientTreeItemModel(PatientTree& tree, QIcon icon, QObject* parent = nullptr);
    ~PatientTreeItemModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The index of a patient node, or of its study node `study`.
    QModelIndex PatientIndex(int patient) const { return index(patient, 0); }
    QModelIndex StudyIndex(int patient, int study) const { return index(study, 0, PatientIndex(patient)); }

private:
    // PatientTree::Listener.
    void NodesAboutToBeRebuilt() override;
    void NodesRebuilt() override;
    void PatientNodeAboutToBeInserted(int position) override;
    void PatientNodeInserted() override;
    void StudyNodeAboutToBeInserted(int patient, int position) override;
    void StudyNodeInserted() override;
    void PatientNodeChanged(int patient) override;

    // The node of `index`: its patient node and its study (-1 for the patient node itself).
    static int PatientOf(const QModelIndex& index);
    static bool IsStudy(const QModelIndex& index) { return index.internalId() != 0; }

    PatientTree& m_tree;
    QIcon m_icon;
};
