// The Scan For Images dialog's steps without a window, on the simulated scanner: the call order of
// each scan button, the pending scan and the Save buttons, the study's limit, and scans that leave
// no file, a file that does not load, or an old file that cannot be removed.
#include "acquire/ScanController.h"
#include "acquire/ScanOptionFields.h"
#include "platform/scan/CImgScan.h"
#include "platform/scan/SimScanBackend.h"

#include "capture_fixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Fixture that drives a ScanController on the simulated scanner with no window, recording every
// scanner call, every message box and every yes/no question so the tests can compare them exactly.
class ScanControllerTest : public CaptureDb {
protected:
    // A control on the simulated scanner with `outcome`; every call it gets is logged.
    ScanController& Make(SimScanOutcome outcome, std::string fixture = {}) {
        // `sim` keeps a non-owning pointer to the backend; ownership moves into `scan` on the next
        // line, so the pointer is only valid while `scan` holds it.
        auto backend = std::make_unique<SimScanBackend>(outcome, std::move(fixture));
        sim = backend.get();
        scan = std::make_unique<CImgScan>(std::move(backend));
        // Each call the CImgScan makes reaches the backend as a string such as "SetProperty14 2"
        // and is appended to `calls` in order.
        scan->SetCallObserver([this](const std::string& call) { calls.push_back(call); });
        ScanHooks hooks;
        hooks.showMessage = [this](const std::string& text) { boxes.push_back(text); };
        hooks.askYesNo = [this](const std::string& text) {
            questions.push_back(text);
            // Scripted answers are used front to back, and a question asked once the list is empty
            // gets yes; e.g. `answers = {false}` declines the first question and accepts any later
            // ones.
            const bool yes = answers.empty() || answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return yes;
        };
        // Each Make replaces both the scanner wrapper and the controller, so a test can switch the
        // simulated outcome partway through.
        controller = std::make_unique<ScanController>(*scan, g_curPatient, hooks);
        controller->SetLanguage("Test");
        return *controller;
    }

    SimScanBackend* sim = nullptr;
    std::unique_ptr<CImgScan> scan;
    std::unique_ptr<ScanController> controller;
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
    std::vector<std::string> questions;
    // Scripted replies to askYesNo, consumed one per question.
    std::vector<bool> answers; // yes when empty
};

TEST_F(ScanControllerTest, NoScannerEndsWithTheMessage) {
    PatientWithStudy(1);
    ScanController& dialog = Make(SimScanOutcome::NoScanner);
    // Without a scanner, initialisation fails after only the availability check and shows one
    // message.
    EXPECT_FALSE(dialog.OnInitDialog());
    EXPECT_EQ(boxes, std::vector<std::string>{"Kein Scanner"});
    EXPECT_EQ(calls, std::vector<std::string>{"IsScannerAvailable"});
}

TEST_F(ScanControllerTest, EachScanButtonSetsThePropertiesInOrderAfterOpeningTheSession) {
    PatientWithStudy(1);
    ScanController& dialog = Make(SimScanOutcome::CopyFixture);
    ASSERT_TRUE(dialog.OnInitDialog());
    for (const bool withSetup : {false, true}) {
        calls.clear();
        // In the second round a scan is already pending, so this single "no" declines the question
        // about it before the new scan; the expected call list is the same apart from
        // SetShowSetup.
        answers = {false};
        dialog.Scan(withSetup);
        const std::vector<std::string> expected = {
            "OpenScanSession", "SetProperty14 2", "SetScanFile ./scan_t.tif",
            "SetProperty9 1",  "SetProperty6 6",  withSetup ? "SetShowSetup 1" : "SetShowSetup 0",
            "StartScan",       "CloseScanSession"};
        EXPECT_EQ(calls, expected) << withSetup;
        EXPECT_TRUE(dialog.IsPending());
        EXPECT_TRUE(dialog.SaveEnabled());
    }
    // The properties keep the last values the scan set on the CImgScan.
    EXPECT_EQ(scan->Property14(), 2);
    EXPECT_EQ(scan->Property9(), 1);
    EXPECT_EQ(scan->Property6(), 6);
}

TEST_F(ScanControllerTest, TwoScansInARowAskOnceForTheFirstAndSaveAndExitStoresTheSecond) {
    PatientWithStudy(1);
    ScanController& dialog = Make(SimScanOutcome::CopyFixture);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_FALSE(dialog.SaveEnabled());
    dialog.Scan(false);
    ASSERT_TRUE(dialog.IsPending());
    ASSERT_NE(dialog.ScannedPicture(), nullptr);
    // Nothing was pending before the first scan, so no question was asked.
    EXPECT_TRUE(questions.empty());

    answers = {true};
    dialog.Scan(false); // the first one is offered before the second scan
    // The second scan first offers the pending one; answering yes stores it, giving one Scanner
    // picture in category 4.
    EXPECT_EQ(questions, std::vector<std::string>{"Bild sichern?"});
    EXPECT_EQ(Pictures("Scanner", 4), 1);
    EXPECT_TRUE(dialog.IsPending());

    answers = {true};
    EXPECT_TRUE(dialog.OnSaveExit());
    // Save & Exit asks again for the second scan and stores it, so two rows and two files exist
    // and nothing stays pending.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(Pictures("Scanner", 4), 2);
    EXPECT_EQ(PictureFiles(), 2);
    EXPECT_FALSE(dialog.IsPending());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScanControllerTest, NoAtSaveAndContinueDiscardsTheScan) {
    PatientWithStudy(1);
    ScanController& dialog = Make(SimScanOutcome::CopyFixture);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.Scan(true);
    // Declining the save throws the scan away and turns the Save buttons off.
    answers = {false};
    dialog.OnSaveContinue();
    EXPECT_EQ(questions, std::vector<std::string>{"Bild sichern?"});
    EXPECT_FALSE(dialog.IsPending());
    EXPECT_FALSE(dialog.SaveEnabled());
    EXPECT_EQ(Pictures("Scanner", 4), 0);

    dialog.Scan(false); // nothing pending: no question before it
    EXPECT_EQ(questions.size(), 1u);
    // The answer list is empty here, so the save question is answered yes and the scan is stored.
    dialog.OnSaveContinue();
    EXPECT_EQ(Pictures("Scanner", 4), 1);
    EXPECT_FALSE(dialog.SaveEnabled());
}

TEST_F(ScanControllerTest, AFullStudyRefusesScansAndSavesAndKeepsThePendingScan) {
    // Per the inline note, this study allows 2 pictures and already holds 1, so one saved scan
    // fills it.
    PatientWithStudy(3, 1); // 1 x 2, holding 1
    ScanController& dialog = Make(SimScanOutcome::CopyFixture);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.PictureLimit(), 2);
    dialog.Scan(false);
    dialog.OnSaveContinue(); // the second picture: the study is full now
    EXPECT_EQ(g_curPatient.GetImageCount(), 2u);

    calls.clear();
    dialog.Scan(false);
    EXPECT_EQ(boxes, std::vector<std::string>{"Studie voll"});
    // A full study is refused before any session is opened; the only question so far is the one
    // from the save.
    EXPECT_TRUE(calls.empty()); // not even a session
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(ScanControllerTest, APendingScanOfAStudyThatFilledUpIsKept) {
    PatientWithStudy(3);
    ScanController& dialog = Make(SimScanOutcome::CopyFixture);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.Scan(false);
    ASSERT_TRUE(dialog.IsPending());
    // Three pictures arrive some other way: beyond the limit counts as full as well.
    for (int i = 0; i < 3; ++i)
        NewImage(patientId, studyId);
    Load(patientId);

    // Neither save button stores anything or shows a message here: the only box in the whole test
    // is the one from the refused scan.
    EXPECT_FALSE(dialog.OnSaveExit()); // the dialog stays open
    dialog.OnSaveContinue();
    dialog.Scan(true); // refused before the pending scan is offered
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{"Studie voll"});
    EXPECT_TRUE(dialog.IsPending());
    EXPECT_TRUE(dialog.SaveEnabled());
    EXPECT_EQ(Pictures("Scanner", 4), 0);
}

TEST_F(ScanControllerTest, ALayoutOfEighteenTakesEighteenScans) {
    PatientWithStudy(4);
    ScanController& dialog = Make(SimScanOutcome::CopyFixture);
    ASSERT_TRUE(dialog.OnInitDialog());
    // Nineteen rounds for a limit of 18: the last scan is refused with a single "Studie voll" box.
    for (int i = 0; i < 19; ++i) {
        dialog.Scan(false);
        dialog.OnSaveContinue();
    }
    EXPECT_EQ(Pictures("Scanner", 4), 18);
    EXPECT_EQ(boxes, std::vector<std::string>{"Studie voll"});
}

TEST_F(ScanControllerTest, ScansWithoutAPictureLeaveNothingPending) {
    PatientWithStudy(1);
    // Cancelled at the scanner: no file, no preview, nothing else.
    ScanController& cancelled = Make(SimScanOutcome::NoFile);
    ASSERT_TRUE(cancelled.OnInitDialog());
    cancelled.Scan(false);
    EXPECT_FALSE(cancelled.IsPending());
    EXPECT_EQ(cancelled.ScannedPicture(), nullptr);

    // A TIFF that does not load: nothing pending, nothing shown.
    Put("corrupt.tif", std::string("II*\0\x08\0\0\0junk", 12));
    ScanController& corrupt = Make(SimScanOutcome::CopyFixture, (dir_ / "corrupt.tif").string());
    ASSERT_TRUE(corrupt.OnInitDialog());
    corrupt.Scan(false);
    // The scan file is present but does not load, so the controller treats the scan as producing
    // no picture.
    EXPECT_TRUE(fs::exists("scan_t.tif"));
    EXPECT_FALSE(corrupt.IsPending());
    EXPECT_FALSE(corrupt.SaveEnabled());
    EXPECT_EQ(corrupt.ScannedPicture(), nullptr);
    // Save & Exit with nothing pending closes without asking a question or storing a row.
    EXPECT_TRUE(corrupt.OnSaveExit());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Pictures("Scanner", 4), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScanControllerTest, AnOldScanFileThatCannotBeRemovedMeansNoScan) {
    PatientWithStudy(1);
    // A non-empty directory at the scan file's path cannot be removed by fs::remove, which stands
    // in for an old scan file that will not go away.
    fs::create_directory("scan_t.tif");
    Put("scan_t.tif/inside", "x");
    ScanController& dialog = Make(SimScanOutcome::CopyFixture);
    ASSERT_TRUE(dialog.OnInitDialog());
    calls.clear();
    dialog.Scan(false);
    EXPECT_EQ(boxes, std::vector<std::string>{kStaleScanFileMessage});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartScan"), 0);
    // The session is still closed even though the scan never starts, and selecting another scanner
    // stays enabled.
    EXPECT_EQ(calls.back(), "CloseScanSession");
    EXPECT_FALSE(dialog.IsPending());
    EXPECT_TRUE(dialog.SelectScannerEnabled());
}

} // namespace

namespace {

TEST(ScanOptionFieldsTest, EachDescriptorGetsItsField) {
    // Builds a descriptor with only type, constraint and value count set; the other fields keep
    // their defaults.
    const auto option = [](ScanOptionType type, ScanConstraint constraint, int count = 1) {
        ScanOption o;
        o.type = type;
        o.constraint = constraint;
        o.count = count;
        return o;
    };
    struct Case {
        ScanOption option;
        ScanField field;
    };
    const Case cases[] = {
        {option(ScanOptionType::Group, ScanConstraint::None), ScanField::Section},
        {option(ScanOptionType::Bool, ScanConstraint::None), ScanField::Check},
        {option(ScanOptionType::Int, ScanConstraint::Range), ScanField::IntegerBox},
        {option(ScanOptionType::Int, ScanConstraint::None), ScanField::IntegerBox},
        {option(ScanOptionType::Fixed, ScanConstraint::Range), ScanField::DecimalBox},
        {option(ScanOptionType::Int, ScanConstraint::NumberList), ScanField::NumberChoice},
        {option(ScanOptionType::Fixed, ScanConstraint::NumberList), ScanField::NumberChoice},
        {option(ScanOptionType::String, ScanConstraint::StringList), ScanField::TextChoice},
        {option(ScanOptionType::String, ScanConstraint::None), ScanField::TextBox},
        {option(ScanOptionType::Button, ScanConstraint::None), ScanField::Action},
        {option(ScanOptionType::Int, ScanConstraint::Range, 256), ScanField::Summary}, // a gamma table
        {option(ScanOptionType::Bool, ScanConstraint::None, 2), ScanField::Summary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanFieldFor(c.option), c.field) << static_cast<int>(c.option.type);

    ScanOption resolution = option(ScanOptionType::Int, ScanConstraint::Range);
    // A single-valued option is editable only while it is active and settable; multi-valued
    // options and groups never are.
    EXPECT_TRUE(ScanFieldEditable(resolution));
    resolution.active = false;
    EXPECT_FALSE(ScanFieldEditable(resolution));
    resolution.active = true;
    resolution.settable = false;
    EXPECT_FALSE(ScanFieldEditable(resolution));
    EXPECT_FALSE(ScanFieldEditable(option(ScanOptionType::Int, ScanConstraint::Range, 3)));
    EXPECT_FALSE(ScanFieldEditable(option(ScanOptionType::Group, ScanConstraint::None)));

    EXPECT_EQ(ScanNumberText(150.5, ScanOptionType::Fixed), "150.5");
    EXPECT_EQ(ScanNumberText(75.0, ScanOptionType::Fixed), "75");
    // Fixed values drop trailing zeros, and a tiny negative value prints as "0" with no minus
    // sign.
    EXPECT_EQ(ScanNumberText(-0.00001, ScanOptionType::Fixed), "0");
    // Int values are cut toward zero, so 215.9 shows as 215.
    EXPECT_EQ(ScanNumberText(215.9, ScanOptionType::Int), "215");
    EXPECT_EQ(ScanUnitText(ScanOptionUnit::Dpi), "dpi");
    EXPECT_EQ(ScanUnitText(ScanOptionUnit::None), "");
    ScanOption table = option(ScanOptionType::Int, ScanConstraint::Range, 10);
    table.values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The summary lists the first three values and then an ellipsis for the remaining seven.
    EXPECT_EQ(ScanSummaryText(table, 3), "0 1 2 ...");
}

} // namespace
