#pragma once
// CPatientContext: the patient the user works on, its studies (the 50 newest after a load, plus
// those added) and which study is current. A patient is loaded when GetPatient().PatientID is not
// 0. While the context holds studies one of them is current; with none, nothing is current.
//
// Pointers from GetCurrentStudy and GetImage stay valid until the next Build or Clear, an AddStudy,
// or (for an image) an AddImage to that study. Keep indexes or ids, not pointers, across those.

#include "records/ImageRecord.h"
#include "records/PatientRecord.h"
#include "records/StudyEntry.h"
#include "records/StudyRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPatientContext {
public:
    CPatientContext();
    virtual ~CPatientContext() = default;

    // Replaces the whole content: the patient, the n studies (the last becomes current) and, for
    // each study, the images whose StudyID is its own, in array order. Other images are dropped.
    void Build(const PatientRecord& patient, std::uint32_t studyCount, const StudyRecord* studies,
               std::uint32_t imageCount, const ImageRecord* images);
    // Makes the study of that id current and returns its index; when none has it the last study
    // becomes current and the study count is returned (0 with no study).
    std::uint32_t SelectStudy(std::int32_t studyId);

    PatientRecord& GetPatient() { return m_patient; }
    const PatientRecord& GetPatient() const { return m_patient; }
    StudyRecord* GetCurrentStudy();
    std::uint32_t GetImageCount() const;
    // An image of the current study; an index not below the count (a negative one included)
    // means the last image. Null when the current study has no image or there is none.
    ImageRecord* GetImage(std::int32_t index);
    // "./Images/<PatientID>/<StudyID>/<ImageID>.dcm" of that image, or the empty text.
    std::string GetImagePath(std::int32_t index) const;

    // Appends the study and makes it current.
    void AddStudy(const StudyRecord& study);
    // Appends the image to the current study; does nothing without a current study.
    void AddImage(const ImageRecord& image);
    // No patient, no studies.
    void Clear();

    std::uint32_t GetStudyCount() const { return static_cast<std::uint32_t>(m_studies.size()); }
    // The current study's index; meaningful only while GetStudyCount() > 0.
    std::uint32_t GetCurrentStudyIndex() const { return m_currentStudy; }
    const StudyEntry* GetStudyEntry(std::uint32_t index) const;

private:
    const StudyEntry* Current() const;

    PatientRecord m_patient;
    std::vector<StudyEntry> m_studies;
    std::uint32_t m_currentStudy = 0;
};

extern CPatientContext g_curPatient;
