/*
 * Builds relative DICOM file paths from a patient, study and image number under one of two roots;
 * each folder extends the one before it, e.g. ids 7, 3 and 12 give ./Images/7/3/12.dcm.
 */
#include "imagestore/ImagePath.h"

namespace {
// Index 0 is the root, 1 adds the patient number and 2 adds the study number.
std::array<std::string, 3> Folders(const char* root, std::uint32_t patientId, std::uint32_t studyId) {
    std::array<std::string, 3> folders;
    folders[0] = root;
    folders[1] = folders[0] + "/" + std::to_string(patientId);
    folders[2] = folders[1] + "/" + std::to_string(studyId);
    return folders;
}

std::string BuildPath(const char* root, std::uint32_t patientId, std::uint32_t studyId,
                      std::uint32_t imageId) {
    return Folders(root, patientId, studyId)[2] + "/" + std::to_string(imageId) + ".dcm";
}
} // namespace

std::string GetImageFilePath(std::uint32_t patientId, std::uint32_t studyId, std::uint32_t imageId) {
    return BuildPath("./Images", patientId, studyId, imageId);
}

std::string GetServerImageFilePath(std::uint32_t patientId, std::uint32_t studyId, std::uint32_t imageId) {
    return BuildPath("./ImageSrv", patientId, studyId, imageId);
}

std::array<std::string, 3> GetImageFolders(std::uint32_t patientId, std::uint32_t studyId) {
    return Folders("./Images", patientId, studyId);
}
