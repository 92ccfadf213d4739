// The X-ray acquisition against the simulated sensor and a real database: the sensor's opening
// and settings as its call log shows them, the poll steps tick by tick, the faults of the steps
// (the limit, stale bitmaps, failed loads, byte counts), the modal test, the re-entry guard and
// the blinking slot.
#include "acquire/XrayAcquisition.h"

#include "acquire/XrayBitmap.h"
#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/Dib.h"
#include "platform/xray/SimXraySensor.h"
#include "services/ImageSource.h"
#include "services/PictureViewService.h"
#include "settings/Settings.h"

#include "tests/records/RecordsScratch.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The picture view as the acquisition sees it: its slot count, and a reload that does what the
// view's does (the patient from the database, the current study kept).
class FakeView final : public PictureViewService {
public:
    void OnInitialUpdate() override {}
    void LoadSeries(CPatientContext*) override { ++loads; }
    void ReloadPatient() override {
        ++reloads;
        if (g_curPatient.GetPatient().PatientID == 0)
            return;
        const StudyRecord* study = g_curPatient.GetCurrentStudy();
        const std::int32_t studyId = study ? study->StudyID : 0;
        DbRequest r{};
        r.type = DBREQ_LOAD_PATIENT;
        r.patient = g_curPatient.GetPatient();
        r.context = &g_curPatient;
        DoDbRequest(r);
        g_curPatient.SelectStudy(studyId);
    }
    std::int32_t LoadedCount() const override { return loaded; }
    std::int32_t SlotCount() const override { return slots; }
    std::uint32_t Selection() const override { return 0; }
    void SetSelection(std::uint32_t) override {}
    int CountSelectedCells() const override { return 0; }
    std::span<const ImageCell> Cells() const override { return {}; }
    bool IsAcquiring() const override { return false; }
    bool StopAcquisition() override { return false; }
    void CloseXraySensor() override {}

    std::int32_t slots = 4;
    std::int32_t loaded = 0;
    int loads = 0;
    int reloads = 0;
};

// A raw frame as the sensor delivers it: big-endian samples, then `pad` zero bytes.
std::vector<std::uint8_t> Frame(int width, int height, const std::function<std::uint16_t(int, int)>& sample,
                                std::size_t pad = 0) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(width) * std::size_t(height) * 2 + pad);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint16_t s = sample(x, y);
            bytes.push_back(static_cast<std::uint8_t>(s >> 8));
            bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        }
    }
    bytes.resize(bytes.size() + pad, 0);
    return bytes;
}

// Left half 1000, right half 3000: windowed into 255 (white) and 0 (black). Read in the wrong
// byte order the halves would be 59395 and 47115, both black.
std::vector<std::uint8_t> HalvesFrame(int width, int height, std::size_t pad = 0) {
    return Frame(
        width, height, [width](int x, int) { return std::uint16_t(x < width / 2 ? 1000 : 3000); }, pad);
}

int CountCalls(const SimXraySensor& sensor, const std::string& name) {
    const auto calls = sensor.Calls();
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.name == name; }));
}

class XrayAcquisitionTest : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        SetStoreSink([](StoreStream, std::string_view) {});
        Put("orvex.ini", "[Setting]\r\nLanguage=English\r\nXrayThreslvl=1000\r\nXrayTimeout=20\r\n");
        Put("WinText.ini", "[English]\r\nMSG_NO_DSCTRL=No sensor here.\r\n");
        sensor_.SetPollsUntilReady(1);
        sensor_.SetFrames({HalvesFrame(600, 800)});
    }
    void TearDown() override {
        SetStoreSink({});
        RecordsDb::TearDown();
    }

    // The current patient with a study of `pictures` pictures (rows and files), shown in the view's
    // 4 slots.
    void PatientWithPictures(int pictures) {
        DbRequest patient = NewPatient("Anna", "Berg");
        CDib picture;
        picture.Create(4, 3, 8);
        for (int i = 0; i < pictures; ++i) {
            const auto id =
                std::uint32_t(NewImage(patient.patient.PatientID, patient.study.StudyID).image.ImageID);
            const auto patientId = std::uint32_t(patient.patient.PatientID);
            const auto studyId = std::uint32_t(patient.study.StudyID);
            CDcmConverter writer;
            ASSERT_EQ(writer.convertCdib2Dcm(&picture, GetImageFilePath(patientId, studyId, id), studyId, id,
                                             patientId, 0, "aa", "bb", "cc"),
                      STORE_OK);
        }
        Load(patient.patient.PatientID);
        view_.loaded = pictures;
    }

    XrayTick Tick(std::uint32_t source = SRC_XRAY) { return TickAndReload(acquisition_, source); }
    // A tick of `acquisition` as the view runs it: the reload it asks for comes after it.
    XrayTick TickAndReload(XrayAcquisition& acquisition, std::uint32_t source) {
        const XrayTick tick = acquisition.Tick(view_.SlotCount(), source);
        if (tick.reload) {
            view_.ReloadPatient();
            view_.LoadSeries(&g_curPatient);
        }
        return tick;
    }
    std::int64_t XrayRows() {
        return Count("SELECT count(*) FROM Image WHERE AcquireMode = 1 AND IDeleted = 0");
    }

    SimXraySensor sensor_;
    bool modal_ = false;
    std::vector<std::string> messages_;
    std::function<void()> duringMessage_; // runs inside each message box
    XrayAcquisition acquisition_{sensor_, XrayAcquisitionHooks{[this] { return modal_; },
                                                               [this](const std::string& text) {
                                                                   messages_.push_back(text);
                                                                   if (duringMessage_)
                                                                       duringMessage_();
                                                               }}};
    FakeView view_;
};

TEST_F(XrayAcquisitionTest, OpeningConfiguresTheSensorOnceAndStoresItsIdWithoutLeadingZeros) {
    Put("orvex.ini", "[Setting]\r\nXrayThreslvl=4095\r\nXrayTimeout=2\r\nXrayAutoDark=3\r\n");
    acquisition_.OpenXraySensor();
    acquisition_.OpenXraySensor();
    EXPECT_EQ(sensor_.CallLog(),
              (std::vector<std::string>{"Snap_OpenCamera()", "SnapCmd_GetSensorID(20)",
                                        "SnapCmd_SetTimingMode(6)", "SnapCmd_SetThresholdLevel(4095)",
                                        "SnapCmd_SetTimeout(2)", "SnapCmd_AutoDarkOffset()"}));
    EXPECT_TRUE(acquisition_.IsSensorOpen());
    EXPECT_EQ(ReadIniString("XraySensorID"), "120735");
}

TEST_F(XrayAcquisitionTest, ThresholdAndTimeoutAreBoundedAsTheyAreSent) {
    struct Case {
        const char* threshold; // nullptr: no key
        const char* timeout;
        std::int32_t sentThreshold;
        std::int32_t sentTimeout;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, 20}, {"4096", "1", 1000, 20},   {"4095", "51", 4095, 20},
        {"0", "2", 0, 2},          {"40950", "50", 4095, 50}, {"-7", "-3", 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threshold ? c.threshold : "none") + " / " +
                     (c.timeout ? c.timeout : "none"));
        std::string ini = "[Setting]\r\n";
        if (c.threshold)
            ini += std::string("XrayThreslvl=") + c.threshold + "\r\n";
        if (c.timeout)
            ini += std::string("XrayTimeout=") + c.timeout + "\r\n";
        Put("orvex.ini", ini);
        SimXraySensor sensor;
        XrayAcquisition acquisition(sensor, {});
        acquisition.OpenXraySensor();
        EXPECT_EQ(sensor.ThresholdLevel(), c.sentThreshold);
        EXPECT_EQ(sensor.Timeout(), c.sentTimeout);
        EXPECT_EQ(sensor.AutoDarkOffsetCount(), 0);
    }
}

TEST_F(XrayAcquisitionTest, SensorIdsLoseEveryLeadingZeroAndNoOther) {
    const std::pair<std::string, std::string> cases[] = {
        {"000120735", "120735"},
        {"000", ""},
        {"", ""},
        {"1020", "1020"},
        {"0A0", "A0"},
        {"0000000000123456789012", "123456789"}, // the buffer holds 19 characters
    };
    for (const auto& [reported, stored] : cases) {
        SCOPED_TRACE(reported);
        SimXraySensor sensor;
        sensor.SetSensorId(reported);
        XrayAcquisition acquisition(sensor, {});
        acquisition.OpenXraySensor();
        EXPECT_EQ(ReadIniString("XraySensorID"), stored);
        EXPECT_EQ(acquisition.OpenedSensorId(), stored);
    }
}

TEST_F(XrayAcquisitionTest, ACloseThatFailsLeavesTheSensorCountedOpen) {
    acquisition_.CloseXraySensor(); // not open: no call
    EXPECT_TRUE(sensor_.CallLog().empty());
    acquisition_.OpenXraySensor();
    sensor_.FailNext(SimXraySensor::Operation::Close);
    acquisition_.CloseXraySensor();
    EXPECT_TRUE(acquisition_.IsSensorOpen());
    acquisition_.CloseXraySensor();
    EXPECT_FALSE(acquisition_.IsSensorOpen());
    EXPECT_FALSE(sensor_.IsOpen());
}

TEST_F(XrayAcquisitionTest, AFourSlotStudyWithThreePicturesTakesOneExposureAndStops) {
    PatientWithPictures(3);
    acquisition_.StartAcquisition();
    sensor_.ClearCallLog();

    // One tick arms the sensor, finds the frame ready (at the first poll) and stores it.
    const XrayTick first = Tick();
    EXPECT_EQ(sensor_.CallLog(),
              (std::vector<std::string>{"SnapCmd_AcquireImage()", "SnapCmd_GetImageState()",
                                        "Snap_LoadRawImage(3840000)"}));
    EXPECT_EQ(XrayRows(), 4);
    EXPECT_EQ(g_curPatient.GetImageCount(), 4u);
    EXPECT_FALSE(acquisition_.IsAcquiring());
    EXPECT_FALSE(acquisition_.IsArmed());
    EXPECT_EQ(view_.reloads, 1);
    EXPECT_EQ(view_.loads, 1);
    EXPECT_TRUE(first.keepTimer);
    EXPECT_FALSE(first.blink); // no empty slot is left

    // The next tick stops the timer, paints nothing and touches no sensor.
    sensor_.ClearCallLog();
    const XrayTick second = Tick();
    EXPECT_FALSE(second.keepTimer);
    EXPECT_FALSE(second.blink);
    EXPECT_TRUE(sensor_.CallLog().empty());
    EXPECT_EQ(XrayRows(), 4);

    // The stored picture: the frame's 8-bit windowed bitmap in the new image's DICOM file.
    const ImageRecord& image = *g_curPatient.GetImage(3);
    EXPECT_EQ(FieldToString(image.ImageType), "X-ray");
    EXPECT_EQ(image.AcquireMode, 1);
    CDib stored;
    CDcmConverter reader;
    ASSERT_EQ(reader.ReadDcmFile(&stored, g_curPatient.GetImagePath(3), nullptr), STORE_OK);
    EXPECT_EQ(stored.GetWidth(), 600);
    EXPECT_EQ(stored.GetHeight(), 800);
    EXPECT_EQ(stored.GetBitCount(), 8);
    EXPECT_EQ(stored.GetBits()[0], 255); // the left half: low samples, white
    EXPECT_EQ(stored.GetBits()[599], 0); // the right half: high samples, black
}

TEST_F(XrayAcquisitionTest, TheLimitCountsImageRecordsNotThePicturesTheViewCouldRead) {
    // Three records, one unreadable: the view read two. One exposure fills the fourth slot.
    PatientWithPictures(3);
    view_.loaded = 2;
    acquisition_.StartAcquisition();
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_EQ(XrayRows(), 4);
    EXPECT_EQ(sensor_.FramesDelivered(), 1);
    EXPECT_FALSE(acquisition_.IsAcquiring());
}

TEST_F(XrayAcquisitionTest, AFullStudyNeverArmsTheSensor) {
    // Four records, one unreadable: a double click on its empty slot starts an acquisition, but no
    // patient is exposed for a picture the study cannot take.
    PatientWithPictures(4);
    view_.loaded = 3;
    acquisition_.StartAcquisition();
    sensor_.ClearCallLog();
    const XrayTick tick = Tick();
    EXPECT_EQ(CountCalls(sensor_, "SnapCmd_AcquireImage"), 0);
    EXPECT_FALSE(acquisition_.IsAcquiring());
    EXPECT_FALSE(tick.blink);
    EXPECT_FALSE(Tick().keepTimer);
    EXPECT_EQ(XrayRows(), 4);
}

TEST_F(XrayAcquisitionTest, ExposuresFollowEachOtherUntilTheLayoutIsFull) {
    PatientWithPictures(0);
    sensor_.SetPollsUntilReady(2);
    sensor_.SetFrames(
        {HalvesFrame(600, 800), HalvesFrame(600, 800), HalvesFrame(600, 800), HalvesFrame(600, 800)});
    acquisition_.StartAcquisition();
    int ticks = 0;
    while (Tick().keepTimer && ticks < 50)
        ++ticks;
    EXPECT_EQ(XrayRows(), 4);
    EXPECT_EQ(sensor_.FramesDelivered(), 4);
    EXPECT_EQ(view_.reloads, 4);
    // Arming and the first poll at one tick, the frame at the next: two ticks an exposure.
    EXPECT_EQ(ticks, 8);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(fs::is_regular_file(g_curPatient.GetImagePath(i))) << i;
}

TEST_F(XrayAcquisitionTest, AModalWindowCancelsTheArmedRequestAndArmsAgainAfterItCloses) {
    PatientWithPictures(1);
    sensor_.SetPollsUntilReady(5);
    acquisition_.StartAcquisition();
    Tick();
    ASSERT_TRUE(acquisition_.IsArmed());

    modal_ = true;
    sensor_.ClearCallLog();
    Tick();
    EXPECT_EQ(sensor_.CallLog(), std::vector<std::string>{"SnapCmd_AcquisitionCancel()"});
    EXPECT_FALSE(acquisition_.IsArmed());
    EXPECT_FALSE(sensor_.IsArmed());
    sensor_.ClearCallLog();
    Tick(); // still open: nothing
    EXPECT_TRUE(sensor_.CallLog().empty());

    modal_ = false;
    Tick();
    EXPECT_EQ(sensor_.CallLog(),
              (std::vector<std::string>{"SnapCmd_AcquireImage()", "SnapCmd_GetImageState()"}));
    EXPECT_TRUE(acquisition_.IsArmed());
    EXPECT_TRUE(acquisition_.IsAcquiring());
}

TEST_F(XrayAcquisitionTest, ASecondDoubleClickCancelsTheArmedRequestBeforeArmingAgain) {
    PatientWithPictures(1);
    sensor_.SetPollsUntilReady(5);
    acquisition_.StartAcquisition();
    Tick();
    ASSERT_TRUE(sensor_.IsArmed());

    sensor_.ClearCallLog();
    acquisition_.StartAcquisition(); // the blinking slot double-clicked again
    EXPECT_EQ(sensor_.CallLog(), std::vector<std::string>{"SnapCmd_AcquisitionCancel()"});
    EXPECT_FALSE(sensor_.IsArmed());
    EXPECT_FALSE(acquisition_.IsArmed());
    EXPECT_TRUE(acquisition_.IsAcquiring());

    sensor_.ClearCallLog();
    Tick();
    EXPECT_EQ(sensor_.CallLog(),
              (std::vector<std::string>{"SnapCmd_AcquireImage()", "SnapCmd_GetImageState()"}));
}

TEST_F(XrayAcquisitionTest, ATickInsideTheNestedLoopOfATickDoesNothing) {
    // A message box inside the tick (here: the picture cannot be stored) runs a nested event loop,
    // where the timer fires again.
    PatientWithPictures(0);
    Put("Images", "not a folder");
    std::optional<XrayTick> nested;
    std::vector<std::string> callsDuringNestedTick;
    duringMessage_ = [&] {
        const std::size_t before = sensor_.CallLog().size();
        nested = acquisition_.Tick(view_.SlotCount(), SRC_XRAY);
        const std::vector<std::string> log = sensor_.CallLog();
        callsDuringNestedTick.assign(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    };
    acquisition_.StartAcquisition();
    Tick();
    ASSERT_EQ(messages_.size(), 1u);
    ASSERT_TRUE(nested);
    EXPECT_TRUE(callsDuringNestedTick.empty());
    EXPECT_TRUE(nested->keepTimer);
    EXPECT_FALSE(nested->blink);
    EXPECT_FALSE(nested->reload);
}

TEST_F(XrayAcquisitionTest, AFrameOf2639360BytesGivesA910By1450FrameAnd908WideBitmap) {
    PatientWithPictures(0);
    sensor_.SetFrames({HalvesFrame(910, 1450, 360)});
    acquisition_.StartAcquisition();
    Tick();
    ASSERT_EQ(XrayRows(), 1);
    EXPECT_EQ(fs::file_size(kXrayBitmapPath), 1'317'678u);
    CDib bitmap;
    ASSERT_TRUE(bitmap.Load(kXrayBitmapPath));
    EXPECT_EQ(bitmap.GetWidth(), 908);
    EXPECT_EQ(bitmap.GetHeight(), 1450);
    // Every row holds 454 white then 454 black pixels: the samples were swapped and the rows
    // taken 910 samples apart.
    for (std::int32_t y : {0, 725, 1449}) {
        const std::uint8_t* row = bitmap.GetBits() + std::size_t(y) * bitmap.GetStride();
        EXPECT_EQ(std::count(row, row + 454, 255), 454) << y;
        EXPECT_EQ(std::count(row + 455, row + 908, 0), 453) << y;
    }
}

TEST_F(XrayAcquisitionTest, AByteCountBeyondTheBufferIsTakenAsTheBuffer) {
    PatientWithPictures(0);
    sensor_.SetFrames({HalvesFrame(1200, 1600)});
    sensor_.SetReportedByteCount(5'000'000);
    acquisition_.StartAcquisition();
    Tick();
    ASSERT_EQ(XrayRows(), 1);
    CDib bitmap;
    ASSERT_TRUE(bitmap.Load(kXrayBitmapPath));
    EXPECT_EQ(bitmap.GetWidth(), 1200);
    EXPECT_EQ(bitmap.GetHeight(), 1600);
}

TEST_F(XrayAcquisitionTest, TenRefusedArmingsEndTheTickAndTheNextTickTriesAgain) {
    PatientWithPictures(0);
    acquisition_.StartAcquisition();
    sensor_.ClearCallLog();
    sensor_.FailNext(SimXraySensor::Operation::Acquire, 10);
    Tick();
    EXPECT_EQ(sensor_.CallLog(), std::vector<std::string>(10, "SnapCmd_AcquireImage()"));
    EXPECT_FALSE(acquisition_.IsArmed());

    sensor_.ClearCallLog();
    sensor_.FailNext(SimXraySensor::Operation::Acquire, 9); // the tenth call arms
    Tick();
    EXPECT_EQ(CountCalls(sensor_, "SnapCmd_AcquireImage"), 10);
    EXPECT_EQ(XrayRows(), 1);
}

TEST_F(XrayAcquisitionTest, AFailedOrEmptyRawLoadStoresNothingAndArmsAgain) {
    struct Case {
        const char* name;
        std::function<void(SimXraySensor&)> program;
    };
    const Case cases[] = {
        {"load fails", [](SimXraySensor& s) { s.FailNext(SimXraySensor::Operation::Load); }},
        {"no bytes", [](SimXraySensor& s) { s.SetReportedByteCount(0); }},
    };
    PatientWithPictures(0);
    std::int64_t rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimXraySensor sensor;
        sensor.SetPollsUntilReady(1);
        sensor.SetFrames({HalvesFrame(600, 800)});
        XrayAcquisition acquisition(sensor, {});
        view_.reloads = 0;
        acquisition.StartAcquisition();
        c.program(sensor);
        TickAndReload(acquisition, SRC_XRAY);
        EXPECT_FALSE(acquisition.IsArmed());
        EXPECT_EQ(XrayRows(), rows);
        EXPECT_FALSE(fs::exists(kXrayBitmapPath));
        EXPECT_EQ(view_.reloads, 0);

        sensor.SetReportedByteCount(std::nullopt);
        sensor.ClearCallLog();
        TickAndReload(acquisition, SRC_XRAY); // armed again, and the next frame is stored
        ASSERT_FALSE(sensor.CallLog().empty());
        EXPECT_EQ(sensor.CallLog().front(), "SnapCmd_AcquireImage()");
        EXPECT_EQ(XrayRows(), ++rows);
        fs::remove(kXrayBitmapPath);
    }
}

TEST_F(XrayAcquisitionTest, AStaleBitmapIsNeverStored) {
    // The video capture's frame lies in ./vcap_t.bmp; when it cannot be removed, this frame's
    // bitmap cannot be written and nothing is stored.
    PatientWithPictures(0);
    fs::create_directory(kXrayBitmapPath);
    Put(fs::path(kXrayBitmapPath) / "held", "x");
    acquisition_.StartAcquisition();
    Tick();
    EXPECT_EQ(XrayRows(), 0);
    EXPECT_EQ(view_.reloads, 0);
    EXPECT_TRUE(acquisition_.IsAcquiring());
    EXPECT_FALSE(acquisition_.IsArmed());

    // A bitmap from before is replaced by the frame's own.
    fs::remove_all(kXrayBitmapPath);
    CDib old;
    ASSERT_TRUE(old.Create(8, 8, 8));
    ASSERT_TRUE(old.Save(kXrayBitmapPath));
    Tick();
    ASSERT_EQ(XrayRows(), 1);
    CDib stored;
    CDcmConverter reader;
    ASSERT_EQ(reader.ReadDcmFile(&stored, g_curPatient.GetImagePath(0), nullptr), STORE_OK);
    EXPECT_EQ(stored.GetWidth(), 600);
}

TEST_F(XrayAcquisitionTest, APictureThatCannotBeStoredIsReportedAndNoFurtherExposureIsArmed) {
    // A file where the image folder should be: no DICOM file can be written.
    PatientWithPictures(0);
    Put("Images", "not a folder");
    sensor_.SetFrames({HalvesFrame(600, 800), HalvesFrame(600, 800)});
    acquisition_.StartAcquisition();
    const XrayTick tick = Tick();
    EXPECT_EQ(sensor_.FramesDelivered(), 1);
    EXPECT_EQ(messages_, std::vector<std::string>{kXrayNotStoredMessage});
    EXPECT_FALSE(acquisition_.IsAcquiring());
    EXPECT_EQ(tick.blink, (XrayBlink{0, kBlinkGrey}));
    EXPECT_EQ(XrayRows(), 0);
    EXPECT_EQ(g_curPatient.GetImageCount(), 0u);

    // The next tick ends the timer and never arms the sensor again.
    sensor_.ClearCallLog();
    EXPECT_FALSE(Tick().keepTimer);
    EXPECT_EQ(CountCalls(sensor_, "SnapCmd_AcquireImage"), 0);
    EXPECT_EQ(sensor_.FramesDelivered(), 1);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(XrayAcquisitionTest, TheCorrectionUsesTheOpenedSensorsCalibrationWhenItsIdCannotBeWritten) {
    // A stale id in the settings and a write that fails (the settings lock cannot be taken): the
    // calibration files of the sensor that is open are used, not those of the stale id.
    Put("orvex.ini", "[Setting]\r\nXraySensorID=999\r\nXrayOffsetCr=1\r\n");
    fs::create_directory("orvex.ini.lock");
    const int width = 600;
    const int height = 800;
    std::vector<std::uint16_t> offset(std::size_t(width) * height);
    for (std::size_t i = 0; i < offset.size(); ++i)
        offset[i] = i % width < std::size_t(width / 2) ? 0 : 1000;
    std::string offsetBytes;
    for (std::uint16_t s : offset) {
        offsetBytes += static_cast<char>(s >> 8);
        offsetBytes += static_cast<char>(s & 0xFF);
    }
    Put("120735_Offset Image", offsetBytes);

    PatientWithPictures(0);
    sensor_.SetFrames({Frame(width, height, [](int, int) { return std::uint16_t(2000); })});
    acquisition_.StartAcquisition();
    EXPECT_EQ(ReadIniString("XraySensorID"), "999");
    Tick();
    ASSERT_EQ(XrayRows(), 1);
    // A flat frame windows into black everywhere; with the offset the left half stays bright.
    CDib bitmap;
    ASSERT_TRUE(bitmap.Load(kXrayBitmapPath));
    EXPECT_EQ(bitmap.GetBits()[0], 0);
    EXPECT_EQ(bitmap.GetBits()[width - 5], 255);
}

TEST_F(XrayAcquisitionTest, ASensorThatDoesNotOpenIsTriedAtEveryTickAndBlinksRed) {
    PatientWithPictures(1);
    sensor_.FailNext(SimXraySensor::Operation::Open, SimXraySensor::kAlways);
    acquisition_.StartAcquisition();
    EXPECT_FALSE(acquisition_.IsSensorOpen());
    EXPECT_TRUE(acquisition_.IsAcquiring());
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 4; ++i) {
        const XrayTick tick = Tick();
        ASSERT_TRUE(tick.blink);
        EXPECT_EQ(tick.blink->slot, 1);
        colours.push_back(tick.blink->rgb);
    }
    EXPECT_EQ(colours,
              (std::vector<std::uint32_t>{kBlinkGrey, kBlinkSensorClosed, kBlinkGrey, kBlinkSensorClosed}));
    EXPECT_EQ(CountCalls(sensor_, "Snap_OpenCamera"), 5);
    EXPECT_EQ(CountCalls(sensor_, "SnapCmd_AcquireImage"), 0);
    EXPECT_TRUE(messages_.empty()); // the poll says nothing

    // Once it opens, the slot blinks green.
    sensor_.FailNext(SimXraySensor::Operation::Open, 0);
    sensor_.SetPollsUntilReady(100);
    colours.clear();
    for (int i = 0; i < 2; ++i)
        colours.push_back(Tick().blink->rgb);
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{kBlinkGrey, kBlinkSensorOpen}));
}

TEST_F(XrayAcquisitionTest, TheSlotStaysGreyWhileAModalWindowIsOpen) {
    PatientWithPictures(2);
    sensor_.SetPollsUntilReady(100);
    acquisition_.StartAcquisition();
    EXPECT_EQ(Tick().blink, (XrayBlink{2, kBlinkGrey}));
    modal_ = true;
    EXPECT_FALSE(Tick().blink); // the coloured phase is skipped
    EXPECT_FALSE(Tick().blink);
    modal_ = false;
    EXPECT_EQ(Tick().blink, (XrayBlink{2, kBlinkSensorOpen}));
    EXPECT_EQ(Tick().blink, (XrayBlink{2, kBlinkGrey}));
}

TEST_F(XrayAcquisitionTest, AnotherSourceEndsTheAcquisitionAtTheNextTick) {
    PatientWithPictures(1);
    sensor_.SetPollsUntilReady(100);
    acquisition_.StartAcquisition();
    Tick();
    ASSERT_TRUE(acquisition_.IsArmed());
    sensor_.ClearCallLog();
    const XrayTick tick = Tick(SRC_INTRACAMERA);
    EXPECT_FALSE(tick.keepTimer);
    EXPECT_EQ(tick.blink, (XrayBlink{1, kBlinkGrey}));
    EXPECT_FALSE(acquisition_.IsAcquiring());
    EXPECT_EQ(sensor_.CallLog(), std::vector<std::string>{"SnapCmd_AcquisitionCancel()"});
    EXPECT_TRUE(acquisition_.IsSensorOpen()); // the sensor stays open
}

TEST_F(XrayAcquisitionTest, StopAcquisitionWithNothingRunningTouchesNoSensor) {
    acquisition_.OpenXraySensor();
    sensor_.ClearCallLog();
    EXPECT_FALSE(acquisition_.StopAcquisition());
    EXPECT_TRUE(sensor_.CallLog().empty());
    acquisition_.StartAcquisition();
    EXPECT_TRUE(acquisition_.StopAcquisition()); // not armed: no cancel
    EXPECT_TRUE(sensor_.CallLog().empty());
}

TEST_F(XrayAcquisitionTest, TheXraySourceCommandStopsOpensOrReports) {
    // No patient, a working sensor.
    EXPECT_EQ(acquisition_.OnSourceXray(), kXrayReadyText);
    EXPECT_EQ(CountCalls(sensor_, "Snap_OpenCamera"), 1);
    // A patient: the longer text; the open sensor is not opened again.
    PatientWithPictures(0);
    EXPECT_EQ(acquisition_.OnSourceXray(), kXrayReadyWithPatientText);
    EXPECT_EQ(CountCalls(sensor_, "Snap_OpenCamera"), 1);
    // A running acquisition is stopped, and the sensor is not touched.
    acquisition_.StartAcquisition();
    sensor_.ClearCallLog();
    EXPECT_EQ(acquisition_.OnSourceXray(), kXrayStoppedText);
    EXPECT_FALSE(acquisition_.IsAcquiring());
    EXPECT_TRUE(sensor_.CallLog().empty());
    EXPECT_TRUE(messages_.empty());

    // A sensor that does not open: the interface text in a box, no status text.
    SimXraySensor closed;
    closed.FailNext(SimXraySensor::Operation::Open, SimXraySensor::kAlways);
    XrayAcquisition other(closed, {{}, [this](const std::string& text) { messages_.push_back(text); }});
    EXPECT_EQ(other.OnSourceXray(), "");
    EXPECT_EQ(messages_, std::vector<std::string>{"No sensor here."});
}

TEST_F(XrayAcquisitionTest, WithoutASensorTheFactoryGivesNoneAndNothingOpens) {
    int made = 0;
    XrayAcquisition acquisition(
        [&made] {
            ++made;
            return std::unique_ptr<XraySensor>();
        },
        {});
    acquisition.OpenXraySensor();
    acquisition.OpenXraySensor();
    EXPECT_EQ(made, 1); // made once, when first needed
    EXPECT_FALSE(acquisition.IsSensorOpen());
}

} // namespace
