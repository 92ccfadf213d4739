#pragma once
// The file import of the Import image source: the user chooses one picture file, which becomes a
// new picture of the current study.

// The open dialog's filter.
extern const char* const kImportFileFilter;
// Shown when the chosen file gave no stored picture.
inline constexpr const char* kImportFailedMessage =
    "The picture could not be imported: the file cannot be read as a picture, or it could not be stored.";

// Opens the file dialog (the working directory is the same afterwards, OK or Cancel) and imports
// the chosen file; a file that is not stored is reported in a message box. True when a picture
// was stored.
bool ImportImageWithDialog();
