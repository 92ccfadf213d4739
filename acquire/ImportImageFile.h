#pragma once
// Importing one picture file into the current study: the loaders by extension (GIF, JPEG, PCX,
// TGA, BMP; TIFF through the converter program readtif), then StoreNewImage with kind Import.

#include "platform/dib/Dib.h"

#include <chrono>
#include <optional>
#include <string>

// The converter's files in the program's folder (the working directory).
inline constexpr const char* kImportTiffCopy = "./impt_t.tif";
inline constexpr const char* kImportBitmap = "./edit_t.bmp";

struct ImportSetup {
    // The TIFF converter, an absolute path; empty: "readtif" in the working directory.
    std::string converter;
    // It is given `attempts` waits of up to `attemptWait` each to end; then it is killed.
    int attempts = 10;
    std::chrono::milliseconds attemptWait{300};
};

// Loads the picture file at `path` and stores it with kind SRC_IMPORT. True only when a picture
// was stored. The extension decides the loader, without regard to case: .gif; .jpg, .jpe, .jpeg;
// .pcx; .tga; .tif, .tiff; .bmp. Any other extension (.dib included) stores nothing.
//
// A TIFF is copied to ./impt_t.tif (unless it is that file) and converted by readtif into
// ./edit_t.bmp, which is loaded only once the converter has ended; ./impt_t.tif is removed
// afterwards (unless it was the chosen file). A stale ./edit_t.bmp that cannot be removed first,
// a copy that fails, a converter that cannot start or does not end in time: nothing is stored.
bool ImportImageFile(const std::string& path);
bool ImportImageFile(const std::string& path, const ImportSetup& setup);

// A copy of a packed picture block (a loader's picture, taken over by the importer); none without
// a block or when the copy cannot be made. The block itself is not changed.
std::optional<CDib::Block> DuplicateGlobalBlock(const CDib::Block* block);
