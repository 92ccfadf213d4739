#pragma once
// Open and save file dialogs behind a replaceable service, so that tests choose files without a
// screen. Filters are given in the platform's form: "label|patterns|label|patterns|...|", the
// patterns of one entry separated by ';'. Whatever the dialog does, the working directory is the
// same after it closes as before (the program's folder stays the working directory).

#include "platform/ui/ReplaceableService.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct FileDialogRequest {
    bool save = false;             // false: open an existing file
    std::string defaultExtension;  // appended when the user types a name without one; "*.bmp" or "bmp"
    std::string initialName;       // empty: no initial file name
    std::string filter;            // the platform's filter text
    bool confirmOverwrite = false; // save dialogs: ask before replacing an existing file
};

struct FileFilter {
    std::string label;
    std::vector<std::string> patterns;
};

// Splits "label|p1; p2|label|p|...|" into its entries; an entry without patterns is dropped and the
// patterns are trimmed. Qt's form of one entry is "label (p1 p2)".
std::vector<FileFilter> ParseFileFilter(const std::string& filter);
std::vector<std::string> ToQtNameFilters(const std::vector<FileFilter>& filters);
// "*.bmp" and ".bmp" become "bmp".
std::string DefaultSuffixOf(const std::string& defaultExtension);

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or none when the dialog was cancelled.
    virtual std::optional<std::string> Run(const FileDialogRequest& request) = 0;
};

std::optional<std::string> RunFileDialog(const FileDialogRequest& request);

// Installs a service and returns the previous one (null: the built-in Qt dialogs); null restores them.
std::unique_ptr<FileDialogService> SetFileDialogService(std::unique_ptr<FileDialogService> service);

using ScopedFileDialogService = ScopedService<FileDialogService>;

} // namespace ui
