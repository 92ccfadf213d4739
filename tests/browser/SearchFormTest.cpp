/*
 * Tests SearchForm against a database filled with five studies whose times straddle the midnights
 * around 5 March 2024. Each test builds a form on the fixture's frame, picks the level with
 * OnStudyLevel, runs OnSearch, and checks four things: the listed items, the record count text,
 * the whole result in Results(), and the returned message, where an empty string means accepted.
 * Opening an item is then checked through g_searchResults, g_curPatient and the calls recorded by
 * the frame's pane and view. Locking the database makes requests fail, and each failure adds one
 * entry to reports_.
 */
#include "browser/SearchForm.h"

#include "BrowserFormsFixture.h"

namespace {

// Studies on both sides of the day boundaries of 5 March 2024: Anna has three, Bo one, Cleo two.
class SearchFormTest : public FormsDb {
protected:
    // now_ is set before each insert so the study gets that time: S-1 at 4 March 23:59:59, S-2 at
    // 00:00:00 and S-3 at 23:59:59 on 5 March, and S-4, S-5 and S-6 at 00:00:00 on 6 March. The
    // order of these steps fixes the times, so moving a line moves a study across a day boundary.
    void SetUp() override {
        FormsDb::SetUp();
        now_ = At(2024, 3, 4, 23, 59, 59);
        anna_ = NewPatient("Anna", "Berg", "P-7", "S-1");
        now_ = At(2024, 3, 5, 0, 0, 0);
        annaSecond_ = NewStudy(anna_.patient.PatientID, "S-2");
        now_ = At(2024, 3, 5, 23, 59, 59);
        bo_ = NewPatient("Bo", "Lind", "P-8", "S-3");
        now_ = At(2024, 3, 6, 0, 0, 0);
        annaThird_ = NewStudy(anna_.patient.PatientID, "S-4");
        cleo_ = NewPatient("Cleo", "Dahl", "P-9", "S-5");
        NewStudy(cleo_.patient.PatientID, "S-6");
        // Cleared last, so each test starts with no current patient unless it sets one itself.
        g_curPatient.Clear();
    }
    // Only the date range is set, with from and to on the same day of March 2024; all other fields
    // keep their defaults.
    static SearchInput Day(int day) {
        SearchInput input;
        input.from = input.to = CalendarDate{2024, 3, day};
        return input;
    }
    // Reads one column of every listed item in list order. Judging by the expected row in
    // ListedItems, 0 is the first name, 1 the last name, 2 the patient number, 3 the study id, 4
    // the study time and 5 the study number.
    static std::vector<std::string> Column(const SearchForm& form, int column) {
        std::vector<std::string> texts;
        for (const ResultItem& item : form.Items())
            texts.push_back(item.columns[static_cast<std::size_t>(column)]);
        return texts;
    }
    using Texts = std::vector<std::string>;

    // The records as inserted, holding the patient and study ids the database assigned.
    DbRequest anna_{}, annaSecond_{}, annaThird_{}, bo_{}, cleo_{};
};

} // namespace

// The expected lists group studies by patient, newest first. Anna's S-2 comes before S-1, and
// Cleo's S-6 before S-5, even though those two share a time.
TEST_F(SearchFormTest, StudyLevelCoversTheWholeDaysFromToInclusive) {
    struct Case {
        CalendarDate from, to;
        Texts studyNumbers;
    };
    const Case cases[] = {
        {{2024, 3, 5}, {2024, 3, 5}, {"S-2", "S-3"}}, // 00:00:00 and 23:59:59 of the one day
        {{2024, 3, 4}, {2024, 3, 5}, {"S-2", "S-1", "S-3"}},
        {{2024, 3, 6}, {2024, 3, 6}, {"S-4", "S-6", "S-5"}},
        {{2024, 3, 7}, {2024, 3, 9}, {}},
    };
    for (const Case& c : cases) {
        SearchForm form(frame_);
        // Date ranges only filter at the study level; the patient level ignores them (see
        // PatientLevel).
        form.OnStudyLevel(true);
        SearchInput input;
        input.from = c.from;
        input.to = c.to;
        EXPECT_EQ(form.OnSearch(input), "");
        EXPECT_EQ(Column(form, 5), c.studyNumbers);
        // RecordCount is text, so the expected size is turned into a string.
        EXPECT_EQ(form.RecordCount(), std::to_string(c.studyNumbers.size()));
    }
}

TEST_F(SearchFormTest, ListedItemsShowTheSevenColumnsOfTheFlaggedRowsOnly) {
    SearchForm form(frame_);
    form.OnStudyLevel(true);
    SearchInput input = Day(5);
    input.studyNo = "S-2";
    ASSERT_EQ(form.OnSearch(input), "");
    // The result holds all three of Anna's studies; only the matching one is listed.
    EXPECT_EQ(form.Results().GetCount(), 3u);
    ASSERT_EQ(form.Items().size(), 1u);
    const ResultItem& item = form.Items()[0];
    // The study column holds the id the database assigned, so it is built from annaSecond_ rather
    // than written out.
    EXPECT_EQ(item.columns,
              (std::array<std::string, 7>{"Anna", "Berg", "P-7", std::to_string(annaSecond_.study.StudyID),
                                          "2024-03-05 00:00:00", "S-2", ""}));
    // item.row indexes the whole result, not the listed items; OpenItem relies on this to find the
    // row.
    EXPECT_EQ(form.Results().GetRow(item.row)->StudyID, annaSecond_.study.StudyID);
    EXPECT_EQ(form.RecordCount(), "1");
}

TEST_F(SearchFormTest, PatientLevelListsOnePatientPerItemAndIgnoresTheStudyFields) {
    SearchForm form(frame_);
    // Study fields typed at the study level stay, but the patient level does not use them.
    form.OnStudyLevel(true);
    form.OnStudyLevel(false);
    // Level() reads 1 at the patient level and 0 at the study level; the apostrophe cases use the
    // same numbering.
    EXPECT_EQ(form.Level(), 1);
    SearchInput input = Day(9);
    input.studyNo = "S-3";
    input.accessionNo = "none";
    input.from = CalendarDate{2030, 1, 1}; // later than To: not checked at this level
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_EQ(Column(form, 0), (Texts{"Anna", "Bo", "Cleo"}));
    // Six rows means every study of the three patients, while only three items are listed.
    EXPECT_EQ(form.Results().GetCount(), 6u);
    // Each patient's item is its newest study.
    EXPECT_EQ(Column(form, 3)[0], std::to_string(annaThird_.study.StudyID));

    // Resetting the input also clears the dates, so the last name is the only criterion.
    input = {};
    input.lastName = "Lind";
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_EQ(Column(form, 1), Texts{"Lind"});
    input.lastName = "Nobody";
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_TRUE(form.Items().empty());
    EXPECT_EQ(form.RecordCount(), "0");
}

// Leading and trailing spaces and tabs are stripped before matching, at both levels.
TEST_F(SearchFormTest, BlanksAroundTheTypedCriteriaAreIgnored) {
    SearchForm form(frame_);
    SearchInput input;
    input.lastName = " Lind ";
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_EQ(Column(form, 1), Texts{"Lind"});
    input = {};
    input.firstName = "Cleo\t";
    input.patientNo = "P-9 ";
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_EQ(Column(form, 0), Texts{"Cleo"});

    form.OnStudyLevel(true);
    input = Day(5);
    input.studyNo = "S-3 ";
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_EQ(Column(form, 5), Texts{"S-3"});
}

TEST_F(SearchFormTest, ApostrophesAreRefusedInTheTestedFieldsOnly) {
    struct Case {
        int level;
        std::string SearchInput::*field;
        bool refused;
    };
    const Case cases[] = {
        {1, &SearchInput::firstName, true},  {1, &SearchInput::lastName, true},
        {1, &SearchInput::patientNo, false}, {1, &SearchInput::studyNo, false},
        {0, &SearchInput::firstName, true},  {0, &SearchInput::lastName, true},
        {0, &SearchInput::patientNo, true},  {0, &SearchInput::comments, true},
        {0, &SearchInput::studyNo, true},    {0, &SearchInput::accessionNo, true},
    };
    for (const Case& c : cases) {
        // The message names the level and the index of the case within the table.
        SCOPED_TRACE(::testing::Message() << c.level << " " << &c - cases);
        SearchForm form(frame_);
        form.OnStudyLevel(c.level == 0);
        SearchInput first = Day(6); // a search that lists something, kept when the next is refused
        ASSERT_EQ(form.OnSearch(first), "");
        const Texts before = Column(form, 3);
        SearchInput input = Day(5);
        // The member pointer writes the apostrophe text into just the field under test.
        input.*c.field = "P'8";
        const std::string message = form.OnSearch(input);
        if (c.refused) {
            EXPECT_EQ(message, "No apostrophes");
            // A refused search leaves the earlier list of 6 March in place.
            EXPECT_EQ(Column(form, 3), before);
        } else {
            EXPECT_EQ(message, "");
        }
    }
    // At the patient level the number with an apostrophe is searched for as it stands: it finds a
    // number stored that way by another program (this one stores a double quote instead).
    look_.Execute("UPDATE Patient SET PatientNo = ? WHERE PatientID = ?",
                  {std::string("P'8"), std::int64_t{bo_.patient.PatientID}});
    SearchForm form(frame_);
    SearchInput input;
    input.patientNo = "P'8";
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_EQ(Column(form, 0), Texts{"Bo"});
}

// At the study level, a From date later than To is refused with a message before any query runs.
TEST_F(SearchFormTest, FromLaterThanToSearchesNothing) {
    SearchForm form(frame_);
    form.OnStudyLevel(true);
    ASSERT_EQ(form.OnSearch(Day(6)), "");
    const Texts before = Column(form, 5);
    SearchInput input;
    input.from = CalendarDate{2024, 3, 6};
    input.to = CalendarDate{2024, 3, 5};
    EXPECT_EQ(form.OnSearch(input), "To-Date should be greater than From-Date!");
    EXPECT_EQ(Column(form, 5), before);
    // A broken database would have been reported, had anything been asked.
    EXPECT_TRUE(reports_.empty());
}

TEST_F(SearchFormTest, CommentsOfAnyLengthAreSearchedAndTooLongOnesMatchNothing) {
    look_.Execute("UPDATE Study SET SComments = ? WHERE StudyID = ?",
                  {std::string(200, 'c'), std::int64_t{bo_.study.StudyID}});
    SearchForm form(frame_);
    form.OnStudyLevel(true);
    SearchInput input = Day(5);
    input.comments = std::string(200, 'c');
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_EQ(Column(form, 0), Texts{"Bo"});
    // One character longer matches nothing rather than being refused or cut to 200.
    input.comments = std::string(201, 'c');
    ASSERT_EQ(form.OnSearch(input), "");
    EXPECT_TRUE(form.Items().empty());
}

TEST_F(SearchFormTest, OpeningAnItemLoadsItsPatientAndShowsTheWholeResult) {
    g_searchResults.AddRow(bo_.patient, bo_.study); // the list before: replaced on opening
    SearchForm form(frame_);
    form.OnStudyLevel(true);
    ASSERT_EQ(form.OnSearch(Day(5)), "");
    ASSERT_EQ(Column(form, 5), (Texts{"S-2", "S-3"}));
    // With two items listed, indexes 2 and -1 are out of range and return false without touching
    // the pane.
    EXPECT_FALSE(form.OpenItem(2));
    EXPECT_FALSE(form.OpenItem(-1));
    EXPECT_TRUE(frame_.pane.calls.empty());

    // The second item, Bo's study, is the one double-clicked.
    const std::int32_t row = form.Items()[1].row;
    ASSERT_TRUE(form.OpenItem(1));
    // g_searchResults is the whole result, also the rows not listed (Anna's other two studies).
    ASSERT_EQ(g_searchResults.GetCount(), 4u);
    EXPECT_EQ(g_searchResults.GetRow(row)->StudyID, bo_.study.StudyID);
    // The pane receives row, show, image and tree calls in this order, all for the opened row and
    // its study.
    EXPECT_EQ(frame_.pane.calls,
              (Texts{"row " + std::to_string(row), "show " + std::to_string(bo_.study.StudyID), "image none",
                     "tree " + std::to_string(bo_.study.StudyID)}));
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, bo_.patient.PatientID);
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().PatientNo), "P-8");
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, bo_.study.StudyID);
    EXPECT_EQ(frame_.view.calls, Texts{"load"});
}

TEST_F(SearchFormTest, OpeningSelectsTheRowsStudyAmongTheLoadedOnes) {
    SearchForm form(frame_);
    form.OnStudyLevel(true);
    // Only S-1, Anna's oldest study, falls on 4 March.
    SearchInput input = Day(4);
    ASSERT_EQ(form.OnSearch(input), "");
    ASSERT_EQ(Column(form, 5), Texts{"S-1"});
    ASSERT_TRUE(form.OpenItem(0));
    // Anna's oldest study is current, not the newest one that a load makes current.
    EXPECT_EQ(g_curPatient.GetStudyCount(), 3u);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, anna_.study.StudyID);
}

TEST_F(SearchFormTest, OpeningAStudyOlderThanTheFiftyALoadBringsMakesItCurrent) {
    // The 48 new studies plus Anna's three give her 51, and S-1 stays the oldest of them.
    for (int i = 0; i < 48; ++i)
        NewStudy(anna_.patient.PatientID);
    SearchForm form(frame_);
    form.OnStudyLevel(true);
    ASSERT_EQ(form.OnSearch(Day(4)), "");
    ASSERT_EQ(Column(form, 5), Texts{"S-1"});
    ASSERT_TRUE(form.OpenItem(0));
    EXPECT_EQ(g_curPatient.GetStudyCount(), 51u);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, anna_.study.StudyID);
    EXPECT_EQ(frame_.pane.calls.back(), "tree " + std::to_string(anna_.study.StudyID));
    EXPECT_EQ(frame_.view.calls, Texts{"load"});
}

TEST_F(SearchFormTest, AFailedLoadLeavesListTreePaneAndViewAsTheyWere) {
    // Cleo is made current and a one-row list is set up first, so the test can see that a failed
    // open changes neither.
    MakeCurrent(cleo_);
    g_searchResults.AddRow(cleo_.patient, cleo_.study);
    SearchForm form(frame_);
    ASSERT_EQ(form.OnSearch({}), "");
    // The lock makes the load inside OpenItem fail; that failure is the one entry in reports_.
    LockDatabase();
    EXPECT_FALSE(form.OpenItem(0));
    UnlockDatabase();
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(g_searchResults.GetCount(), 1u);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, cleo_.patient.PatientID);
    EXPECT_TRUE(frame_.pane.calls.empty());
    EXPECT_TRUE(frame_.view.calls.empty());
    // The dialog stays open and the same item opens once the database answers.
    EXPECT_TRUE(form.OpenItem(0));
}

// A search that fails in the database still returns an empty message, but it is reported and keeps
// the earlier three items.
TEST_F(SearchFormTest, ARefusedSearchKeepsTheListShown) {
    SearchForm form(frame_);
    ASSERT_EQ(form.OnSearch({}), "");
    ASSERT_EQ(form.Items().size(), 3u);
    LockDatabase();
    EXPECT_EQ(form.OnSearch({}), "");
    UnlockDatabase();
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(form.Items().size(), 3u);
    EXPECT_EQ(form.RecordCount(), "3");
}
