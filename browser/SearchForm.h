#pragma once
// What the Search dialog (CSearchDlg) does, without its widgets: the two levels, the search with
// its checks and criteria, the rows it lists and the opening of a listed row. The dialog keeps its
// own result list; g_searchResults, g_curPatient, the tree and the view change only when a row is
// opened, and only after the patient's load has succeeded.

#include "browser/DialogForm.h"
#include "browser/DialogTexts.h"
#include "records/SearchResultList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class FrameServices;

namespace searchdlg {
inline constexpr int kFirstName = 1002;
inline constexpr int kLastName = 1003;
inline constexpr int kPatientNo = 1004;
inline constexpr int kComments = 1005;
inline constexpr int kStudyNo = 1006;
inline constexpr int kRecordCount = 1007;
inline constexpr int kAccessionNo = 1008;
inline constexpr int kResultList = 1033;
inline constexpr int kKeyboard = 1096;
inline constexpr int kCancel = 1097;
inline constexpr int kStudyLevel = 1110;
inline constexpr int kDateFrom = 1114;
inline constexpr int kDateTo = 1115;
inline constexpr int kSearch = 1170;
} // namespace searchdlg

// The limited edits (the comments field has no limit).
extern const FieldLimit kSearchLimits[5];
extern const ControlTextKey kSearchTexts[14];

// The result list's columns: header key and width in pixels.
struct ResultColumn {
    const char* key;
    int width;
};
extern const ResultColumn kResultColumns[7];

// The built-in message of a From date later than the To date.
inline constexpr const char* kDateOrderMessage = "To-Date should be greater than From-Date!";

struct CalendarDate {
    int year = 1899;
    int month = 12;
    int day = 30;
};

// The texts of the edits and the dates of the two pickers.
struct SearchInput {
    std::string firstName;
    std::string lastName;
    std::string patientNo;
    std::string studyNo;
    std::string accessionNo;
    std::string comments;
    CalendarDate from;
    CalendarDate to;
};

// One item of the list: the seven column texts and the index of its row in the dialog's result.
struct ResultItem {
    std::array<std::string, 7> columns;
    std::int32_t row = 0;
};

class SearchForm {
public:
    explicit SearchForm(FrameServices& frame) : m_frame(frame) {}

    // 1: the patient level (initial); 0: the study level.
    int Level() const { return m_level; }
    // The study-level box after its click: checked is the study level.
    void OnStudyLevel(bool checked) { m_level = checked ? 0 : 1; }

    // A search. Returns the text of a box to show instead (an apostrophe in a tested field, the
    // dates in the wrong order), in which case nothing was searched; empty otherwise. A search the
    // database refuses leaves the list as it was.
    std::string OnSearch(const SearchInput& input);
    // The listed items (the rows whose resultFlag is 1, in their order) and their count as text.
    const std::vector<ResultItem>& Items() const { return m_items; }
    const std::string& RecordCount() const { return m_recordCount; }
    const CSearchResultList& Results() const { return m_results; }

    // Opens list item `item` (the one double-clicked): loads its patient; when that succeeded the
    // dialog's whole result becomes g_searchResults, the pane shows the row and rebuilds its tree
    // with the row's study selected, that study becomes current and the view reloads. True when
    // the row was opened (the dialog then ends with IDOK); false for no such item or a failed load,
    // with nothing changed.
    bool OpenItem(int item);

private:
    void FillResultList();

    FrameServices& m_frame;
    int m_level = 1;
    CSearchResultList m_results;
    std::vector<ResultItem> m_items;
    std::string m_recordCount = "0";
};
