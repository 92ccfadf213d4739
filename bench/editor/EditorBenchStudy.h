#pragma once
// What the editor's benchmarks set up: a study of pictures written as DICOM files in the working
// folder and listed as the current study, and the Edit Pictures dialog shown at a chosen size.
#include "editor/ui/CEditPicDlg.h"
#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "records/PatientContext.h"

#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <vector>

namespace editorbench {

inline constexpr std::uint32_t kPatient = 1;
inline constexpr std::uint32_t kStudy = 2;
inline constexpr std::uint32_t kFirstImage = 100;

// `count` pictures, picture i made by `picture(i)`, written as images 100, 101, ... of study 2 of
// patient 1 and listed in g_curPatient as its current study.
inline void WriteStudy(int count, const std::function<CDib(int)>& picture) {
    std::vector<ImageRecord> images;
    CDcmConverter converter;
    for (int i = 0; i < count; ++i) {
        const auto image = kFirstImage + static_cast<std::uint32_t>(i);
        const CDib made = picture(i);
        converter.convertCdib2Dcm(&made, GetImageFilePath(kPatient, kStudy, image), kStudy, image, kPatient,
                                  0, "aa", "bb", "cc");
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
    g_curPatient.Build(patient, 1, &study, static_cast<std::uint32_t>(images.size()), images.data());
}

// Shows the dialog and gives it `size` once its first paint has maximised it (queued).
inline void ShowAtSize(CEditPicDlg& dialog, QSize size) {
    dialog.show();
    for (int round = 0; round < 50 && !dialog.isMaximized(); ++round)
        QCoreApplication::processEvents();
    dialog.setWindowState(Qt::WindowNoState);
    dialog.resize(size);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace editorbench
