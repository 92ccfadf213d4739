#pragma once
// What the New Study dialog (CNewStudyDlg) does, without its widgets: the patient fields it shows,
// the New Patient switch, the five series layouts and OK, which registers a new patient with its
// first study or a new study of the current patient. The dialog wires its controls to it.
//
// OK stores first and changes the shared objects afterwards: when the database refuses the request
// nothing is added (no row of g_searchResults, no tree node, no current study) and the dialog stays
// open; the request builder has told the user why.

#include "browser/DialogForm.h"
#include "browser/DialogTexts.h"

#include <cstdint>
#include <string>

class FrameServices;

// Control ids of dialog template 142.
namespace newstudy {
inline constexpr int kNewPatient = 1001;
inline constexpr int kFirstName = 1002;
inline constexpr int kLastName = 1003;
inline constexpr int kPatientNo = 1004;
inline constexpr int kLayoutTree = 1005;
inline constexpr int kStudyNo = 1007;
inline constexpr int kAccessionNo = 1008;
inline constexpr int kComments = 1009;
inline constexpr int kPreview = 1162;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kKeyboard = 3;
} // namespace newstudy

// One item of the layout tree: its text and its SeriesLayout code (the study's SAlignment).
struct LayoutItem {
    const char* text;
    std::int32_t code;
};
inline constexpr LayoutItem kLayoutItems[] = {
    {"4 * 5", 1}, {"2 * 2", 2}, {"1 * 2", 3}, {"18", 4}, {"4 + 1", 5},
};

// The study's SDescription for a layout code; empty for any other code.
std::string GetLayoutName(std::int32_t code);

// The byte limits of the six edits.
extern const FieldLimit kNewStudyLimits[6];
// The caption and the control texts.
extern const ControlTextKey kNewStudyTexts[14];

// The six texts of the edits.
struct NewStudyFields {
    std::string firstName;
    std::string lastName;
    std::string patientNo;
    std::string studyNo;
    std::string accessionNo;
    std::string comments;
};

// What the three patient edits show and whether they can be edited.
struct PatientFieldsState {
    std::string firstName;
    std::string lastName;
    std::string patientNo;
    bool readOnly = false;
};

class NewStudyForm {
public:
    explicit NewStudyForm(FrameServices& frame) : m_frame(frame) {}

    // Opening: with a current patient its names and number, read-only, and the New Patient box
    // unchecked and enabled; without one the box checked and locked, the edits empty and editable.
    PatientFieldsState OnInitDialog();
    // The box cannot be unchecked while it is locked.
    bool NewPatientLocked() const { return m_locked; }
    bool NewPatientChecked() const { return m_newPatient; }
    // A click on the box: checked empties the edits and makes them editable; unchecked shows the
    // current patient again, read-only, and what was typed is gone. A click on the locked box
    // changes nothing.
    PatientFieldsState OnNewPatient(bool checked);

    // OK with the texts of the edits and the layout code of the selected tree item (0: none).
    FormOutcome OnOK(const NewStudyFields& fields, std::int32_t layoutCode);

private:
    PatientFieldsState CurrentPatientFields() const;
    FormOutcome AddNewPatient(const NewStudyFields& fields, std::int32_t layoutCode);
    FormOutcome AddNewStudy(const NewStudyFields& fields, std::int32_t layoutCode);

    FrameServices& m_frame;
    bool m_newPatient = false;
    bool m_locked = false;
};
