#pragma once
// The modeless Teeth Location dialog (CTeethLocationDlg) as the frame, the view and the patient
// pane reach it. The frame owns the dialog's window for its whole life.

#include "records/ImageRecord.h"

#include <cstdint>

class TeethLocationService {
public:
    virtual ~TeethLocationService() = default;

    // Overwrites the dialog's copy of the picture's record whole (an all-zero record clears it).
    virtual void SetImageRecord(const ImageRecord& record) = 0;
    // Sets the chart from the dialog's record.
    virtual void ShowImageTeeth() = 0;
    // The picture `imageId` was deleted: when the dialog's record is that picture's, it becomes the
    // empty record and the chart is cleared, so that Save cannot write to the deleted row.
    virtual void OnImageDeleted(std::int32_t imageId) = 0;

    // The dialog forgets its picture: the empty record and a clear chart, so that Save changes no
    // picture. Done whenever the current patient or study changes, so that marks never reach a
    // picture of a patient other than the current one.
    void ForgetImage() {
        SetImageRecord(ImageRecord{});
        ShowImageTeeth();
    }

protected:
    TeethLocationService() = default;
    TeethLocationService(const TeethLocationService&) = default;
    TeethLocationService& operator=(const TeethLocationService&) = default;
};
