#pragma once
// The patient tree of the patient pane, without the widget: one patient node per patient of the
// search-result list, one study node per row under it, each node keeping the index of its row; the
// key order of new patient nodes; what a double click on a node does; and the row the information
// fields show last, kept as an index and checked against its patient and study before use.
// Plain C++, user-interface thread only. The pane (browser/ui/CShowInfo) mirrors the nodes.

#include "records/DbRequest.h"
#include "records/SearchRow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CPatientContext;
class CSearchResultList;
class FrameServices;

// A date as "%Y-%m-%d" (2024-03-07); empty for a date that is not valid.
std::string DayText(const DbDateTime& value);

// Patient node text: FirstName, ",", LastName, each up to its width.
std::string PatientNodeText(const SearchRow& row);
// Study node text: the study date as DayText.
std::string StudyNodeText(const SearchRow& row);

// The order of patient nodes: FirstName as 64 unsigned bytes (NUL padding first, capitals before
// lower case), then LastName as 64 bytes, then PatientID as an unsigned number. True when `a`
// stands before `b`.
bool PatientKeyLess(const SearchRow& a, const SearchRow& b);

// Where the row of a new study or a new patient goes in `list`, so that its rows stay in the order
// the searches deliver and a rebuilt tree keeps one node per patient: before the first shown row of
// the patient (a new study is its newest), else before the first shown row of a patient that comes
// after it in key order, else at the end.
std::int32_t PlaceOfNewRow(const CSearchResultList& list, const PatientRecord& patient);

class PatientTree {
public:
    using RequestFn = std::function<bool(DbRequest&)>;

    struct PatientNode {
        std::int32_t row = 0;              // the row that made the node, or its latest new study's row
        std::vector<std::int32_t> studies; // the rows of its study nodes, in tree order
    };

    // A study node: its patient node's position and its own position under it.
    struct StudyRef {
        int patient = 0;
        int study = 0;
        bool operator==(const StudyRef&) const = default;
    };

    // Where an insertion went: the patient node (new or found) and its new first study node.
    struct Insertion {
        int patient = 0;
        bool newPatientNode = false;
    };

    enum class DoubleClick {
        Nothing,      // no row: an empty list, or an index outside it
        SameStudy,    // the current study again: the view's selection cleared, no reload
        OtherStudy,   // another study of the current patient: selected and shown, no request
                      // unless the context does not hold it (older than the 50 a load brings)
        OtherPatient, // the row's patient was loaded and its study shown
        LoadFailed,   // the load request failed: patient, current row and view are as they were
    };

    // Told before and after every change of the nodes, so that a view of them can follow (the
    // pane's item model). Positions are those of Nodes() and of a node's studies.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void NodesAboutToBeRebuilt() {}
        virtual void NodesRebuilt() {}
        virtual void PatientNodeAboutToBeInserted(int /*position*/) {}
        virtual void PatientNodeInserted() {}
        virtual void StudyNodeAboutToBeInserted(int /*patient*/, int /*position*/) {}
        virtual void StudyNodeInserted() {}
        // The patient node's row changed (it took its latest new study's row).
        virtual void PatientNodeChanged(int /*patient*/) {}
    };

    // `request` runs the database requests (DoDbRequest by default).
    PatientTree(FrameServices& frame, CSearchResultList& results, CPatientContext& patient,
                RequestFn request = {});

    // The one listener, or null.
    void SetListener(Listener* listener) { m_listener = listener; }

    // Rebuilds every node from the list, skipping rows without a patient and deleted rows. Returns
    // the study node of the row whose StudyID is `studyId` (the last one when several), to expand
    // and select; nullopt for 0 or no such row.
    std::optional<StudyRef> Build(std::int32_t studyId);

    // Replaces the list with the patients who have a study dated today and rebuilds the nodes with
    // nothing selected. A refilled list forgets the current row. False when the request failed
    // (the list and the nodes are then rebuilt from what the list still holds).
    bool LoadTodaysPatients();

    // A double click on the node whose item data is `row`.
    DoubleClick OnDoubleClick(std::int32_t row);

    // A node for row `row` of the list, a new patient with its first study, in key order. It
    // becomes the current row. The row has just been put into the list: the nodes' rows from it on
    // move one place on. nullopt for a row outside the list.
    std::optional<Insertion> InsertNewPatientNode(std::int32_t row);
    // A study node for row `row`, put into the list the same way, first under its patient's node,
    // which takes the row as its own. Without a node for the patient (the list was refilled while
    // the patient stayed loaded) the patient node is inserted in key order. It becomes the current
    // row.
    std::optional<Insertion> InsertNewStudyNode(std::int32_t row);

    // The study node of the current patient's current study (the current row's node when it is
    // one), to select again after a double click that could not load another patient; nullopt
    // when no node shows it.
    std::optional<StudyRef> NodeOfCurrentStudy() const;

    const std::vector<PatientNode>& Nodes() const { return m_nodes; }
    const CSearchResultList& Results() const { return m_results; }

    // The row the information fields show last, while the list still holds it at its index with
    // the same patient and study; null otherwise.
    const SearchRow* CurRow() const;
    std::optional<std::int32_t> CurRowIndex() const;
    // Makes row `index` current; an index outside the list makes no row current.
    void SetCurRow(std::int32_t index);

private:
    struct RowRef {
        std::int32_t index = 0;
        std::int32_t patientId = 0;
        std::int32_t studyId = 0;
    };

    const SearchRow* Row(std::int32_t index) const;
    Listener& Listening() { return m_listener ? *m_listener : m_silent; }
    bool Request(DbRequest& request);
    int PatientInsertPosition(const SearchRow& row) const;
    // The nodes' rows from `row` on move one place on (the current row is the new one anyway).
    void MoveRowsFrom(std::int32_t row);
    Insertion AddPatientNode(std::int32_t row);

    FrameServices& m_frame;
    CSearchResultList& m_results;
    CPatientContext& m_patient;
    RequestFn m_request;
    std::vector<PatientNode> m_nodes;
    std::optional<RowRef> m_curRow;
    Listener* m_listener = nullptr;
    Listener m_silent; // stands in while no listener is set
};
