/*
 * Maps a chosen file name to a path and an export format, writes the picture in that format, and
 * turns an unsuccessful result into a message. ExportTargetOf comes first, since the other two
 * read its path, extension and format.
 */
#include "browser/PictureExport.h"

#include "platform/dib/ImageLoaders.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

ExportTarget ExportTargetOf(const std::string& chosenPath) {
    ExportTarget target;
    target.path = chosenPath;
    // Only the part after the last '/' is searched for a dot. A dot in a folder name, as in
    // a.b/pic, is no extension, so that path gets ".bmp".
    const std::size_t slash = chosenPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = chosenPath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        target.path += ".bmp";
        target.extension = "bmp";
    } else {
        // The extension keeps its typed case for the message. A trailing dot gives an empty
        // extension, which matches nothing and stays Unsupported.
        target.extension = chosenPath.substr(dot + 1);
    }
    // Any extension not listed below leaves the format at its default, Unsupported.
    const std::string ext = Lower(target.extension);
    if (ext == "bmp" || ext == "dib")
        target.format = ExportFormat::Bmp;
    else if (ext == "jpg" || ext == "jpe" || ext == "jpeg")
        target.format = ExportFormat::Jpeg;
    return target;
}

ExportResult ExportPicture(const CDib& picture, const ExportTarget& target) {
    // The format is checked before the picture, so a bad name is reported even for an empty slot.
    if (target.format == ExportFormat::Unsupported)
        return ExportResult::Unsupported;
    if (picture.IsEmpty())
        return ExportResult::NoPicture;
    // Both writers go through a temporary file renamed over the target, so a failed write keeps the
    // old file.
    bool written = false;
    if (target.format == ExportFormat::Bmp) {
        written = picture.Save(target.path);
    } else {
        CJpeg jpeg;
        // The JPEG writer gets a clone of the picture, not the caller's object.
        jpeg.m_pDib = picture.Clone();
        written = jpeg.Save(target.path, nullptr, 1, kExportJpegQuality);
    }
    return written ? ExportResult::Written : ExportResult::WriteFailed;
}

std::string ExportFailureMessage(ExportResult result, const ExportTarget& target) {
    switch (result) {
    case ExportResult::Written:
        return {};
    case ExportResult::Unsupported:
        return "The picture was not exported: \"." + target.extension +
               "\" is not a picture type that can be written. Use a name ending in .bmp, .dib, .jpg, .jpe or "
               ".jpeg.";
    case ExportResult::NoPicture:
        return "The picture was not exported: the selected slot holds no picture.";
    case ExportResult::WriteFailed:
        return "The picture could not be written to \"" + target.path +
               "\". Check that the folder exists, that it may be written to and that the disk is not full.";
    }
    // Reached only for a value outside the four enumerators.
    return {};
}
