/*
 * Turns the Search dialog's input into a database search, lists the matching rows and opens one of
 * them. OnSearch refuses apostrophes and dates in the wrong order before it builds any request,
 * then fills the dialog's own m_results and rebuilds the items through FillResultList. OpenItem
 * loads the chosen row's patient into g_curPatient first, and only then copies the result to
 * g_searchResults and updates the pane, the current study, the teeth location and the picture
 * view, in that order. The tables give the edit limits as record field sizes, the control text
 * keys and the column headers.
 */
#include "browser/SearchForm.h"

#include "browser/TypedText.h"

#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/LoadPatientRequest.h"
#include "records/PatientContext.h"
#include "services/FrameServices.h"
#include "services/PatientPaneService.h"
#include "services/PictureViewService.h"
#include "services/TeethLocationService.h"

#include <initializer_list>
#include <optional>
#include <tuple>

using namespace searchdlg;

// Each limit is the sizeof of the record field that the edit fills.
const FieldLimit kSearchLimits[5] = {
    {kFirstName, sizeof(PatientRecord::FirstName)},   {kLastName, sizeof(PatientRecord::LastName)},
    {kPatientNo, sizeof(PatientRecord::PatientNo)},   {kStudyNo, sizeof(StudyRecord::StudyNo)},
    {kAccessionNo, sizeof(StudyRecord::AccessionNo)},
};

const ControlTextKey kSearchTexts[14] = {
    {kCaptionId, "SCHDLG_WINTEXT"},
    {1136, "SCHDLG_LASTNAME"},
    {1137, "SCHDLG_FIRSTNAME"},
    {1144, "SCHDLG_PATIENTID"},
    {kStudyLevel, "SCHDLG_SEARCH"},
    {1138, "SCHDLG_STUDYDATE"},
    {1139, "SCHDLG_TO"},
    {1141, "SCHDLG_STUDYNO"},
    {1140, "SCHDLG_COMMENTS"},
    {1142, "SCHDLG_LOGIN"},
    {1143, "SCHDLG_SEARCHEDNUM"},
    {kSearch, "SCHDLG_SRHBTN"},
    {kKeyboard, "NP_SOFTKEY"},
    {kCancel, "NP_CANCEL"},
};

// Column i's header belongs to column text i as FillResultList builds it; the second number is the
// width in pixels.
const ResultColumn kResultColumns[7] = {
    {"SCHDLG_COLUMN1", 100}, {"SCHDLG_COLUMN2", 100}, {"SCHDLG_COLUMN3", 80}, {"SCHDLG_COLUMN4", 80},
    {"SCHDLG_COLUMN5", 106}, {"SCHDLG_COLUMN6", 80},  {"SCHDLG_COLUMN7", 80},
};

namespace {

// True as soon as one text holds a single quote; an empty list gives false.
bool HasApostrophe(std::initializer_list<const std::string*> texts) {
    for (const std::string* text : texts) {
        if (text->find('\'') != std::string::npos)
            return true;
    }
    return false;
}

// Midnight of the picked day; empty when MakeDateTime gives no value for it.
std::optional<DbDateTime> DayOf(const CalendarDate& date) {
    return MakeDateTime(CivilDateTime{date.year, date.month, date.day, 0, 0, 0});
}

} // namespace

std::string SearchForm::OnSearch(const SearchInput& input) {
    // Level 0 is the study level: only there are the patient number, comments, study and accession
    // numbers tested, while the patient level tests just the two names.
    const bool studyLevel = m_level == 0;
    const bool apostrophe = studyLevel ? HasApostrophe({&input.firstName, &input.lastName, &input.patientNo,
                                                        &input.comments, &input.studyNo, &input.accessionNo})
                                       : HasApostrophe({&input.firstName, &input.lastName});
    if (apostrophe)
        return LoadDialogText("MSG_NOT_EXISTCH");

    DbRequest request{};
    request.criteria.FirstName = WithoutSurroundingBlanks(input.firstName);
    request.criteria.LastName = WithoutSurroundingBlanks(input.lastName);
    request.criteria.PatientNo = WithoutSurroundingBlanks(input.patientNo);
    if (studyLevel) {
        // Compares year, then month, then day; for 2020-01-31 against 2020-02-01 the month decides
        // (1 < 2), so that order passes.
        const auto key = [](const CalendarDate& d) { return std::tie(d.year, d.month, d.day); };
        if (key(input.from) > key(input.to))
            return kDateOrderMessage;
        const std::optional<DbDateTime> from = DayOf(input.from);
        const std::optional<DbDateTime> to = DayOf(input.to);
        // A day MakeDateTime cannot represent gets the same message as a wrong order.
        if (!from || !to)
            return kDateOrderMessage;
        request.type = DBREQ_SEARCH_STUDY;
        request.criteria.useDateFrom = 1;
        request.criteria.dateFrom = *from;
        request.criteria.useDateTo = 1;
        request.criteria.dateTo = *to;
        request.criteria.StudyNo = WithoutSurroundingBlanks(input.studyNo);
        request.criteria.SComments = WithoutSurroundingBlanks(input.comments);
        request.criteria.AccessionNo = WithoutSurroundingBlanks(input.accessionNo);
    } else {
        request.type = DBREQ_SEARCH_PATIENT;
    }
    // The database writes into the dialog's own list, not into g_searchResults.
    request.results = &m_results;
    // A refused request leaves m_items and the count text from the previous search.
    if (DoDbRequest(request))
        FillResultList();
    return {};
}

void SearchForm::FillResultList() {
    m_items.clear();
    const std::uint32_t count = m_results.GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const SearchRow& row = *m_results.GetRow(static_cast<std::int32_t>(i));
        // Skipped rows keep their index in m_results: flags 1, 0, 1 give two items with rows 0 and
        // 2, so OpenItem reaches the right row.
        if (row.resultFlag != 1)
            continue;
        ResultItem item;
        item.columns = {FieldToString(row.FirstName),
                        FieldToString(row.LastName),
                        FieldToString(row.PatientNo),
                        std::to_string(row.StudyID),
                        FormatDateTime(row.StudyDate).value_or(std::string()),
                        FieldToString(row.StudyNo),
                        FieldToString(row.AccessionNo)};
        item.row = static_cast<std::int32_t>(i);
        m_items.push_back(std::move(item));
    }
    // The count is of the listed items, not of every row in m_results.
    m_recordCount = std::to_string(m_items.size());
}

bool SearchForm::OpenItem(int item) {
    if (item < 0 || static_cast<std::size_t>(item) >= m_items.size())
        return false;
    const std::int32_t index = m_items[static_cast<std::size_t>(item)].row;
    const SearchRow row = *m_results.GetRow(index);

    // The load goes first: a patient that cannot be loaded leaves list, tree, pane and view alone.
    DbRequest load = LoadPatientRequest(row, g_curPatient);
    if (!DoDbRequest(load))
        return false;

    g_searchResults.CopyFrom(m_results);
    if (PatientPaneService* pane = m_frame.PatientPane()) {
        // The same index works in g_searchResults because it was just copied from m_results; a
        // null image info empties the image part of the pane.
        pane->SetCurRow(index);
        pane->ShowPatientInfo(g_searchResults.GetRow(index));
        pane->ShowImageInfo(nullptr);
        pane->BuildPatientTree(row.StudyID);
    }
    // The study becomes current before the view loads, since LoadSeries loads the current study of
    // the context it is given.
    g_curPatient.SelectStudy(row.StudyID);
    if (TeethLocationService* teeth = m_frame.TeethLocation())
        teeth->ForgetImage();
    if (PictureViewService* view = m_frame.PictureView())
        view->LoadSeries(&g_curPatient);
    return true;
}
