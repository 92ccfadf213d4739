#pragma once
// One study of the current-patient context with its images (load order, then those added).

#include "records/ImageRecord.h"
#include "records/StudyRecord.h"

#include <vector>

struct StudyEntry {
    StudyRecord study{};
    std::vector<ImageRecord> images;
};
