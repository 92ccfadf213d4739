/*
 * Serves the patient tree to a Qt view as a two-level model: root rows are patient nodes and their
 * children are study nodes, read from the tree's node list on every call. An index's internal id
 * tells the two levels apart and names the parent patient, so the model keeps no object per item.
 * The tree reports its changes through the listener interface, and each report becomes the
 * matching begin or end call for a reset or an insert.
 */
#include "browser/ui/PatientTreeItemModel.h"

#include "records/SearchResultList.h"

namespace {

// A study index keeps its patient node's position + 1 as internal id; a patient index keeps 0.
constexpr quintptr kPatientId = 0;

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

PatientTreeItemModel::PatientTreeItemModel(PatientTree& tree, QIcon icon, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree), m_icon(std::move(icon)) {
    // The same picture whether the item is selected or not.
    const QPixmap picture = m_icon.pixmap(16, 16);
    if (!picture.isNull())
        m_icon.addPixmap(picture, QIcon::Selected);
    // From here on the tree's change reports reach this model; the destructor unhooks it, so the
    // tree never calls a destroyed model.
    m_tree.SetListener(this);
}

PatientTreeItemModel::~PatientTreeItemModel() {
    m_tree.SetListener(nullptr);
}

int PatientTreeItemModel::PatientOf(const QModelIndex& index) {
    // Example: study 2 of patient 5 carries internal id 6, so this gives 5; a patient index gives
    // its own row.
    return IsStudy(index) ? static_cast<int>(index.internalId() - 1) : index.row();
}

QModelIndex PatientTreeItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    const auto& nodes = m_tree.Nodes();
    if (!parent.isValid())
        return static_cast<std::size_t>(row) < nodes.size() ? createIndex(row, 0, kPatientId) : QModelIndex();
    // Only patient nodes have children; a study parent or a patient row past the node count gives
    // an invalid index.
    if (IsStudy(parent) || static_cast<std::size_t>(parent.row()) >= nodes.size())
        return {};
    const auto& studies = nodes[static_cast<std::size_t>(parent.row())].studies;
    if (static_cast<std::size_t>(row) >= studies.size())
        return {};
    // The internal id is the patient row + 1, which is never 0, so IsStudy can tell it from a
    // patient index.
    return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex PatientTreeItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !IsStudy(child))
        return {};
    // A study's parent is rebuilt from the internal id alone, always at column 0.
    return createIndex(PatientOf(child), 0, kPatientId);
}

int PatientTreeItemModel::rowCount(const QModelIndex& parent) const {
    const auto& nodes = m_tree.Nodes();
    if (!parent.isValid())
        return static_cast<int>(nodes.size());
    if (IsStudy(parent) || parent.column() != 0 || static_cast<std::size_t>(parent.row()) >= nodes.size())
        return 0;
    return static_cast<int>(nodes[static_cast<std::size_t>(parent.row())].studies.size());
}

int PatientTreeItemModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant PatientTreeItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto& nodes = m_tree.Nodes();
    const auto patient = static_cast<std::size_t>(PatientOf(index));
    if (patient >= nodes.size())
        return {};
    const PatientTree::PatientNode& node = nodes[patient];
    // The patient node's search-result row, replaced by the study's own row for a study index; a
    // study row past the node's study count gives no data.
    std::int32_t row = node.row;
    if (IsStudy(index)) {
        if (static_cast<std::size_t>(index.row()) >= node.studies.size())
            return {};
        row = node.studies[static_cast<std::size_t>(index.row())];
    }
    switch (role) {
    case Qt::DisplayRole: {
        // The text is made from the search-result row at each request; a row that the result list
        // no longer has shows nothing.
        const SearchRow* found = m_tree.Results().GetRow(row);
        if (!found)
            return {};
        return Text(IsStudy(index) ? StudyNodeText(*found) : PatientNodeText(*found));
    }
    case Qt::DecorationRole:
        return m_icon;
    case kRowRole:
        return row;
    default:
        return {};
    }
}

Qt::ItemFlags PatientTreeItemModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Each pair of listener calls brackets one change: the begin call has to come before the node list
// changes and the end call after it, or the view reads rows that do not match.
void PatientTreeItemModel::NodesAboutToBeRebuilt() {
    beginResetModel();
}

void PatientTreeItemModel::NodesRebuilt() {
    endResetModel();
}

void PatientTreeItemModel::PatientNodeAboutToBeInserted(int position) {
    beginInsertRows({}, position, position);
}

void PatientTreeItemModel::PatientNodeInserted() {
    endInsertRows();
}

void PatientTreeItemModel::StudyNodeAboutToBeInserted(int patient, int position) {
    // The new study row goes under its patient node, which must already be in the model.
    beginInsertRows(PatientIndex(patient), position, position);
}

void PatientTreeItemModel::StudyNodeInserted() {
    endInsertRows();
}

void PatientTreeItemModel::PatientNodeChanged(int patient) {
    const QModelIndex changed = PatientIndex(patient);
    emit dataChanged(changed, changed);
}
