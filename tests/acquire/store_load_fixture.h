#pragma once
// A patient with pictures in a real database and store, the next run's start-up and load, and what
// the tests look at afterwards: the rows marked deleted and the images the context lists.
#include "acquire/StoreNewImage.h"

#include "imagestore/ImagePath.h"
#include "imagestore/StoreOutput.h"
#include "imagestore/StoreRecovery.h"
#include "platform/dib/Dib.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProgramFiles.h"
#include "services/ImageSource.h"

#include "tests/records/RecordsScratch.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace storeload {

namespace fs = std::filesystem;

inline CDib Picture(std::uint8_t shade) {
    CDib picture;
    picture.Create(40, 30, 8);
    for (std::int32_t y = 0; y < 30; ++y)
        std::memset(picture.GetBits() + std::size_t(y) * picture.GetStride(), shade + y, 40);
    return picture;
}

class KilledStoreTest : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        SetStoreSink([this](StoreStream stream, std::string_view text) {
            if (stream == StoreStream::Err)
                errors_ += text;
        });
        patient_ = NewPatient("Anna", "Berg");
        Load(PatientId());
        // A practice that has pictures already.
        ASSERT_TRUE(StoreNewImage(Picture(1), SRC_XRAY));
        errors_.clear();
    }
    void TearDown() override {
        SetStoreSink({});
        RecordsDb::TearDown();
    }
    std::int32_t PatientId() const { return patient_.patient.PatientID; }
    std::int32_t StudyId() const { return patient_.study.StudyID; }
    std::string File(std::int32_t image) const {
        return GetImageFilePath(std::uint32_t(PatientId()), std::uint32_t(StudyId()), std::uint32_t(image));
    }
    // A temporary of the image's file, as a write leaves it.
    std::string Temporary(std::int32_t image, const char* suffix) const {
        return fs::path(File(image)).parent_path().string() + "/." + std::to_string(image) + ".dcm." + suffix;
    }
    std::int32_t Store(std::uint8_t shade) {
        EXPECT_TRUE(StoreNewImage(Picture(shade), SRC_XRAY));
        return g_curPatient.GetImage(-1)->ImageID;
    }
    bool Deleted(std::int32_t image) {
        return Count("SELECT IDeleted FROM Image WHERE ImageID = ?", {std::int64_t{image}}) != 0;
    }
    std::set<std::int32_t> Listed() {
        std::set<std::int32_t> ids;
        for (std::uint32_t i = 0; i < g_curPatient.GetImageCount(); ++i)
            ids.insert(g_curPatient.GetImage(std::int32_t(i))->ImageID);
        return ids;
    }

    // What the next run does: its start-up, then the patient's load.
    void NextRun() {
        profile::RemoveLeftoverTemporaries(profile::kSettingsFile);
        storerecovery::RemoveScratchTemporaries();
        Load(PatientId());
        g_curPatient.SelectStudy(StudyId());
    }

    DbRequest patient_{};
    std::string errors_;
};

} // namespace storeload
