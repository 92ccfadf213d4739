#pragma once
// Fixtures of the video capture and scanner tests: a fresh database with one patient whose current
// study has a chosen series layout, the interface texts of the dialogs, and cameras that are
// simulated and deliver frames only when asked (SimVideoSource::DeliverFrame).

#include "imagestore/StoreOutput.h"
#include "platform/video/SimVideoSource.h"
#include "platform/video/VideoBackend.h"

#include "tests/records/RecordsScratch.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Cameras listed by name; each opens as a simulated camera that delivers frames on demand (or at
// `period`), and the backend remembers the sources it opened.
class ListedCameras final : public VideoBackend {
public:
    explicit ListedCameras(std::vector<std::string> names,
                           std::chrono::milliseconds period = std::chrono::milliseconds(0))
        : m_names(std::move(names)), m_period(period) {}

    std::vector<VideoDeviceInfo> EnumerateDevices() override {
        std::vector<VideoDeviceInfo> devices;
        for (std::size_t i = 0; i < m_names.size(); ++i)
            devices.push_back({m_names[i], "sim:" + std::to_string(i), VideoBackendKind::Simulated});
        return devices;
    }
    std::unique_ptr<VideoSource> Open(const VideoDeviceInfo& device) override {
        opened.push_back(device.path);
        auto source = std::make_unique<SimVideoSource>(device, m_period);
        last = source.get();
        return source;
    }

    std::vector<std::string> opened; // device paths, in the order they were opened
    SimVideoSource* last = nullptr;  // the source opened last (owned by its user)

private:
    std::vector<std::string> m_names;
    std::chrono::milliseconds m_period;
};

class CaptureDb : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        SetStoreSink([](StoreStream, std::string_view) {});
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        Put("WinText.ini",
            "[Test]\r\n"
            "VCAP_DIALOG=Videoaufnahme\r\nVCAP_DEVICE_CFG=Geraet\r\nVCAP_FORMAT_CFG=Format\r\n"
            "VCAP_CLOSE_DLG=Schliessen\r\nVCAP_CAPTURE=Aufnehmen\r\n"
            "SCAN_DIALOG=Scannen\r\nSCAN_SELSCANNER=Scanner waehlen\r\nSCAN_SELPARAM=Parameter\r\n"
            "SCAN_WOUT_SET=Scan\r\nSCAN_WITH_SET=Einrichten && Scan\r\n"
            "SCAN_SAVE_CONT=Sichern && weiter\r\nSCAN_SAVE_EXIT=Sichern && Ende\r\n"
            "MSG_NO_CAMERA=Keine Kamera\r\nMSG_MAX_PICNUM=Studie voll\r\n"
            "MSG_NO_SCANNER=Kein Scanner\r\nMSG_SAVE_OR_NOT=Bild sichern?\r\n");
    }
    void TearDown() override {
        SetStoreSink({});
        RecordsDb::TearDown();
    }

    // A patient whose only study has series layout `alignment` and `images` image rows (without
    // files), loaded into g_curPatient.
    void PatientWithStudy(std::int32_t alignment, int images = 0) {
        DbRequest r{};
        r.type = DBREQ_NEW_PATIENT;
        CopyToField(r.patient.FirstName, "Clara");
        CopyToField(r.patient.LastName, "Weiss");
        r.study.SAlignment = alignment;
        r.context = &g_curPatient;
        ASSERT_TRUE(DoDbRequest(r));
        patientId = r.patient.PatientID;
        studyId = r.study.StudyID;
        for (int i = 0; i < images; ++i)
            NewImage(patientId, studyId);
        Load(patientId);
        ASSERT_EQ(g_curPatient.GetImageCount(), static_cast<std::uint32_t>(images));
    }

    std::int64_t Pictures(const char* type, int mode) {
        return Count("SELECT count(*) FROM Image WHERE ImageType = ? AND AcquireMode = ? AND IDeleted = 0",
                     {std::string(type), static_cast<std::int64_t>(mode)});
    }
    // The DICOM files of the current study's pictures that exist.
    int PictureFiles() {
        int files = 0;
        for (std::uint32_t i = 0; i < g_curPatient.GetImageCount(); ++i)
            files += std::filesystem::exists(g_curPatient.GetImagePath(static_cast<std::int32_t>(i))) ? 1 : 0;
        return files;
    }

    std::int32_t patientId = 0;
    std::int32_t studyId = 0;
};
