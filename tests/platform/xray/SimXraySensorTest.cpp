/*
 * Tests drive the simulated x-ray sensor through its call sequence: open, configure, arm with
 * SnapCmd_AcquireImage, poll SnapCmd_GetImageState until it reports ready, take the frame with
 * Snap_LoadRawImage, then close. Each test gets a fresh SimXraySensor in the fixture, and
 * ArmAndWait and Load wrap the arm-and-poll and load steps. The sensor logs each call with its
 * arguments and result. Tests can set its frames, sensor ID, polls until ready and reported byte
 * count, and can make chosen operations fail. The folder fixture works inside a scratch directory
 * so the relative frame folder and settings file land there, and the last test builds sensors
 * through the factory from that settings file.
 */
#include "platform/xray/SimXraySensor.h"
#include "platform/xray/NoXraySensor.h"
#include "platform/xray/XraySensorFactory.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Capacity handed to every load in these tests; the call log records it as the load's argument.
constexpr std::uint32_t kRoom = 3'840'000;

class SimXraySensorTest : public ::testing::Test {
protected:
    // Arms the sensor and polls until it reports the frame ready.
    void ArmAndWait() {
        ASSERT_EQ(sensor_.SnapCmd_AcquireImage(), kSnapOk);
        // The loop body is empty. It polls at most 100 times and asserts nothing, so a sensor that
        // never becomes ready shows up as a failed Load.
        for (int i = 0; i < 100 && sensor_.SnapCmd_GetImageState() != kSnapOk; ++i) {
        }
    }
    // Loads a frame into a zero-filled buffer of the full room; the status and what it holds.
    SnapStatus Load(Bytes& frame) {
        // count is in-out: it goes in as the buffer's capacity and, on success, comes back as the
        // byte count the sensor reports. The frame is cut to that count only on success, so a
        // failed load leaves kRoom zero bytes.
        frame.assign(kRoom, 0);
        std::uint32_t count = kRoom;
        const SnapStatus status = sensor_.Snap_LoadRawImage(frame.data(), &count);
        if (status == kSnapOk)
            frame.resize(count);
        return status;
    }

    SimXraySensor sensor_;
};

TEST_F(SimXraySensorTest, OpeningAndConfiguringIsLoggedInOrder) {
    std::array<char, kSnapSensorIdBufferSize> id{};
    EXPECT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    EXPECT_EQ(sensor_.SnapCmd_GetSensorID(id), kSnapOk);
    sensor_.SnapCmd_SetTimingMode(6);
    sensor_.SnapCmd_SetThresholdLevel(1000);
    sensor_.SnapCmd_SetTimeout(20);
    sensor_.SnapCmd_AutoDarkOffset();
    EXPECT_EQ(sensor_.Snap_CloseCamera(), kSnapOk);

    EXPECT_STREQ(id.data(), SimXraySensor::kDefaultSensorId);
    // Each call is logged with its arguments; the ID call shows the buffer size, 20.
    EXPECT_EQ(
        sensor_.CallLog(),
        (std::vector<std::string>{"Snap_OpenCamera()", "SnapCmd_GetSensorID(20)", "SnapCmd_SetTimingMode(6)",
                                  "SnapCmd_SetThresholdLevel(1000)", "SnapCmd_SetTimeout(20)",
                                  "SnapCmd_AutoDarkOffset()", "Snap_CloseCamera()"}));
    EXPECT_EQ(sensor_.TimingMode(), 6);
    EXPECT_EQ(sensor_.ThresholdLevel(), 1000);
    EXPECT_EQ(sensor_.Timeout(), 20);
    EXPECT_EQ(sensor_.AutoDarkOffsetCount(), 1);
    EXPECT_FALSE(sensor_.IsOpen());
}

TEST_F(SimXraySensorTest, SensorIdKeepsLeadingZerosAndIsCutToTheBuffer) {
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    const struct {
        std::string id;
        std::string expected;
    } cases[] = {
        {"0000", "0000"}, {"007", "007"}, {"", ""}, {"0123456789ABCDEFGHIJKL", "0123456789ABCDEFGHI"}};
    for (const auto& tc : cases) {
        sensor_.SetSensorId(tc.id);
        std::array<char, kSnapSensorIdBufferSize> id;
        // Filled with x so the result shows that the call writes the terminator itself, even for
        // an empty ID.
        id.fill('x');
        ASSERT_EQ(sensor_.SnapCmd_GetSensorID(id), kSnapOk);
        EXPECT_EQ(std::string(id.data()), tc.expected);
    }
}

TEST_F(SimXraySensorTest, CallsOnAClosedSensorFailAndChangeNothing) {
    std::array<char, kSnapSensorIdBufferSize> id{};
    Bytes frame(16, 0);
    std::uint32_t count = 16;
    EXPECT_NE(sensor_.SnapCmd_GetSensorID(id), kSnapOk);
    EXPECT_NE(sensor_.SnapCmd_SetTimeout(20), kSnapOk);
    EXPECT_NE(sensor_.SnapCmd_AcquireImage(), kSnapOk);
    EXPECT_NE(sensor_.SnapCmd_GetImageState(), kSnapOk);
    EXPECT_NE(sensor_.Snap_LoadRawImage(frame.data(), &count), kSnapOk);
    // Nothing was written: the ID buffer keeps its zero, the count stays 16, no timeout is stored
    // and the sensor is not armed.
    EXPECT_EQ(id[0], '\0');
    EXPECT_EQ(count, 16u);
    EXPECT_FALSE(sensor_.Timeout().has_value());
    EXPECT_FALSE(sensor_.IsArmed());
}

TEST_F(SimXraySensorTest, FrameIsReadyAtTheSetPollAndTakingItDisarms) {
    sensor_.SetFrames({Bytes{0x01, 0x02, 0x0F, 0xFF}});
    // Ready on the third poll after arming.
    sensor_.SetPollsUntilReady(3);
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    // Before arming, the state query fails instead of reporting not ready.
    EXPECT_NE(sensor_.SnapCmd_GetImageState(), kSnapOk) << "not armed";
    ASSERT_EQ(sensor_.SnapCmd_AcquireImage(), kSnapOk);
    EXPECT_TRUE(sensor_.IsArmed());
    Bytes frame;
    // Loading before the frame is ready fails. After arming again, two polls report not ready and
    // the third reports ready.
    EXPECT_NE(Load(frame), kSnapOk) << "no frame before it is ready";
    ASSERT_EQ(sensor_.SnapCmd_AcquireImage(), kSnapOk);
    EXPECT_EQ(sensor_.SnapCmd_GetImageState(), kSnapNotReady);
    EXPECT_EQ(sensor_.SnapCmd_GetImageState(), kSnapNotReady);
    EXPECT_EQ(sensor_.SnapCmd_GetImageState(), kSnapOk);
    EXPECT_EQ(sensor_.SnapCmd_GetImageState(), kSnapOk) << "stays ready until taken";
    // Taking the frame disarms the sensor, so the state query fails until the next arm.
    ASSERT_EQ(Load(frame), kSnapOk);
    EXPECT_EQ(frame, (Bytes{0x01, 0x02, 0x0F, 0xFF}));
    EXPECT_FALSE(sensor_.IsArmed());
    EXPECT_NE(sensor_.SnapCmd_GetImageState(), kSnapOk);
    EXPECT_EQ(sensor_.FramesDelivered(), 1);
}

TEST_F(SimXraySensorTest, CancelDisarms) {
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    ArmAndWait();
    // Cancelling after the frame is ready disarms the sensor, and the frame can no longer be
    // loaded.
    EXPECT_EQ(sensor_.SnapCmd_AcquisitionCancel(), kSnapOk);
    EXPECT_FALSE(sensor_.IsArmed());
    EXPECT_NE(sensor_.SnapCmd_GetImageState(), kSnapOk);
    Bytes frame;
    EXPECT_NE(Load(frame), kSnapOk);
}

TEST_F(SimXraySensorTest, ProgrammedOpenAndCloseFailures) {
    // The next two opens fail; after that, opens succeed again.
    sensor_.FailNext(SimXraySensor::Operation::Open, 2);
    EXPECT_NE(sensor_.Snap_OpenCamera(), kSnapOk);
    EXPECT_NE(sensor_.Snap_OpenCamera(), kSnapOk);
    EXPECT_FALSE(sensor_.IsOpen());
    EXPECT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);

    sensor_.FailNext(SimXraySensor::Operation::Close);
    EXPECT_NE(sensor_.Snap_CloseCamera(), kSnapOk);
    EXPECT_TRUE(sensor_.IsOpen()) << "a failed close leaves the sensor open";
    EXPECT_EQ(sensor_.Snap_CloseCamera(), kSnapOk);
    EXPECT_FALSE(sensor_.IsOpen());

    // One record per call with its result: two failed opens, a good open, a failed close and a
    // good close.
    const auto calls = sensor_.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].result, kSnapFailed);
    EXPECT_EQ(calls[2].result, kSnapOk);
    EXPECT_EQ(calls[3].result, kSnapFailed);
}

TEST_F(SimXraySensorTest, ArmingRefusedUntilReprogrammed) {
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    sensor_.FailNext(SimXraySensor::Operation::Acquire, SimXraySensor::kAlways);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(sensor_.SnapCmd_AcquireImage(), kSnapOk);
    EXPECT_FALSE(sensor_.IsArmed());
    // kAlways kept every arm failing. Reprogramming with a count of 0 lets the next arm succeed.
    sensor_.FailNext(SimXraySensor::Operation::Acquire, 0);
    EXPECT_EQ(sensor_.SnapCmd_AcquireImage(), kSnapOk);
}

TEST_F(SimXraySensorTest, FailedLoadDisarmsAndTheNextExposureGivesTheSameFrame) {
    sensor_.SetFrames({Bytes{1, 1}, Bytes{2, 2}});
    sensor_.SetPollsUntilReady(1);
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    // The next load fails though the frame is ready. That frame is not used up, so the following
    // exposures give frame one, then two, then one again.
    sensor_.FailNext(SimXraySensor::Operation::Load);
    ArmAndWait();
    Bytes frame;
    EXPECT_NE(Load(frame), kSnapOk);
    EXPECT_FALSE(sensor_.IsArmed());
    ArmAndWait();
    ASSERT_EQ(Load(frame), kSnapOk);
    EXPECT_EQ(frame, (Bytes{1, 1}));
    ArmAndWait();
    ASSERT_EQ(Load(frame), kSnapOk);
    EXPECT_EQ(frame, (Bytes{2, 2}));
    ArmAndWait();
    ASSERT_EQ(Load(frame), kSnapOk);
    EXPECT_EQ(frame, (Bytes{1, 1})) << "frames come round again";
}

TEST_F(SimXraySensorTest, FrameLargerThanTheRoomIsRefusedAndTheBufferUntouched) {
    sensor_.SetFrames({Bytes(8, 0xAB)});
    sensor_.SetPollsUntilReady(1);
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    ArmAndWait();
    Bytes buffer(7, 0);
    std::uint32_t count = 7;
    // Eight bytes do not fit in seven. The call reports kSnapBufferTooSmall and leaves both the
    // count and the buffer as they were.
    EXPECT_EQ(sensor_.Snap_LoadRawImage(buffer.data(), &count), kSnapBufferTooSmall);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(buffer, Bytes(7, 0));
    // Armed again, so the null-buffer call meets an armed sensor with a ready frame.
    ArmAndWait();
    EXPECT_NE(sensor_.Snap_LoadRawImage(nullptr, &count), kSnapOk);
}

TEST_F(SimXraySensorTest, ReportedByteCountCanDifferFromTheFrame) {
    sensor_.SetFrames({Bytes(4, 0)});
    sensor_.SetReportedByteCount(4'000'000);
    sensor_.SetPollsUntilReady(1);
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    ArmAndWait();
    Bytes buffer(kRoom, 0);
    std::uint32_t count = kRoom;
    ASSERT_EQ(sensor_.Snap_LoadRawImage(buffer.data(), &count), kSnapOk);
    // The returned count is the set value, even though the frame holds four bytes and the value
    // exceeds the capacity. The log still shows the capacity that was passed in.
    EXPECT_EQ(count, 4'000'000u);
    EXPECT_EQ(sensor_.CallLog().back(), "Snap_LoadRawImage(3840000)");
}

TEST_F(SimXraySensorTest, DefaultFrameIsThePhantomOf910By1450) {
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    ArmAndWait();
    Bytes frame;
    ASSERT_EQ(Load(frame), kSnapOk);
    // Without SetFrames the sensor delivers a built-in frame of this size.
    EXPECT_EQ(frame.size(), 2'639'360u);
}

class SimXraySensorFolderTest : public SimXraySensorTest {
protected:
    void SetUp() override {
        // Enters the scratch directory, so the relative paths below are created inside it.
        scratch_.emplace(testsupport::ScratchDir::kEnter);
        ASSERT_TRUE(scratch_->Ok());
        std::filesystem::create_directory("frames");
        sensor_.SetPollsUntilReady(1);
    }
    // Ends the scratch directory at TearDown.
    void TearDown() override { scratch_.reset(); }
    static void Put(const std::string& path, const Bytes& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the sensor reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::optional<testsupport::ScratchDir> scratch_;
};

TEST_F(SimXraySensorFolderTest, FramesComeInNameOrderAndBadFilesFailWithoutBlocking) {
    Put("frames/b.raw", Bytes{0xB0, 0xB1});
    Put("frames/a.raw", Bytes{0xA0, 0xA1, 0xA2, 0xA3});
    Put("frames/c.raw", Bytes{}); // empty: not a frame
    std::filesystem::create_directory("frames/d-folder");
    // Frames follow name order, a then b. The third exposure fails and the fourth gives a again: a
    // bad entry costs one load, and the cycle goes on.
    sensor_.SetFrameFolder("frames");
    ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
    Bytes frame;
    ArmAndWait();
    ASSERT_EQ(Load(frame), kSnapOk);
    EXPECT_EQ(frame, (Bytes{0xA0, 0xA1, 0xA2, 0xA3}));
    ArmAndWait();
    ASSERT_EQ(Load(frame), kSnapOk);
    EXPECT_EQ(frame, (Bytes{0xB0, 0xB1}));
    ArmAndWait();
    EXPECT_NE(Load(frame), kSnapOk);
    ArmAndWait();
    ASSERT_EQ(Load(frame), kSnapOk);
    EXPECT_EQ(frame, (Bytes{0xA0, 0xA1, 0xA2, 0xA3}));
}

TEST_F(SimXraySensorFolderTest, EmptyOrMissingFolderGivesNoFrame) {
    // frames exists but is empty, and no-such-folder does not exist. With either one, opening and
    // arming still succeed, but nothing can be loaded.
    for (const char* folder : {"frames", "no-such-folder"}) {
        sensor_.SetFrameFolder(folder);
        ASSERT_EQ(sensor_.Snap_OpenCamera(), kSnapOk);
        ArmAndWait();
        Bytes frame;
        EXPECT_NE(Load(frame), kSnapOk) << folder;
    }
}

TEST_F(SimXraySensorFolderTest, FactoryFollowsTheDevicesSettings) {
    // No settings file exists yet in the scratch directory, so the factory returns a sensor that
    // cannot open.
    auto none = CreateXraySensor(DeviceConfig::Read());
    EXPECT_NE(none->Snap_OpenCamera(), kSnapOk) << "no simulator without the setting";

    Put("frames/one.raw", Bytes{0x0A, 0xBC});
    // Lines end in CRLF. The settings turn the simulator on, point it at the frames folder and set
    // an ID whose leading zeros are kept.
    std::ofstream("orvex.ini") << "[Devices]\r\nSimulatedSensor=1\r\nSensorFrames=frames\r\n"
                                  "SensorID=00042\r\n";
    auto sim = CreateXraySensor(DeviceConfig::Read());
    ASSERT_EQ(sim->Snap_OpenCamera(), kSnapOk);
    std::array<char, kSnapSensorIdBufferSize> id{};
    sim->SnapCmd_GetSensorID(id);
    EXPECT_STREQ(id.data(), "00042");
    ASSERT_EQ(sim->SnapCmd_AcquireImage(), kSnapOk);
    int polls = 0;
    // Up to 100 polls, as in ArmAndWait.
    while (sim->SnapCmd_GetImageState() != kSnapOk && ++polls < 100) {
    }
    Bytes frame(kRoom, 0);
    std::uint32_t count = kRoom;
    ASSERT_EQ(sim->Snap_LoadRawImage(frame.data(), &count), kSnapOk);
    // The two bytes of one.raw, the folder's only frame.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(frame[0], 0x0A);
    EXPECT_EQ(frame[1], 0xBC);
}

} // namespace
