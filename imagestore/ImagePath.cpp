#include "imagestore/ImagePath.h"

namespace {
std::string BuildPath(const char* root, std::uint32_t patientId, std::uint32_t studyId,
                      std::uint32_t imageId) {
    return std::string(root) + std::to_string(patientId) + "/" + std::to_string(studyId) + "/" +
           std::to_string(imageId) + ".dcm";
}
} // namespace

std::string GetImageFilePath(std::uint32_t patientId, std::uint32_t studyId, std::uint32_t imageId) {
    return BuildPath("./Images/", patientId, studyId, imageId);
}

std::string GetServerImageFilePath(std::uint32_t patientId, std::uint32_t studyId, std::uint32_t imageId) {
    return BuildPath("./ImageSrv/", patientId, studyId, imageId);
}
