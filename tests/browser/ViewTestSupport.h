#pragma once
// The picture view's tests: a real database in a fresh folder (tests/records) with studies whose
// pictures are real DICOM files, stand-ins for the frame (FakeFrame.h), for what the double click
// starts and for the view's window.

#include "FakeFrame.h"

#include "browser/PictureViewSurface.h"
#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/Dib.h"
#include "services/PictureActions.h"

#include "tests/records/RecordsScratch.h"

#include <functional>
#include <string>
#include <vector>

namespace viewtest {

// Picture `n` of a fixture study: 8-bit, 48 x 32 (wider than tall), its left half of grey level
// 10 + 20 n and its right half 200, so a rotation shows in its size and its pixels.
inline CDib Picture(int n, std::int32_t width = 48, std::int32_t height = 32) {
    CDib picture;
    picture.Create(width, height, 8);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (std::int32_t x = 0; x < width; ++x)
            row[x] = x < width / 2 ? std::uint8_t(10 + 20 * n) : std::uint8_t(200);
    }
    return picture;
}

class FakeXray final : public XrayAcquisitionService {
public:
    void OpenXraySensor() override { calls.push_back("open"); }
    bool IsSensorOpen() const override { return sensorOpen; }
    void CloseXraySensor() override { calls.push_back("close"); }
    void StartAcquisition() override {
        calls.push_back("start");
        acquiring = true;
    }
    bool StopAcquisition() override {
        calls.push_back("stop");
        const bool was = acquiring;
        acquiring = false;
        return was;
    }
    bool IsAcquiring() const override { return acquiring; }
    XrayTick Tick(std::int32_t slotCount, std::uint32_t imageSource) override {
        calls.push_back("tick " + std::to_string(imageSource));
        tickedSlots = slotCount;
        if (duringTick)
            duringTick();
        return tick;
    }
    std::string OnSourceXray() override {
        calls.push_back("source");
        return sourceText;
    }

    std::vector<std::string> calls;
    bool sensorOpen = false;
    bool acquiring = false;
    XrayTick tick;                    // what the next tick asks of the view
    std::int32_t tickedSlots = -1;    // the slot count of the last tick
    std::function<void()> duringTick; // runs inside each tick (a message box's nested loop)
    std::string sourceText;           // the X-ray source command's status text
};

class FakeActions final : public PictureActions {
public:
    void EditPicture(int index) override {
        calls.push_back("edit " + std::to_string(index));
        if (onAcquire)
            onAcquire();
    }
    int CaptureVideo() override { return Acquire("video"); }
    int ScanImages() override { return Acquire("scan"); }
    void ImportImageWithDialog() override { Acquire("import"); }
    XrayAcquisitionService& Xray() override { return xray; }

    std::vector<std::string> calls;
    int result = 1; // the dialogs' end code
    std::function<void()> onAcquire;
    FakeXray xray;

private:
    int Acquire(const char* what) {
        calls.push_back(what);
        if (onAcquire)
            onAcquire();
        return result;
    }
};

class FakeSurface final : public PictureViewSurface {
public:
    Rect ClientRect() const override { return client; }
    void RepaintAll() override { ++fullRepaints; }
    void RepaintCellFrame(Rect slot) override { frameRepaints.push_back(slot); }
    void RepaintSlot(Rect slot) override { slotRepaints.push_back(slot); }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answerYes;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void StartAcquisitionTimer() override { timerRunning = true; }
    void StopAcquisitionTimer() override { timerRunning = false; }

    Rect client{0, 0, 1000, 700};
    int fullRepaints = 0;
    std::vector<Rect> frameRepaints;
    std::vector<Rect> slotRepaints;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    bool answerYes = true;
    bool timerRunning = false;
};

// A patient with one study of a layout and its pictures, each an image row and a DICOM file.
struct FixtureStudy {
    DbRequest patient{};
    std::vector<std::int32_t> imageIds;
    std::int32_t PatientId() const { return patient.patient.PatientID; }
    std::int32_t StudyId() const { return patient.study.StudyID; }
};

class ViewDb : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        SetStoreSink([](StoreStream, std::string_view) {});
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        Put("WinText.ini", "[Test]\r\n"
                           "MSG_DELETE_STRING=Delete them?\r\n"
                           "MSG_MAX_PICNUM=The study is full.\r\n");
    }
    void TearDown() override {
        SetStoreSink({});
        RecordsDb::TearDown();
    }

    // A new patient whose first study has `layout` and `pictures` pictures (Picture(0), ...).
    FixtureStudy MakeStudy(std::int32_t layout, int pictures, const std::string& first = "Anna",
                           const std::string& last = "Berg") {
        FixtureStudy s;
        s.patient = NewPatientRequest(first, last, layout);
        EXPECT_TRUE(DoDbRequest(s.patient));
        for (int i = 0; i < pictures; ++i)
            s.imageIds.push_back(AddPicture(s, Picture(i)));
        return s;
    }
    // One more picture of the study: its row and its file.
    std::int32_t AddPicture(const FixtureStudy& s, const CDib& picture) {
        const std::int32_t id = NewImage(s.PatientId(), s.StudyId(), "Import").image.ImageID;
        CDcmConverter writer;
        EXPECT_EQ(writer.convertCdib2Dcm(&picture, FileOf(s, id), std::uint32_t(s.StudyId()),
                                         std::uint32_t(id), std::uint32_t(s.PatientId()), 0, "aa", "bb",
                                         "cc"),
                  STORE_OK);
        return id;
    }
    static std::string FileOf(const FixtureStudy& s, std::int32_t imageId) {
        return GetImageFilePath(std::uint32_t(s.PatientId()), std::uint32_t(s.StudyId()),
                                std::uint32_t(imageId));
    }
    // Records a saved edit in the picture's file.
    static void SaveEdit(const std::string& file, PicActionType type) {
        CDcmConverter converter;
        CDib picture;
        PicActions history{};
        ASSERT_EQ(converter.ReadDcmFile(&picture, file, &history), STORE_OK);
        const PicAction action{type, 0};
        ASSERT_EQ(converter.doPicAction(&picture, &history, &action), STORE_OK);
        ASSERT_EQ(converter.SaveDcmFile(file, &history), STORE_OK);
    }
    void LoadPatient(const FixtureStudy& s) {
        Load(s.PatientId());
        g_curPatient.GetPatient() = s.patient.patient;
    }
};

} // namespace viewtest
