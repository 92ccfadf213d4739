// Calibration of raw frames: switches, calibration files, and the calls the correction library
// receives, checked through a recording stand-in; then the whole path with the built-in library.

#include "acquire/XrayCorrection.h"
#include "acquire/XrayCorrectionSettings.h"
#include "acquire/XrayFrameSize.h"
#include "platform/xraycorr/CorrectionLibrary.h"

#include "xray_scratch_dir.h"

#include "tests/support/NamedPipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Samples = std::vector<std::uint16_t>;

// The "any other count" frame: 455 x 725.
constexpr std::uint32_t kRawBytes = 12'345;
constexpr int kWidth = 455, kHeight = 725;
// The product, 455 x 725 = 329,875, is the sample count of one frame. It sizes the calibration
// samples and sets the length the file cases measure against (2 x 329,875 = 659,750 bytes). It is
// also the count expected on entry to the map read.
constexpr std::size_t kCount = std::size_t{kWidth} * kHeight;

// One recorded library call. A call leaves the fields it has no use for at their zero or empty
// defaults, so each test compares only the fields that call fills.
struct Call {
    std::string name;
    const std::uint16_t* image = nullptr;
    const std::uint16_t* buffer = nullptr; // offset, gain or map buffer
    std::int32_t width = 0, height = 0;
    std::int32_t extra = 0; // gain mode, count or radius
    std::string path;
    std::int32_t countOnEntry = 0;
    Samples contents; // the offset or gain samples as received
};

// Records every call; changes no sample, so the +100 shows on its own.
class RecordingLibrary final : public CorrectionLibrary {
public:
    // Copies width x height samples out of the offset buffer at the moment of the call. The same
    // buffer is passed to the gain and map steps, so without this copy a later step could change
    // what a test compares.
    void ScOffsetCorrection(std::uint16_t* image, const std::uint16_t* offset, std::int32_t width,
                            std::int32_t height) override {
        calls.push_back({"offset",
                         image,
                         offset,
                         width,
                         height,
                         0,
                         {},
                         0,
                         Samples(offset, offset + std::size_t(width) * height)});
    }
    // Like the offset hook, it copies the gain samples as received, and it keeps the gain mode in
    // `extra`.
    void ScGainCorrection(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                          std::int32_t height, std::int32_t mode) override {
        calls.push_back({"gain",
                         image,
                         gain,
                         width,
                         height,
                         mode,
                         {},
                         0,
                         Samples(gain, gain + std::size_t(width) * height)});
    }
    // Logs the path and the incoming count. Only a status of 0 makes it overwrite *count with
    // countAfterRead, so a failing read leaves the caller's count as it was.
    std::int16_t ScReadPixMap(const char* path, std::uint16_t* map, std::int32_t* count) override {
        calls.push_back({"readmap", nullptr, map, 0, 0, 0, path, *count, {}});
        if (readStatus == 0)
            *count = countAfterRead;
        return readStatus;
    }
    // The map pointer goes into `buffer`, the radius into `extra` and the count into
    // `countOnEntry`, which lets tests check that the pixel step gets what the read left.
    void ScPixelCorrection(std::uint16_t* image, std::int32_t width, std::int32_t height,
                           const std::uint16_t* map, std::int32_t count, std::int32_t radius) override {
        calls.push_back({"pixel", image, map, width, height, radius, {}, count, {}});
    }

    // Call names in the order they arrived; the switch tests compare this sequence as a whole.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.name);
        return names;
    }

    std::vector<Call> calls;
    // Returned by ScReadPixMap. Any nonzero value stands for a failed read and leaves the count
    // untouched.
    std::int16_t readStatus = 0;
    // Written back on a successful read. A value of 3 is what ArgumentsOfEachCall expects the
    // pixel call to receive.
    std::int32_t countAfterRead = 3;
};

// Each test runs in a fresh scratch directory, so every file name here is relative to it. Tests
// that leave out the library argument go through the built-in library instead of `library`.
class XrayCorrectionTest : public XrayScratchDir {
protected:
    // Writes orvex.ini as a [Setting] section with CRLF line endings and one key=value line per
    // pair, in the order given.
    static void Settings(const std::vector<std::pair<std::string, std::string>>& values) {
        std::string ini = "[Setting]\r\n";
        for (const auto& [key, value] : values)
            ini += key + "=" + value + "\r\n";
        Put("orvex.ini", ini);
    }
    // Offset samples i % 1000, gain samples 500 + i % 7, as big-endian files of sensor S1.
    static Samples OffsetSamples() {
        Samples s(kCount);
        for (std::size_t i = 0; i < kCount; ++i)
            s[i] = static_cast<std::uint16_t>(i % 1000 + 0x0100);
        return s;
    }
    static Samples GainSamples() {
        Samples s(kCount);
        for (std::size_t i = 0; i < kCount; ++i)
            s[i] = static_cast<std::uint16_t>(0xA000 + i % 7);
        return s;
    }
    // The pixel map holds arbitrary text because the recording ScReadPixMap never opens its path;
    // only the built-in library reads real map files.
    static void PutCalibrationFiles(const std::string& id) {
        Put(id + "_Offset Image", BigEndian(OffsetSamples()));
        Put(id + "_Gain Image", BigEndian(GainSamples()));
        Put(id + "_Pixel Map", "read by the stand-in");
    }
    // A full frame buffer: the frame's samples i % 4000, a marker beyond it.
    static Samples Frame(std::size_t frameSamples = kCount) {
        // The samples past frameSamples keep 0xABCD, so a test can see whether correction wrote
        // beyond the frame. For example, sample 4,005 holds 5.
        Samples s(kXrayFrameBufferSamples, 0xABCD);
        for (std::size_t i = 0; i < frameSamples; ++i)
            s[i] = static_cast<std::uint16_t>(i % 4000);
        return s;
    }
    // Adds 100 modulo 65,536 to the frame part only, so 65,500 becomes 64 and the 0xABCD tail
    // stays as it was.
    static Samples Raised(Samples s, std::size_t frameSamples = kCount) {
        for (std::size_t i = 0; i < frameSamples; ++i)
            s[i] = static_cast<std::uint16_t>(s[i] + 100);
        return s;
    }

    RecordingLibrary library;
};

// The three switch texts as written to orvex.ini, and the call names expected in the order they
// arrive.
struct SwitchCase {
    const char* offset;
    const char* gain;
    const char* pixel;
    std::vector<std::string> calls;
};

class XraySwitchCases : public XrayCorrectionTest, public ::testing::WithParamInterface<SwitchCase> {};

// Whatever subset is on, the calls keep the order offset, gain, readmap, pixel. The pixel step
// always brings its readmap with it.
TEST_P(XraySwitchCases, EachSwitchRunsItsStepInOrder) {
    const SwitchCase& c = GetParam();
    Settings({{"XraySensorID", "S1"},
              {"XrayOffsetCr", c.offset},
              {"XrayGainCorr", c.gain},
              {"XrayPixelCorr", c.pixel}});
    PutCalibrationFiles("S1");
    Samples frame = Frame();
    const Samples delivered = frame;
    // ReadXrayCorrectionSwitches reads the orvex.ini written above, so it has to run after
    // Settings.
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    EXPECT_EQ(library.Names(), c.calls);
    // No switch on: exactly as delivered, no +100.
    EXPECT_EQ(frame, c.calls.empty() ? delivered : Raised(delivered));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, XraySwitchCases,
    ::testing::Values(SwitchCase{"0", "0", "0", {}}, SwitchCase{"1", "0", "0", {"offset"}},
                      SwitchCase{"0", "1", "0", {"gain"}}, SwitchCase{"0", "0", "1", {"readmap", "pixel"}},
                      SwitchCase{"1", "1", "0", {"offset", "gain"}},
                      SwitchCase{"1", "0", "1", {"offset", "readmap", "pixel"}},
                      SwitchCase{"0", "1", "1", {"gain", "readmap", "pixel"}},
                      SwitchCase{"1", "1", "1", {"offset", "gain", "readmap", "pixel"}},
                      // Any nonzero value is on; text without digits reads 0.
                      SwitchCase{"7", "abc", "", {"offset"}}),
    [](const ::testing::TestParamInfo<SwitchCase>& p) {
        // Gives names such as Offset7_Gainabc_Pixel. An empty text just ends the name after its
        // label, and every name stays within the letters, digits and underscores test names allow.
        return std::string("Offset") + p.param.offset + "_Gain" + p.param.gain + "_Pixel" + p.param.pixel;
    });

TEST_F(XrayCorrectionTest, MissingSettingsFileMeansEverySwitchOff) {
    // Files exist for the empty id, yet no step runs without a settings file.
    PutCalibrationFiles("");
    Samples frame = Frame();
    const Samples delivered = frame;
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(frame, delivered);
}

TEST_F(XrayCorrectionTest, SwitchesComeFromTheCallerNotFromTheSettingsFile) {
    // The file turns everything off and names another sensor; the caller's value decides.
    Settings(
        {{"XraySensorID", "OTHER"}, {"XrayOffsetCr", "0"}, {"XrayGainCorr", "0"}, {"XrayPixelCorr", "0"}});
    PutCalibrationFiles("S1");
    Samples frame = Frame();
    CorrectXrayImage(frame, kRawBytes, XrayCorrectionSwitches{"S1", true, false, true}, library);
    ASSERT_EQ(library.Names(), (std::vector<std::string>{"offset", "readmap", "pixel"}));
    // The path is "./" + id + ending, relative to the working directory.
    EXPECT_EQ(library.calls[1].path, "./S1_Pixel Map");
    EXPECT_EQ(library.calls[0].contents, OffsetSamples());

    // Cleared so the checks that follow see only the second frame's calls.
    library.calls.clear();
    const Samples before = frame;
    // Default-constructed switches have every step off. The frame then stays exactly as delivered,
    // so the +100 comes only with at least one switch on.
    CorrectXrayImage(frame, kRawBytes, XrayCorrectionSwitches{}, library);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(frame, before);
}

TEST_F(XrayCorrectionTest, ArgumentsOfEachCall) {
    Settings({{"XraySensorID", "S1"}, {"XrayOffsetCr", "1"}, {"XrayGainCorr", "1"}, {"XrayPixelCorr", "1"}});
    PutCalibrationFiles("S1");
    Samples frame = Frame();
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    ASSERT_EQ(library.Names(), (std::vector<std::string>{"offset", "gain", "readmap", "pixel"}));
    const Call& offset = library.calls[0];
    const Call& gain = library.calls[1];
    const Call& read = library.calls[2];
    const Call& pixel = library.calls[3];

    EXPECT_EQ(offset.image, frame.data());
    EXPECT_EQ(offset.width, kWidth);
    EXPECT_EQ(offset.height, kHeight);
    EXPECT_EQ(offset.contents, OffsetSamples()); // big-endian file in host order

    EXPECT_EQ(gain.image, frame.data());
    EXPECT_EQ(gain.width, kWidth);
    EXPECT_EQ(gain.height, kHeight);
    // The gain mode passed is 0.
    EXPECT_EQ(gain.extra, 0);
    EXPECT_EQ(gain.contents, GainSamples());

    // One work buffer serves every step.
    EXPECT_EQ(gain.buffer, offset.buffer);
    EXPECT_EQ(read.buffer, offset.buffer);
    EXPECT_EQ(read.path, "./S1_Pixel Map");
    // The capacity handed to the read is the frame's sample count, 329,875.
    EXPECT_EQ(read.countOnEntry, static_cast<std::int32_t>(kCount));

    EXPECT_EQ(pixel.image, frame.data());
    EXPECT_EQ(pixel.width, kWidth);
    EXPECT_EQ(pixel.height, kHeight);
    EXPECT_EQ(pixel.buffer, read.buffer);
    EXPECT_EQ(pixel.countOnEntry, 3); // the count as the read left it
    EXPECT_EQ(pixel.extra, 2);        // radius
}

TEST_F(XrayCorrectionTest, PlusHundredCoversWholeFrameWhenMapReadChangesCount) {
    // No calibration file is written; the recording library runs the pixel step without one.
    Settings({{"XraySensorID", "S1"}, {"XrayPixelCorr", "1"}});
    library.countAfterRead = 3;
    Samples frame = Frame();
    const Samples delivered = frame;
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    ASSERT_EQ(library.Names(), (std::vector<std::string>{"readmap", "pixel"}));
    // The count falls from 329,875 to 3, yet all 329,875 frame samples get the +100, so the raise
    // does not use the count the read returns.
    EXPECT_EQ(frame, Raised(delivered));
}

TEST_F(XrayCorrectionTest, FailedMapReadSkipsPixelCorrectionOnly) {
    Settings({{"XraySensorID", "S1"}, {"XrayPixelCorr", "1"}});
    // Any nonzero status fails the read: readmap is logged, pixel is skipped, and the +100 still
    // happens.
    library.readStatus = 7;
    Samples frame = Frame();
    const Samples delivered = frame;
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"readmap"}));
    EXPECT_EQ(frame, Raised(delivered));
}

// `used` says whether the library should receive one call with the file's samples. Both the offset
// and gain cases write OffsetSamples, since only the length matters here.
struct FileCase {
    const char* name;
    const char* key;
    const char* ending;
    bool present;
    long extraBytes; // length relative to 2 x width x height bytes
    bool used;
};

class XrayCalibrationFiles : public XrayCorrectionTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(XrayCalibrationFiles, OnlyFilesOfAtLeastFrameLengthAreUsed) {
    const FileCase& c = GetParam();
    Settings({{"XraySensorID", "S1"}, {c.key, "1"}});
    const Samples samples = OffsetSamples();
    std::string bytes = BigEndian(samples);
    if (c.extraBytes < 0)
        bytes.resize(bytes.size() - static_cast<std::size_t>(-c.extraBytes));
    else
        bytes += std::string(static_cast<std::size_t>(c.extraBytes), '\x7F');
    if (c.present)
        Put(std::string("S1") + c.ending, bytes);

    Samples frame = Frame();
    const Samples delivered = frame;
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    ASSERT_EQ(library.calls.size(), c.used ? 1u : 0u);
    if (c.used) {
        // The library receives exactly the first 659,750 bytes as samples, whatever follows them.
        EXPECT_EQ(library.calls[0].contents, samples);
    }
    // Skipped or not, the frame is raised by exactly 100.
    EXPECT_EQ(frame, Raised(delivered));
}

// In offset_empty, -2 x kCount removes all 659,750 bytes. In the one-byte-short cases, 659,749
// bytes are enough to refuse the file.
INSTANTIATE_TEST_SUITE_P(
    Lengths, XrayCalibrationFiles,
    ::testing::Values(FileCase{"offset_missing", "XrayOffsetCr", "_Offset Image", false, 0, false},
                      FileCase{"offset_empty", "XrayOffsetCr", "_Offset Image", true, -long(2 * kCount),
                               false},
                      FileCase{"offset_one_byte_short", "XrayOffsetCr", "_Offset Image", true, -1, false},
                      FileCase{"offset_exact", "XrayOffsetCr", "_Offset Image", true, 0, true},
                      FileCase{"offset_one_byte_long", "XrayOffsetCr", "_Offset Image", true, 1, true},
                      FileCase{"offset_much_longer", "XrayOffsetCr", "_Offset Image", true, 1'000'000, true},
                      FileCase{"gain_missing", "XrayGainCorr", "_Gain Image", false, 0, false},
                      FileCase{"gain_one_byte_short", "XrayGainCorr", "_Gain Image", true, -1, false},
                      FileCase{"gain_exact", "XrayGainCorr", "_Gain Image", true, 0, true},
                      FileCase{"gain_longer", "XrayGainCorr", "_Gain Image", true, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XrayCorrectionTest, SensorIdIsCleanedBeforeItNamesAFile) {
    // "../up/S 1" loses its dots, slashes and space and becomes "upS1". The offset file is
    // therefore written under that name, and the map path below uses it too.
    Settings({{"XraySensorID", "../up/S 1"}, {"XrayOffsetCr", "1"}, {"XrayPixelCorr", "1"}});
    Put("upS1_Offset Image", BigEndian(OffsetSamples()));
    Samples frame = Frame();
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    ASSERT_EQ(library.Names(), (std::vector<std::string>{"offset", "readmap", "pixel"}));
    EXPECT_EQ(library.calls[1].path, "./upS1_Pixel Map");
}

TEST(SensorIdForFileName, KeepsLettersDigitsDashAndUnderscore) {
    EXPECT_EQ(SensorIdForFileName("AB-12_cd"), "AB-12_cd");
    EXPECT_EQ(SensorIdForFileName("../../etc/x"), "etcx");
    EXPECT_EQ(SensorIdForFileName("a b\\c:d*e?f\"g|h.\t"), "abcdefgh");
    // Both bytes of the two-byte UTF-8 character are dropped, leaving only the ASCII letters.
    EXPECT_EQ(SensorIdForFileName("S\xC3\xA9N"), "SN");
    EXPECT_EQ(SensorIdForFileName(""), "");
    // CalibrationFilePath cleans the id in the same way before it prefixes "./" and appends the
    // ending.
    EXPECT_EQ(CalibrationFilePath("/abs/ID", "_Gain Image"), "./absID_Gain Image");
}

TEST_F(XrayCorrectionTest, LargeFrameUsesItsSizeAndLeavesTheRestOfTheBuffer) {
    // 2,639,360 bytes: 910 x 1450 samples are corrected, the 180 samples after them are not.
    Settings({{"XrayGainCorr", "1"}});
    // 2,639,360 bytes is 1,319,680 samples, and the 910 x 1450 frame covers 1,319,500 of them.
    const std::size_t frameSamples = 910 * 1450;
    Samples frame = Frame(frameSamples);
    const Samples delivered = frame;
    CorrectXrayImage(frame, 2'639'360, ReadXrayCorrectionSwitches(), library);
    EXPECT_EQ(frame, Raised(delivered, frameSamples));
    EXPECT_EQ(frame[frameSamples], 0xABCD);
    // Index 1,319,679 is the last sample the byte count covers; it keeps its marker like the first
    // sample after the frame.
    EXPECT_EQ(frame[2'639'360 / 2 - 1], 0xABCD);
}

TEST_F(XrayCorrectionTest, BufferSmallerThanFrameIsLeftAlone) {
    Settings({{"XrayGainCorr", "1"}});
    // One sample short of 455 x 725. The buffer is left whole: no call is made and not even the
    // +100 is applied.
    Samples frame(kCount - 1, 5);
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches(), library);
    EXPECT_EQ(frame, Samples(kCount - 1, 5));
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(XrayCorrectionTest, GainOnWithoutFileRaisesEverySampleByHundredWithBuiltInLibrary) {
    Settings({{"XraySensorID", "S1"}, {"XrayGainCorr", "1"}});
    Samples frame = Frame();
    frame[0] = 65500; // wraps modulo 65536
    const Samples delivered = frame;
    // No library argument, so the built-in library runs. With no gain file the gain step is
    // skipped, and only the +100 is left.
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches());
    // 65,500 + 100 = 65,600, and 65,600 - 65,536 = 64.
    EXPECT_EQ(frame[0], 64);
    EXPECT_EQ(frame, Raised(delivered));
}

TEST_F(XrayCorrectionTest, BuiltInLibraryAppliesAllThreeCalibrations) {
    Settings(
        {{"XraySensorID", "0042"}, {"XrayOffsetCr", "1"}, {"XrayGainCorr", "1"}, {"XrayPixelCorr", "1"}});
    // Offset 100 everywhere; gain 50 except one pixel of gain 100; pixel (10, 10) defective.
    Put("0042_Offset Image", BigEndian(Samples(kCount, 100)));
    Samples gain(kCount, 50);
    // Index 300 x 455 + 200 = 136,700.
    const std::size_t weakPixel = 300 * kWidth + 200;
    gain[weakPixel] = 100;
    Put("0042_Gain Image", BigEndian(gain));
    Put("0042_Pixel Map", std::string("SPXM") + "\x01\xC7" + "\x02\xD5" + std::string("\0\0\0\x01", 4) +
                              std::string("\0\x0A\0\x0A", 4));

    Samples frame(kXrayFrameBufferSamples, 1000);
    // Index 10 x 455 + 10 = 4,560.
    const std::size_t defect = 10 * kWidth + 10;
    frame[defect] = 60000;
    CorrectXrayImage(frame, kRawBytes, ReadXrayCorrectionSwitches());

    // By the same rule every other pixel gives 900 x 50.0002 / 50, which rounds to 900 and returns
    // to 1000 after the +100. The tail beyond the frame is never touched.
    Samples expected(kXrayFrameBufferSamples, 1000);
    // 900 x mean 50.0002 / 100 rounds to 450, then +100; the defect takes its neighbours' 900.
    expected[weakPixel] = 550;
    EXPECT_EQ(frame, expected);
}

} // namespace

namespace {

// Calibration files that are named pipes are skipped as missing ones, without waiting for a writer.
TEST_F(XrayCorrectionTest, NamedPipesInPlaceOfCalibrationFilesAreSkipped) {
    for (const char* ending : {"_Offset Image", "_Gain Image", "_Pixel Map"})
        ASSERT_TRUE(testsupport::MakeNamedPipe(std::string("S1") + ending));
    Samples frame = Frame();
    const Samples delivered = frame;
    EXPECT_TRUE(testsupport::ReturnsWithin(
        [&] {
            CorrectXrayImage(frame, kRawBytes, XrayCorrectionSwitches{"S1", true, true, true});
        },
        "S1_Offset Image"));
    // All three steps are skipped, yet the frame still gets its +100.
    EXPECT_EQ(frame, Raised(delivered));
}

} // namespace

namespace {

// Sets the file's modification time `secondsAgo` before now.
void SetModifiedAgo(const std::string& path, int secondsAgo) {
    // times[0] is the access time and times[1] the modification time. The current time is read
    // into times[1], moved back, then copied so both are equal.
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= secondsAgo;
    times[0] = times[1];
    // Flags of 0 make utimensat follow a symbolic link at the path.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST_F(XrayCorrectionTest, CalibrationFileChangedBetweenFramesIsReadAgain) {
    // Rewritten with other samples, then one byte short, then removed: each frame sees the file as it
    // is at that frame.
    const XrayCorrectionSwitches offsetOnly{"S1", true, false, false};
    Samples other = OffsetSamples();
    for (std::uint16_t& s : other)
        s = static_cast<std::uint16_t>(s ^ 0x0F0F);
    Put("S1_Offset Image", BigEndian(OffsetSamples()));
    Samples frame = Frame();
    CorrectXrayImage(frame, kRawBytes, offsetOnly, library);
    Put("S1_Offset Image", BigEndian(other));
    CorrectXrayImage(frame, kRawBytes, offsetOnly, library);
    // Dropping the first byte leaves 659,749 bytes, one short of the frame, so this frame skips
    // the offset step.
    Put("S1_Offset Image", BigEndian(other).substr(1));
    CorrectXrayImage(frame, kRawBytes, offsetOnly, library);
    std::filesystem::remove("S1_Offset Image");
    CorrectXrayImage(frame, kRawBytes, offsetOnly, library);
    // Four frames give two calls: the short file and the removed file both skip the step.
    ASSERT_EQ(library.Names(), (std::vector<std::string>{"offset", "offset"}));
    EXPECT_EQ(library.calls[0].contents, OffsetSamples());
    EXPECT_EQ(library.calls[1].contents, other);
}

TEST_F(XrayCorrectionTest, UnchangedCalibrationFileIsTakenFromTheFirstRead) {
    // The same device, inode, size and modification time mean the same file: bytes overwritten in place
    // with the old time put back are not read again, until the time changes. A file modified just now
    // would be read again at every frame, since file times advance in coarse steps.
    const XrayCorrectionSwitches gainOnly{"S1", false, true, false};
    Put("S1_Gain Image", BigEndian(GainSamples()));
    // Dated 60 s back so the file does not count as modified just now, which the header comment
    // says would force a read on every frame.
    SetModifiedAgo("S1_Gain Image", 60);
    Samples frame = Frame();
    CorrectXrayImage(frame, kRawBytes, gainOnly, library);

    struct stat before {};
    ASSERT_EQ(::stat("S1_Gain Image", &before), 0);
    Samples other = GainSamples();
    other[0] = 0x1234;
    {
        // Opening with in | out does not truncate, so the bytes are overwritten in place and the
        // inode and size stay the same.
        std::fstream file("S1_Gain Image", std::ios::in | std::ios::out | std::ios::binary);
        file << BigEndian(other);
    }
    // Puts back the access and modification times recorded before the overwrite, so the second
    // frame expects the cached samples.
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, "S1_Gain Image", times, 0), 0);
    CorrectXrayImage(frame, kRawBytes, gainOnly, library);

    // A modification time of 30 s ago differs from the cached one, so the third frame reads the
    // file again and sees `other`.
    SetModifiedAgo("S1_Gain Image", 30);
    CorrectXrayImage(frame, kRawBytes, gainOnly, library);
    ASSERT_EQ(library.Names(), (std::vector<std::string>{"gain", "gain", "gain"}));
    EXPECT_EQ(library.calls[0].contents, GainSamples());
    EXPECT_EQ(library.calls[1].contents, GainSamples());
    EXPECT_EQ(library.calls[2].contents, other);
}
