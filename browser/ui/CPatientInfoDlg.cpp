/*
 * Lays out the Patient Info dialog's three labelled edits and its two buttons, and fills the edits
 * from PatientInfoForm when built. On OK it copies the edits back and asks the form to store them.
 * Cancel calls QDialog::reject straight away, without involving the form.
 */
#include "browser/ui/CPatientInfoDlg.h"

#include "browser/ui/TemplateControls.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace patientinfo;

CPatientInfoDlg::CPatientInfoDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CPatientInfoDlg"));
    dlgplace::Placer place(this, 214, 106);
    place.Place(new QLabel(this), 1136, 10, 12, 60, 8);
    place.Place(new QLineEdit(this), kLastName, 75, 10, 130, 12);
    place.Place(new QLabel(this), 1137, 10, 30, 60, 8);
    place.Place(new QLineEdit(this), kFirstName, 75, 28, 130, 12);
    place.Place(new QLabel(this), 1144, 10, 48, 60, 8);
    place.Place(new QLineEdit(this), kPatientNo, 75, 46, 130, 12);
    auto* ok = place.Place(new QPushButton(this), kOk, 50, 78, 50, 14);
    auto* cancel = place.Place(new QPushButton(this), kCancel, 115, 78, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, ui::Guarded([this] { OnOK(); }, "Patient correction"));
    // reject is not overridden, so Cancel closes without calling the form.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

bool CPatientInfoDlg::OnInitDialog() {
    LoadTexts();
    dlgplace::ApplyLimits(this, kPatientInfoLimits);
    // The form's values are loaded before the exchange writes them into the edits.
    m_fields = m_form.OnInitDialog();
    DoDataExchange(false);
    if (auto* first = ui::FindControl<QLineEdit>(this, kLastName))
        first->setFocus(Qt::OtherFocusReason);
    return true;
}

void CPatientInfoDlg::LoadTexts() {
    dlgplace::ApplyTexts(this, kPatientInfoTexts);
}

void CPatientInfoDlg::DoDataExchange(bool save) {
    // The order of the entries does not matter, since each one moves a single string on its own.
    const std::pair<int, std::string*> fields[] = {{kLastName, &m_fields.lastName},
                                                   {kPatientNo, &m_fields.patientNo},
                                                   {kFirstName, &m_fields.firstName}};
    for (const auto& [id, text] : fields) {
        if (save)
            *text = dlgplace::EditText(this, id);
        else
            dlgplace::SetEditText(this, id, *text);
    }
}

void CPatientInfoDlg::OnOK() {
    DoDataExchange(true);
    const FormOutcome outcome = m_form.OnOK(m_fields);
    if (!outcome.message.empty())
        ui::ShowMessageBox(outcome.message, ui::MsgButtons::Ok);
    // QDialog::accept is called directly because accept is overridden to call OnOK. On any other
    // result the dialog stays open with the text as typed.
    if (outcome.result == FormResult::Created)
        QDialog::accept();
}
