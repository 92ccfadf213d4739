/*
 * Tests two containers. CPatientContext holds one patient, its studies in order, each study's
 * images and a current study. CSearchResultList holds rows that join patient and study fields,
 * with a deleted flag and a result flag. Both clamp an index at or past the end, or a negative
 * index, to the last element, and give null only when empty. Image and study counts refer to the
 * current study. The search list can be filled by AddRow, by InsertRow at a position, by SetRows
 * from an array or a moved vector, or by copying another list.
 */
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"

#include "imagestore/ImagePath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every helper study belongs to patient 7, matching `Patient(7)` below.
StudyRecord Study(std::int32_t id) {
    StudyRecord s{};
    s.StudyID = id;
    s.PatientID = 7;
    return s;
}

ImageRecord Image(std::int32_t id, std::int32_t studyId) {
    ImageRecord i{};
    i.ImageID = id;
    i.StudyID = studyId;
    i.PatientID = 7;
    return i;
}

PatientRecord Patient(std::int32_t id, const char* last = "Doe") {
    PatientRecord p{};
    p.PatientID = id;
    CopyToField(p.FirstName, "Jane");
    CopyToField(p.LastName, last);
    return p;
}

// Images are filed under the study whose id matches theirs. Image 103 names study 99, which is
// absent, so it appears in no entry. The last study built becomes current, so the image count of 1
// is study 12's single image.
TEST(PatientContextTest, BuildFilesImagesUnderTheirStudiesAndMakesTheLastCurrent) {
    CPatientContext context;
    const StudyRecord studies[] = {Study(10), Study(11), Study(12)};
    const ImageRecord images[] = {Image(100, 10), Image(101, 12), Image(102, 10), Image(103, 99)};
    context.Build(Patient(7), 3, studies, 4, images);
    EXPECT_EQ(context.GetStudyCount(), 3u);
    EXPECT_EQ(context.GetCurrentStudy()->StudyID, 12);
    EXPECT_EQ(context.GetImageCount(), 1u);
    EXPECT_EQ(context.GetStudyEntry(0)->images.size(), 2u);
    EXPECT_EQ(context.GetStudyEntry(0)->images[1].ImageID, 102);
    EXPECT_EQ(context.GetStudyEntry(1)->images.size(), 0u);

    // SelectStudy returns the study's index. For an unknown id it returns the study count (3 here)
    // and keeps the previous current study.
    EXPECT_EQ(context.SelectStudy(11), 1u);
    EXPECT_EQ(context.GetImageCount(), 0u);
    EXPECT_EQ(context.GetImage(0), nullptr);
    EXPECT_EQ(context.GetImagePath(0), "");
    EXPECT_EQ(context.SelectStudy(55), 3u);
    EXPECT_EQ(context.GetCurrentStudy()->StudyID, 12);
}

TEST(PatientContextTest, ImageIndexesClampToTheLastImage) {
    CPatientContext context;
    const StudyRecord studies[] = {Study(10)};
    const ImageRecord images[] = {Image(1, 10), Image(2, 10), Image(3, 10), Image(4, 10)};
    context.Build(Patient(7), 1, studies, 4, images);
    // Index 3 and everything beyond it, and every negative index, give the fourth image. So -1
    // means the last image, not the first.
    for (const std::int32_t index : {3, 4, 25, -1, -100}) {
        ASSERT_NE(context.GetImage(index), nullptr);
        EXPECT_EQ(context.GetImage(index)->ImageID, 4) << index;
    }
    EXPECT_EQ(context.GetImage(1)->ImageID, 2);
    // The path is built from patient 7, study 10 and the image's own id, after the same clamping.
    EXPECT_EQ(context.GetImagePath(-1), GetImageFilePath(7, 10, 4));
    EXPECT_EQ(context.GetImagePath(0), GetImageFilePath(7, 10, 1));
}

TEST(PatientContextTest, EmptyContextHasNoCurrentStudyAndIgnoresImages) {
    CPatientContext context;
    EXPECT_EQ(context.GetPatient().PatientID, 0);
    EXPECT_EQ(context.GetCurrentStudy(), nullptr);
    // With no studies, SelectStudy returns 0, the study count. AddImage is dropped because there
    // is no current study to receive it.
    EXPECT_EQ(context.SelectStudy(1), 0u);
    context.AddImage(Image(1, 1));
    EXPECT_EQ(context.GetImageCount(), 0u);
    EXPECT_EQ(context.GetImage(0), nullptr);

    // A loaded patient without studies: still no current study.
    context.Build(Patient(7), 0, nullptr, 0, nullptr);
    EXPECT_EQ(context.GetPatient().PatientID, 7);
    EXPECT_EQ(context.GetCurrentStudy(), nullptr);
    context.AddImage(Image(1, 1));
    EXPECT_EQ(context.GetImageCount(), 0u);
}

TEST(PatientContextTest, AddedStudiesBecomeCurrentAndKeepEarlierImages) {
    CPatientContext context;
    const StudyRecord studies[] = {Study(10)};
    const ImageRecord images[] = {Image(1, 10)};
    context.Build(Patient(7), 1, studies, 1, images);
    // AddStudy appends the study and makes it current. The images added next go to it, while study
    // 10 keeps its image.
    context.AddStudy(Study(11));
    EXPECT_EQ(context.GetCurrentStudy()->StudyID, 11);
    for (std::int32_t i = 0; i < 6; ++i) {
        context.AddImage(Image(20 + i, 11));
    }
    EXPECT_EQ(context.GetImageCount(), 6u);
    EXPECT_EQ(context.GetImage(5)->ImageID, 25);
    context.AddStudy(Study(12));
    EXPECT_EQ(context.GetStudyCount(), 3u);
    EXPECT_EQ(context.GetCurrentStudy()->StudyID, 12);
    EXPECT_EQ(context.GetStudyEntry(0)->images[0].ImageID, 1);
    EXPECT_EQ(context.GetStudyEntry(1)->images.size(), 6u);

    // Clear resets the patient to a zeroed record and drops all studies.
    context.Clear();
    EXPECT_EQ(context.GetPatient().PatientID, 0);
    EXPECT_EQ(FieldToString(context.GetPatient().LastName), "");
    EXPECT_EQ(context.GetCurrentStudy(), nullptr);
    EXPECT_EQ(context.GetStudyCount(), 0u);
}

TEST(SearchResultListTest, RowIndexesClampAndEmptyListGivesNone) {
    CSearchResultList list;
    EXPECT_EQ(list.GetRow(0), nullptr);
    EXPECT_EQ(list.GetRow(-1), nullptr);
    for (std::int32_t i = 1; i <= 3; ++i) {
        list.AddRow(Patient(i), Study(10 + i));
    }
    EXPECT_EQ(list.GetCount(), 3u);
    // Indexes 2, 3, 100 and -1 all clamp to the third row, which is patient 3.
    for (const std::int32_t index : {2, 3, 100, -1}) {
        EXPECT_EQ(list.GetRow(index)->PatientID, 3) << index;
    }
    EXPECT_EQ(list.GetRow(0)->StudyID, 11);
}

TEST(SearchResultListTest, AddRowCopiesPatientAndStudyFields) {
    CSearchResultList list;
    PatientRecord p = Patient(7);
    p.PCreatedOn = DbDateTime{45356.5, kDateTimeValid};
    StudyRecord s = Study(31);
    // The row's PatientID must come from the patient record, so the study's 99 is dropped.
    s.PatientID = 99; // not kept
    s.SAlignment = 4;
    CopyToField(s.SPhysician, "Dr. Who");
    for (int i = 0; i < 11; ++i) {
        list.AddRow(p, s);
    }
    EXPECT_EQ(list.GetCount(), 11u);
    const SearchRow* row = list.GetRow(10);
    EXPECT_EQ(row->PatientID, 7);
    EXPECT_EQ(FieldToString(row->LastName), "Doe");
    EXPECT_DOUBLE_EQ(double{row->PCreatedOn.value}, 45356.5);
    EXPECT_EQ(row->StudyID, 31);
    EXPECT_EQ(row->SAlignment, 4);
    EXPECT_EQ(FieldToString(row->SPhysician), "Dr. Who");
    // New rows start neither deleted nor flagged.
    EXPECT_EQ(row->deleted, 0);
    EXPECT_EQ(row->resultFlag, 0);
    EXPECT_EQ(list.GetRow(0)->StudyID, 31);
}

TEST(SearchResultListTest, InsertRowPutsTheRowBeforeItsIndexOrAtTheEnd) {
    CSearchResultList list;
    // An index past the end or negative appends the row, and the return value is the row's final
    // position. Trace: 11; then 12 before it; then 13 at 1 gives 12, 13, 11; then 14 at 3 is the
    // end; then -1 appends 15.
    EXPECT_EQ(list.InsertRow(5, Patient(1), Study(11)), 0);
    EXPECT_EQ(list.InsertRow(0, Patient(2), Study(12)), 0);
    EXPECT_EQ(list.InsertRow(1, Patient(3), Study(13)), 1);
    EXPECT_EQ(list.InsertRow(3, Patient(4), Study(14)), 3);
    EXPECT_EQ(list.InsertRow(-1, Patient(5), Study(15)), 4);
    std::vector<std::int32_t> studies;
    for (std::int32_t i = 0; i < 5; ++i)
        studies.push_back(list.GetRow(i)->StudyID);
    EXPECT_EQ(studies, (std::vector<std::int32_t>{12, 13, 11, 14, 15}));
    EXPECT_EQ(FieldToString(list.GetRow(1)->LastName), "Doe");
    EXPECT_EQ(list.GetRow(1)->PatientID, 3);
}

TEST(SearchResultListTest, PatientUpdatesAndDeletionsReachEveryRowOfThatPatientOnly) {
    CSearchResultList list;
    for (std::int32_t s = 0; s < 3; ++s) {
        list.AddRow(Patient(7), Study(10 + s));
    }
    list.AddRow(Patient(8), Study(20));
    PatientRecord edited = Patient(7, "Roe");
    edited.PCreatedOn = DbDateTime{1.0, kDateTimeValid};
    // UpdatePatient rewrites the name on every row of patient 7 but keeps each row's creation
    // time. That time is 0 from the zeroed helper, not the 1.0 passed in.
    list.UpdatePatient(edited);
    // MarkPatientDeleted only flags patient 8's row. The row stays in the list.
    list.MarkPatientDeleted(8);
    EXPECT_EQ(list.GetCount(), 4u);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(FieldToString(list.GetRow(i)->LastName), "Roe");
        EXPECT_EQ(double{list.GetRow(i)->PCreatedOn.value}, 0.0) << "creation time is kept";
        EXPECT_EQ(list.GetRow(i)->StudyID, 10 + i);
        EXPECT_EQ(list.GetRow(i)->deleted, 0);
    }
    EXPECT_EQ(FieldToString(list.GetRow(3)->LastName), "Doe");
    EXPECT_EQ(list.GetRow(3)->deleted, 1);
}

TEST(SearchResultListTest, SetRowsAndCopyFromMakeIndependentLists) {
    SearchRow rows[2] = {};
    rows[0].PatientID = 1;
    rows[1].PatientID = 2;
    CSearchResultList source;
    source.SetRows(2, rows);
    CSearchResultList copy;
    copy.AddRow(Patient(9), Study(9));
    // CopyFrom replaces the copy's own row, leaving 2 rows, and the copy shares no storage with
    // the source: later edits and appends on either side stay apart.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetCount(), 2u);
    copy.GetRow(0)->PatientID = 5;
    copy.AddRow(Patient(3), Study(3));
    EXPECT_EQ(source.GetRow(0)->PatientID, 1);
    EXPECT_EQ(source.GetCount(), 2u);
    source.SetRows(0, nullptr);
    EXPECT_EQ(source.GetCount(), 0u);
    EXPECT_EQ(copy.GetCount(), 3u);
}

TEST(SearchResultListTest, RowsTakenOverReplaceTheListAndAppendsFollowThem) {
    CSearchResultList list;
    list.AddRow(Patient(9), Study(9));
    std::vector<SearchRow> rows(3);
    for (std::int32_t i = 0; i < 3; ++i) {
        rows[static_cast<std::size_t>(i)].PatientID = i + 1;
        rows[static_cast<std::size_t>(i)].StudyID = 10 + i;
    }
    // The moved vector replaces the earlier row entirely, and AddRow then appends after the
    // taken-over rows.
    list.SetRows(std::move(rows));
    ASSERT_EQ(list.GetCount(), 3u);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetRow(i)->PatientID, i + 1);
        EXPECT_EQ(list.GetRow(i)->StudyID, 10 + i);
    }
    list.AddRow(Patient(4), Study(20));
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetRow(2)->StudyID, 12);
    EXPECT_EQ(list.GetRow(3)->StudyID, 20);
    // An empty vector empties the list, after which GetRow gives null.
    list.SetRows({});
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetRow(0), nullptr);
}

} // namespace
