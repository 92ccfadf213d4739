#pragma once
// The criteria of the patient-level and study-level searches. An empty text is not used; a used
// one must equal its column. Only the date part of dateFrom and dateTo counts: from that day at
// 00:00:00, up to that day at 23:59:59.

#include "records/DbDateTime.h"

#include <cstdint>
#include <string>

struct SearchCriteria {
    std::string FirstName;
    std::string LastName;
    std::string PatientNo;
    std::string StudyNo;
    std::string SComments;
    std::string AccessionNo;
    std::int32_t useDateFrom = 0; // 1: dateFrom is in use
    DbDateTime dateFrom{0.0, kDateTimeValid};
    std::int32_t useDateTo = 0; // 1: dateTo is in use
    DbDateTime dateTo{0.0, kDateTimeValid};
};
