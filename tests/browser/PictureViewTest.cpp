// The picture view's logic: slots and hit-testing, loading, selecting, the double click, deleting
// and the image source commands, on a real database with real DICOM files.
#include "ViewTestSupport.h"

#include "tests/support/RectPrinter.h"

#include "browser/PictureViewController.h"
#include "browser/SeriesLayout.h"
#include "platform/geometry/RatioFit.h"
#include "services/CommandIds.h"
#include "services/ImageSource.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <memory>

namespace {

using namespace viewtest;

class PictureViewTest : public ViewDb {
protected:
    PictureViewController& View() {
        if (!view_)
            view_ = std::make_unique<PictureViewController>(frame_, actions_, surface_, g_curPatient);
        return *view_;
    }
    // Loads the study as the tree's double click does.
    PictureViewController& Open(const FixtureStudy& s) {
        LoadPatient(s);
        View().LoadSeries(&g_curPatient);
        return View();
    }
    // The centre of slot i.
    std::pair<int, int> Centre(int slot) {
        const Rect r = View().Cells().CellRect(slot);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(int slot, bool ctrl = false) {
        const auto [x, y] = Centre(slot);
        View().OnLButtonDown();
        View().OnLButtonUp(ctrl, x, y);
    }
    void DoubleClick(int slot) {
        const auto [x, y] = Centre(slot);
        View().OnLButtonDown();
        View().OnLButtonUp(false, x, y);
        View().OnLButtonDblClk(x, y);
        View().OnLButtonUp(false, x, y);
    }
    std::int64_t Deleted() { return Count("SELECT count(*) FROM Image WHERE IDeleted = 1"); }

    FakeFrame frame_;
    FakeActions actions_;
    FakeSurface surface_;
    std::unique_ptr<PictureViewController> view_;
};

TEST_F(PictureViewTest, HitTestingTakesLeftAndTopEdgesButNotRightAndBottom) {
    Open(MakeStudy(LAYOUT_2X2, 0));
    const ViewCells& cells = View().Cells();
    ASSERT_EQ(cells.SlotCount(), 4);
    // Slots (158, 93, 469, 327), (531, 93, 842, 327), (158, 373, 469, 607), (531, 373, 842, 607).
    EXPECT_EQ(cells.CellRect(3), (Rect{531, 373, 842, 607}));
    EXPECT_EQ(cells.CellRect(4), Rect{});
    struct Case {
        int x, y, slot;
    };
    for (const Case c : {Case{158, 93, 0}, Case{157, 93, -1}, Case{158, 92, -1}, Case{468, 326, 0},
                         Case{469, 200, -1}, Case{300, 327, -1}, Case{531, 93, 1}, Case{841, 606, 3},
                         Case{842, 606, -1}, Case{841, 607, -1}, Case{500, 350, -1}, Case{-1, -1, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(cells.HitTestCell(c.x, c.y), c.slot);
    }
}

TEST_F(PictureViewTest, LoadFillsTheSlotsOfTheLayoutAndAFailedReadKeepsTheLaterNumbers) {
    // A 1 * 2 study with three pictures (imports may exceed the layout): two are read.
    const FixtureStudy over = MakeStudy(LAYOUT_1X2, 3);
    Open(over);
    EXPECT_EQ(View().Cells().SlotCount(), 2);
    EXPECT_EQ(View().Cells().LoadedCount(), 2);
    EXPECT_EQ(View().Cells().Cells()[1].picture.GetBits()[0], 30);
    EXPECT_TRUE(View().Cells().Cells()[2].picture.IsEmpty());

    // A 2 * 2 study whose second file cannot be read: slots 1 and 3 keep pictures 1 and 3.
    const FixtureStudy gap = MakeStudy(LAYOUT_2X2, 3, "Bo", "Lind");
    Put(FileOf(gap, gap.imageIds[1]), "no picture");
    const int menuUpdates = frame_.menuUpdates;
    Open(gap);
    const ViewCells& cells = View().Cells();
    EXPECT_EQ(cells.SlotCount(), 4);
    EXPECT_EQ(cells.LoadedCount(), 2);
    EXPECT_EQ(cells.Cells()[0].picture.GetBits()[0], 10);
    EXPECT_TRUE(cells.Cells()[1].picture.IsEmpty());
    EXPECT_TRUE(cells.Cells()[1].display.IsEmpty());
    EXPECT_EQ(cells.Cells()[2].picture.GetBits()[0], 50);
    EXPECT_GT(frame_.menuUpdates, menuUpdates);
    EXPECT_GT(surface_.fullRepaints, 0);

    // No patient: no slots, nothing held.
    View().LoadSeries(nullptr);
    EXPECT_EQ(View().Cells().SlotCount(), 0);
    EXPECT_EQ(View().Cells().LoadedCount(), 0);
    EXPECT_TRUE(View().Cells().Cells()[0].picture.IsEmpty());
}

TEST_F(PictureViewTest, DisplayCopiesFitTheirSlotsFromThePictureOnEveryLayout) {
    const FixtureStudy s = MakeStudy(LAYOUT_4PLUS1, 2);
    SaveEdit(FileOf(s, s.imageIds[1]), PA_ROTATE90); // 32 x 48 once its edit is applied
    // The editor's preview file must be neither read nor written by the view.
    Put("edit_t.bmp", "the editor's");
    Open(s);
    Click(0);
    for (const Rect client : {Rect{0, 0, 1000, 700}, Rect{0, 0, 400, 900}, Rect{0, 0, 1000, 700}}) {
        SCOPED_TRACE(testing::Message() << client);
        surface_.client = client;
        View().LayoutCells();
        const ViewCells& cells = View().Cells();
        EXPECT_EQ(cells.LaidOutFor(), client);
        for (int i = 0; i < 2; ++i) {
            const ImageCell& cell = cells.Cells()[std::size_t(i)];
            Rect fitted = cells.CellRect(i);
            FitRectToAspect(fitted, double(cell.picture.GetWidth()) / cell.picture.GetHeight());
            EXPECT_EQ(cell.display.GetWidth(), fitted.Width());
            EXPECT_EQ(cell.display.GetHeight(), fitted.Height());
        }
        EXPECT_EQ(cells.Cells()[1].picture.GetWidth(), 32);
        EXPECT_EQ(cells.Cells()[1].picture.GetHeight(), 48);
        EXPECT_EQ(cells.Selection(), 1u); // a resize keeps the selection
        EXPECT_EQ(cells.LoadedCount(), 2);
    }
    EXPECT_EQ(Get("edit_t.bmp"), "the editor's");
}

TEST_F(PictureViewTest, ClicksSelectAsTheKeysSay) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 3);
    Open(s);
    struct Step {
        int slot; // -1: a point outside every slot
        bool ctrl;
        std::uint32_t selection;
    };
    const Step steps[] = {
        {0, false, 0b001}, {1, true, 0b011},  {2, true, 0b111},   {1, true, 0b101}, // Ctrl adds and removes
        {2, false, 0b100}, {2, false, 0b100},                                       // a plain click keeps one
        {3, false, 0b000}, {0, false, 0b001}, {3, true, 0b001},   // an empty slot selects nothing
        {-1, true, 0b000}, {1, false, 0b010}, {-1, false, 0b000}, // outside clears, Ctrl or not
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "slot " << step.slot << (step.ctrl ? " with Ctrl" : ""));
        if (step.slot < 0) {
            View().OnLButtonDown();
            View().OnLButtonUp(step.ctrl, 500, 350);
        } else {
            Click(step.slot, step.ctrl);
        }
        EXPECT_EQ(View().Cells().Selection(), step.selection);
        EXPECT_EQ(View().Cells().CountSelectedCells(), std::popcount(step.selection));
    }
    // Each click on a picture showed its record in the pane and the Teeth Location dialog.
    EXPECT_EQ(frame_.pane.calls.front(), "image " + std::to_string(s.imageIds[0]));
    EXPECT_EQ(frame_.pane.calls.back(), "image " + std::to_string(s.imageIds[1]));
    EXPECT_EQ(frame_.teeth.record.ImageID, s.imageIds[1]);
    EXPECT_EQ(frame_.teeth.calls.back(), "teeth");
    EXPECT_EQ(frame_.pane.calls.size(), 8u);
    // Every frame that changed was repainted, not the whole view.
    EXPECT_FALSE(surface_.frameRepaints.empty());
    EXPECT_EQ(surface_.frameRepaints.front(), View().Cells().CellRect(0));
}

TEST_F(PictureViewTest, DoubleClickOnAPictureEditsIt) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 2);
    Open(s);
    Click(0);
    // The editor saves a rotation and reloads the view, as PictureActions::EditPicture does.
    actions_.onAcquire = [&] {
        SaveEdit(FileOf(s, s.imageIds[1]), PA_ROTATE180);
        View().LoadSeries(&g_curPatient);
    };
    const int repaints = surface_.fullRepaints;
    DoubleClick(1);
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{"edit 1"}));
    // The selection went before the editor opened, and the release after the double click
    // selected nothing again.
    EXPECT_EQ(View().Cells().Selection(), 0u);
    const CDib& edited = View().Cells().Cells()[1].picture;
    EXPECT_EQ(edited.GetBits()[0], 200);            // the right half now stands at the left
    EXPECT_EQ(surface_.fullRepaints, repaints + 1); // loaded once, by the editor
    // A double click outside every slot only clears the selection.
    Click(0);
    View().OnLButtonDblClk(500, 350);
    EXPECT_EQ(View().Cells().Selection(), 0u);
    EXPECT_EQ(actions_.calls.size(), 1u);
}

TEST_F(PictureViewTest, DoubleClickOnAnEmptySlotAcquiresFromTheSourceAndReloads) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 1);
    struct Case {
        const char* source;
        int result;       // the dialog's end code
        const char* call; // what the view started
        bool reloads;
    };
    const Case cases[] = {
        {"2", 1, "video", true}, {"2", kNoDeviceResult, "video", false}, {"3", 1, "import", true},
        {"4", 1, "scan", true},  {"4", kNoDeviceResult, "scan", false},  {"1", 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " ends " << c.result);
        Put("orvex.ini", std::string("[Setting]\r\nLanguage=Test\r\nDefaDevice=") + c.source + "\r\n");
        view_.reset();
        Open(s);
        actions_.calls.clear();
        actions_.result = c.result;
        // The dialog stores a picture; the view shows it only when it reloads.
        actions_.onAcquire = [&] { AddPicture(s, Picture(5)); };
        if (std::string(c.source) == "1")
            AddPicture(s, Picture(5));
        const std::uint32_t before = g_curPatient.GetImageCount();
        DoubleClick(2);
        EXPECT_EQ(actions_.calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        EXPECT_EQ(g_curPatient.GetImageCount(), c.reloads ? before + 1 : before);
        EXPECT_EQ(View().Cells().LoadedCount(), std::int32_t(c.reloads ? before + 1 : before));
        EXPECT_EQ(View().Cells().Selection(), 0u);
        // Reset the study to one picture for the next case.
        look_.Execute("UPDATE Image SET IDeleted = 1 WHERE ImageID <> " + std::to_string(s.imageIds[0]));
    }
    // X-ray: the acquisition starts with its timer and an empty status text.
    EXPECT_EQ(actions_.xray.calls.back(), "start");
    EXPECT_TRUE(surface_.timerRunning);
    EXPECT_EQ(frame_.statusTexts.back(), "");
}

TEST_F(PictureViewTest, NoPatientOrAFullImageListAcquiresNothing) {
    // Four image rows in a 2 * 2 study, one of whose files cannot be read: slot 2 is empty, but a
    // new picture would have no slot.
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 4);
    Put(FileOf(s, s.imageIds[2]), "no picture");
    Open(s);
    ASSERT_FALSE(View().Cells().HasPicture(2));
    DoubleClick(2);
    EXPECT_TRUE(actions_.calls.empty());
    EXPECT_EQ(surface_.messages, (std::vector<std::string>{"The study is full."}));

    g_curPatient.Clear();
    DoubleClick(2);
    DoubleClick(0);
    EXPECT_TRUE(actions_.calls.empty());
    EXPECT_EQ(surface_.messages.size(), 1u);
}

TEST_F(PictureViewTest, DeleteMarksTheSelectedRowsDeletedKeepsTheFilesAndMovesTheRestUp) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 3);
    Open(s);
    Click(1);
    surface_.answerYes = false;
    View().OnDeleteImages();
    EXPECT_EQ(surface_.questions, (std::vector<std::string>{"Delete them?"}));
    EXPECT_EQ(Deleted(), 0);
    EXPECT_EQ(View().Cells().Selection(), 0b010u);

    surface_.answerYes = true;
    View().OnDeleteImages();
    EXPECT_EQ(Count("SELECT IDeleted FROM Image WHERE ImageID = ?", {std::int64_t{s.imageIds[1]}}), 1);
    EXPECT_EQ(Deleted(), 1);
    EXPECT_TRUE(std::filesystem::exists(FileOf(s, s.imageIds[1])));
    ASSERT_EQ(g_curPatient.GetImageCount(), 2u);
    EXPECT_EQ(View().Cells().LoadedCount(), 2);
    EXPECT_EQ(View().Cells().Cells()[1].picture.GetBits()[0], 50); // picture 3 now in slot 2
    EXPECT_EQ(View().Cells().Selection(), 0u);

    // Nothing selected: the question, then only the reload.
    View().OnDeleteImages();
    EXPECT_EQ(surface_.questions.size(), 3u);
    EXPECT_EQ(Deleted(), 1);

    // A selected slot without an image record deletes nothing (never the last picture).
    View().SetSelection(0b1100);
    View().OnDeleteImages();
    EXPECT_EQ(Deleted(), 1);
    EXPECT_EQ(g_curPatient.GetImageCount(), 2u);
}

TEST_F(PictureViewTest, DeleteTellsTheTeethLocationDialogEachPictureThatIsGone) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 3);
    Open(s);
    Click(0);
    Click(2, true);
    View().OnDeleteImages();
    EXPECT_EQ(frame_.teeth.calls,
              (std::vector<std::string>{"record " + std::to_string(s.imageIds[0]), "teeth",
                                        "record " + std::to_string(s.imageIds[2]), "teeth",
                                        "deleted " + std::to_string(s.imageIds[0]),
                                        "deleted " + std::to_string(s.imageIds[2])}));

    // A refused deletion tells nothing.
    frame_.teeth.calls.clear();
    Click(0);
    look_.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON Image BEGIN SELECT RAISE(ABORT, 'refused'); END");
    View().OnDeleteImages();
    EXPECT_EQ(frame_.teeth.calls,
              (std::vector<std::string>{"record " + std::to_string(s.imageIds[1]), "teeth"}));
}

TEST_F(PictureViewTest, AReloadKeepsAStudyOlderThanTheFiftyALoadBrings) {
    const FixtureStudy s = MakeStudy(LAYOUT_1X2, 1);
    for (int i = 0; i < 50; ++i)
        NewStudy(s.PatientId());
    DbRequest load{};
    load.type = DBREQ_LOAD_PATIENT;
    load.patient = s.patient.patient;
    load.study.StudyID = s.StudyId();
    load.context = &g_curPatient;
    ASSERT_TRUE(DoDbRequest(load));
    g_curPatient.SelectStudy(s.StudyId());
    View().LoadSeries(&g_curPatient);
    ASSERT_EQ(View().Cells().LoadedCount(), 1);

    View().ReloadPatient();
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, s.StudyId());
    View().OnDeleteImages(); // nothing selected: only the reload
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, s.StudyId());
    EXPECT_EQ(View().Cells().SlotCount(), 2);
    EXPECT_EQ(View().Cells().LoadedCount(), 1);
}

TEST_F(PictureViewTest, DeleteStopsAtTheFirstRefusedRequest) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 3);
    Open(s);
    Click(0);
    Click(2, true);
    look_.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON Image BEGIN SELECT RAISE(ABORT, 'refused'); END");
    reports_.clear();
    View().OnDeleteImages();
    EXPECT_EQ(reports_.size(), 1u); // one message, not one per slot
    EXPECT_EQ(Deleted(), 0);
    EXPECT_EQ(View().Cells().LoadedCount(), 3);
}

TEST_F(PictureViewTest, SourceCommandsWriteTheSettingCheckTheirItemAndSayWhatIsReady) {
    LoadPatient(MakeStudy(LAYOUT_2X2, 0));
    View().OnInitialUpdate();
    EXPECT_EQ(View().ImageSource(), SRC_INTRACAMERA); // no DefaDevice
    EXPECT_TRUE(frame_.checks[cmd::kSourceCamera]);
    EXPECT_FALSE(frame_.checks[cmd::kSourceXray]);

    struct Step {
        void (PictureViewController::*command)();
        std::uint32_t source;
        const char* setting; // DefaDevice afterwards
        const char* status;  // the last status text afterwards
    };
    const Step steps[] = {
        {&PictureViewController::OnSourceScanner, SRC_SCANNER, "4", nullptr},
        {&PictureViewController::OnSourceImport, SRC_IMPORT, "4",
         " Ready to import pictures from external files."},
        {&PictureViewController::OnSourceCamera, SRC_INTRACAMERA, "2",
         " Ready to grab pictures from intraoral camera."},
        {&PictureViewController::OnSourceXray, SRC_XRAY, "1",
         " Ready to grab pictures from intraoral camera."},
        {&PictureViewController::OnSourceScanner, SRC_SCANNER, "4",
         " Ready to grab pictures from intraoral camera."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.source);
        (View().*step.command)();
        EXPECT_EQ(View().ImageSource(), step.source);
        EXPECT_NE(Get("orvex.ini").find(std::string("DefaDevice=") + step.setting), std::string::npos);
        for (const int command : kSourceCommands)
            EXPECT_EQ(frame_.checks[command], command == SourceCommand(step.source)) << command;
        EXPECT_EQ(View().CheckedSourceCommand(), SourceCommand(step.source));
        if (step.status)
            EXPECT_EQ(frame_.statusTexts.back(), step.status);
        else
            EXPECT_TRUE(frame_.statusTexts.empty());
    }

    // X-ray: the acquisition stops, or opens the sensor, and names the status text; none leaves
    // the status bar as it is.
    EXPECT_EQ(std::count(actions_.xray.calls.begin(), actions_.xray.calls.end(), "source"), 1);
    actions_.xray.sourceText = " X-ray initialized.";
    View().OnSourceXray();
    EXPECT_EQ(frame_.statusTexts.back(), " X-ray initialized.");
}

TEST_F(PictureViewTest, TheSourceComesFromTheSettingAndTheContextMenuFollowsThePatient) {
    for (const auto& [value, source] :
         std::vector<std::pair<std::string, std::uint32_t>>{{"1", SRC_XRAY},
                                                            {"3", SRC_IMPORT},
                                                            {"4", SRC_SCANNER},
                                                            {"0", SRC_INTRACAMERA},
                                                            {"5", SRC_INTRACAMERA},
                                                            {"-1", SRC_INTRACAMERA},
                                                            {"x", SRC_INTRACAMERA}}) {
        SCOPED_TRACE(value);
        Put("orvex.ini", "[Setting]\r\nDefaDevice=" + value + "\r\n");
        PictureViewController view(frame_, actions_, surface_, g_curPatient);
        EXPECT_EQ(view.ImageSource(), source);
    }
    EXPECT_FALSE(View().SourceItemsEnabled());
    LoadPatient(MakeStudy(LAYOUT_2X2, 0));
    EXPECT_TRUE(View().SourceItemsEnabled());
}

TEST_F(PictureViewTest, TheTimerTicksTheAcquisitionAndRepaintsTheBlinkingSlot) {
    Put("orvex.ini", "[Setting]\r\nDefaDevice=1\r\n");
    Open(MakeStudy(LAYOUT_2X2, 1));
    surface_.timerRunning = true;
    actions_.xray.tick = XrayTick{true, XrayBlink{1, 0x004000}};
    View().OnTimer();
    EXPECT_EQ(actions_.xray.calls, (std::vector<std::string>{"tick 1"}));
    EXPECT_EQ(actions_.xray.tickedSlots, 4);
    EXPECT_TRUE(surface_.timerRunning);
    ASSERT_TRUE(View().Blink());
    EXPECT_EQ(*View().Blink(), (XrayBlink{1, 0x004000}));
    EXPECT_EQ(surface_.slotRepaints, std::vector<Rect>{View().Cells().CellRect(1)});

    // A reload repaints every slot: the blink is gone until the next tick.
    View().LoadSeries(&g_curPatient);
    EXPECT_FALSE(View().Blink());

    // The tick that ends the timer; a slot beyond the layout is not painted.
    View().OnSourceCamera();
    actions_.xray.calls.clear();
    actions_.xray.tick = XrayTick{false, XrayBlink{4, 0xC0C0C0}};
    View().OnTimer();
    EXPECT_EQ(actions_.xray.calls, (std::vector<std::string>{"tick 2"}));
    EXPECT_FALSE(surface_.timerRunning);
    EXPECT_FALSE(View().Blink());
    EXPECT_EQ(surface_.slotRepaints.size(), 1u);

    // The view's end stops an acquisition and closes the sensor.
    actions_.xray.acquiring = true;
    actions_.xray.calls.clear();
    view_.reset();
    EXPECT_EQ(actions_.xray.calls, (std::vector<std::string>{"stop", "close"}));
}

TEST_F(PictureViewTest, ATickThatStoredAPictureReloadsAndATickNestedInItDoesNothing) {
    Put("orvex.ini", "[Setting]\r\nDefaDevice=1\r\n");
    const FixtureStudy study = MakeStudy(LAYOUT_2X2, 1);
    Open(study);
    surface_.timerRunning = true;
    AddPicture(study, Picture(1)); // stored by the tick: the view has not read it yet
    actions_.xray.tick = XrayTick{true, XrayBlink{2, 0x004000}, true};
    // Message boxes of the tick and of its reload run nested event loops, where the timer fires.
    actions_.xray.duringTick = [&] { View().OnTimer(); };
    const int menuUpdates = frame_.menuUpdates;
    int nestedCalls = -1;
    frame_.duringMenuUpdate = [&] {
        View().OnTimer();
        nestedCalls = static_cast<int>(actions_.xray.calls.size());
    };
    View().OnTimer();
    EXPECT_EQ(actions_.xray.calls, (std::vector<std::string>{"tick 1"}));
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_EQ(frame_.menuUpdates, menuUpdates + 1);
    EXPECT_EQ(g_curPatient.GetImageCount(), 2u);
    EXPECT_EQ(View().Cells().LoadedCount(), 2);
    ASSERT_TRUE(View().Blink()); // the blink comes after the reload's repaint
    EXPECT_EQ(*View().Blink(), (XrayBlink{2, 0x004000}));
    EXPECT_TRUE(surface_.timerRunning);
}

} // namespace
