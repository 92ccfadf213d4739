#pragma once
// Export Image: the picture of a slot written to a BMP or JPEG file the user names. The format
// follows the extension of the file name, in any letter case, for every extension the save
// dialog's filter offers; a name without an extension gets ".bmp", the dialog's default. Plain C++.

#include "platform/dib/Dib.h"

#include <string>

// The save dialog's filter and default extension.
inline constexpr const char* kExportFilter =
    "Bit Map (*.bmp)|*.bmp; *.dib|JPEG Format (*.jpg)|*.jpg; *.jpe; *.jpeg|";
inline constexpr const char* kExportDefaultExtension = "*.bmp";
inline constexpr int kExportJpegQuality = 75;

enum class ExportFormat { Bmp, Jpeg, Unsupported };

struct ExportTarget {
    std::string path;      // the chosen path, with ".bmp" added when its file name had no extension
    std::string extension; // as typed, without the dot
    ExportFormat format = ExportFormat::Unsupported;
};
ExportTarget ExportTargetOf(const std::string& chosenPath);

enum class ExportResult { Written, Unsupported, NoPicture, WriteFailed };

// Writes `picture` (a copy of it for JPEG) to the target: .bmp and .dib as BMP, .jpg, .jpe and .jpeg
// as JPEG at quality 75. The writers replace an existing file only once the new one is whole.
ExportResult ExportPicture(const CDib& picture, const ExportTarget& target);

// The message a result other than Written shows; fixed texts.
std::string ExportFailureMessage(ExportResult result, const ExportTarget& target);
