#pragma once
// The frame's X-ray Settings command (32878).

class XrayAcquisitionService;

// Does nothing while an X-ray acquisition runs. Otherwise shows the X-ray Settings dialog
// modally; after OK the sensor is closed, so that the next acquisition opens it with the new
// settings. Cancel changes nothing.
void OnXraySettings(XrayAcquisitionService& xray);
