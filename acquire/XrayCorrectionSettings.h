#pragma once
// The calibration switches as the X-ray settings hold them under [Setting] of the settings file:
// XraySensorID, and XrayOffsetCr, XrayGainCorr, XrayPixelCorr (nonzero: on). Read afresh by each
// call, once a frame, by the caller of CorrectXrayImage.

#include "acquire/XrayCorrection.h"

XrayCorrectionSwitches ReadXrayCorrectionSwitches();
