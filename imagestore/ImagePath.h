#pragma once
// Where each picture's DICOM file lives, relative to the program's folder:
// ./Images/<PatientID>/<StudyID>/<ImageID>.dcm
#include <array>
#include <cstdint>
#include <string>

std::string GetImageFilePath(std::uint32_t patientId, std::uint32_t studyId, std::uint32_t imageId);
// The same path under ./ImageSrv/.
std::string GetServerImageFilePath(std::uint32_t patientId, std::uint32_t studyId, std::uint32_t imageId);
// The folders that hold a study's picture files, outermost first: ./Images, ./Images/<PatientID> and
// ./Images/<PatientID>/<StudyID>.
std::array<std::string, 3> GetImageFolders(std::uint32_t patientId, std::uint32_t studyId);
