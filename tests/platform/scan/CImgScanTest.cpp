// The scan control's calls as the Scan For Images dialog makes them, on the simulated scanner:
// the call order, the setup switch, a scan without a file, no scanner, scanner selection and
// options kept from one session to the next.

#include "ScanTestSupport.h"

#include "platform/scan/CImgScan.h"
#include "platform/scan/ScanBackendList.h"
#include "platform/scan/ScanTiffWriter.h"
#include "platform/scan/SimScanBackend.h"

#include <fstream>
#include <iterator>

namespace {

using Calls = std::vector<std::string>;

// Each test hands its simulated backend to the control as a unique_ptr and first keeps a raw
// pointer to it. The control then owns the simulator, but the test can still read the simulator's
// call log through that pointer.
class CImgScanTest : public ScanScratchDir {
protected:
    // A fixture TIFF of 4 x 2 grey pixels.
    std::string MakeFixture() {
        // The fixture is written in the test's scratch directory, so Files() lists it next to
        // scan_t.tif in the tests that compare the directory's contents.
        const std::string path = (dir_ / "fixture.tif").string();
        auto writer = ScanTiffWriter::Create(path, {ScanFrameFormat::Gray, 8, 4, 4, 0});
        const std::uint8_t line[4] = {1, 2, 3, 4};
        // Two writes of the same four bytes make the 4 x 2 picture, one line per call.
        writer->WriteLine(line);
        writer->WriteLine(line);
        // Commit comes after the last line, so the file at `path` is complete before any scan
        // copies it.
        writer->Commit();
        return path;
    }

    // One scan as the dialog does it: open, the properties in the dialog's order, delete the
    // scan file, scan, close.
    static std::int32_t DialogScan(CImgScan& scan, bool withSetup) {
        // The result of opening is not checked. When no session opens, StartScan returns its own
        // code, and that is the code the helper reports.
        scan.OpenScanSession();
        // The properties are set between opening and scanning, in the dialog's order, so the
        // backend and the handlers see them in the order real use produces.
        scan.SetProperty14(2);
        scan.SetScanFile("./scan_t.tif");
        scan.SetProperty9(1);
        scan.SetProperty6(6);
        scan.SetShowSetup(withSetup);
        // Deleting the target first means any file found afterwards came from this scan; the
        // stale-file test depends on this.
        std::filesystem::remove("./scan_t.tif");
        const std::int32_t result = scan.StartScan();
        // The session is closed whatever StartScan returned, so every DialogScan leaves
        // SessionOpen() false.
        scan.CloseScanSession();
        return result;
    }

    // Takes the simulator's log away from the control that owns it.
    static const Calls& Log(const SimScanBackend* backend) { return backend->Calls(); }
};

TEST_F(CImgScanTest, ScanInTheDialogsOrderLeavesTheFixtureAtTheScanFile) {
    const std::string fixture = MakeFixture();
    auto backend = std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, fixture);
    const SimScanBackend* sim = backend.get();
    CImgScan scan(std::move(backend));
    bool setupShown = false;
    // The handler records that it ran and confirms. With SetShowSetup(false) it must not run, so
    // setupShown stays false.
    scan.SetSetupHandler([&](ScanSession&) { return setupShown = true; });

    ASSERT_TRUE(scan.IsScannerAvailable());
    EXPECT_EQ(DialogScan(scan, false), SCAN_OK);
    EXPECT_FALSE(setupShown);
    // With the CopyFixture outcome the scan file holds exactly the fixture's bytes.
    EXPECT_EQ(Get("scan_t.tif"), Get(fixture));
    // Only the fixture and the scan file remain, so no temporary file was left behind.
    EXPECT_EQ(Files(), (std::vector<std::string>{"fixture.tif", "scan_t.tif"}));
    EXPECT_EQ(scan.Property6(), 6);
    EXPECT_EQ(scan.Property9(), 1);
    EXPECT_EQ(scan.Property14(), 2);
    EXPECT_EQ(scan.ScanFile(), "./scan_t.tif");
    EXPECT_FALSE(scan.SessionOpen());
    // ListScanners comes from IsScannerAvailable. "OpenSession " ends in a space because no
    // scanner was selected, so the logged name is empty.
    EXPECT_EQ(Log(sim), (Calls{"ListScanners", "OpenSession ", "ScanToFile ./scan_t.tif", "CloseSession"}));
}

TEST_F(CImgScanTest, SetUpAndScanShowsTheSetupBeforeScanningAndCancelLeavesNoFile) {
    auto backend = std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, MakeFixture());
    const SimScanBackend* sim = backend.get();
    CImgScan scan(std::move(backend));
    std::size_t callsAtSetup = 0;
    bool confirm = true;
    scan.SetSetupHandler([&](ScanSession& session) {
        // A log size of 1 here means only OpenSession had been logged. IsScannerAvailable is not
        // called in this test, so no ListScanners entry comes first.
        callsAtSetup = Log(sim).size();
        // The simulator offers two options; the later tests look up "mode" and "resolution" among
        // them.
        EXPECT_EQ(session.GetOptions().size(), 2u);
        return confirm;
    });
    EXPECT_EQ(DialogScan(scan, true), SCAN_OK);
    EXPECT_EQ(callsAtSetup, 1u); // after OpenSession, before ScanToFile
    EXPECT_TRUE(std::filesystem::exists("scan_t.tif"));

    confirm = false;
    // A setup handler that returns false cancels the scan before ScanToFile, which is why the
    // second session in the log holds only its open and close.
    EXPECT_EQ(DialogScan(scan, true), SCAN_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists("scan_t.tif"));
    EXPECT_EQ(Log(sim), (Calls{"OpenSession ", "ScanToFile ./scan_t.tif", "CloseSession", "OpenSession ",
                               "CloseSession"}));
}

TEST_F(CImgScanTest, CancelledScanProducesNoFile) {
    CImgScan scan(std::make_unique<SimScanBackend>(SimScanOutcome::NoFile));
    ASSERT_TRUE(scan.IsScannerAvailable());
    // A stale scan file is written first. DialogScan deletes it, and the NoFile outcome writes
    // nothing in its place.
    std::ofstream("scan_t.tif") << "stale";
    EXPECT_EQ(DialogScan(scan, false), SCAN_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists("scan_t.tif")); // the dialog deleted it, nothing came
}

TEST_F(CImgScanTest, NoScannerIsReportedByEveryCall) {
    auto backend = std::make_unique<SimScanBackend>(SimScanOutcome::NoScanner);
    CImgScan scan(std::move(backend));
    // Both handlers are installed so that SelectScanner and ShowScannerParameters reach the
    // backend. Without a handler SelectScanner returns SCAN_CANCELLED instead, as a later test
    // shows.
    scan.SetSelectHandler([](const auto&, const auto&) { return std::optional<std::string>("sim:scanner"); });
    scan.SetParametersHandler([](ScanSession&) { return true; });
    EXPECT_FALSE(scan.IsScannerAvailable());
    EXPECT_EQ(scan.OpenScanSession(), SCAN_NO_SCANNER);
    scan.SetScanFile("./scan_t.tif");
    // No session opened, so StartScan reports SCAN_NO_SESSION even though a scan file is set.
    EXPECT_EQ(scan.StartScan(), SCAN_NO_SESSION);
    EXPECT_EQ(scan.CloseScanSession(), SCAN_NO_SESSION);
    EXPECT_EQ(scan.SelectScanner(), SCAN_NO_SCANNER);
    EXPECT_EQ(scan.ShowScannerParameters(), SCAN_NO_SCANNER);
    EXPECT_TRUE(Files().empty());
}

TEST_F(CImgScanTest, StartScanNeedsASessionAndAScanFile) {
    CImgScan scan(std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, MakeFixture()));
    EXPECT_EQ(scan.StartScan(), SCAN_NO_SESSION);
    ASSERT_EQ(scan.OpenScanSession(), SCAN_OK);
    // Opening an already open session is accepted and returns SCAN_OK.
    EXPECT_EQ(scan.OpenScanSession(), SCAN_OK); // already open
    EXPECT_EQ(scan.StartScan(), SCAN_NO_FILE_NAME);
    scan.SetScanFile("./missing-folder/scan_t.tif");
    // A target folder that does not exist makes the scan fail without creating anything, so only
    // the fixture remains.
    EXPECT_EQ(scan.StartScan(), SCAN_FAILED);
    EXPECT_EQ(Files(), std::vector<std::string>{"fixture.tif"});
}

TEST_F(CImgScanTest, MissingFixtureFailsAndKeepsTheOldScanFile) {
    CImgScan scan(
        std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, (dir_ / "none.tif").string()));
    std::ofstream("scan_t.tif") << "old";
    scan.OpenScanSession();
    scan.SetScanFile("./scan_t.tif");
    // StartScan is called directly, not through DialogScan, so the old scan file is not deleted
    // beforehand. A failed copy leaves its "old" bytes untouched.
    EXPECT_EQ(scan.StartScan(), SCAN_FAILED);
    EXPECT_EQ(Get("scan_t.tif"), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"scan_t.tif"});
}

TEST_F(CImgScanTest, WithoutFixtureTheSimulatorWritesAChartInTheChosenMode) {
    // No fixture path is given, so the simulator produces its own picture.
    CImgScan scan(std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture));
    scan.SetParametersHandler([](ScanSession& session) {
        const auto options = session.GetOptions();
        session.SetOption(FindScanOption(options, "mode")->index, ScanOptionValue::Text("Color"));
        session.SetOption(FindScanOption(options, "resolution")->index, ScanOptionValue::Number(100));
        return true;
    });
    // The parameters are set on their own session before the scan, and they still reach the scan's
    // later session.
    EXPECT_EQ(scan.ShowScannerParameters(), SCAN_OK);
    EXPECT_EQ(DialogScan(scan, false), SCAN_OK);
    const auto image = ReadTiff("scan_t.tif");
    ASSERT_TRUE(image);
    // At resolution 100 the picture is 200 x 150 pixels. Three samples with RGB photometric show
    // that the Color mode reached the writer.
    EXPECT_EQ(image->width, 200u);
    EXPECT_EQ(image->height, 150u);
    EXPECT_EQ(image->samples, 3);
    EXPECT_EQ(image->photometric, PHOTOMETRIC_RGB);
}

TEST_F(CImgScanTest, ParametersAreAppliedAgainToEveryNewSession) {
    auto backend = std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, MakeFixture());
    const SimScanBackend* sim = backend.get();
    CImgScan scan(std::move(backend));
    int shown = 0;
    scan.SetParametersHandler([&](ScanSession& session) {
        ++shown;
        const auto options = session.GetOptions();
        EXPECT_TRUE(
            session.SetOption(FindScanOption(options, "resolution")->index, ScanOptionValue::Number(300)).ok);
        EXPECT_FALSE(
            session.SetOption(FindScanOption(options, "resolution")->index, ScanOptionValue::Number(9000))
                .ok);
        return false; // cancelled, but what was set stays set, as in the scanner's own dialog
    });
    // ShowScannerParameters opens and closes a session of its own, which gives the first three log
    // entries.
    EXPECT_EQ(scan.ShowScannerParameters(), SCAN_CANCELLED); // on a session of its own
    EXPECT_EQ(DialogScan(scan, false), SCAN_OK);
    // The handler is not shown again during the scan. Instead the session replays the resolution
    // that was set, which is the second "SetOption resolution" in the log.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Log(sim), (Calls{"OpenSession ", "SetOption resolution", "CloseSession", "OpenSession ",
                               "SetOption resolution", "ScanToFile ./scan_t.tif", "CloseSession"}));
}

TEST_F(CImgScanTest, SelectScannerTakesOnlyAListedScannerAndOpensIt) {
    auto backend = std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, MakeFixture());
    const SimScanBackend* sim = backend.get();
    CImgScan scan(std::move(backend));
    // Without a selection handler, SelectScanner returns SCAN_CANCELLED.
    EXPECT_EQ(scan.SelectScanner(), SCAN_CANCELLED); // no selection dialog
    std::optional<std::string> answer = "other:scanner";
    std::vector<std::string> offered;
    scan.SetSelectHandler([&](const std::vector<ScanDeviceInfo>& scanners, const std::string&) {
        offered.clear();
        for (const auto& s : scanners)
            offered.push_back(s.name + " " + s.model);
        return answer;
    });
    // A name the backend did not list is refused just like a user cancel.
    EXPECT_EQ(scan.SelectScanner(), SCAN_CANCELLED); // not listed
    answer.reset();
    EXPECT_EQ(scan.SelectScanner(), SCAN_CANCELLED); // the user cancelled
    answer = "sim:scanner";
    EXPECT_EQ(scan.SelectScanner(), SCAN_OK);
    EXPECT_EQ(offered, std::vector<std::string>{"sim:scanner Simulated Scanner"});
    EXPECT_EQ(scan.SelectedScanner(), "sim:scanner");
    EXPECT_EQ(DialogScan(scan, false), SCAN_OK);
    EXPECT_EQ(Log(sim).back(), "CloseSession");
    // The last three log entries are open, scan and close, so size - 3 is the open, and it carries
    // the selected name.
    EXPECT_EQ(Log(sim)[Log(sim).size() - 3], "OpenSession sim:scanner");

    // A scanner chosen earlier that is gone.
    CImgScan stale(std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, MakeFixture()), "gone:0");
    EXPECT_EQ(stale.OpenScanSession(), SCAN_NO_SCANNER);
}

TEST_F(CImgScanTest, BackendListOpensTheScannerOnTheBackendThatListedIt) {
    std::vector<std::unique_ptr<ScanBackend>> backends;
    // The first backend lists nothing, so the list's single scanner comes from the second backend.
    backends.push_back(std::make_unique<SimScanBackend>(SimScanOutcome::NoScanner));
    auto sim = std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, MakeFixture());
    const SimScanBackend* second = sim.get();
    backends.push_back(std::move(sim));
    ScanBackendList list(std::move(backends));
    ASSERT_EQ(list.ListScanners().size(), 1u);
    // An empty name is accepted and opens a session.
    EXPECT_TRUE(list.OpenSession(""));
    EXPECT_TRUE(list.OpenSession("sim:scanner"));
    // A name that no backend listed fails.
    EXPECT_FALSE(list.OpenSession("test:0"));
    // The named open reached the backend that listed the scanner, exactly once.
    EXPECT_EQ(std::count(second->Calls().begin(), second->Calls().end(), "OpenSession sim:scanner"), 1);
}

} // namespace
