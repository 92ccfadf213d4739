/*
 * Parses the platform's pipe-separated filter text into label and pattern entries and renders them
 * as Qt name filters. It also runs the file dialog through the current service. RunFileDialog
 * holds a modal scope while the dialog runs and then restores the working directory.
 */
#include "platform/ui/FileDialogService.h"

#include "platform/ui/ModalState.h"
#include "platform/ui/QtFileDialogService.h"

#include <filesystem>
#include <system_error>

namespace ui {
namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // Empty pieces are kept, so "a||b" gives three parts and a trailing '|' gives a final
        // empty part.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

} // namespace

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
    std::vector<FileFilter> result;
    const auto parts = Split(filter, '|');
    // Parts are read in label and pattern pairs, and an odd part left at the end is never read:
    // "Images|*.bmp; *.jpg|" gives one entry, Images with *.bmp and *.jpg, and the empty last part
    // is ignored.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter entry;
        entry.label = parts[i];
        for (const auto& pattern : Split(parts[i + 1], ';')) {
            const std::string trimmed = Trim(pattern);
            if (!trimmed.empty())
                entry.patterns.push_back(trimmed);
        }
        // Stops at the first pair that has neither label nor patterns, so anything after such a
        // pair is ignored.
        if (entry.label.empty() && entry.patterns.empty())
            break; // the closing "||"
        if (!entry.patterns.empty())
            result.push_back(std::move(entry));
    }
    return result;
}

std::vector<std::string> ToQtNameFilters(const std::vector<FileFilter>& filters) {
    std::vector<std::string> result;
    for (const auto& filter : filters) {
        std::string patterns;
        for (const auto& pattern : filter.patterns) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern;
        }
        result.push_back(filter.label + " (" + patterns + ")");
    }
    return result;
}

std::string DefaultSuffixOf(const std::string& defaultExtension) {
    std::string suffix = defaultExtension;
    // rfind at position 0 checks only for a prefix.
    if (suffix.rfind("*.", 0) == 0)
        suffix.erase(0, 2);
    else if (suffix.rfind('.', 0) == 0)
        suffix.erase(0, 1);
    return suffix;
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request) {
    std::error_code ec;
    // When the current directory cannot be read, ec is set and the directory is not restored
    // afterwards.
    const auto before = std::filesystem::current_path(ec);
    std::optional<std::string> result;
    {
        const ModalScope open;
        // The scope closes before the directory is restored, so AnyModalOpen stops counting the
        // dialog as soon as it returns.
        result = ReplaceableService<FileDialogService>::Current<QtFileDialogService>().Run(request);
    }
    if (!ec)
        std::filesystem::current_path(before, ec);
    return result;
}

std::unique_ptr<FileDialogService> SetFileDialogService(std::unique_ptr<FileDialogService> service) {
    return ReplaceableService<FileDialogService>::Set(std::move(service));
}

} // namespace ui
