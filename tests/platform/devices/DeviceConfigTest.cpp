/*
 * Checks DeviceConfig::Read, which reads the devices section of an INI file and gives real-device
 * defaults when the file or the section is missing. Section and key names match without regard to
 * case, and both CRLF and LF line ends work. A switch turns on for any value that starts with a
 * nonzero integer. Each test writes its file into a fresh scratch folder.
 */
#include "platform/devices/DeviceConfig.h"

#include "tests/support/ScratchDirTest.h"

#include <string>

namespace {

class DeviceConfigTest : public testsupport::ScratchDirTest {
protected:
    static void WriteIni(const std::string& text) { Put("orvex.ini", text); }
};

// The state Read must give when no devices section applies: every simulation off and every path
// and id empty.
void ExpectRealDevicesOnly(const DeviceConfig& c) {
    EXPECT_FALSE(c.simulatedSensor);
    EXPECT_FALSE(c.simulatedCamera);
    EXPECT_FALSE(c.simulatedCamButton);
    EXPECT_FALSE(c.simulatedScanner);
    EXPECT_TRUE(c.sensorFrames.empty());
    EXPECT_FALSE(c.hasSensorId);
    EXPECT_TRUE(c.scannerFile.empty());
    EXPECT_TRUE(c.camButtonDevice.empty());
}

TEST_F(DeviceConfigTest, MissingFileOrSectionMeansRealDevicesOnly) {
    ExpectRealDevicesOnly(DeviceConfig::Read());
    // A switch outside the devices section is ignored.
    WriteIni("[Setting]\r\nSimulatedCamera=1\r\n");
    ExpectRealDevicesOnly(DeviceConfig::Read());
}

TEST_F(DeviceConfigTest, ReadsEveryKeyOfTheDevicesSection) {
    // The section name is written in lower case and the keys in mixed case; SimulatedCamButton=2
    // must count as on.
    WriteIni("[Setting]\r\nLanguage=English\r\n"
             "[devices]\r\n"
             "simulatedsensor=1\r\nSensorFrames=./frames\r\nSensorID=000120\r\n"
             "SimulatedCamera=1\r\nSimulatedCamButton=2\r\nSimulatedScanner=1\r\n"
             "CamButtonDevice=usb-Handpiece_Camera-event-kbd\r\n"
             "ScannerFile=page.tif\r\n");
    const DeviceConfig c = DeviceConfig::Read();
    EXPECT_TRUE(c.simulatedSensor);
    EXPECT_EQ(c.sensorFrames, "./frames");
    EXPECT_TRUE(c.hasSensorId);
    EXPECT_EQ(c.sensorId, "000120");
    EXPECT_TRUE(c.simulatedCamera);
    EXPECT_TRUE(c.simulatedCamButton);
    EXPECT_EQ(c.camButtonDevice, "usb-Handpiece_Camera-event-kbd");
    EXPECT_TRUE(c.simulatedScanner);
    EXPECT_EQ(c.scannerFile, "page.tif");
}

TEST_F(DeviceConfigTest, SwitchIsOnOnlyForANonzeroNumber) {
    // Values are read as a leading integer. 01 and -1 are on, and text after the number, as in "1
    // ; on", does not matter. Text before the number, or no digits at all, means off.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"1", true},  {"7", true},   {"-1", true}, {"01", true},   {"1 ; on", true},
                 {"0", false}, {"00", false}, {"", false},  {"yes", false}, {"x1", false}};
    for (const auto& tc : cases) {
        WriteIni(std::string("[Devices]\nSimulatedScanner=") + tc.value + "\n");
        EXPECT_EQ(DeviceConfig::Read().simulatedScanner, tc.on) << "value '" << tc.value << "'";
    }
}

TEST_F(DeviceConfigTest, EmptySensorIdIsPresent) {
    // A key with an empty value still sets hasSensorId, so an empty id differs from no id.
    WriteIni("[Devices]\nSensorID=\n");
    const DeviceConfig c = DeviceConfig::Read();
    EXPECT_TRUE(c.hasSensorId);
    EXPECT_EQ(c.sensorId, "");
}

TEST_F(DeviceConfigTest, ReadsTheGivenPath) {
    std::filesystem::create_directory("sub");
    std::ofstream("sub/other.ini") << "[Devices]\nSimulatedCamera=1\n";
    EXPECT_TRUE(DeviceConfig::Read("sub/other.ini").simulatedCamera);
    // The default read does not pick up the other file.
    EXPECT_FALSE(DeviceConfig::Read().simulatedCamera);
}

} // namespace
