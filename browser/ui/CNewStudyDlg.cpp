/*
 * Builds the New Study dialog and forwards its decisions to NewStudyForm, keeping m_fields in step
 * with the edits. The constructor places every control, connects the signals, then calls
 * OnInitDialog. OnInitDialog fills the layout tree and selects its first item, so a layout is
 * chosen from the start. OnOK copies the edits into m_fields and passes them, with the selected
 * layout code, to the form; the dialog closes only when the form reports Created. accept and
 * reject are overridden to run OnOK and OnCancel, so Escape goes through the same path as the
 * Cancel button.
 */
#include "browser/ui/CNewStudyDlg.h"

#include "browser/ui/LayoutPreview.h"
#include "browser/ui/TemplateControls.h"
#include "platform/keyboard/OnScreenKeyboard.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"
#include "resources/Resources.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace newstudy;

namespace {

constexpr int kLayoutIcon = 136; // the icon of the patient tree's nodes too

} // namespace

void OpenOnScreenKeyboard() {
    osk::StartKeyboard();
}

// m_form is built from the frame before any control exists. OnInitDialog runs last because it
// looks up the edits by id and fills m_tree, so every control must already be placed.
CNewStudyDlg::CNewStudyDlg(FrameServices& frame, QWidget* parent) : QDialog(parent), m_form(frame) {
    skin::SkinOrdinal8("Dialog");
    setObjectName(QStringLiteral("CNewStudyDlg"));
    // Each Place call below takes a control, its id, then a left, top, width and height, in the
    // same units as the 298 by 236 size given here.
    dlgplace::Placer place(this, 298, 236);

    // The group boxes first, so the controls inside them lie above them.
    place.Place(new QGroupBox(this), 1145, 7, 5, 205, 74);
    place.Place(new QGroupBox(this), 1177, 220, 5, 71, 74);
    place.Place(new QGroupBox(this), 1146, 7, 82, 284, 78);
    place.Place(new QGroupBox(this), 1147, 7, 164, 284, 66);

    // The check box is kept as a member because OnInitDialog and OnNewPatient read and set it; the
    // edits are not kept and are found again by id.
    m_newPatient = place.Place(new QCheckBox(this), kNewPatient, 15, 19, 150, 10);
    place.Place(new QLabel(this), 1136, 15, 35, 55, 8);
    place.Place(new QLineEdit(this), kLastName, 72, 33, 132, 12);
    place.Place(new QLabel(this), 1137, 15, 49, 55, 8);
    place.Place(new QLineEdit(this), kFirstName, 72, 47, 132, 12);
    place.Place(new QLabel(this), 1144, 15, 63, 55, 8);
    place.Place(new QLineEdit(this), kPatientNo, 72, 61, 132, 12);

    auto* ok = place.Place(new QPushButton(this), kOk, 230, 19, 50, 14);
    auto* keyboard = place.Place(new QPushButton(this), kKeyboard, 230, 38, 50, 14);
    auto* cancel = place.Place(new QPushButton(this), kCancel, 230, 57, 50, 14);
    // As the default button, OK is clicked by Enter in any edit, which runs OnOK.
    ok->setDefault(true);

    m_tree = place.Place(new QTreeWidget(this), kLayoutTree, 15, 95, 90, 59);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setIconSize(QSize(16, 16));
    m_preview = place.Place(new LayoutPreview(this), kPreview, 112, 95, 171, 59);

    place.Place(new QLabel(this), 1141, 15, 178, 50, 8);
    place.Place(new QLineEdit(this), kStudyNo, 68, 176, 78, 12);
    place.Place(new QLabel(this), 1142, 152, 178, 50, 8);
    place.Place(new QLineEdit(this), kAccessionNo, 205, 176, 78, 12);
    place.Place(new QLabel(this), 1140, 15, 196, 50, 8);
    place.Place(new QLineEdit(this), kComments, 68, 194, 215, 12);

    // clicked fires only on a user click, not on setChecked, so the setChecked calls in
    // OnInitDialog and OnNewPatient do not run OnNewPatient again.
    connect(m_newPatient, &QCheckBox::clicked, this, ui::Guarded([this] { OnNewPatient(); }, "New patient"));
    // The selection, not the current item: a click makes the item current before it selects it.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, ui::Guarded([this] { OnSelchangedTree(); }));
    connect(ok, &QPushButton::clicked, this, ui::Guarded([this] { OnOK(); }, "New study"));
    connect(keyboard, &QPushButton::clicked, this, ui::Guarded([] { OpenOnScreenKeyboard(); }));
    connect(cancel, &QPushButton::clicked, this, ui::Guarded([this] { OnCancel(); }));
    OnInitDialog();
}

bool CNewStudyDlg::OnInitDialog() {
    LoadTexts();
    // The form supplies the patient field state first; the check box then shows the form's choice
    // and is disabled when the form locks it.
    const PatientFieldsState state = m_form.OnInitDialog();
    m_newPatient->setChecked(m_form.NewPatientChecked());
    m_newPatient->setEnabled(!m_form.NewPatientLocked());
    ShowPatientFields(state);
    dlgplace::ApplyLimits(this, kNewStudyLimits);

    const QIcon icon(IconResource(kLayoutIcon));
    for (const LayoutItem& layout : kLayoutItems) {
        // Items follow the order of kLayoutItems, and each stores its layout code under
        // Qt::UserRole, where SelectedLayout reads it.
        auto* item = new QTreeWidgetItem(m_tree, QStringList(QString::fromLatin1(layout.text)));
        item->setIcon(0, icon);
        item->setData(0, Qt::UserRole, layout.code);
    }
    // In the tree's single selection mode, making the first item current also selects it. The
    // direct call then sets the preview; if the selection signal has already done so, the repeat
    // does no harm.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    OnSelchangedTree();
    // The focus goes to the first control.
    m_newPatient->setFocus(Qt::OtherFocusReason);
    return true;
}

void CNewStudyDlg::LoadTexts() {
    dlgplace::ApplyTexts(this, kNewStudyTexts);
}

void CNewStudyDlg::ShowPatientFields(const PatientFieldsState& state) {
    // m_fields takes the same three strings as the edits, so a later DoDataExchange(false) shows
    // the same text.
    m_fields.firstName = state.firstName;
    m_fields.lastName = state.lastName;
    m_fields.patientNo = state.patientNo;
    for (int id : {kFirstName, kLastName, kPatientNo}) {
        // An id with no control is skipped.
        if (auto* edit = ui::FindControl<QLineEdit>(this, id))
            edit->setReadOnly(state.readOnly);
    }
    dlgplace::SetEditText(this, kFirstName, state.firstName);
    dlgplace::SetEditText(this, kLastName, state.lastName);
    dlgplace::SetEditText(this, kPatientNo, state.patientNo);
}

void CNewStudyDlg::DoDataExchange(bool save) {
    // Each id is paired with a pointer into m_fields, so saving writes straight to the member that
    // OnOK passes to the form.
    const std::pair<int, std::string*> fields[] = {
        {kFirstName, &m_fields.firstName},     {kLastName, &m_fields.lastName},
        {kPatientNo, &m_fields.patientNo},     {kStudyNo, &m_fields.studyNo},
        {kAccessionNo, &m_fields.accessionNo}, {kComments, &m_fields.comments},
    };
    for (const auto& [id, text] : fields) {
        if (save)
            *text = dlgplace::EditText(this, id);
        else
            dlgplace::SetEditText(this, id, *text);
    }
}

void CNewStudyDlg::OnNewPatient() {
    // While the form locks the box, the user's click is undone and the patient fields stay as they
    // are.
    if (m_form.NewPatientLocked()) {
        m_newPatient->setChecked(true);
        return;
    }
    ShowPatientFields(m_form.OnNewPatient(m_newPatient->isChecked()));
}

std::int32_t CNewStudyDlg::SelectedLayout() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // Only the first selected item is read, which is the only one, since OnSelchangedTree keeps
    // exactly one selected.
    return selected.isEmpty() ? 0 : selected.front()->data(0, Qt::UserRole).toInt();
}

void CNewStudyDlg::OnSelchangedTree() {
    // One layout stays selected: a Ctrl+click on the selected one would leave none, and OK would
    // store a study without slots.
    if (m_tree->selectedItems().isEmpty()) {
        // setSelected emits itemSelectionChanged, which runs this method again with a selection in
        // place and updates the preview there, so this call returns. With an empty tree, keep is
        // null and the preview gets layout 0.
        if (QTreeWidgetItem* keep = m_tree->currentItem() ? m_tree->currentItem() : m_tree->topLevelItem(0)) {
            keep->setSelected(true); // reports the change again
            return;
        }
    }
    m_preview->SetLayout(SelectedLayout());
    update();
}

void CNewStudyDlg::OnOK() {
    // The edits are saved first, so m_fields holds what the user typed.
    DoDataExchange(true);
    const FormOutcome outcome = m_form.OnOK(m_fields, SelectedLayout());
    // The form's message is shown whatever the result, before the dialog decides whether to close.
    if (!outcome.message.empty())
        ui::ShowMessageBox(outcome.message, ui::MsgButtons::Ok);
    if (outcome.result != FormResult::Created)
        return; // the dialog stays open with the fields as entered
    skin::SkinOrdinal10();
    // QDialog::accept is called directly because accept is overridden to call OnOK; calling
    // accept() here would recurse.
    QDialog::accept();
}

void CNewStudyDlg::OnCancel() {
    skin::SkinOrdinal10();
    // QDialog::reject is called directly for the same reason: reject is overridden to call
    // OnCancel.
    QDialog::reject();
}
