#pragma once
// What the Patient Info dialog (CPatientInfoDlg) does, without its widgets: it shows the current
// patient's last name, first name and number and, on OK, stores the corrected ones and copies them
// into g_curPatient and every row of that patient in g_searchResults. When the database refuses
// the update nothing of it is copied and the dialog stays open.

#include "browser/DialogForm.h"
#include "browser/DialogTexts.h"

#include <string>

namespace patientinfo {
inline constexpr int kFirstName = 1002;
inline constexpr int kLastName = 1003;
inline constexpr int kPatientNo = 1004;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
} // namespace patientinfo

extern const FieldLimit kPatientInfoLimits[3];
extern const ControlTextKey kPatientInfoTexts[6];

struct PatientInfoFields {
    std::string lastName;
    std::string firstName;
    std::string patientNo;
};

class PatientInfoForm {
public:
    // The current patient's fields.
    PatientInfoFields OnInitDialog() const;
    // Created means stored; the dialog then ends with IDOK.
    FormOutcome OnOK(const PatientInfoFields& fields);
};
