#pragma once
// CSearchResultList: the rows of a search, one per (patient, study), in the order they came.
// Rows are never reordered or removed; a row's index is its identity for the patient tree, and a
// deleted patient's rows stay with `deleted` set to 1. A new patient's or study's row can be put
// among them (InsertRow), so that the rows stay in the order the searches deliver; the rows after
// it move one place on, and whoever keeps their indexes moves them too. A pointer from GetRow
// stays valid until the next SetRows, CopyFrom, Clear, AddRow or InsertRow.

#include "records/PatientRecord.h"
#include "records/SearchRow.h"
#include "records/StudyRecord.h"

#include <cstdint>
#include <vector>

class CSearchResultList {
public:
    CSearchResultList() = default;
    virtual ~CSearchResultList() = default;
    CSearchResultList(const CSearchResultList&) = default;
    CSearchResultList& operator=(const CSearchResultList&) = default;

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_rows.size()); }
    // Replaces the rows by `count` rows copied from `rows` (zero rows when `rows` is null).
    void SetRows(std::uint32_t count, const SearchRow* rows);
    // Replaces the rows by `rows`, taken over whole.
    void SetRows(std::vector<SearchRow>&& rows);
    void CopyFrom(const CSearchResultList& other);
    // The row at `index`; an index not below the count (a negative one included) gives the last
    // row; null for an empty list.
    SearchRow* GetRow(std::int32_t index);
    const SearchRow* GetRow(std::int32_t index) const;
    // Appends the patient with that study (the study's PatientID is not kept), deleted 0, flag 0.
    void AddRow(const PatientRecord& patient, const StudyRecord& study);
    // The same row put before row `index` (an index outside the list appends it); returns its index.
    std::int32_t InsertRow(std::int32_t index, const PatientRecord& patient, const StudyRecord& study);
    // Every row of the record's patient takes its names, number and comments.
    void UpdatePatient(const PatientRecord& patient);
    void MarkPatientDeleted(std::int32_t patientId);
    void Clear();

private:
    std::vector<SearchRow> m_rows;
};

extern CSearchResultList g_searchResults;
