/*
 * Wraps one SQLite database file behind a connection string whose provider is checked by name.
 * Open checks the provider and the file, opens the file read-write, proves it can be read as a
 * database, sizes the caches and adds the fold_case function. Execute and Query prepare each SQL
 * text once into a cache keyed by that text, bind positional values, step the statement and reset
 * it on the way out through StatementUse. Each failure is thrown as a DbError that carries the
 * engine's extended code or kOwnError.
 */
#include "platform/db/Connection.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/TextFold.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <unordered_map>

namespace db {
namespace {

// Compares ASCII letters without regard to case, so provider names match whatever their letter
// case; strings of different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Statements prepared once are kept for reuse; the cache is emptied when it is full.
constexpr std::size_t kCacheLimit = 64;

// The SQL function fold_case(text): the text in lower case beyond ASCII; NULL stays NULL.
void FoldCaseFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    // NULL in gives NULL out, not an empty text.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const int bytes = sqlite3_value_bytes(arguments[0]);
    const std::string folded =
        FoldCase(std::string_view(text ? text : "", text ? static_cast<std::size_t>(bytes) : 0));
    // SQLITE_TRANSIENT makes the engine copy the result, which is needed because `folded` is
    // destroyed when the function returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

std::vector<std::string> DefaultProviders() {
    // Open checks the provider name against this list only; whichever name is given, the file is
    // opened with SQLite.
    return {kProviderJet40, kProviderAce12, kProviderJet351};
}

// One prepared statement, owned by the cache and finalized when the cache is cleared or destroyed.
struct Connection::CachedStatement {
    sqlite3_stmt* statement = nullptr;
    std::size_t lastRows = 0; // the rows its last query gave
};

struct Connection::StatementCache {
    std::unordered_map<std::string, CachedStatement> statements;

    ~StatementCache() { Clear(); }
    // Finalizes each statement before the map is emptied, so no prepared statement outlives the
    // cache; Close calls this before it closes the database.
    void Clear() noexcept {
        for (auto& entry : statements) {
            sqlite3_finalize(entry.second.statement);
        }
        statements.clear();
    }
};

// Resets a statement on every way out of a call, so no call leaves a lock or a binding behind.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementUse() {
        // Reset releases the statement's hold on the database and rewinds it; clearing the
        // bindings drops the pointers to text bound with SQLITE_STATIC, which belong to the
        // caller.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_statement;
};

Connection::Connection(std::vector<std::string> availableProviders)
    : m_available(std::move(availableProviders)), m_cache(std::make_unique<StatementCache>()) {}

Connection::~Connection() {
    Close();
}

void Connection::Open(const std::string& connectionString) {
    // A connection that is already open is closed first, even when this Open then fails.
    Close();
    const ConnectionString parts = ConnectionString::Parse(connectionString);
    // The provider is matched without regard to case against the list given at construction.
    const bool available = std::any_of(m_available.begin(), m_available.end(), [&](const std::string& name) {
        return SameName(name, parts.provider);
    });
    if (!available) {
        throw DbError(DbError::kOwnError, "Provider cannot be found: " + parts.provider);
    }

    // The file must already stand: opening never creates one.
    struct stat info {};
    // stat follows links, so a link to a regular file is accepted; a missing file or a directory
    // is refused before SQLite sees the path.
    if (::stat(parts.dataSource.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw DbError(SQLITE_CANTOPEN, "Database file not found: " + parts.dataSource);
    }
    // Only the permission bits are checked here: a file with no write bit for anyone is refused,
    // and whether this process may write is left to the open.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        throw DbError(SQLITE_READONLY, "Database file is read-only: " + parts.dataSource);
    }

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file fails here too; NOMUTEX removes the engine's lock
    // on the connection, so it must be used from one thread at a time.
    const int rc =
        sqlite3_open_v2(parts.dataSource.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails; its message is taken before the
        // handle is closed.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DbError(rc, "Cannot open " + parts.dataSource + ": " + message);
    }
    // Opening read-write can still give a read-only database, for example on a file system mounted
    // read-only; that is refused as well.
    if (sqlite3_db_readonly(db, "main") != 0) {
        sqlite3_close(db);
        throw DbError(SQLITE_READONLY, "Database file opens read-only: " + parts.dataSource);
    }
    // The engine reads the file lazily: a first query tells whether it is a database at all. It
    // waits like every statement, so a write lock held for a moment elsewhere does not fail it;
    // then the page cache and the map of the file are sized.
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // A negative cache_size gives a size in KiB, not a count of pages, so -N asks for N KiB.
    const std::string checkAndSize = "SELECT count(*) FROM sqlite_master; PRAGMA cache_size = -" +
                                     std::to_string(kPageCacheKiB) +
                                     "; PRAGMA mmap_size = " + std::to_string(kFileMapBytes);
    char* error = nullptr;
    // sqlite3_exec runs the three statements in order and stops at the first error.
    const int check = sqlite3_exec(db, checkAndSize.c_str(), nullptr, nullptr, &error);
    if (check != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(check);
        sqlite3_free(error);
        // The extended code is read before the handle is closed, since closing takes it away.
        const int code = sqlite3_extended_errcode(db);
        sqlite3_close(db);
        throw DbError(code, "Cannot read " + parts.dataSource + ": " + message);
    }
    // Registered as deterministic and innocuous, so the engine may use fold_case in indexes and in
    // schema expressions.
    if (sqlite3_create_function_v2(db, kFoldCaseFunction, 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   FoldCaseFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw DbError(code, "Cannot prepare " + parts.dataSource + ": " + message);
    }
    // The handle is stored only after every check has passed, so an Open that fails leaves the
    // connection closed.
    m_db = db;
    m_provider = parts.provider;
}

void Connection::Close() noexcept {
    if (m_db == nullptr) {
        return;
    }
    // Cached statements are finalized first; otherwise sqlite3_close_v2 keeps the database open
    // until they are finalized.
    m_cache->Clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_provider.clear();
}

// The timeout is kept for the next Open and applied at once when a database is open; a value of 0
// or below turns waiting off.
void Connection::SetBusyTimeout(int milliseconds) {
    m_busyTimeoutMs = milliseconds;
    if (m_db != nullptr) {
        sqlite3_busy_timeout(m_db, milliseconds);
    }
}

// With a database open, the code and message are the connection's last error; without one, the
// given code is described.
void Connection::Fail(int code) const {
    throw DbError(m_db ? sqlite3_extended_errcode(m_db) : code,
                  m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
}

Connection::CachedStatement& Connection::Prepare(std::string_view sql) {
    if (m_db == nullptr) {
        throw DbError(DbError::kOwnError, "The database is not connected");
    }
    // The exact text is the key, so two texts that differ only in spacing are prepared and cached
    // separately.
    std::string key(sql);
    if (const auto found = m_cache->statements.find(key); found != m_cache->statements.end()) {
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // A size of size + 1 includes the terminating zero, which lets the engine use the text without
    // copying it; PERSISTENT marks the statement as long-lived, as it is kept in the cache.
    const int rc = sqlite3_prepare_v3(m_db, key.c_str(), static_cast<int>(key.size() + 1),
                                      SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (rc != SQLITE_OK) {
        Fail(rc);
    }
    // A text with no statement in it, such as blanks or a comment alone, prepares to null.
    if (statement == nullptr) {
        throw DbError(DbError::kOwnError, "Empty statement");
    }
    // Only blanks, semicolons and comments may follow the one statement.
    const char* end = key.c_str() + key.size();
    // Each remaining piece is prepared only to see whether it holds a statement: "SELECT 1; -- x"
    // leaves a tail that prepares to nothing, while "SELECT 1; SELECT 2" is refused.
    while (tail != nullptr && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* nextTail = nullptr;
        const int nextRc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &next, &nextTail);
        const bool stacked = nextRc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (stacked) {
            sqlite3_finalize(statement);
            throw DbError(DbError::kOwnError, "Refused: the text holds more than one statement");
        }
        // If the engine does not move past the tail, the scan stops here, since it would not move
        // forward otherwise.
        if (nextTail == tail) {
            break;
        }
        tail = nextTail;
    }
    // A full cache is emptied all at once, not trimmed: the 65th distinct text finalizes the 64
    // before it. Statements returned earlier are invalid after that.
    if (m_cache->statements.size() >= kCacheLimit) {
        m_cache->Clear();
    }
    return m_cache->statements.emplace(std::move(key), CachedStatement{statement}).first->second;
}

void Connection::Bind(sqlite3_stmt* statement, const Params& params) {
    // The count must match the statement's parameters exactly: for "WHERE a = ? AND b = ?" two
    // values pass, while one or three are refused before anything is bound.
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(statement)) {
        throw DbError(DbError::kOwnError, "Statement takes " +
                                              std::to_string(sqlite3_bind_parameter_count(statement)) +
                                              " values, " + std::to_string(params.size()) + " given");
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers its parameters from 1.
        const int index = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        const DbValue& value = params[i];
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement, index, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(statement, index, *d);
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            // SQLITE_STATIC binds the caller's string without copying it, so `params` must outlive
            // the stepping; Execute and Query finish stepping before they return.
            rc = sqlite3_bind_text64(statement, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
        } else {
            // Any other alternative of DbValue is bound as NULL.
            rc = sqlite3_bind_null(statement, index);
        }
        if (rc != SQLITE_OK) {
            Fail(rc);
        }
    }
}

std::int64_t Connection::Execute(std::string_view sql, const Params& params) {
    sqlite3_stmt* statement = Prepare(sql).statement;
    // Declared before binding, so a bind or step that throws still resets the statement and clears
    // its bindings.
    StatementUse use(statement);
    Bind(statement, params);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) { // rows of a statement run for its effect are dropped
        rc = sqlite3_step(statement);
    }
    if (rc != SQLITE_DONE) {
        Fail(rc);
    }
    // sqlite3_changes64 counts the rows changed by the last INSERT, UPDATE or DELETE; other
    // statements leave the earlier count in place.
    return sqlite3_changes64(m_db);
}

Recordset Connection::Query(std::string_view sql, const Params& params) {
    CachedStatement& cached = Prepare(sql);
    sqlite3_stmt* statement = cached.statement;
    StatementUse use(statement);
    Bind(statement, params);
    // Column names are read before stepping, so a result with no rows still has them.
    const int columnCount = sqlite3_column_count(statement);
    std::vector<std::string> columns;
    columns.reserve(static_cast<std::size_t>(columnCount));
    for (int c = 0; c < columnCount; ++c) {
        const char* name = sqlite3_column_name(statement, c);
        columns.emplace_back(name ? name : "");
    }
    std::vector<DbValue> cells;
    // Reserves room for as many rows as the last run of the same text gave: 10 rows of 3 columns
    // reserve 30 cells.
    cells.reserve(cached.lastRows * static_cast<std::size_t>(columnCount));
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < columnCount; ++c) {
            // Each value is taken once and read as it stands: the connection has one thread at a
            // time, so the value needs no lock of its own.
            sqlite3_value* value = sqlite3_column_value(statement, c);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                cells.emplace_back(static_cast<std::int64_t>(sqlite3_value_int64(value)));
                break;
            case SQLITE_FLOAT:
                cells.emplace_back(sqlite3_value_double(value));
                break;
            case SQLITE_NULL:
                cells.emplace_back(nullptr);
                break;
            default: { // texts, and blobs read as their bytes
                const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
                const int size = sqlite3_value_bytes(value);
                // The byte count is used, so texts and blobs keep their zero bytes; an empty value
                // gives a null pointer and becomes an empty string.
                cells.emplace_back(std::in_place_type<std::string>, bytes ? bytes : "",
                                   static_cast<std::size_t>(size));
                break;
            }
            }
        }
    }
    if (rc != SQLITE_DONE) {
        Fail(rc);
    }
    // A statement with no columns records 0 rows, so no division by zero can happen.
    cached.lastRows = columnCount > 0 ? cells.size() / static_cast<std::size_t>(columnCount) : 0;
    return Recordset(std::move(columns), std::move(cells));
}

std::int64_t Connection::LastInsertRowId() const {
    if (m_db == nullptr) {
        throw DbError(DbError::kOwnError, "The database is not connected");
    }
    // The rowid of the last successful insert on this connection, or 0 if there has been none.
    return sqlite3_last_insert_rowid(m_db);
}

bool Connection::InTransaction() const noexcept {
    // Autocommit is off exactly while an explicit transaction is open, so this is true only
    // between BEGIN and its end.
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

} // namespace db
