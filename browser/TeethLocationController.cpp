/*
 * Holds one image record and the chart state for the Teeth Location dialog, and saves the marks.
 * ShowImageTeeth loads the checks from the record's ILocation, and the check setters and set
 * switches change only the controller. OnSave encodes the shown set, sends an update through the
 * request runner, and then copies the new text into the matching image of the patient context.
 */
#include "browser/TeethLocationController.h"

#include "records/FieldText.h"
#include "records/PatientContext.h"

#include <cstring>
#include <string_view>

TeethLocationController::TeethLocationController(RequestRunner runRequest, CPatientContext& context)
    : m_runRequest(std::move(runRequest)), m_context(context) {}

void TeethLocationController::ShowImageTeeth() {
    const TeethMarks marks =
        DecodeTeethLocation(std::string_view(m_record.ILocation, sizeof m_record.ILocation));
    m_set = marks.set;
    ClearAllBoxes();
    m_checked = marks.checked;
}

void TeethLocationController::CheckToothBox(int code) {
    const int index = ToothIndexOf(code);
    if (index >= 0)
        m_checked[static_cast<std::size_t>(index)] = true;
}

bool TeethLocationController::IsChecked(int index) const {
    return index >= 0 && index < kToothCount && m_checked[static_cast<std::size_t>(index)];
}

void TeethLocationController::SetChecked(int index, bool checked) {
    if (index >= 0 && index < kToothCount)
        m_checked[static_cast<std::size_t>(index)] = checked;
}

std::string TeethLocationController::MarksText() const {
    return EncodeTeethLocation(m_set, m_checked);
}

TeethLocationController::SaveResult TeethLocationController::OnSave() {
    const std::string text = MarksText();
    if (text == FieldToString(m_record.ILocation))
        return SaveResult::Unchanged;
    // The empty record (the pane cleared the chart) stands for no picture: an update of image 0
    // would change nothing anyway.
    if (m_record.ImageID == 0)
        return SaveResult::NoImage;

    char previous[sizeof m_record.ILocation];
    std::memcpy(previous, m_record.ILocation, sizeof previous);
    CopyToField(m_record.ILocation, text);
    // The request carries the whole record, with the new text already copied in.
    DbRequest request{};
    request.type = DBREQ_UPDATE_IMAGE;
    request.image = m_record;
    // An empty runner counts as a failed request.
    if (!m_runRequest || !m_runRequest(request)) {
        // The dialog's copy goes back too, so that the next Save sees the marks as still unsaved.
        std::memcpy(m_record.ILocation, previous, sizeof previous);
        return SaveResult::Failed;
    }
    // Only the first image with the same id is updated. When none matches, the database holds the
    // new text but the context's copy does not.
    for (std::uint32_t i = 0; i < m_context.GetImageCount(); ++i) {
        ImageRecord* image = m_context.GetImage(static_cast<std::int32_t>(i));
        if (image && image->ImageID == m_record.ImageID) {
            std::memcpy(image->ILocation, m_record.ILocation, sizeof image->ILocation);
            break;
        }
    }
    return SaveResult::Saved;
}
