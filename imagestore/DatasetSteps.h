#pragma once
// Steps of the image store on a DICOM file loaded once: the picture reader loads each file a single
// time for its pixels and its history.
#include "imagestore/PicActions.h"

class DcmFileFormat;
class DcmItem;
namespace fileio {
class InputFile;
}

// Loads the checked regular file `input` as the store loads every file: transfer syntax detected,
// group lengths unchanged, elements longer than 4096 bytes (the pixel data) left in the file and
// read when needed, so `input` must outlive `file`. False when it cannot be loaded.
bool LoadStoredFile(DcmFileFormat& file, const fileio::InputFile& input);

// The steps of readDealInfo after the file was loaded, with its lines and results: 1 when the data set
// holds no history or its count cannot be read, else 0.
int ReadHistoryElements(DcmItem& dataset, PicActions& history);
