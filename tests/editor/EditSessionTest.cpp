// The editing session of the Edit Pictures dialog on real DICOM files written through the image
// store: the thumbnail window, the edit commands and their actions, undo, redo, save, the switch
// question, and the failures (read-only file, unreadable pictures, the history's limits).
#include "EditorTestSupport.h"

#include "editor/EditCommands.h"
#include "editor/EditSession.h"
#include "platform/geometry/RatioFit.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <array>
#include <cstring>

namespace {

// Five slots in a column, 120 x 80 each (landscape, wider than any picture of the study).
constexpr std::array<Rect, kThumbSlotCount> kSlots = {Rect{10, 60, 130, 140}, Rect{10, 150, 130, 230},
                                                      Rect{10, 240, 130, 320}, Rect{10, 330, 130, 410},
                                                      Rect{10, 420, 130, 500}};

// Slot centres serve as click points. Slot 0's centre is ((10 + 130) / 2, (60 + 140) / 2) = (70,
// 100).
int CenterX(int slot) {
    return (kSlots[static_cast<std::size_t>(slot)].left + kSlots[static_cast<std::size_t>(slot)].right) / 2;
}
int CenterY(int slot) {
    return (kSlots[static_cast<std::size_t>(slot)].top + kSlots[static_cast<std::size_t>(slot)].bottom) / 2;
}

// The actions the tests apply and then look for in the history, each with value 0.
constexpr PicAction kRotate{PA_ROTATE90, 0};
constexpr PicAction kSmooth{PA_LOWPASS, 0};
constexpr PicAction kNegative{PA_NEGATIVE, 0};
constexpr PicAction kFlip{PA_FLIPHORZ, 0};

// Two actions match when both their type and their value are equal.
bool SameAction(const PicAction& a, const PicAction& b) {
    return a.type == b.type && a.value == b.value;
}

// Compares the whole record byte by byte, including the slots past each save's count. The two
// histories match only if they are equal in every byte.
bool SameHistory(const PicActions& a, const PicActions& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Works on its own context_ rather than the global patient, with no dialog involved.
class EditSessionTest : public EditorStudy {
protected:
    // Opens the session on a study of `count` pictures at `initIndex`.
    void Open(int count, int initIndex) {
        // The order matters. LoadThumbnails reads the pictures and sets the current one,
        // FitThumbnails sizes the thumbnails to kSlots, and LoadCurrentPicture then reads the
        // picture at CurPic for editing.
        WriteStudy(count, context_);
        ASSERT_EQ(session_.LoadThumbnails(context_, initIndex), OpenResult::Opened);
        session_.FitThumbnails(kSlots);
        session_.LoadCurrentPicture();
    }

    // A double click on slot `slot` that counts the questions and gives `answer`.
    SwitchResult ClickSlot(int slot, SwitchAnswer answer = SwitchAnswer::Cancel) {
        // The callback stands for the switch question. The session calls it only when it asks, so
        // questions_ counts the questions asked; the answer defaults to Cancel.
        return session_.OnLButtonDblClk(CenterX(slot), CenterY(slot), [this, answer] {
            ++questions_;
            return answer;
        });
    }

    // Filled by WriteStudy and read by every LoadThumbnails call.
    CPatientContext context_;
    EditSession session_;
    int questions_ = 0;
    CapturedOutput output_; // the store's diagnostic lines stay out of the test log
};

TEST_F(EditSessionTest, Picture7Of12ShowsItsWindowOfThumbnailsAndPagesByFive) {
    // Twelve pictures opened at picture 7. The strip starts at 5, the multiple of five at or below
    // 7.
    Open(12, 7);
    EXPECT_EQ(session_.PicCount(), 12);
    EXPECT_EQ(session_.CurPic(), 7);
    EXPECT_EQ(session_.FirstThumb(), 5);
    // All kMaxEditPictures thumbnails are checked, and those past picture 11 stay empty.
    for (int i = 0; i < kMaxEditPictures; ++i) {
        const CDib& thumb = session_.Thumb(i);
        ASSERT_EQ(thumb.IsEmpty(), i >= 12) << i;
        if (i >= 12)
            continue;
        // Stored at its slot's size, fitted to the picture's ratio: 80 high, width by the ratio.
        Rect fitted = kSlots[static_cast<std::size_t>(i % 5)];
        // Picture i is (24 + i) x 18 pixels, hence the ratio (24 + i) / 18. It sits in slot i % 5,
        // so picture 7 is in slot 2.
        FitRectToAspect(fitted, (24.0 + i) / 18.0);
        EXPECT_EQ(thumb.GetWidth(), fitted.Width()) << i;
        EXPECT_EQ(thumb.GetHeight(), fitted.Height()) << i;
        // Even pictures are 8-bit and odd ones 24-bit.
        EXPECT_EQ(thumb.GetBitCount(), i % 2 == 0 ? 8 : 24) << i;
    }
    // Stored is the picture as read from its file.
    EXPECT_TRUE(SamePicture(pictures_[7], session_.Stored()));
    EXPECT_TRUE(session_.OnNextThumbs());
    EXPECT_EQ(session_.FirstThumb(), 10);
    EXPECT_FALSE(session_.OnNextThumbs()); // picture 15 does not exist
    EXPECT_EQ(session_.FirstThumb(), 10);
    EXPECT_EQ(session_.CurPic(), 7); // paging never changes the picture being edited
}

struct PagingCase {
    const char* name;
    int pictures;
    int initIndex;
    bool next; // else previous
    bool moves;
    // The FirstThumb expected after the paging call.
    int firstAfter;
};

class ThumbnailPaging : public EditSessionTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ThumbnailPaging, MovesOnlyWithinThePicturesTaken) {
    const PagingCase& c = GetParam();
    Open(c.pictures, c.initIndex);
    EXPECT_EQ(c.next ? session_.OnNextThumbs() : session_.OnPrevThumbs(), c.moves);
    EXPECT_EQ(session_.FirstThumb(), c.firstAfter);
}

// Strips start at multiples of five. With 12 pictures at index 11 the strip is at 10, and Previous
// goes to 5. With 20 pictures at 12 the strip is at 10 and Next goes to 15. At 19 the strip is
// already at 15, and Next would start past the last picture, 19. Five pictures leave no second
// strip, while six give one starting at 5.
INSTANTIATE_TEST_SUITE_P(Table, ThumbnailPaging,
                         ::testing::Values(PagingCase{"NextAt10Of12", 12, 10, true, false, 10},
                                           PagingCase{"PrevAt10Of12", 12, 11, false, true, 5},
                                           PagingCase{"PrevAt0", 12, 3, false, false, 0},
                                           PagingCase{"NextAt15Of20", 20, 19, true, false, 15},
                                           PagingCase{"NextAt10Of20", 20, 12, true, true, 15},
                                           PagingCase{"NextWithExactlyFive", 5, 0, true, false, 0},
                                           PagingCase{"NextWithSix", 6, 0, true, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditSessionTest, AnUnreadablePictureNeitherBlocksNextNorCanBeChosen) {
    WriteStudy(12, context_);
    // Picture 5 is unreadable, so its thumbnail is empty, yet Next still moves to the strip 5 to
    // 9.
    Damage(5);
    ASSERT_EQ(session_.LoadThumbnails(context_, 0), OpenResult::Opened);
    session_.FitThumbnails(kSlots);
    session_.LoadCurrentPicture();
    EXPECT_TRUE(session_.Thumb(5).IsEmpty());
    EXPECT_TRUE(session_.OnNextThumbs()); // pictures 6 to 9 stay reachable
    EXPECT_EQ(session_.FirstThumb(), 5);
    // Slot 0 holds the unreadable picture 5, so it is no target; slot 1 gives picture 6.
    EXPECT_FALSE(session_.SwitchTargetAt(CenterX(0), CenterY(0)).has_value());
    EXPECT_EQ(session_.SwitchTargetAt(CenterX(1), CenterY(1)), 6);
}

// The dialog reads and fits each thumbnail in turn; the thumbnails are those of reading them all and
// fitting them afterwards, saved edits, unreadable files and the last rendering included.
TEST_F(EditSessionTest, ThumbnailsFittedAsTheyAreReadAreThoseFittedAfterwards) {
    // Eight pictures, the first two given sizes 40 x 90 and 90 x 40.
    WriteStudy(8, context_, {{40, 90}, {90, 40}});
    Damage(3);
    PicActions history{};
    // Rotating and saving picture 1 through the converter before opening gives its file a saved
    // edit, which both thumbnail paths must show.
    CDib working = Copy(pictures_[1]);
    CDcmConverter converter;
    ASSERT_EQ(converter.doPicAction(&working, &history, &kRotate), 0);
    ASSERT_EQ(converter.SaveDcmFile(PathOf(1), &history), 0);

    // The reference path: read every picture first, then fit the thumbnails afterwards.
    ASSERT_EQ(session_.LoadThumbnails(context_, 6), OpenResult::Opened);
    session_.FitThumbnails(kSlots);
    // The store leaves its last rendering in dcm_t.bmp, and the one-pass load must leave the same
    // file.
    const std::string rendering = Get("dcm_t.bmp");
    EditSession atOnce;
    // This overload takes the slots and fits each thumbnail as soon as it is read.
    ASSERT_EQ(atOnce.LoadThumbnails(context_, 6, kSlots), OpenResult::Opened);
    EXPECT_EQ(Get("dcm_t.bmp"), rendering);
    EXPECT_EQ(atOnce.CurPic(), 6);
    EXPECT_EQ(atOnce.FirstThumb(), 5);
    EXPECT_EQ(atOnce.PicCount(), 8);
    for (int slot = 0; slot < kThumbSlotCount; ++slot)
        EXPECT_EQ(atOnce.SlotRect(slot), kSlots[static_cast<std::size_t>(slot)]);
    for (int i = 0; i < kMaxEditPictures; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(atOnce.Thumb(i).IsEmpty(), session_.Thumb(i).IsEmpty());
        if (!session_.Thumb(i).IsEmpty()) {
            EXPECT_TRUE(SamePicture(session_.Thumb(i), atOnce.Thumb(i)));
        }
    }
    EXPECT_TRUE(atOnce.Thumb(3).IsEmpty());
    // The saved rotation turns picture 1 from 90 x 40 into 40 x 90, so its thumbnail takes the
    // slot's full 80-pixel height.
    EXPECT_EQ(atOnce.Thumb(1).GetHeight(), 80); // the rotated picture stands in its slot
}

TEST_F(EditSessionTest, TheInitialIndexIsHeldToThePicturesTaken) {
    WriteStudy(3, context_);
    // An index past the last of three pictures is held to 2, the last one, whose strip starts at
    // 0.
    ASSERT_EQ(session_.LoadThumbnails(context_, 25), OpenResult::Opened);
    EXPECT_EQ(session_.CurPic(), 2);
    EXPECT_EQ(session_.FirstThumb(), 0);
    EditSession other;
    // A negative index is held to 0.
    ASSERT_EQ(other.LoadThumbnails(context_, -4), OpenResult::Opened);
    EXPECT_EQ(other.CurPic(), 0);
}

TEST_F(EditSessionTest, NoPatientOrNoPictureEndsTheOpeningAndAtMost20AreTaken) {
    CPatientContext empty;
    // A context with no patient ends the opening with NoPatient.
    EXPECT_EQ(session_.LoadThumbnails(empty, 0), OpenResult::NoPatient);
    PatientRecord patient{};
    patient.PatientID = kPatient;
    StudyRecord study{};
    study.StudyID = kStudy;
    // A patient with one study and no pictures gives NoPictures.
    empty.Build(patient, 1, &study, 0, nullptr);
    EXPECT_EQ(session_.LoadThumbnails(empty, 0), OpenResult::NoPictures);

    WriteStudy(22, context_);
    // Of 22 pictures only the first 20 are taken, and index 21 is held to 19.
    ASSERT_EQ(session_.LoadThumbnails(context_, 21), OpenResult::Opened);
    EXPECT_EQ(session_.PicCount(), 20);
    EXPECT_EQ(session_.CurPic(), 19);
    EXPECT_FALSE(session_.Thumb(19).IsEmpty());
}

TEST_F(EditSessionTest, Rotate90ThenUndoGivesBackTheStoredPixelsAndRedoRotatesAgain) {
    Open(3, 1);
    // By the cases below, the first three flags are Undo, Redo and Save. The fourth stays set
    // while the picture can be edited.
    EXPECT_EQ(session_.MenuStates(), (EditMenuStates{false, false, false, true}));
    ASSERT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    // Working is the stored picture with the rotation, which swaps its width and height.
    EXPECT_TRUE(SamePicture(Applied(session_.Stored(), {kRotate}), session_.Working()));
    EXPECT_EQ(session_.Working().GetWidth(), session_.Stored().GetHeight());
    EXPECT_TRUE(session_.IsModified());
    EXPECT_EQ(session_.MenuStates(), (EditMenuStates{true, false, true, true}));

    ASSERT_TRUE(session_.OnUndo());
    EXPECT_TRUE(SamePicture(pictures_[1], session_.Working()));
    // With the rotation undone, Undo is disabled and Redo is enabled.
    EXPECT_EQ(session_.MenuStates(), (EditMenuStates{false, true, true, true}));

    ASSERT_TRUE(session_.OnRedo());
    EXPECT_TRUE(SamePicture(Applied(pictures_[1], {kRotate}), session_.Working()));
    EXPECT_EQ(session_.MenuStates(), (EditMenuStates{true, false, true, true}));
    EXPECT_TRUE(SamePicture(pictures_[1], session_.Stored())); // never edited
}

TEST_F(EditSessionTest, EachEditCommandRecordsItsActionTypeAndValue) {
    Open(2, 1); // 24-bit, so the colour operations show
    std::vector<PicAction> expected;
    for (const EditCommand& edit : kEditCommands) {
        // Commands that need no dialog map straight to an action; there are 13 of them.
        const std::optional<PicAction> direct = DirectActionOf(edit.command);
        ASSERT_EQ(direct.has_value(), !edit.needsDialog) << edit.command;
        if (direct)
            expected.push_back(*direct);
    }
    ASSERT_EQ(expected.size(), 13u);
    // The adjustment dialogs' results come through the same door.
    expected.push_back({PA_BRIGHTNESS, 10 + 256});
    // Brightness and contrast carry an offset of 256, so the brightness of 10 above becomes 266
    // and this contrast of -20 becomes 236. The colour value is packed by EncodeColorValue.
    expected.push_back({PA_CONTRAST, -20 + 256});
    expected.push_back({PA_COLOR, EncodeColorValue(10, -20, 0)});

    CDib reference = Copy(session_.Stored());
    CDcmConverter converter;
    // Every action goes into the first save, since no save happens in between. After k + 1 actions
    // the count is k + 1, and action k is the one just done.
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(session_.DoAction(expected[k]), ActionResult::Recorded) << k;
        const PicSaveRecord& save = session_.History().saves[0];
        ASSERT_EQ(save.actionNum, k + 1);
        EXPECT_TRUE(SameAction(save.actions[k], expected[k])) << k;
        // The converter applies the same action to the reference, which must then match Working.
        converter.ImplementOneAction(&reference, &expected[k]);
        EXPECT_TRUE(SamePicture(reference, session_.Working())) << k;
    }
}

TEST_F(EditSessionTest, UndoRedoAndSaveSequencesAreReadBackFromTheFile) {
    Open(3, 2);
    // Kept to show at the end that the saves changed the file.
    const std::string before = testsupport::ReadFile(PathOf(2));
    ASSERT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    ASSERT_EQ(session_.DoAction(kSmooth), ActionResult::Recorded);
    ASSERT_EQ(session_.DoAction(kNegative), ActionResult::Recorded);
    // Negative is undone, redone and undone again, so only Rotate and Smooth remain applied.
    ASSERT_TRUE(session_.OnUndo());
    ASSERT_TRUE(session_.OnRedo());
    ASSERT_TRUE(session_.OnUndo()); // Negative undone: it must not reach the file
    ASSERT_EQ(session_.OnSave(), SaveResult::Saved);
    EXPECT_FALSE(session_.IsModified());
    // After the save, Undo is enabled, while Redo and Save are disabled.
    EXPECT_EQ(session_.MenuStates(), (EditMenuStates{true, false, false, true}));

    // The file holds one save with the two applied actions.
    PicActions file = FileHistory(2);
    ASSERT_EQ(file.saveNum, 1u);
    ASSERT_EQ(file.saves[0].actionNum, 2u);
    EXPECT_TRUE(SameAction(file.saves[0].actions[0], kRotate));
    EXPECT_TRUE(SameAction(file.saves[0].actions[1], kSmooth));

    // A second save after undoing into the first one: the first save is reopened and shortened.
    ASSERT_TRUE(session_.OnUndo()); // reopens save 0 with nothing applied
    EXPECT_TRUE(SamePicture(pictures_[2], session_.Working()));
    ASSERT_TRUE(session_.OnRedo()); // the whole save again
    EXPECT_TRUE(SamePicture(Applied(pictures_[2], {kRotate, kSmooth}), session_.Working()));
    // An action after the whole save was redone opens a new save, and the file's second save holds
    // only the flip.
    ASSERT_EQ(session_.DoAction(kFlip), ActionResult::Recorded);
    ASSERT_EQ(session_.OnSave(), SaveResult::Saved);
    file = FileHistory(2);
    ASSERT_EQ(file.saveNum, 2u);
    EXPECT_EQ(file.saves[1].actionNum, 1u);
    EXPECT_TRUE(SameAction(file.saves[1].actions[0], kFlip));

    // A new session sees the saved edits applied, the stored pixels unchanged, Undo enabled.
    EditSession reopened;
    // A new session reads the file: the stored pixels are unchanged, and Working has all three
    // saved actions applied.
    ASSERT_EQ(reopened.LoadThumbnails(context_, 2), OpenResult::Opened);
    reopened.LoadCurrentPicture();
    EXPECT_TRUE(SamePicture(pictures_[2], reopened.Stored()));
    EXPECT_TRUE(SamePicture(Applied(pictures_[2], {kRotate, kSmooth, kFlip}), reopened.Working()));
    EXPECT_EQ(reopened.MenuStates(), (EditMenuStates{true, false, false, true}));
    EXPECT_NE(before, testsupport::ReadFile(PathOf(2)));
}

TEST_F(EditSessionTest, RedoIsDisabledOnceNothingIsLeftToRedo) {
    Open(1, 0);
    ASSERT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    ASSERT_EQ(session_.DoAction(kFlip), ActionResult::Recorded);
    // Undo removes the flip and enables Redo, and Redo then restores the flip.
    ASSERT_TRUE(session_.OnUndo());
    EXPECT_TRUE(session_.MenuStates().redo);
    ASSERT_TRUE(session_.OnRedo());
    // The cursor is above 0 with no action after it: nothing can be redone, so Redo is grayed.
    EXPECT_FALSE(session_.MenuStates().redo);
    EXPECT_FALSE(session_.OnRedo());
}

struct SwitchCase {
    const char* name;
    SwitchAnswer answer;
    bool switched;
    std::uint32_t savesInFile; // of the picture left
};

class SwitchQuestion : public EditSessionTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchQuestion, TheAnswerDecidesWhatHappensToTheEdits) {
    const SwitchCase& c = GetParam();
    Open(12, 7);
    // Picture 7 with one unsaved rotation. Its history and flags are kept to compare against when
    // no switch happens.
    ASSERT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    const PicActions history = session_.History();
    const EditMenuStates states = session_.MenuStates();

    const SwitchResult result = ClickSlot(3, c.answer); // picture 8
    // The rotation makes the picture modified, so each answer is asked for exactly once.
    EXPECT_EQ(questions_, 1);
    EXPECT_EQ(result.switched, c.switched);
    // Yes saves the rotation as one save in picture 7's file; No and Cancel leave the file without
    // one.
    EXPECT_EQ(FileHistory(7).saveNum, c.savesInFile);
    if (!c.switched) {
        // Cancel keeps picture 7 with its history, flags and pixels unchanged.
        EXPECT_EQ(session_.CurPic(), 7);
        EXPECT_TRUE(session_.IsModified());
        EXPECT_TRUE(SameHistory(history, session_.History()));
        EXPECT_EQ(session_.MenuStates(), states);
        EXPECT_TRUE(SamePicture(Applied(pictures_[7], {kRotate}), session_.Working()));
        return;
    }
    // Switching loads picture 8 unmodified.
    EXPECT_EQ(session_.CurPic(), 8);
    EXPECT_FALSE(session_.IsModified());
    EXPECT_TRUE(SamePicture(pictures_[8], session_.Working()));
    // Back on picture 7: as last saved.
    ASSERT_TRUE(ClickSlot(2, SwitchAnswer::Cancel).switched);
    EXPECT_EQ(questions_, 1); // nothing modified: no question
    // After Yes, picture 7 comes back rotated, as saved. After No, it comes back as stored. Undo
    // is enabled only when its file holds a save.
    const CDib lastSaved = c.savesInFile ? Applied(pictures_[7], {kRotate}) : Copy(pictures_[7]);
    EXPECT_TRUE(SamePicture(lastSaved, session_.Working()));
    EXPECT_EQ(session_.MenuStates().undo, c.savesInFile != 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, SwitchQuestion,
                         ::testing::Values(SwitchCase{"Cancel", SwitchAnswer::Cancel, false, 0},
                                           SwitchCase{"Yes", SwitchAnswer::Yes, true, 1},
                                           SwitchCase{"No", SwitchAnswer::No, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditSessionTest, DoubleClicksThatChooseNoOtherPictureChangeNothingAndAskNothing) {
    Open(7, 6); // strip 5 to 9: slot 1 is the current picture, slots 2 to 4 are empty
    // The rotation makes the picture modified, so any switch would ask first.
    ASSERT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    // Four points: the current picture's slot, an empty slot, a point outside every slot, and slot
    // 0's top-right corner, whose right edge lies outside the slot.
    for (auto [x, y] : {std::pair{CenterX(1), CenterY(1)}, std::pair{CenterX(3), CenterY(3)},
                        std::pair{300, 300}, std::pair{kSlots[0].right, kSlots[0].top}}) {
        EXPECT_FALSE(session_
                         .OnLButtonDblClk(x, y,
                                          [this] {
                                              ++questions_;
                                              return SwitchAnswer::No;
                                          })
                         .switched);
    }
    // Without a switch target there is no question, even though the picture is modified.
    EXPECT_EQ(questions_, 0);
    EXPECT_EQ(session_.CurPic(), 6);
    EXPECT_TRUE(session_.IsModified());
    // The left and top edges belong to the slot.
    EXPECT_EQ(session_.SwitchTargetAt(kSlots[0].left, kSlots[0].top), 5);
}

TEST_F(EditSessionTest, SaveWithNothingModifiedLeavesTheFileUntouched) {
    Open(2, 0);
    // The time and bytes are kept to show the file is not written at all.
    const auto time = std::filesystem::last_write_time(PathOf(0));
    const std::string bytes = testsupport::ReadFile(PathOf(0));
    const EditMenuStates states = session_.MenuStates();
    // NotModified, and the menu states are left as they were.
    EXPECT_EQ(session_.OnSave(), SaveResult::NotModified);
    EXPECT_EQ(testsupport::ReadFile(PathOf(0)), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(PathOf(0)), time);
    EXPECT_EQ(session_.MenuStates(), states);
}

TEST_F(EditSessionTest, AFailedSaveKeepsTheEditsAndARetrySavesThemOnce) {
    Open(2, 1);
    // Each read takes the read-only mark away, so the file is marked after the picture is loaded.
    ASSERT_EQ(::chmod(PathOf(1).c_str(), 0444), 0);
    ASSERT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    const PicActions history = session_.History();
    const std::string bytes = testsupport::ReadFile(PathOf(1));

    // The failed save keeps the edit, leaves Save enabled, keeps the history equal byte for byte
    // and leaves the file untouched.
    EXPECT_EQ(session_.OnSave(), SaveResult::Failed);
    EXPECT_TRUE(session_.IsModified());
    EXPECT_TRUE(session_.MenuStates().save);
    EXPECT_TRUE(SameHistory(history, session_.History()));
    EXPECT_EQ(testsupport::ReadFile(PathOf(1)), bytes);

    // Yes at the switch question runs the same failing save: the editor stays on the picture.
    const SwitchResult result = ClickSlot(0, SwitchAnswer::Yes);
    // Yes runs the same save, result.save reports its failure, and there is no switch.
    EXPECT_FALSE(result.switched);
    EXPECT_EQ(result.save, SaveResult::Failed);
    EXPECT_EQ(session_.CurPic(), 1);
    EXPECT_TRUE(session_.IsModified());

    // With the file writable again, the retry saves.
    ASSERT_EQ(::chmod(PathOf(1).c_str(), 0644), 0);
    EXPECT_EQ(session_.OnSave(), SaveResult::Saved);
    const PicActions file = FileHistory(1);
    ASSERT_EQ(file.saveNum, 1u); // no empty save from the failed attempts
    EXPECT_EQ(file.saves[0].actionNum, 1u);
    EXPECT_TRUE(SameAction(file.saves[0].actions[0], kRotate));
}

TEST_F(EditSessionTest, TheActionLimitRefusesTheEditWithoutChangingAnything) {
    Open(1, 0);
    // kMaxActions flips fill the first save, and each one is recorded.
    for (std::uint32_t k = 0; k < kMaxActions; ++k)
        ASSERT_EQ(session_.DoAction(kFlip), ActionResult::Recorded) << k;
    const CDib working = Copy(session_.Working());
    // One more edit is refused: the count stays the same and the pixels are unchanged.
    EXPECT_EQ(session_.DoAction(kRotate), ActionResult::ActionLimit);
    EXPECT_EQ(session_.History().saves[0].actionNum, kMaxActions);
    EXPECT_TRUE(SamePicture(working, session_.Working()));
    // Saving closes the full save. The refused edit did not count, so nothing is left modified.
    ASSERT_EQ(session_.OnSave(), SaveResult::Saved);
    // The refused edit did not count as a change.
    EXPECT_FALSE(session_.IsModified());
    // The next edit opens a second save with one action.
    EXPECT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    EXPECT_EQ(session_.History().saves[1].actionNum, 1u);
}

TEST_F(EditSessionTest, AtTheSaveLimitEditsAreRefusedUnmodifiedAndSaveWritesNothing) {
    WriteStudy(1, context_);
    // The file is given its full history of saves.
    ASSERT_NO_FATAL_FAILURE(WriteFullHistory(0));
    ASSERT_EQ(session_.LoadThumbnails(context_, 0), OpenResult::Opened);
    session_.LoadCurrentPicture();
    const EditMenuStates states = session_.MenuStates();
    // Undo is enabled because the file already holds saves.
    EXPECT_TRUE(states.undo);

    // No new save can be opened, so the edit is refused as SaveLimit and nothing changes.
    EXPECT_EQ(session_.DoAction(kRotate), ActionResult::SaveLimit);
    EXPECT_FALSE(session_.IsModified());
    EXPECT_EQ(session_.MenuStates(), states);

    // Undo reopens the last save, Redo completes it again: the history is back where the file has
    // it, so the picture is not modified and Save writes nothing.
    ASSERT_TRUE(session_.OnUndo());
    EXPECT_TRUE(session_.IsModified());
    ASSERT_TRUE(session_.OnRedo());
    EXPECT_FALSE(session_.IsModified());
    EXPECT_EQ(session_.MenuStates(), states);
    const std::string bytes = testsupport::ReadFile(PathOf(0));
    // The save reports NotModified, and the file's bytes stay the same.
    EXPECT_EQ(session_.OnSave(), SaveResult::NotModified);
    EXPECT_EQ(testsupport::ReadFile(PathOf(0)), bytes);
}

TEST_F(EditSessionTest, AnUnreadablePictureToEditKeepsTheEditCommandsDisabled) {
    WriteStudy(3, context_);
    // Picture 1 is unreadable and is also the current one.
    Damage(1);
    ASSERT_EQ(session_.LoadThumbnails(context_, 1), OpenResult::Opened);
    session_.FitThumbnails(kSlots);
    session_.LoadCurrentPicture();
    // Working is empty and every flag is false.
    EXPECT_TRUE(session_.Working().IsEmpty());
    EXPECT_EQ(session_.MenuStates(), EditMenuStates{});
    EXPECT_EQ(session_.DoAction(kRotate), ActionResult::NotEditable);
    EXPECT_FALSE(session_.IsModified());
    EXPECT_FALSE(session_.OnUndo());
    // Save has nothing to write.
    EXPECT_EQ(session_.OnSave(), SaveResult::NotModified);
    // The other pictures can still be chosen.
    ASSERT_TRUE(ClickSlot(2).switched);
    // Picture 2 can be edited, so its flags are those of a freshly opened picture.
    EXPECT_EQ(session_.MenuStates(), (EditMenuStates{false, false, false, true}));
}

TEST_F(EditSessionTest, TheDisplayCopyIsFittedAndRebuiltAfterEachChange) {
    Open(1, 0); // 24 x 18
    // A 400 x 400 area. Picture 0, 24 x 18, fits it as 400 x 300; rotated to 18 x 24, it fits as
    // 300 x 400.
    const Rect area{100, 60, 500, 460};
    const CDib& display = session_.Display(area);
    EXPECT_EQ(display.GetWidth(), 400);
    EXPECT_EQ(display.GetHeight(), 300);
    ASSERT_EQ(session_.DoAction(kRotate), ActionResult::Recorded);
    // The edit empties the display copy, and the next Display call rebuilds it for the rotated
    // picture.
    EXPECT_TRUE(session_.DisplayCopy().IsEmpty());
    const CDib& rotated = session_.Display(area);
    EXPECT_EQ(rotated.GetWidth(), 300);
    EXPECT_EQ(rotated.GetHeight(), 400);
    // InvalidateDisplay empties the display copy as well.
    session_.InvalidateDisplay();
    EXPECT_TRUE(session_.DisplayCopy().IsEmpty());
}

} // namespace
