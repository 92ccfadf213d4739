#pragma once
// What the Teeth Location dialog does, without its window: the dialog's copy of one picture's image
// record, the 52 tooth checks, which set is shown, and Save, which stores changed marks in the
// database and in the current patient's copy of the record. The dialog mirrors this state in its
// boxes. Plain C++, user-interface thread only.

#include "browser/TeethChart.h"
#include "records/DbRequest.h"
#include "records/ImageRecord.h"

#include <functional>
#include <string>

class CPatientContext;

class TeethLocationController {
public:
    // Runs one database request; true when it was stored. DoDbRequest in the program.
    using RequestRunner = std::function<bool(DbRequest&)>;

    // `context` is the current patient's context (g_curPatient in the program).
    TeethLocationController(RequestRunner runRequest, CPatientContext& context);

    // The dialog's copy of the picture's record, overwritten whole by the callers; all zero at first.
    const ImageRecord& Record() const { return m_record; }
    void SetImageRecord(const ImageRecord& record) { m_record = record; }
    // Whether the record is that of picture `imageId` (never of the empty record's 0).
    bool HoldsImage(std::int32_t imageId) const { return imageId != 0 && m_record.ImageID == imageId; }

    // Sets the chart from the record: its set shown, every box cleared, then the boxes of its codes
    // checked (also those of the hidden set).
    void ShowImageTeeth();
    // The set switches: the chosen set is shown, the other hidden; no check changes.
    void OnPermanentSet() { m_set = ToothSet::Permanent; }
    void OnDeciduousSet() { m_set = ToothSet::Deciduous; }
    ToothSet ShownSet() const { return m_set; }

    void ClearAllBoxes() { m_checked.fill(false); }
    // Checks the box of a code; any other number does nothing.
    void CheckToothBox(int code);
    // Box `index` of ToothBoxes().
    bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);

    enum class SaveResult {
        Unchanged, // the marks are the stored text: nothing sent
        NoImage,   // the record is the empty one (image id 0): nothing sent
        Saved,     // stored in the database and in the current study's copy
        Failed,    // the request failed (it reported why): the record's text is as before
    };
    // The text of the shown set's checked boxes, in ascending order.
    std::string MarksText() const;
    SaveResult OnSave();

private:
    RequestRunner m_runRequest;
    CPatientContext& m_context;
    ImageRecord m_record{};
    ToothChecks m_checked{};
    ToothSet m_set = ToothSet::Permanent;
};
