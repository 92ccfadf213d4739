#pragma once
// Bringing the picture files of a study back in line with its image rows after a process died while
// it stored. A new picture's row is written before its file, and the file goes to a temporary beside
// its place first, so a process killed in between leaves a live row whose file is missing: with the
// whole file still under its temporary name when the kill came between the flush and the rename, with
// a part of it, or with nothing. Interrupted history rewrites leave temporaries beside whole files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace storerecovery {

// Whether the file is a whole picture file as the store writes it: a DICOM file the toolkit reads to
// its end, a Secondary Capture of 8-bit grey or colour pixels whose pixel data holds all the bytes
// that its rows, columns and samples call for.
bool IsWholePictureFile(const std::string& path);

// Settles the folder of the study (./Images/<patient>/<study>) for the ids of its live image rows: a
// missing file whose temporary is a whole picture file gets that temporary in its place; every other
// temporary in the folder is removed, but for a whole one that cannot be put in place, which stays
// with its row live. Returns the ids whose files are gone for good: neither the file nor a whole
// temporary of it is in the folder, which holds an older picture of the study and no newer one, as a
// store cut short leaves it. Only a folder that is there and was listed to its end is judged;
// otherwise (no folder, a link to one that is away, a listing that failed) there is no value and
// nothing is changed.
std::optional<std::vector<std::uint32_t>> SettleStudyFolder(std::uint32_t patientId, std::uint32_t studyId,
                                                            const std::vector<std::uint32_t>& liveImageIds);

// Removes the temporaries that writes of the conversion's scratch bitmap (ScratchFiles.h) left in the
// working directory. Only one instance of the program runs there, so none of them is being written.
void RemoveScratchTemporaries();

} // namespace storerecovery
