/*
 * Tests the tooth chart, from the table of tooth boxes to saving marks. It checks the decoding and
 * encoding of the stored location text, which is two-digit tooth codes in a 64-byte field. It then
 * tests the TeethLocationController save flow with a request runner that records each request and
 * answers as set. A fixture builds a patient context with one study and two images, the second
 * already marked, so each test can check the request sent and the context's copy.
 */
#include "browser/TeethChart.h"
#include "browser/TeethLocationController.h"

#include "records/FieldText.h"
#include "records/PatientContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The table is in ascending code order, so the codes come back sorted.
std::vector<int> CheckedCodes(const ToothChecks& checked) {
    std::vector<int> codes;
    for (int i = 0; i < kToothCount; ++i) {
        if (checked[static_cast<std::size_t>(i)])
            codes.push_back(ToothBoxes()[static_cast<std::size_t>(i)].code);
    }
    return codes;
}

// The 32 permanent codes 11 to 48 make 64 characters, exactly filling the location field.
std::string AllPermanentCodes() {
    std::string text;
    for (int q = 1; q <= 4; ++q)
        for (int t = 1; t <= 8; ++t)
            text += std::to_string(q * 10 + t);
    return text;
}

TEST(TeethChart, TableHoldsEveryCodeOnceInCodeOrderWithItsBox) {
    std::set<int> ids;
    int previous = 0;
    for (int i = 0; i < kToothCount; ++i) {
        const ToothBox& box = ToothBoxes()[static_cast<std::size_t>(i)];
        EXPECT_GT(box.code, previous);
        previous = box.code;
        EXPECT_EQ(ToothIndexOf(box.code), i);
        // Deciduous codes are those above 50, from 51 to 85.
        EXPECT_EQ(IsDeciduousIndex(i), box.code > 50);
        ids.insert(box.controlId);
    }
    // 52 distinct control ids, one per box.
    EXPECT_EQ(ids.size(), 52u);
    // These include quadrant 0, position 0 or 9, position 6 in a deciduous quadrant, and a
    // negative code.
    for (int notACode : {0, 10, 19, 20, 29, 39, 49, 50, 56, 60, 66, 76, 86, 88, 90, 99, -11})
        EXPECT_EQ(ToothIndexOf(notACode), -1) << notACode;
    // Places from the chart: 18 far left of the upper row, 11 and 21 beside the midline, 38 far right
    // below; each deciduous box lies on the permanent box of the same place.
    struct Place {
        int code, id, x, y;
    };
    // Deciduous boxes share their place with permanent ones: 51 sits on 11, 75 on 35, and 84 on
    // 44.
    for (const Place p : {Place{18, 1068, 5, 27}, Place{11, 1041, 75, 27}, Place{21, 1043, 92, 27},
                          Place{28, 1049, 162, 27}, Place{48, 1051, 5, 53}, Place{38, 1065, 162, 53},
                          Place{55, 1073, 35, 27}, Place{51, 1076, 75, 27}, Place{65, 1082, 132, 27},
                          Place{85, 1083, 35, 53}, Place{75, 1092, 132, 53}, Place{14, 1042, 45, 27},
                          Place{44, 1058, 45, 53}, Place{35, 1066, 132, 53}, Place{84, 1087, 45, 53}}) {
        const ToothBox& box = ToothBoxes()[static_cast<std::size_t>(ToothIndexOf(p.code))];
        EXPECT_EQ(box.controlId, p.id) << p.code;
        EXPECT_EQ(box.x, p.x) << p.code;
        EXPECT_EQ(box.y, p.y) << p.code;
    }
}

struct DecodeCase {
    std::string stored;
    ToothSet set;
    std::vector<int> checked;
    std::string savedPermanent; // the text Save writes with the decoded set's switch on
};

// Text is read in two-character pairs. Pairs with a non-digit byte and codes not in the table are
// skipped, and in these cases the set follows the first valid code. Encoding writes only the shown
// set's codes, in ascending order.
TEST(TeethChart, StoredTextsDecodeAndEncode) {
    const std::string all = AllPermanentCodes();
    std::vector<int> allCodes;
    for (std::size_t i = 0; i < all.size(); i += 2)
        allCodes.push_back(std::stoi(all.substr(i, 2)));
    const DecodeCase cases[] = {
        {"", ToothSet::Permanent, {}, ""},
        {"112136", ToothSet::Permanent, {11, 21, 36}, "112136"},
        {all, ToothSet::Permanent, allCodes, all},
        {"5152", ToothSet::Deciduous, {51, 52}, "5152"},
        {"1151", ToothSet::Permanent, {11, 51}, "11"},   // the hidden deciduous box counts for nothing
        {"2111", ToothSet::Permanent, {11, 21}, "1121"}, // ascending order
        {"111", ToothSet::Permanent, {11}, "11"},        // the odd last character is ignored
        {std::string("1\xff"
                     "21x3\x80\x01"
                     "36",
                     10),
         ToothSet::Permanent,
         {21, 36},
         "2136"},
        {"a1 1-111", ToothSet::Permanent, {11}, "11"}, // " 1" and "-1" are not two digits
        {"9911", ToothSet::Permanent, {11}, "11"},
        {"8511", ToothSet::Deciduous, {11, 85}, "85"},
        {"0011", ToothSet::Permanent, {11}, "11"},
    };
    for (const DecodeCase& c : cases) {
        const TeethMarks marks = DecodeTeethLocation(c.stored);
        EXPECT_EQ(marks.set, c.set) << c.stored;
        EXPECT_EQ(CheckedCodes(marks.checked), c.checked) << c.stored;
        EXPECT_EQ(EncodeTeethLocation(marks.set, marks.checked), c.savedPermanent) << c.stored;
    }
}

TEST(TeethChart, FieldIsReadWholeAndAtMostSixtyFourBytes) {
    ImageRecord record{};
    CopyToField(record.ILocation, AllPermanentCodes());
    // The view covers the whole field, all 64 bytes with no terminator.
    const TeethMarks full = DecodeTeethLocation(std::string_view(record.ILocation, sizeof record.ILocation));
    EXPECT_EQ(CheckedCodes(full.checked).size(), 32u);
    // Bytes beyond the field are not read.
    EXPECT_EQ(CheckedCodes(DecodeTeethLocation(std::string(64, 'x') + "11").checked), std::vector<int>{});
}

// A request runner that records what it was asked and answers as told.
struct Requests {
    // Every request is copied at the time it is sent; answer is what the runner returns.
    std::vector<DbRequest> sent;
    bool answer = true;
    TeethLocationController::RequestRunner Runner() {
        return [this](DbRequest& r) {
            sent.push_back(r);
            return answer;
        };
    }
};

class TeethLocationTest : public ::testing::Test {
protected:
    // Patient 4 has study 7 with images 30 and 31, and only image 31 has stored marks, in
    // non-ascending order.
    void SetUp() override {
        PatientRecord patient{};
        patient.PatientID = 4;
        StudyRecord study{};
        study.StudyID = 7;
        study.PatientID = 4;
        ImageRecord images[2]{};
        images[0].ImageID = 30;
        images[1].ImageID = 31;
        for (auto& image : images) {
            image.StudyID = 7;
            image.PatientID = 4;
        }
        CopyToField(images[1].ILocation, "2111");
        context.Build(patient, 1, &study, 2, images);
    }

    void Show(int index) {
        chart.SetImageRecord(*context.GetImage(index));
        chart.ShowImageTeeth();
    }
    // Takes a tooth code and turns it into the chart's box index.
    void Check(int code, bool on = true) { chart.SetChecked(ToothIndexOf(code), on); }
    std::string Stored(int index) { return FieldToString(context.GetImage(index)->ILocation); }

    CPatientContext context;
    Requests requests;
    // Declared after context and requests, so it is built after both; the runner keeps a pointer
    // to requests.
    TeethLocationController chart{requests.Runner(), context};
};

TEST_F(TeethLocationTest, SaveSendsTheMarksAndUpdatesTheStudysCopy) {
    Show(0);
    // Marks that match the stored text send nothing.
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Unchanged);
    EXPECT_TRUE(requests.sent.empty());
    Check(36);
    Check(11);
    Check(21);
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Saved);
    ASSERT_EQ(requests.sent.size(), 1u);
    EXPECT_EQ(requests.sent[0].type, DBREQ_UPDATE_IMAGE);
    EXPECT_EQ(requests.sent[0].image.ImageID, 30);
    EXPECT_EQ(requests.sent[0].image.StudyID, 7);
    EXPECT_EQ(FieldToString(requests.sent[0].image.ILocation), "112136");
    EXPECT_EQ(Stored(0), "112136");
    EXPECT_EQ(Stored(1), "2111");
    // Saving the same marks again sends nothing.
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Unchanged);
    EXPECT_EQ(requests.sent.size(), 1u);
}

TEST_F(TeethLocationTest, AllPermanentTeethFillTheFieldWithoutANul) {
    Show(0);
    // The first kPermanentToothCount indexes are the permanent teeth, because the table is in
    // ascending code order.
    for (int i = 0; i < kPermanentToothCount; ++i)
        chart.SetChecked(i, true);
    ASSERT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Saved);
    // The whole 64 bytes match, which shows the field is filled with no terminator.
    EXPECT_EQ(std::memcmp(requests.sent[0].image.ILocation, AllPermanentCodes().data(), 64), 0);
    EXPECT_EQ(std::memcmp(context.GetImage(0)->ILocation, AllPermanentCodes().data(), 64), 0);
}

TEST_F(TeethLocationTest, UnchangedMarksInAnotherOrderAreRewrittenAscending) {
    Show(1);
    EXPECT_EQ(chart.ShownSet(), ToothSet::Permanent);
    // The marks are the same, but the stored text "2111" differs from the encoded "1121", so Save
    // writes it.
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Saved);
    EXPECT_EQ(Stored(1), "1121");
}

TEST_F(TeethLocationTest, SwitchingSetsKeepsChecksAndSaveTakesOnlyTheShownSet) {
    Show(1); // 11 and 21
    chart.OnDeciduousSet();
    EXPECT_EQ(chart.ShownSet(), ToothSet::Deciduous);
    EXPECT_TRUE(chart.IsChecked(ToothIndexOf(11)));
    Check(61);
    chart.OnPermanentSet();
    EXPECT_TRUE(chart.IsChecked(ToothIndexOf(61)));
    // MarksText holds only the shown set; the 61 checked on the deciduous set is kept but not
    // included.
    EXPECT_EQ(chart.MarksText(), "1121");
    chart.OnDeciduousSet();
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Saved);
    EXPECT_EQ(Stored(1), "61");
    // Showing the record again brings the deciduous set with only 61.
    Show(1);
    EXPECT_EQ(chart.ShownSet(), ToothSet::Deciduous);
    EXPECT_EQ(chart.MarksText(), "61");
    EXPECT_FALSE(chart.IsChecked(ToothIndexOf(11)));
}

TEST_F(TeethLocationTest, FailedSaveKeepsBothCopiesSoTheNextSaveTriesAgain) {
    Show(0);
    Check(11);
    requests.answer = false;
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Failed);
    // On failure neither the chart's record nor the context's copy changes, so the next Save still
    // sees a change.
    EXPECT_EQ(FieldToString(chart.Record().ILocation), "");
    EXPECT_EQ(Stored(0), "");
    EXPECT_TRUE(chart.IsChecked(ToothIndexOf(11))); // the marks are not lost
    requests.answer = true;
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Saved);
    EXPECT_EQ(requests.sent.size(), 2u);
    EXPECT_EQ(Stored(0), "11");
}

TEST_F(TeethLocationTest, EmptyRecordSendsNothing) {
    chart.SetImageRecord(ImageRecord{});
    chart.ShowImageTeeth();
    Check(11);
    // A default record, with ImageID 0, gives NoImage before any request is built.
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::NoImage);
    EXPECT_TRUE(requests.sent.empty());
}

// Image 99 is not in the context, so the request is sent but neither stored copy changes.
TEST_F(TeethLocationTest, ImageOutsideTheCurrentStudyIsStoredButNoCopyChanges) {
    ImageRecord other{};
    other.ImageID = 99;
    chart.SetImageRecord(other);
    chart.ShowImageTeeth();
    Check(48);
    EXPECT_EQ(chart.OnSave(), TeethLocationController::SaveResult::Saved);
    EXPECT_EQ(requests.sent.size(), 1u);
    EXPECT_EQ(Stored(0), "");
    EXPECT_EQ(Stored(1), "2111");
}

TEST_F(TeethLocationTest, ShowingANewRecordDropsUnsavedMarks) {
    Show(0);
    Check(17);
    Show(0);
    EXPECT_FALSE(chart.IsChecked(ToothIndexOf(17)));
    chart.CheckToothBox(17);
    // CheckToothBox takes a code; 19 is not in the table and checks nothing.
    chart.CheckToothBox(19); // not a code: nothing
    EXPECT_EQ(chart.MarksText(), "17");
}

} // namespace
