/*
 * Holds the loaded patient, its studies each with its own images, and the index of the current
 * study. Build and Clear replace everything, and AddStudy and SelectStudy move the current index.
 * The image getters clamp their index into the current study's list and build file paths from the
 * patient, study and image ids.
 */
#include "records/PatientContext.h"

#include "records/FieldText.h"

#include "imagestore/ImagePath.h"

namespace {

// An index not below the count, a negative one included, means the last element.
std::size_t Clamp(std::int32_t index, std::size_t count) {
    // The cast makes a negative index huge, so -1 with count 4 gives 3; count must not be 0, which
    // is why both callers check for an empty list first.
    const auto u = static_cast<std::uint32_t>(index);
    return u >= count ? count - 1 : u;
}

} // namespace

CPatientContext::CPatientContext() : m_patient{} {}

void CPatientContext::Build(const PatientRecord& patient, std::uint32_t studyCount,
                            const StudyRecord* studies, std::uint32_t imageCount, const ImageRecord* images) {
    // A null study array builds no studies, whatever studyCount says; a null image array leaves
    // every study without images.
    std::vector<StudyEntry> built(studies ? studyCount : 0);
    for (std::size_t s = 0; s < built.size(); ++s) {
        built[s].study = studies[s];
        // Each study scans every image, so the cost is studies times images; images whose StudyID
        // matches no listed study are never copied.
        for (std::uint32_t i = 0; images && i < imageCount; ++i) {
            if (images[i].StudyID == studies[s].StudyID) {
                built[s].images.push_back(images[i]);
            }
        }
    }
    m_patient = patient;
    m_studies = std::move(built);
    // The last study becomes current, e.g. index 49 after a load of 50 studies.
    m_currentStudy = m_studies.empty() ? 0 : static_cast<std::uint32_t>(m_studies.size() - 1);
}

std::uint32_t CPatientContext::SelectStudy(std::int32_t studyId) {
    if (m_studies.empty()) {
        return 0;
    }
    for (std::size_t i = 0; i < m_studies.size(); ++i) {
        if (m_studies[i].study.StudyID == studyId) {
            m_currentStudy = static_cast<std::uint32_t>(i);
            return m_currentStudy;
        }
    }
    // Returning the count rather than an index lets the caller tell a miss apart; e.g. with 3
    // studies and an unknown id, index 2 becomes current and 3 is returned.
    m_currentStudy = static_cast<std::uint32_t>(m_studies.size() - 1);
    return static_cast<std::uint32_t>(m_studies.size());
}

const StudyEntry* CPatientContext::Current() const {
    return m_studies.empty() ? nullptr : &m_studies[m_currentStudy];
}

StudyRecord* CPatientContext::GetCurrentStudy() {
    return m_studies.empty() ? nullptr : &m_studies[m_currentStudy].study;
}

std::uint32_t CPatientContext::GetImageCount() const {
    const StudyEntry* entry = Current();
    return entry ? static_cast<std::uint32_t>(entry->images.size()) : 0;
}

ImageRecord* CPatientContext::GetImage(std::int32_t index) {
    if (m_studies.empty() || m_studies[m_currentStudy].images.empty()) {
        return nullptr;
    }
    auto& images = m_studies[m_currentStudy].images;
    return &images[Clamp(index, images.size())];
}

std::string CPatientContext::GetImagePath(std::int32_t index) const {
    const StudyEntry* entry = Current();
    if (!entry || entry->images.empty()) {
        return {};
    }
    const ImageRecord& image = entry->images[Clamp(index, entry->images.size())];
    return GetImageFilePath(static_cast<std::uint32_t>(m_patient.PatientID),
                            static_cast<std::uint32_t>(entry->study.StudyID),
                            static_cast<std::uint32_t>(image.ImageID));
}

void CPatientContext::AddStudy(const StudyRecord& study) {
    StudyEntry entry;
    entry.study = study;
    entry.images.reserve(5);
    m_studies.push_back(std::move(entry));
    m_currentStudy = static_cast<std::uint32_t>(m_studies.size() - 1);
}

void CPatientContext::AddImage(const ImageRecord& image) {
    if (m_studies.empty()) {
        return; // no current study: there is nowhere to file the image
    }
    m_studies[m_currentStudy].images.push_back(image);
}

void CPatientContext::Clear() {
    // Only the id and the four text fields are reset; other fields such as PCreatedOn keep their
    // bytes, and PatientID of 0 alone marks the context empty.
    m_patient.PatientID = 0;
    CopyToField(m_patient.FirstName, "");
    CopyToField(m_patient.LastName, "");
    CopyToField(m_patient.PatientNo, "");
    CopyToField(m_patient.PComments, "");
    m_studies.clear();
    m_currentStudy = 0;
}

const StudyEntry* CPatientContext::GetStudyEntry(std::uint32_t index) const {
    return index < m_studies.size() ? &m_studies[index] : nullptr;
}
