#pragma once
// A study of real DICOM files for the editor's tests: each picture is written through the image
// store at the path the current-patient context gives for it, and the context lists them.
#include "tests/imagestore/StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "records/PatientContext.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class EditorStudy : public StoreScratchDir {
protected:
    static constexpr std::uint32_t kPatient = 12;
    static constexpr std::uint32_t kStudy = 34;
    static constexpr std::uint32_t kFirstImage = 100;

    // `count` pictures: picture i is (24 + i) wide and 18 high, or as `sizes` gives for the first
    // ones, 8-bit for even i and 24-bit for odd ones, every pixel distinct; `context` lists them as
    // the current study.
    void WriteStudy(int count, CPatientContext& context, std::vector<std::pair<int, int>> sizes = {}) {
        pictures_.clear();
        CDcmConverter converter;
        std::vector<ImageRecord> images;
        for (int i = 0; i < count; ++i) {
            const auto size = static_cast<std::size_t>(i) < sizes.size() ? sizes[static_cast<std::size_t>(i)]
                                                                         : std::pair{24 + i, 18};
            pictures_.push_back(MakePicture(size.first, size.second, i % 2 == 0 ? 8 : 24));
            const auto image = kFirstImage + static_cast<std::uint32_t>(i);
            ASSERT_EQ(StorePicture(converter, pictures_.back(), kPatient, kStudy, image), 0);
            ImageRecord record{};
            record.ImageID = static_cast<std::int32_t>(image);
            record.StudyID = kStudy;
            record.PatientID = kPatient;
            images.push_back(record);
        }
        PatientRecord patient{};
        patient.PatientID = kPatient;
        StudyRecord study{};
        study.StudyID = kStudy;
        study.PatientID = kPatient;
        context.Build(patient, 1, &study, static_cast<std::uint32_t>(images.size()), images.data());
    }

    static std::string PathOf(int index) {
        return GetImageFilePath(kPatient, kStudy, kFirstImage + static_cast<std::uint32_t>(index));
    }

    // The history that the picture's file holds, read through the image store.
    static PicActions FileHistory(int index) {
        CDcmConverter converter;
        PicActions history{};
        converter.readDealInfo(PathOf(index), &history);
        return history;
    }

    // The stored picture with the actions applied in order.
    static CDib Applied(const CDib& stored, std::initializer_list<PicAction> actions) {
        CDib picture = Copy(stored);
        CDcmConverter converter;
        for (const PicAction& action : actions)
            converter.ImplementOneAction(&picture, &action);
        return picture;
    }

    // Writes a history of its 10 saves, one Horizontal Mirror each, into the picture's file.
    static void WriteFullHistory(int index) {
        PicActions full{};
        full.saveNum = kMaxSaves;
        for (PicSaveRecord& save : full.saves) {
            save.actionNum = 1;
            save.actions[0] = PicAction{PA_FLIPHORZ, 0};
        }
        CDcmConverter converter;
        ASSERT_EQ(converter.insertDealInfo(PathOf(index), &full), 0);
    }

    // Replaces the picture's file with bytes no reader takes.
    static void Damage(int index) { testsupport::WriteFile(PathOf(index), "not a DICOM file"); }

    std::vector<CDib> pictures_;
};
