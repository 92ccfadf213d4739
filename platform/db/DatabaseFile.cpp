/*
 * The database is built under path + ".new", the script runs between BEGIN and COMMIT, and the
 * connection is closed. The file is then hard-linked to path, and the temporary name and its
 * journal are always removed, so nothing is left behind on failure.
 */
#include "platform/db/DatabaseFile.h"

#include "platform/db/DbError.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace db {

void CreateDatabaseFile(const std::string& path, const std::string& script) {
    if (::access(path.c_str(), F_OK) == 0) {
        throw DbError(SQLITE_CANTOPEN, "Refused: " + path + " already exists");
    }
    const std::string temporary = path + ".new";
    std::remove(temporary.c_str()); // a stale one from an interrupted run
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string error;
    if (rc == SQLITE_OK) {
        char* message = nullptr;
        // The ";" before COMMIT ends a script whose last statement has no semicolon of its own.
        const std::string wrapped = "BEGIN;\n" + script + "\n;COMMIT;";
        rc = sqlite3_exec(db, wrapped.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            error = message ? message : sqlite3_errstr(rc);
        }
        sqlite3_free(message);
    } else {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    }
    // The connection is closed on every path. A close error counts only when everything before it
    // succeeded, so the first error is the one reported.
    const int closed = sqlite3_close(db);
    if (rc == SQLITE_OK && closed != SQLITE_OK) {
        rc = closed;
        error = sqlite3_errstr(closed);
    }
    // link() fails when the target exists, so a file made meanwhile is not replaced either.
    if (rc == SQLITE_OK && ::link(temporary.c_str(), path.c_str()) != 0) {
        rc = SQLITE_CANTOPEN;
        error = "cannot create " + path + ": " + std::strerror(errno);
    }
    // After a successful link, path is a second name for the same file, so removing the temporary
    // one leaves the database in place.
    std::remove(temporary.c_str());
    std::remove((temporary + "-journal").c_str());
    if (rc != SQLITE_OK) {
        throw DbError(rc, error);
    }
}

} // namespace db
