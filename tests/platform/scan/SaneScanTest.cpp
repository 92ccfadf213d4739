// Scans through SANE itself: its "test" backend, enabled by a private SANE_CONFIG_DIR, scanned
// through the control's calls into TIFF files that libtiff reads back.

#include "SaneTestBackend.h"

#include "platform/scan/CImgScan.h"
#include "platform/scan/SaneBackend.h"
#include "platform/scan/ScanBackendList.h"
#include "platform/scan/SimScanBackend.h"

#include <dlfcn.h>
#include <fstream>
#include <sane/sane.h>
#include <set>

namespace {

// The SaneTestBackend fixture provides the private SANE configuration, WriteConfig,
// g_saneListings, Files and ReadTiff.
class SaneScanTest : public SaneTestBackend {
protected:
    // Sets options by name through the parameters dialog's handler; `text` for strings.
    struct Setting {
        const char* name;
        double number;
        // When `text` is non-null the option is set as text and `number` is ignored; when it is
        // null, `number` is used.
        const char* text;
    };
    static CImgScan::OptionsHandler Apply(std::vector<Setting> settings) {
        // The settings are captured by value, so the handler stays usable after the vector passed
        // to Apply is gone.
        return [settings](ScanSession& session) {
            for (const Setting& s : settings) {
                // The option list is read again for each setting. Setting the mode, for example,
                // asks for a reload, and "three-pass" is only offered in colour mode, so the order
                // of the settings matters.
                const auto options = session.GetOptions(); // afresh: one option changes others
                const ScanOption* o = FindScanOption(options, s.name);
                EXPECT_NE(o, nullptr) << s.name;
                // Returning false makes the handler report a cancel; the EXPECT above has already
                // marked the test failed.
                if (o == nullptr)
                    return false;
                const auto value =
                    s.text != nullptr ? ScanOptionValue::Text(s.text) : ScanOptionValue::Number(s.number);
                EXPECT_TRUE(session.SetOption(o->index, value).ok) << s.name;
            }
            return true;
        };
    }

    // This is the same as DialogScan except that setup is shown, so the setup handler built by
    // Apply runs inside every scan.
    static std::int32_t Scan(CImgScan& scan) {
        scan.OpenScanSession();
        scan.SetProperty14(2);
        scan.SetScanFile("./scan_t.tif");
        scan.SetProperty9(1);
        scan.SetProperty6(6);
        scan.SetShowSetup(true);
        std::filesystem::remove("./scan_t.tif");
        const std::int32_t result = scan.StartScan();
        scan.CloseScanSession();
        return result;
    }
};

TEST_F(SaneScanTest, ListsTheTestDeviceWithItsOptions) {
    SaneBackend sane;
    const auto scanners = sane.ListScanners();
    ASSERT_EQ(scanners.size(), 1u);
    EXPECT_EQ(scanners[0].name, "test:0");
    EXPECT_EQ(scanners[0].model, "frontend-tester");
    // An empty name opens a session on the listed device.
    auto session = sane.OpenSession("");
    ASSERT_TRUE(session);
    const auto options = session->GetOptions();
    const ScanOption* mode = FindScanOption(options, "mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->type, ScanOptionType::String);
    EXPECT_EQ(mode->constraint, ScanConstraint::StringList);
    EXPECT_NE(std::find(mode->strings.begin(), mode->strings.end(), "Color"), mode->strings.end());
    EXPECT_EQ(mode->text, "Gray");
    const ScanOption* depth = FindScanOption(options, "depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->constraint, ScanConstraint::NumberList);
    EXPECT_EQ(depth->numbers, (std::vector<double>{1, 8, 16}));
    const ScanOption* resolution = FindScanOption(options, "resolution");
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->type, ScanOptionType::Fixed);
    EXPECT_EQ(resolution->unit, ScanOptionUnit::Dpi);
    // The resolution starts at 50 dpi, which is the xdpi every scan below is checked against.
    EXPECT_EQ(resolution->values, std::vector<double>{50});
    EXPECT_EQ(resolution->constraint, ScanConstraint::Range);
    // Setting the mode asks the frontend to read the options again.
    const ScanOptionResult set = session->SetOption(mode->index, ScanOptionValue::Text("Color"));
    EXPECT_TRUE(set.ok);
    EXPECT_TRUE(set.reloadOptions);
    EXPECT_EQ(FindScanOption(session->GetOptions(), "mode")->text, "Color");
    EXPECT_FALSE(session->SetOption(mode->index, ScanOptionValue::Text("Infrared")).ok);
    // SANE's option 0 holds the number of options and cannot be set.
    EXPECT_FALSE(session->SetOption(0, ScanOptionValue::Number(1)).ok);
    // Only test:0 is configured, so test:7 does not open.
    EXPECT_FALSE(sane.OpenSession("test:7"));
}

TEST_F(SaneScanTest, ScansGreyAndColourOfEveryDepthIntoATiff) {
    struct Case {
        const char* mode;
        int depth;
        bool threePass;
        std::uint16_t bits, samples, photometric;
        // For 1-bit grey the TIFF is MINISWHITE, so a black pixel is a 1 bit, and a byte of eight
        // black pixels is 0xFF.
        std::uint8_t black; // the first byte of a solid black scan
    };
    const std::vector<Case> cases{
        {"Gray", 1, false, 1, 1, PHOTOMETRIC_MINISWHITE, 0xFF},
        {"Gray", 8, false, 8, 1, PHOTOMETRIC_MINISBLACK, 0},
        {"Gray", 16, false, 16, 1, PHOTOMETRIC_MINISBLACK, 0},
        {"Color", 1, false, 8, 3, PHOTOMETRIC_RGB, 0},
        {"Color", 8, false, 8, 3, PHOTOMETRIC_RGB, 0},
        {"Color", 16, false, 16, 3, PHOTOMETRIC_RGB, 0},
        {"Color", 8, true, 8, 3, PHOTOMETRIC_RGB, 0},
        {"Color", 16, true, 16, 3, PHOTOMETRIC_RGB, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth) +
                     (c.threePass ? " three-pass" : ""));
        CImgScan scan(std::make_unique<SaneBackend>());
        ASSERT_TRUE(scan.IsScannerAvailable());
        // The mode comes before the depth and three-pass, and the test picture comes last,
        // matching the order in which options depend on each other.
        std::vector<Setting> settings{{"mode", 0, c.mode}, {"depth", double(c.depth), nullptr}};
        if (c.threePass) // offered in colour mode only
            settings.push_back({"three-pass", 1.0, nullptr});
        settings.push_back({"test-picture", 0, "Solid black"});
        scan.SetSetupHandler(Apply(settings));
        ASSERT_EQ(Scan(scan), SCAN_OK);
        EXPECT_EQ(Files(), std::vector<std::string>{"scan_t.tif"});
        const auto image = ReadTiff("scan_t.tif");
        ASSERT_TRUE(image);
        // Every mode and depth gives the same 157 x 196 pixels at the default 50 dpi.
        EXPECT_EQ(image->width, 157u);
        EXPECT_EQ(image->height, 196u);
        EXPECT_EQ(image->bits, c.bits);
        EXPECT_EQ(image->samples, c.samples);
        EXPECT_EQ(image->photometric, c.photometric);
        EXPECT_FLOAT_EQ(image->xdpi, 50.f);
        // Every byte of every row equals the black byte of that case.
        for (const auto& row : image->rows)
            ASSERT_EQ(std::count(row.begin(), row.end(), c.black), static_cast<std::ptrdiff_t>(row.size()));
    }
}

TEST_F(SaneScanTest, HandScannerOfUnknownHeightGivesThePictureItDelivered) {
    // A hand scanner states no height (-1): the lines that come make the picture, 110 x 170 mm.
    CImgScan scan(std::make_unique<SaneBackend>());
    scan.SetSetupHandler(Apply({{"hand-scanner", 1, nullptr}, {"test-picture", 0, "Solid white"}}));
    ASSERT_EQ(Scan(scan), SCAN_OK);
    const auto image = ReadTiff("scan_t.tif");
    ASSERT_TRUE(image);
    // At 50 dpi, 110 mm is 110 / 25.4 * 50 = 216.5, truncated to 216 pixels. 170 mm gives 334.6,
    // truncated to 334 lines, which are the lines that actually came.
    EXPECT_EQ(image->width, 216u);
    EXPECT_EQ(image->height, 334u);
    // The image is 8-bit grey, so the solid white last line is 216 bytes of 255 and was written in
    // full.
    EXPECT_EQ(image->rows.back(), std::vector<std::uint8_t>(216, 255));
}

TEST_F(SaneScanTest, ThreePassColourEqualsOnePassColour) {
    for (int depth : {1, 8, 16}) {
        SCOPED_TRACE(depth);
        // The images are indexed by threePass: 0 is one pass, 1 is three passes.
        std::optional<TiffImage> images[2];
        for (int threePass = 0; threePass < 2; ++threePass) {
            CImgScan scan(std::make_unique<SaneBackend>());
            scan.SetSetupHandler(Apply({{"mode", 0, "Color"},
                                        {"depth", double(depth), nullptr},
                                        {"three-pass", double(threePass), nullptr},
                                        {"test-picture", 0, "Color pattern"}}));
            ASSERT_EQ(Scan(scan), SCAN_OK);
            images[threePass] = ReadTiff("scan_t.tif");
            ASSERT_TRUE(images[threePass]);
        }
        // The rows are equal byte for byte at every depth.
        EXPECT_EQ(images[0]->rows, images[1]->rows);
        // The colour pattern is no solid picture: the bytes hold more than one value.
        std::set<std::uint8_t> values;
        for (const auto& row : images[0]->rows)
            values.insert(row.begin(), row.end());
        EXPECT_GT(values.size(), 1u);
    }
}

TEST_F(SaneScanTest, FailedOrCancelledScanLeavesNoFileAndNoTemporary) {
    const std::vector<std::pair<const char*, std::int32_t>> cases{
        {"SANE_STATUS_JAMMED", SCAN_FAILED},
        {"SANE_STATUS_IO_ERROR", SCAN_FAILED},
        {"SANE_STATUS_CANCELLED", SCAN_CANCELLED},
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(status);
        CImgScan scan(std::make_unique<SaneBackend>());
        // "read-return-value" makes the test backend end its reads with the given status. JAMMED
        // and IO_ERROR map to SCAN_FAILED, and CANCELLED maps to SCAN_CANCELLED.
        scan.SetSetupHandler(Apply({{"read-return-value", 0, status}}));
        EXPECT_EQ(Scan(scan), expected);
        // No partial scan file and no temporary file remain in the directory.
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(SaneScanTest, TheDialogsControlAsksSaneForItsDevicesOnce) {
    // The availability check, selection, the parameters and two scans, as one Scan For Images
    // dialog makes them, on the workstation's own list of backends.
    CImgScan scan(ScanBackendList::FromSettings("./orvex.ini"));
    scan.SetSelectHandler([](const auto&, const auto&) { return std::optional<std::string>("test:0"); });
    scan.SetParametersHandler(Apply({{"test-picture", 0, "Solid white"}}));
    // g_saneListings counts SANE device listings. Across availability, selection, the parameters
    // and two scans it rises by 1, so one control lists the devices once and reuses the result.
    const int before = g_saneListings;
    ASSERT_TRUE(scan.IsScannerAvailable());
    EXPECT_EQ(scan.SelectScanner(), SCAN_OK);
    EXPECT_EQ(scan.ShowScannerParameters(), SCAN_OK);
    EXPECT_EQ(Scan(scan), SCAN_OK);
    EXPECT_EQ(Scan(scan), SCAN_OK);
    EXPECT_EQ(g_saneListings - before, 1);

    // The next dialog's control lists afresh.
    CImgScan next(ScanBackendList::FromSettings("./orvex.ini"));
    EXPECT_TRUE(next.IsScannerAvailable());
    EXPECT_EQ(g_saneListings - before, 2);
}

TEST_F(SaneScanTest, NoBackendConfiguredMeansNoScanner) {
    // An empty SANE configuration enables no backend, so no device is listed.
    WriteConfig("");
    CImgScan scan(std::make_unique<SaneBackend>());
    EXPECT_FALSE(scan.IsScannerAvailable());
    EXPECT_EQ(scan.OpenScanSession(), SCAN_NO_SCANNER);
}

TEST_F(SaneScanTest, SettingsListTheSimulatedScannerAfterTheSaneOnes) {
    const auto names = [](ScanBackend& backend) {
        std::vector<std::string> list;
        for (const auto& s : backend.ListScanners())
            list.push_back(s.name);
        return list;
    };
    EXPECT_EQ(names(*ScanBackendList::FromSettings("./orvex.ini")), std::vector<std::string>{"test:0"});
    // The settings add the simulated scanner with a fixture file that does not exist.
    std::ofstream("orvex.ini") << "[Devices]\r\nSimulatedScanner=1\r\nScannerFile=./missing.tif\r\n";
    auto both = ScanBackendList::FromSettings("./orvex.ini");
    EXPECT_EQ(names(*both), (std::vector<std::string>{"test:0", "sim:scanner"}));
    // An empty name opens the first listed device, which is the SANE one.
    auto first = both->OpenSession("");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Device().name, "test:0");
    // The SANE session is closed before the list is handed to the control.
    first.reset();
    CImgScan scan(std::move(both), SimScanBackend::kDeviceName);
    // The simulated scanner is chosen by name, and its missing file makes the scan fail, leaving
    // only orvex.ini in the directory.
    EXPECT_EQ(Scan(scan), SCAN_FAILED); // the simulated scanner, whose file is missing
    EXPECT_EQ(Files(), std::vector<std::string>{"orvex.ini"});
}

} // namespace
