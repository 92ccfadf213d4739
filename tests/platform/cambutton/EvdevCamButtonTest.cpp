/*
 * Tests the Linux evdev camera button. EvdevCamButtonSource lists the eventN nodes of an input
 * folder, reports which ones advertise KEY_CAMERA, and writes one stderr line for each node it
 * cannot open. EvdevCamButtonDevice reads input_event records from a file descriptor and turns
 * them into Wait results. The source tests build scratch folders that hold plain files, a socket,
 * an unreadable file and a by-id symlink, all named like event nodes. The device tests give the
 * device the read end of a non-blocking pipe and write records into the other end, so each Wait
 * sees exactly the batch the test sent.
 */
#include "platform/cambutton/EvdevCamButtonDevice.h"
#include "platform/cambutton/EvdevCamButtonSource.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/input.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(EvdevCamButtonSourceTest, NoInputFolderMeansNoDeviceAndNoError) {
    EvdevCamButtonSource source("/nonexistent/input");
    EXPECT_TRUE(source.EnumerateInterfaces().empty());
    // A node path that does not exist opens to null rather than throwing.
    EXPECT_EQ(source.Open(CamButtonInterface{"/nonexistent/input/event0", "", true}), nullptr);
}

TEST(EvdevCamButtonSourceTest, EventNodesAreListedByNumber) {
    testsupport::ScratchDir dir;
    // Only "event" followed by digits qualifies, so mouse0, event, eventx, event3a and by-id are
    // skipped. Sorting is by number, which puts event10 after event2, where a text sort would put
    // it first.
    for (const char* name : {"event10", "event2", "event0", "mouse0", "event", "eventx", "event3a", "by-id"})
        std::ofstream(dir.Path() / name) << "";
    EXPECT_EQ(EvdevCamButtonSource::ListEventNodes(dir.Path().string()),
              (std::vector<std::string>{"event0", "event2", "event10"}));
}

TEST(EvdevCamButtonSourceTest, NodesThatAreNotInputDevicesDoNotReportTheCameraKey) {
    testsupport::ScratchDir dir;
    // A regular file opens but answers no capability query, so it is still listed, with
    // reportsCameraKey false.
    std::ofstream(dir.Path() / "event0") << "not a device";
    EvdevCamButtonSource source(dir.Path().string());
    const auto devices = source.EnumerateInterfaces();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].reportsCameraKey);
}

// Splits captured stderr into lines without their newlines. A trailing newline adds no empty last
// line, while an empty line in the middle is kept: a, newline, newline, b, newline gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A socket in the folder under the name of an event node: it cannot be opened, whoever runs.
class UnopenableNode {
public:
    // Binding an AF_UNIX socket creates a socket file at the path, and opening a socket file fails
    // with ENXIO even for root, which the test below relies on.
    explicit UnopenableNode(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    }
    ~UnopenableNode() { ::close(fd_); }

private:
    int fd_;
};

TEST(EvdevCamButtonSourceTest, NodesThatCannotBeOpenedAreReportedOnceWithTheReason) {
    testsupport::ScratchDir dir;
    const std::string folder = dir.Path().string();
    // event0 fails with ENXIO, event1 is an empty file that opens, and event2 has no permission
    // bits, so it fails with EACCES unless the test runs as root.
    UnopenableNode blocked(dir.Path() / "event0");
    std::ofstream(dir.Path() / "event1") << "";
    std::ofstream(dir.Path() / "event2") << "";
    std::filesystem::permissions(dir.Path() / "event2", std::filesystem::perms::none);
    const bool permissionsBind = ::geteuid() != 0; // root opens the unreadable node anyway

    testing::internal::CaptureStderr();
    const auto devices = EvdevCamButtonSource(folder).EnumerateInterfaces();
    // The second listing, from a new source object, must add no lines: the reports are remembered
    // across source objects, not repeated for each listing.
    EvdevCamButtonSource(folder).EnumerateInterfaces(); // each worker start lists again
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());

    // Nodes that cannot be opened are not listed. Without root only event1 is listed; as root
    // event2 opens too, giving two devices and only the event0 line.
    ASSERT_EQ(devices.size(), permissionsBind ? 1u : 2u);
    EXPECT_EQ(devices[0].path, folder + "/event1");
    ASSERT_EQ(lines.size(), permissionsBind ? 2u : 1u);
    EXPECT_EQ(lines[0],
              "orvex: camera button: " + folder + "/event0 cannot be opened: " + std::strerror(ENXIO));
    if (permissionsBind) {
        EXPECT_EQ(lines[1],
                  "orvex: camera button: " + folder + "/event2 cannot be opened: " + std::strerror(EACCES));
    }
}

TEST(EvdevCamButtonSourceTest, TheNamedDeviceIsTheOnlyOneListed) {
    testsupport::ScratchDir dir;
    const std::string folder = dir.Path().string();
    for (const char* node : {"event0", "event1", "event2"})
        std::ofstream(dir.Path() / node) << "";
    std::filesystem::create_directory(dir.Path() / "by-id");
    std::filesystem::create_symlink("../event1", dir.Path() / "by-id" / "usb-Handpiece-event-kbd");

    testing::internal::CaptureStderr();
    // A bare name is looked up under the folder's by-id directory, and the result keeps the
    // symlink path rather than its target. A value that is a path is used as it stands.
    const auto byName = EvdevCamButtonSource(folder, "usb-Handpiece-event-kbd").EnumerateInterfaces();
    const auto byPath = EvdevCamButtonSource(folder, folder + "/event2").EnumerateInterfaces();
    // An unplugged name gives an empty list and an ENOENT line, not an exception.
    const auto gone = EvdevCamButtonSource(folder, "usb-Unplugged-event-kbd").EnumerateInterfaces();
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());

    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].path, folder + "/by-id/usb-Handpiece-event-kbd");
    ASSERT_EQ(byPath.size(), 1u);
    EXPECT_EQ(byPath[0].path, folder + "/event2");
    EXPECT_TRUE(gone.empty());
    // These stand-ins are no input devices: the named one is listed, and said not to be a button.
    EXPECT_FALSE(byName[0].reportsCameraKey);
    // Lines for a named device carry "(CamButtonDevice)" and come in call order. A named node that
    // lacks the key is still listed, with a line saying so.
    const std::vector<std::string> expected = {
        "orvex: camera button: " + folder +
            "/by-id/usb-Handpiece-event-kbd (CamButtonDevice) does not report the camera key",
        "orvex: camera button: " + folder + "/event2 (CamButtonDevice) does not report the camera key",
        "orvex: camera button: " + folder +
            "/by-id/usb-Unplugged-event-kbd (CamButtonDevice) cannot be opened: " + std::strerror(ENOENT),
    };
    EXPECT_EQ(lines, expected);
}

// Uses the source's default folder, so the result depends on the machine.
TEST(EvdevCamButtonSourceTest, MachineDevicesEnumerateWithoutError) {
    // Whatever this machine has (often nothing): listing never fails, and a node that reports
    // the camera key can be opened when it could be listed.
    EvdevCamButtonSource source;
    for (const CamButtonInterface& device : source.EnumerateInterfaces()) {
        if (device.reportsCameraKey) {
            EXPECT_NE(source.Open(device), nullptr) << device.path;
        }
    }
}

TEST(EvdevCamButtonSourceTest, CapabilityBits) {
    std::array<std::uint8_t, KEY_MAX / 8 + 1> keys{};
    // HasBit reads bit n from byte n / 8 at position n % 8, in a mask sized KEY_MAX / 8 + 1 bytes.
    EXPECT_FALSE(EvdevCamButtonSource::HasBit(keys, KEY_CAMERA));
    keys[KEY_CAMERA / 8] = static_cast<std::uint8_t>(1u << (KEY_CAMERA % 8));
    EXPECT_TRUE(EvdevCamButtonSource::HasBit(keys, KEY_CAMERA));
    // The neighbouring bit stays clear, so a position off by one would show.
    EXPECT_FALSE(EvdevCamButtonSource::HasBit(keys, KEY_CAMERA + 1));
    // A two-byte mask covers bits 0 to 15 only. KEY_CAMERA lies past that, so the answer must be
    // false without reading beyond the span.
    EXPECT_FALSE(EvdevCamButtonSource::HasBit(std::span<const std::uint8_t>(keys.data(), 2), KEY_CAMERA))
        << "a bit beyond the mask is not set";
}

// Builds one record with a zeroed timestamp; the tests set only type, code and value.
input_event Event(unsigned short type, unsigned short code, int value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

// An input device stands in as a pipe carrying input_event records.
class EvdevCamButtonDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        // Both ends are non-blocking. The device gets the read end, and the fixture keeps the
        // write end for Send.
        ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        device_ = std::make_unique<EvdevCamButtonDevice>(fds[0]);
        writeFd_ = fds[1];
        stop_ = CamButtonStopEvent::Create();
        ASSERT_NE(stop_, nullptr);
    }
    void TearDown() override { CloseWriter(); }
    // All records go out in one write, and the assertion requires every byte to be written, so a
    // Wait sees a whole batch.
    void Send(std::vector<input_event> events) {
        const auto bytes = static_cast<ssize_t>(events.size() * sizeof(input_event));
        ASSERT_EQ(::write(writeFd_, events.data(), static_cast<std::size_t>(bytes)), bytes);
    }
    // Setting -1 after closing lets TearDown run after a test has already closed the writer
    // without closing a descriptor twice.
    void CloseWriter() {
        if (writeFd_ >= 0)
            ::close(writeFd_);
        writeFd_ = -1;
    }

    std::unique_ptr<EvdevCamButtonDevice> device_;
    std::unique_ptr<CamButtonStopEvent> stop_;
    int writeFd_ = -1;
};

TEST_F(EvdevCamButtonDeviceTest, OnlyAKeyDownOfTheCameraKeyIsAPress) {
    // In evdev a value of 1 is a key press, 0 a release and 2 an autorepeat. Only type EV_KEY with
    // code KEY_CAMERA and value 1 counts, and a press is still found after unrelated records in
    // the same batch.
    const struct {
        const char* label;
        std::vector<input_event> events;
        CamButtonWait expected;
    } cases[] = {
        {"key down", {Event(EV_KEY, KEY_CAMERA, 1), Event(EV_SYN, SYN_REPORT, 0)}, CamButtonWait::Press},
        {"key up", {Event(EV_KEY, KEY_CAMERA, 0), Event(EV_SYN, SYN_REPORT, 0)}, CamButtonWait::NoPress},
        {"repeat", {Event(EV_KEY, KEY_CAMERA, 2)}, CamButtonWait::NoPress},
        {"other key", {Event(EV_KEY, KEY_A, 1)}, CamButtonWait::NoPress},
        {"other type", {Event(EV_MSC, KEY_CAMERA, 1)}, CamButtonWait::NoPress},
        {"among others", {Event(EV_MSC, MSC_SCAN, 5), Event(EV_KEY, KEY_CAMERA, 1)}, CamButtonWait::Press},
    };
    // The cases run in order on one pipe, with one Wait for each batch.
    for (const auto& tc : cases) {
        Send(tc.events);
        EXPECT_EQ(device_->Wait(*stop_), tc.expected) << tc.label;
    }
}

TEST_F(EvdevCamButtonDeviceTest, RegistrationDropsOldReports) {
    Send({Event(EV_KEY, KEY_CAMERA, 1)});
    // Register discards the key-down already queued. The key-up sent afterwards gives Wait
    // something to read, and it is not a press.
    EXPECT_TRUE(device_->Register());
    Send({Event(EV_KEY, KEY_CAMERA, 0)});
    EXPECT_EQ(device_->Wait(*stop_), CamButtonWait::NoPress) << "the old press was dropped";
}

TEST_F(EvdevCamButtonDeviceTest, StopWinsOverAPendingPress) {
    Send({Event(EV_KEY, KEY_CAMERA, 1)});
    // The stop is already signalled while a key-down waits in the pipe, and Stopped must win.
    stop_->Signal();
    EXPECT_EQ(device_->Wait(*stop_), CamButtonWait::Stopped);
}

TEST_F(EvdevCamButtonDeviceTest, DeviceThatGoesAwayFailsTheWait) {
    // Closing the only writer makes the pipe report end of file, which fails both Register and
    // Wait.
    CloseWriter();
    EXPECT_FALSE(device_->Register());
    EXPECT_EQ(device_->Wait(*stop_), CamButtonWait::Failed);
}

} // namespace
