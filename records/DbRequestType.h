/*
 * Numbers the twelve request kinds; these values travel as the block type field and select the
 * request and reply layouts.
 */
#pragma once
// The twelve database requests.

#include <cstdint>

enum DbRequestType : std::int32_t {
    DBREQ_NEW_PATIENT = 1,
    DBREQ_NEW_STUDY = 2,
    DBREQ_NEW_IMAGE = 3,
    DBREQ_UPDATE_PATIENT = 4,
    DBREQ_UPDATE_IMAGE = 5,
    DBREQ_TOUCH_IMAGE = 6,
    DBREQ_DELETE_PATIENT = 7,
    DBREQ_DELETE_IMAGE = 8,
    DBREQ_LOAD_PATIENT = 9,
    DBREQ_TODAY = 10,
    DBREQ_SEARCH_PATIENT = 11,
    DBREQ_SEARCH_STUDY = 12,
};
