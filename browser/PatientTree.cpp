/*
 * Keeps the patient pane's tree as vectors of row indexes into the search-result list. Build
 * regroups the shown rows into patient nodes. The Insert methods splice in a row that was just put
 * into the list, after shifting the stored indexes. OnDoubleClick loads a patient or selects a
 * study through the injected request function. Every index is read through Row, which
 * bounds-checks it, and the current row is stored with its patient and study IDs, so CurRow gives
 * null once the list has changed under it.
 */
#include "browser/PatientTree.h"

#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/LoadPatientRequest.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"
#include "services/FrameServices.h"
#include "services/PictureViewService.h"
#include "services/TeethLocationService.h"

#include <cstdio>
#include <cstring>

std::string DayText(const DbDateTime& value) {
    // The day is taken before the time is rounded, so 23:59:59.7 stays in its day.
    const std::optional<DbDateTime> day = StartOfDay(value);
    // An invalid day and a failed conversion both give the empty text.
    const std::optional<CivilDateTime> civil = day ? ToCivil(*day) : std::nullopt;
    if (!civil)
        return {};
    // The buffer fits "2024-03-07" and its NUL with room to spare; snprintf cuts rather than
    // overruns a wider year.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", civil->year, civil->month, civil->day);
    return text;
}

std::string PatientNodeText(const SearchRow& row) {
    return FieldToString(row.FirstName) + "," + FieldToString(row.LastName);
}

std::string StudyNodeText(const SearchRow& row) {
    return DayText(row.StudyDate);
}

bool PatientKeyLess(const SearchRow& a, const SearchRow& b) {
    // memcmp compares unsigned bytes over the whole width, NUL padding included.
    if (const int first = std::memcmp(a.FirstName, b.FirstName, sizeof a.FirstName); first != 0)
        return first < 0;
    if (const int last = std::memcmp(a.LastName, b.LastName, sizeof a.LastName); last != 0)
        return last < 0;
    // IDs compare as unsigned, so a negative ID sorts after every positive one: -1 becomes
    // 4294967295.
    return static_cast<std::uint32_t>(a.PatientID) < static_cast<std::uint32_t>(b.PatientID);
}

std::int32_t PlaceOfNewRow(const CSearchResultList& list, const PatientRecord& patient) {
    // A SearchRow holding only the patient fields, so PatientKeyLess can compare it with the
    // list's rows.
    SearchRow key{};
    CopyPatientFields(key, patient);
    const auto count = static_cast<std::int32_t>(list.GetCount());
    // `count` is the fallback, meaning append. Example: shown patients A and C with new patient B
    // gives the index of C's first row.
    std::int32_t later = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const SearchRow& row = *list.GetRow(i);
        if (row.PatientID == 0 || row.deleted != 0)
            continue; // not shown
        if (row.PatientID == patient.PatientID)
            return i;
        // `later == count` means no later patient has been found yet. Only the first such row is
        // kept, and the scan goes on in case the same patient shows up further down.
        if (later == count && PatientKeyLess(key, row))
            later = i;
    }
    return later;
}

PatientTree::PatientTree(FrameServices& frame, CSearchResultList& results, CPatientContext& patient,
                         RequestFn request)
    : m_frame(frame), m_results(results), m_patient(patient), m_request(std::move(request)) {
    // An empty request function falls back to DoDbRequest.
    if (!m_request)
        m_request = DoDbRequest;
}

const SearchRow* PatientTree::Row(std::int32_t index) const {
    // GetRow would give the last row for an index outside the list.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_results.GetCount())
        return nullptr;
    return m_results.GetRow(index);
}

bool PatientTree::Request(DbRequest& request) {
    return m_request(request);
}

std::optional<PatientTree::StudyRef> PatientTree::Build(std::int32_t studyId) {
    // The listener hears of the rebuild before m_nodes is cleared, while the old positions still
    // hold.
    Listening().NodesAboutToBeRebuilt();
    m_nodes.clear();
    std::optional<StudyRef> selected;
    // 0 never equals a shown row's PatientID, since such rows are skipped, so the first shown row
    // always opens a node.
    std::int32_t last = 0;
    const auto count = static_cast<std::int32_t>(m_results.GetCount());
    for (std::int32_t i = 0; i < count; ++i) {
        const SearchRow& row = *m_results.GetRow(i);
        if (row.PatientID == 0 || row.deleted != 0)
            continue;
        // The rows of one patient come together in every list; rows that do not make a second node.
        if (row.PatientID != last) {
            m_nodes.push_back(PatientNode{i, {}});
            last = row.PatientID;
        }
        PatientNode& node = m_nodes.back();
        node.studies.push_back(i);
        // `selected` is overwritten on each match, so the last matching row wins. Its positions
        // are the node count minus one and the node's study count minus one.
        if (studyId != 0 && row.StudyID == studyId)
            selected =
                StudyRef{static_cast<int>(m_nodes.size()) - 1, static_cast<int>(node.studies.size()) - 1};
    }
    Listening().NodesRebuilt();
    return selected;
}

bool PatientTree::LoadTodaysPatients() {
    DbRequest request{};
    request.type = DBREQ_TODAY;
    request.results = &m_results;
    const bool refilled = Request(request);
    // Only a successful request forgets the current row. The nodes are rebuilt either way, so
    // after a failure they match what the list still holds.
    if (refilled)
        m_curRow.reset();
    Build(0);
    return refilled;
}

namespace {

// Scans only the studies the context has loaded.
bool HoldsStudy(const CPatientContext& context, std::int32_t studyId) {
    for (std::uint32_t i = 0; i < context.GetStudyCount(); ++i) {
        if (context.GetStudyEntry(i)->study.StudyID == studyId)
            return true;
    }
    return false;
}

} // namespace

PatientTree::DoubleClick PatientTree::OnDoubleClick(std::int32_t index) {
    const SearchRow* row = Row(index);
    if (!row || row->PatientID == 0)
        return DoubleClick::Nothing;
    // p and t are the loaded patient's ID and its current study's ID, 0 when there is none. A row
    // of the loaded patient with the current study therefore gives SameStudy.
    const std::int32_t p = m_patient.GetPatient().PatientID;
    const StudyRecord* current = p != 0 ? m_patient.GetCurrentStudy() : nullptr;
    const std::int32_t t = current ? current->StudyID : 0;
    const std::int32_t studyId = row->StudyID;

    DoubleClick outcome = DoubleClick::OtherPatient;
    if (row->PatientID == p)
        outcome = studyId == t ? DoubleClick::SameStudy : DoubleClick::OtherStudy;

    // A study older than the 50 newest that a load brings is loaded with them, so that the study
    // shown in the tree is the one that becomes current and receives the next picture.
    if (outcome == DoubleClick::OtherPatient ||
        (outcome == DoubleClick::OtherStudy && !HoldsStudy(m_patient, studyId))) {
        DbRequest load = LoadPatientRequest(*row, m_patient);
        // A failed load leaves the context as it was; showing the row now would file the next
        // picture under a patient other than the one on the screen.
        if (!Request(load))
            return DoubleClick::LoadFailed;
    }

    // The current row and the context's study change only after any needed load has succeeded.
    SetCurRow(index);
    PictureViewService* view = m_frame.PictureView();
    if (outcome == DoubleClick::SameStudy) {
        if (view)
            view->SetSelection(0);
    } else {
        // Another study or patient is selected and the view reloads with acquisition stopped; the
        // same study only clears the selection.
        m_patient.SelectStudy(studyId);
        if (view) {
            view->SetSelection(0);
            view->StopAcquisition();
            view->LoadSeries(&m_patient);
        }
    }
    // Reached for every outcome except Nothing and LoadFailed.
    if (TeethLocationService* teeth = m_frame.TeethLocation())
        teeth->ForgetImage();
    return outcome;
}

int PatientTree::PatientInsertPosition(const SearchRow& row) const {
    // Counts the nodes whose row does not sort after `row`, so an equal key goes after them. A
    // node whose row is outside the list never stops the scan.
    int position = 0;
    for (const PatientNode& node : m_nodes) {
        const SearchRow* other = Row(node.row);
        if (other && PatientKeyLess(row, *other))
            break;
        ++position;
    }
    return position;
}

void PatientTree::MoveRowsFrom(std::int32_t row) {
    // The list already holds the new row at `row`, so every stored index from it on moves up by
    // one to keep pointing at the same row: 5 becomes 6 when row is 5. This must run before the
    // new node is added.
    const auto move = [row](std::int32_t& index) {
        if (index >= row)
            ++index;
    };
    for (PatientNode& node : m_nodes) {
        move(node.row);
        for (std::int32_t& study : node.studies)
            move(study);
    }
}

PatientTree::Insertion PatientTree::AddPatientNode(std::int32_t row) {
    // Both callers have checked that Row(row) is not null.
    const int position = PatientInsertPosition(*Row(row));
    Listening().PatientNodeAboutToBeInserted(position);
    // The new node's own row is also its single study.
    m_nodes.insert(m_nodes.begin() + position, PatientNode{row, {row}});
    Listening().PatientNodeInserted();
    SetCurRow(row);
    return Insertion{position, true};
}

std::optional<PatientTree::Insertion> PatientTree::InsertNewPatientNode(std::int32_t row) {
    if (!Row(row))
        return std::nullopt;
    MoveRowsFrom(row);
    return AddPatientNode(row);
}

std::optional<PatientTree::Insertion> PatientTree::InsertNewStudyNode(std::int32_t row) {
    if (!Row(row))
        return std::nullopt;
    MoveRowsFrom(row);
    const std::int32_t patientId = Row(row)->PatientID;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const SearchRow* shown = Row(m_nodes[i].row);
        // Nodes are matched by their row's PatientID, which is valid again after the shift.
        if (!shown || shown->PatientID != patientId)
            continue;
        const int patient = static_cast<int>(i);
        PatientNode& node = m_nodes[i];
        node.row = row;
        // The node now takes its text from the new row; the listener hears of that before the
        // study insert at position 0.
        Listening().PatientNodeChanged(patient);
        Listening().StudyNodeAboutToBeInserted(patient, 0);
        node.studies.insert(node.studies.begin(), row);
        Listening().StudyNodeInserted();
        SetCurRow(row);
        return Insertion{patient, false};
    }
    // No node shows this patient, so it gets a new patient node in key order.
    return AddPatientNode(row);
}

std::optional<PatientTree::StudyRef> PatientTree::NodeOfCurrentStudy() const {
    const std::int32_t patientId = m_patient.GetPatient().PatientID;
    const StudyRecord* study = patientId != 0 ? m_patient.GetCurrentStudy() : nullptr;
    if (!study)
        return std::nullopt;
    // Among several nodes of the current study, the one on the current row is preferred, else the
    // first in tree order.
    const std::optional<std::int32_t> curRow = CurRowIndex();
    std::optional<StudyRef> found;
    for (std::size_t p = 0; p < m_nodes.size(); ++p) {
        const std::vector<std::int32_t>& studies = m_nodes[p].studies;
        for (std::size_t s = 0; s < studies.size(); ++s) {
            const SearchRow* row = Row(studies[s]);
            if (!row || row->PatientID != patientId || row->StudyID != study->StudyID)
                continue;
            const StudyRef node{static_cast<int>(p), static_cast<int>(s)};
            // An empty curRow compares unequal to every index, so then the first match found is
            // returned.
            if (studies[s] == curRow)
                return node;
            if (!found)
                found = node;
        }
    }
    return found;
}

const SearchRow* PatientTree::CurRow() const {
    if (!m_curRow)
        return nullptr;
    const SearchRow* row = Row(m_curRow->index);
    // The stored IDs catch a list that was refilled or shifted: an index that now holds another
    // patient or study gives null rather than a wrong row.
    if (!row || row->PatientID != m_curRow->patientId || row->StudyID != m_curRow->studyId)
        return nullptr;
    return row;
}

std::optional<std::int32_t> PatientTree::CurRowIndex() const {
    if (!CurRow())
        return std::nullopt;
    return m_curRow->index;
}

void PatientTree::SetCurRow(std::int32_t index) {
    const SearchRow* row = Row(index);
    if (!row) {
        m_curRow.reset();
        return;
    }
    m_curRow = RowRef{index, row->PatientID, row->StudyID};
}
