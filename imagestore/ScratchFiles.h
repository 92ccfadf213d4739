#pragma once
// The fixed scratch file of a new picture's conversion, in the working directory: the picture as a
// bitmap, read back at once into the DICOM file (see DcmConverter.h).
inline constexpr const char* kCdibTempFile = "Cdib_t.bmp";
