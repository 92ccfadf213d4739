// What settling a patient's picture files adds to a patient load (request 9 through the request
// builder), on a program folder like a practice's: 10,000 patient folders under ./Images, a settings
// file with 10,000 access times, and the patient's studies with every picture's file in place.
//
// BM_LoadPatient with store 1 is the load as the program runs it; with store 0 ./Images is moved
// aside, so the check finds no store to judge and returns at once: the load without the check.
// BM_SettleLoadedImageFiles is the check alone. Patients: 3 studies of 4 pictures (the practice's
// average), and 50 studies of 10 (the most a load brings, each study full).
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/LoadedImageFiles.h"
#include "records/PatientContext.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "platform/dib/Dib.h"

#include "bench/support/BenchPatientFolder.h"
#include "bench/support/SettingsWithAccessTimes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

class PatientWithPictures {
public:
    PatientWithPictures(int studies, int images) : m_studies(studies), m_images(images) {
        std::ofstream("orvex.ini", std::ios::binary | std::ios::trunc) << SettingsWithAccessTimes(10000);
        for (int p = 0; p < 10000; ++p)
            fs::create_directories("Images/" + std::to_string(100000 + p));
        // Set-up only: the rows need not wait for the disk.
        g_patientDb.ExecuteSql("PRAGMA synchronous = OFF");
        CDib picture;
        picture.Create(320, 240, 8);
        const std::int32_t patient = g_curPatient.GetPatient().PatientID;
        std::string first;
        for (int s = 0; s < studies; ++s) {
            if (s > 0) {
                DbRequest study{};
                study.type = DBREQ_NEW_STUDY;
                study.study.PatientID = patient;
                study.study.SAlignment = 1;
                if (!DoDbRequest(study))
                    std::abort();
            }
            const std::int32_t studyId =
                s == 0 ? g_curPatient.GetCurrentStudy()->StudyID : LastStudy(patient);
            for (int i = 0; i < images; ++i) {
                DbRequest image{};
                image.type = DBREQ_NEW_IMAGE;
                image.image.PatientID = patient;
                image.image.StudyID = studyId;
                image.image.AcquireMode = 1;
                if (!DoDbRequest(image))
                    std::abort();
                const std::string file = GetImageFilePath(std::uint32_t(patient), std::uint32_t(studyId),
                                                          std::uint32_t(image.image.ImageID));
                if (first.empty()) {
                    CDcmConverter writer;
                    if (writer.convertCdib2Dcm(&picture, file, std::uint32_t(studyId),
                                               std::uint32_t(image.image.ImageID), std::uint32_t(patient), 0,
                                               "aa", "bb", "cc") != STORE_OK)
                        std::abort();
                    first = file;
                } else {
                    fs::create_directories(fs::path(file).parent_path());
                    fs::copy_file(first, file);
                }
            }
        }
        g_patientDb.ExecuteSql("PRAGMA synchronous = FULL");
        m_request.type = DBREQ_LOAD_PATIENT;
        m_request.patient = g_curPatient.GetPatient();
        m_request.context = &g_curPatient;
    }
    bool Matches(int studies, int images) const { return studies == m_studies && images == m_images; }
    bool Load() {
        DbRequest request = m_request;
        return DoDbRequest(request);
    }

private:
    static std::int32_t LastStudy(std::int32_t patient) {
        DbRequest load{};
        load.type = DBREQ_LOAD_PATIENT;
        load.patient.PatientID = patient;
        load.context = &g_curPatient;
        if (!DoDbRequest(load))
            std::abort();
        return g_curPatient.GetCurrentStudy()->StudyID;
    }

    BenchPatientFolder m_folder{"orvex-bench-load-files", 1};
    int m_studies;
    int m_images;
    DbRequest m_request{};
};

// One program folder at a time: the folder is the working directory and holds g_patientDb's file.
PatientWithPictures& Patient(int studies, int images) {
    static std::unique_ptr<PatientWithPictures> patient;
    if (!patient || !patient->Matches(studies, images)) {
        patient.reset();
        patient = std::make_unique<PatientWithPictures>(studies, images);
    }
    return *patient;
}

void BM_LoadPatient(benchmark::State& state) {
    PatientWithPictures& patient = Patient(int(state.range(0)), int(state.range(1)));
    const bool store = state.range(2) != 0;
    if (!store)
        fs::rename("Images", "Images.away");
    for (auto _ : state) {
        if (!patient.Load()) {
            state.SkipWithError("the load failed");
            break;
        }
    }
    if (!store)
        fs::rename("Images.away", "Images");
    if (g_curPatient.GetStudyCount() != std::uint32_t(state.range(0)))
        state.SkipWithError("the load brought other studies");
}

void BM_SettleLoadedImageFiles(benchmark::State& state) {
    PatientWithPictures& patient = Patient(int(state.range(0)), int(state.range(1)));
    if (!patient.Load())
        state.SkipWithError("the load failed");
    std::vector<StudyRecord> studies;
    std::vector<ImageRecord> images;
    for (std::uint32_t s = 0; s < g_curPatient.GetStudyCount(); ++s) {
        const StudyEntry* entry = g_curPatient.GetStudyEntry(s);
        studies.push_back(entry->study);
        images.insert(images.end(), entry->images.begin(), entry->images.end());
    }
    const std::int32_t patientId = g_curPatient.GetPatient().PatientID;
    std::size_t kept = 0;
    for (auto _ : state)
        kept = SettleLoadedImageFiles(patientId, studies, images).size();
    if (kept != images.size())
        state.SkipWithError("a picture was taken for missing");
}

} // namespace

BENCHMARK(BM_LoadPatient)
    ->ArgNames({"studies", "images", "store"})
    ->ArgsProduct({{3}, {4}, {1, 0}})
    ->ArgsProduct({{50}, {10}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettleLoadedImageFiles)
    ->ArgNames({"studies", "images"})
    ->Args({3, 4})
    ->Args({50, 10})
    ->Unit(benchmark::kMicrosecond);
