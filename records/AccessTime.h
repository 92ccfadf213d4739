#pragma once
// The last time each patient was loaded or got a new picture, in [AccessTime] of the settings file
// (profile::kSettingsFile):
// key = the PatientID in decimal, value = "%Y-%m-%d %H:%M:%S". Lines are added or overwritten,
// never removed.

#include "records/DbDateTime.h"

#include <cstdint>

// The patient's recorded time; 1970-01-01 00:00:00 when there is none or it is not a date-time.
// Always valid.
DbDateTime ReadAccessTime(std::int32_t patientId);
// Records the time (whole seconds). A failed write is not reported.
void WriteAccessTime(std::int32_t patientId, const DbDateTime& time);
