#pragma once
// The picture files of a patient load, settled before the load is applied, so that the context never
// lists a picture whose file a killed process left missing (imagestore/StoreRecovery.h): the loaded
// studies' folders are settled, and the rows whose files are gone for good are marked deleted, each
// with a line on the error stream.

#include "records/ImageRecord.h"
#include "records/StudyRecord.h"

#include <cstdint>
#include <vector>

// The images of the load that keep their files, in their order. Images of no loaded study are kept
// as they are (the context does not show them). A row whose mark fails is still left out; the next
// load tries again.
std::vector<ImageRecord> SettleLoadedImageFiles(std::int32_t patientId,
                                                const std::vector<StudyRecord>& studies,
                                                std::vector<ImageRecord> images);
