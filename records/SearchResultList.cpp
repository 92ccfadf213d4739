/*
 * Keeps search rows in a vector that grows ten slots at a time; a search replaces them whole
 * through SetRows or CopyFrom, InsertRow splices in a new patient's or study's row, and edits and
 * deletions rewrite matching rows in place. GetRow clamps any index into the list, so every index
 * yields a row while the list is not empty.
 */
#include "records/SearchResultList.h"

#include <cstring>

void CSearchResultList::SetRows(std::uint32_t count, const SearchRow* rows) {
    // Spare room so that the appends after a search do not reallocate at once.
    std::vector<SearchRow> copy;
    // The count is widened before adding 10, so a count near the uint32 maximum does not wrap.
    copy.reserve(static_cast<std::size_t>(count) + 10);
    if (rows) {
        copy.assign(rows, rows + count);
    } else {
        // Without a source, `count` value-initialized rows, all fields zero, are made.
        copy.resize(count, SearchRow{});
    }
    m_rows = std::move(copy);
}

void CSearchResultList::SetRows(std::vector<SearchRow>&& rows) {
    m_rows = std::move(rows);
}

void CSearchResultList::CopyFrom(const CSearchResultList& other) {
    if (&other != this) {
        // Goes through SetRows, so the copy gets the same ten spare slots; copying a list into
        // itself does nothing.
        SetRows(other.GetCount(), other.m_rows.data());
    }
}

SearchRow* CSearchResultList::GetRow(std::int32_t index) {
    if (m_rows.empty()) {
        return nullptr;
    }
    // A negative index becomes a large unsigned value, e.g. -1 gives 4294967295, so it falls to
    // the last row.
    const auto u = static_cast<std::uint32_t>(index);
    return &m_rows[u >= m_rows.size() ? m_rows.size() - 1 : u];
}

const SearchRow* CSearchResultList::GetRow(std::int32_t index) const {
    return const_cast<CSearchResultList*>(this)->GetRow(index);
}

namespace {

// The row of a patient with one of its studies, as a new patient or study adds it.
SearchRow MakeRow(const PatientRecord& patient, const StudyRecord& study) {
    SearchRow row{};
    // PCreatedOn is copied separately because CopyPatientFields leaves it out.
    CopyPatientFields(row, patient);
    row.PCreatedOn = patient.PCreatedOn;
    row.deleted = 0;
    row.StudyID = study.StudyID;
    row.StudyDate = study.StudyDate;
    // Whole fixed-width fields are copied, bytes after the terminating NUL included.
    std::memcpy(row.StudyNo, study.StudyNo, sizeof row.StudyNo);
    std::memcpy(row.AccessionNo, study.AccessionNo, sizeof row.AccessionNo);
    row.SAlignment = study.SAlignment;
    std::memcpy(row.SDescription, study.SDescription, sizeof row.SDescription);
    std::memcpy(row.SComments, study.SComments, sizeof row.SComments);
    std::memcpy(row.SPhysician, study.SPhysician, sizeof row.SPhysician);
    row.resultFlag = 0;
    return row;
}

} // namespace

void CSearchResultList::AddRow(const PatientRecord& patient, const StudyRecord& study) {
    InsertRow(static_cast<std::int32_t>(m_rows.size()), patient, study);
}

std::int32_t CSearchResultList::InsertRow(std::int32_t index, const PatientRecord& patient,
                                          const StudyRecord& study) {
    // When the vector is full it grows by ten slots, not by its own growth rule.
    if (m_rows.size() == m_rows.capacity()) {
        m_rows.reserve(m_rows.size() + 10);
    }
    // A negative or past-the-end index appends, e.g. index 7 on 5 rows gives position 5.
    const std::size_t at = index < 0 || static_cast<std::size_t>(index) > m_rows.size()
                               ? m_rows.size()
                               : static_cast<std::size_t>(index);
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), MakeRow(patient, study));
    return static_cast<std::int32_t>(at);
}

void CSearchResultList::UpdatePatient(const PatientRecord& patient) {
    for (SearchRow& row : m_rows) {
        // Each row of the patient, one per study, is updated; PCreatedOn, the study fields and the
        // flags are left alone.
        if (row.PatientID == patient.PatientID) {
            std::memcpy(row.FirstName, patient.FirstName, sizeof row.FirstName);
            std::memcpy(row.LastName, patient.LastName, sizeof row.LastName);
            std::memcpy(row.PatientNo, patient.PatientNo, sizeof row.PatientNo);
            std::memcpy(row.PComments, patient.PComments, sizeof row.PComments);
        }
    }
}

void CSearchResultList::MarkPatientDeleted(std::int32_t patientId) {
    for (SearchRow& row : m_rows) {
        if (row.PatientID == patientId) {
            // The rows stay in place so that the indexes of later rows do not change.
            row.deleted = 1;
        }
    }
}

void CSearchResultList::Clear() {
    m_rows.clear();
    // shrink_to_fit also asks for the spare capacity to be released.
    m_rows.shrink_to_fit();
}
