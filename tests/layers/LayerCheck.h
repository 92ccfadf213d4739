#pragma once
// The layer check: every #include of a source file against the table of LayerTable.h.

#include <functional>
#include <string>
#include <vector>

namespace layers {

struct Violation {
    std::string file;
    int line = 0;
    std::string include; // as written, with its quotes or angle brackets
    std::string reason;
};

// The table folder `path` (relative to the project root) belongs to; empty when none.
std::string FolderOf(const std::string& path);

// The violations of one file. `path` is relative to the project root, `text` its contents;
// `exists` tells whether a path relative to the project root names a file.
std::vector<Violation> CheckFile(const std::string& path, const std::string& text,
                                 const std::function<bool(const std::string&)>& exists);

// Rows of the table that name a folder which is not a folder of the table.
std::vector<std::string> TableErrors();

} // namespace layers
