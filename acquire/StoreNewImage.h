#pragma once
// StoreNewImage: the one road by which a new picture, whatever its source, becomes an image record
// of the current study and a DICOM file under ./Images/. The X-ray poll, the file import, the
// Video Capture and the Scan For Images dialogs call it on the user-interface thread.

#include <cstdint>

class CDib;
class CPatientContext;

// Stores `picture` (it stays the caller's) as a new picture of the current study of g_curPatient,
// with `kind`, an ImageSource value, as its AcquireMode and ImageType. True only when the image row
// and its file were both written; the context then lists the new image last.
//
// Nothing is stored without a current patient and study or with an empty picture. A failed
// new-image request stores nothing and writes no file. When the file cannot be written, the new
// row is marked deleted and the context reloaded from the database (keeping its current study), so
// the study never lists a picture that has no file; when the row cannot be marked either, the
// context is left without the new picture.
bool StoreNewImage(const CDib& picture, std::uint32_t kind);
// The same on another context.
bool StoreNewImage(const CDib& picture, std::uint32_t kind, CPatientContext& context);
