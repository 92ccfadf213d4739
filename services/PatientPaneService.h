#pragma once
// The patient pane (CShowInfo) as the frame, the view and the dialogs reach it: the tree of the
// search-result list g_searchResults and the information fields below it.

#include <cstdint>

struct ImageRecord;
struct SearchRow;

class PatientPaneService {
public:
    virtual ~PatientPaneService() = default;

    // The pane's first update, after New and Open of the document: texts, limits, today's patients.
    virtual void OnInitialUpdate() = 0;
    // Rebuilds the whole tree from g_searchResults; selects the study `studyId` (0: none).
    virtual void BuildPatientTree(std::int32_t studyId) = 0;
    // Fills the six patient and study fields from `row`, or clears them when it is null.
    virtual void ShowPatientInfo(const SearchRow* row) = 0;
    // Fills the three picture fields from `record`, or clears them when it is null.
    virtual void ShowImageInfo(const ImageRecord* record) = 0;
    // A node for row `row` of g_searchResults, a new patient with its first study, just put into
    // the list (the rows after it moved one place on).
    virtual void InsertNewPatientNode(std::int32_t row) = 0;
    // A study node for row `row` of g_searchResults, put into the list the same way, under its
    // patient's node.
    virtual void InsertNewStudyNode(std::int32_t row) = 0;
    // Makes row `index` of g_searchResults the row the information fields show last (m_curRow);
    // -1: none. Shows nothing by itself (ShowPatientInfo does).
    virtual void SetCurRow(std::int32_t index) = 0;
    // The row the information fields show last (m_curRow); null when there is none or it is no
    // longer in g_searchResults. Valid until the list changes.
    virtual const SearchRow* CurRow() const = 0;

protected:
    PatientPaneService() = default;
    PatientPaneService(const PatientPaneService&) = default;
    PatientPaneService& operator=(const PatientPaneService&) = default;
};
