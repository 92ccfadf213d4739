#pragma once
// Creating a database file: the install step's one way to make a new, empty database. The
// workstation itself only opens existing files (Connection::Open never creates one).

#include <string>

namespace db {

// Creates `path` and runs `script` (several statements; the project's own schema, never outside
// input) in one transaction. The file is built under a temporary name beside it and moved into
// place only when complete. Throws DbError when `path` already exists (it is never overwritten)
// or anything fails; nothing is left behind then.
void CreateDatabaseFile(const std::string& path, const std::string& script);

} // namespace db
