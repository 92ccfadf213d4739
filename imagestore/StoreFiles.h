#pragma once
// File steps of the image store. A file that holds data is written through platform/fileio's
// AtomicFile: a temporary file in the same folder renamed over its target, so a failure leaves the
// old file whole.
#include <string>

namespace storefiles {

// Deletes the file; true when it is gone afterwards (also when it was never there).
bool RemoveFile(const std::string& path);

bool FileExists(const std::string& path);

// Replaces `target` by a copy of `source` through a temporary file beside `target`. Fails, leaving
// `target` as it was, when `target` is marked read-only or any step fails.
bool ReplaceWithCopy(const std::string& source, const std::string& target);

// Creates the folder unless it exists; true when it exists afterwards, otherwise errno says why.
bool MakeFolder(const std::string& path);

} // namespace storefiles
