#pragma once
// File steps of the image store. A file that holds data is written to a temporary file in the
// same folder and renamed over its target, so a failure leaves the old file whole.
#include <optional>
#include <string>

namespace storefiles {

// Deletes the file; true when it is gone afterwards (also when it was never there).
bool RemoveFile(const std::string& path);

bool FileExists(const std::string& path);

// A new empty file beside `target` (same folder), with the permissions of `target` when it
// exists, else the usual ones. Returns its path.
std::optional<std::string> CreateTempBeside(const std::string& target);

// Flushes `temp` to disk and renames it over `target`; removes `temp` on failure.
bool CommitTemp(const std::string& temp, const std::string& target);

// Replaces `target` by a copy of `source` through a temporary file beside `target`. Fails, leaving
// `target` as it was, when `target` is marked read-only or any step fails.
bool ReplaceWithCopy(const std::string& source, const std::string& target);

// Creates the folder unless it exists; true when it exists afterwards.
bool MakeFolder(const std::string& path);

} // namespace storefiles
