#pragma once
// One connection to a database file, in place of an ADO Connection with the Jet/ACE providers.
// Every provider name maps to the SQLite engine; which names count as installed is given to the
// constructor, so a missing provider can be simulated. Values always reach a statement as bound
// parameters (markers '?'); a text that holds a second statement after the first is refused.
// A connection is used by one thread at a time, so it takes no lock of its own on each call.

#include "platform/db/DbValue.h"
#include "platform/db/Recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The provider names the workstation tries, in its order; all of them are available by default.
inline constexpr const char* kProviderJet40 = "Microsoft.Jet.OLEDB.4.0";
inline constexpr const char* kProviderAce12 = "Microsoft.ACE.OLEDB.12.0";
inline constexpr const char* kProviderJet351 = "Microsoft.Jet.OLEDB.3.51";

// Every open connection offers the SQL function fold_case(text) (FoldCase of TextFold.h), so a
// comparison can ignore letter case beyond ASCII, which the columns' NOCASE collation does not.
inline constexpr const char* kFoldCaseFunction = "fold_case";
std::vector<std::string> DefaultProviders();

// What each open connection reads the file through: a page cache of this many KiB, and a map of
// at most this many bytes of the file, which spares a copy of every page read and stays consistent
// under the engine's locks when another program writes the file.
inline constexpr int kPageCacheKiB = 16 * 1024;
inline constexpr std::int64_t kFileMapBytes = std::int64_t{256} << 20;

class Connection {
public:
    explicit Connection(std::vector<std::string> availableProviders = DefaultProviders());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file named by Data Source, read-write and shared. Never creates the file. Throws
    // DbError when the provider is not available, the file is missing, is not a database, or can
    // only be opened read-only (including a file with no write permission bits). The password is
    // accepted and not checked: SQLite files carry none.
    void Open(const std::string& connectionString);
    // Closes the connection; does nothing when none is open.
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_db != nullptr; }
    const std::string& Provider() const noexcept { return m_provider; }

    // Milliseconds to wait for a lock held by another connection before a statement fails
    // (default kDefaultBusyTimeoutMs). Set before Open, it covers Open's own first read too.
    void SetBusyTimeout(int milliseconds);

    static constexpr int kDefaultBusyTimeoutMs = 2000;

    // Runs a statement that returns no rows; returns the number of rows it changed.
    std::int64_t Execute(std::string_view sql, const Params& params = {});
    // Runs a query and reads all its rows (room for as many as its last run gave is made at once).
    Recordset Query(std::string_view sql, const Params& params = {});
    // The id of the row inserted last on this connection.
    std::int64_t LastInsertRowId() const;
    bool InTransaction() const noexcept;

private:
    struct StatementCache;
    struct CachedStatement;

    [[noreturn]] void Fail(int code) const;
    CachedStatement& Prepare(std::string_view sql);
    void Bind(sqlite3_stmt* statement, const Params& params);

    std::vector<std::string> m_available;
    std::string m_provider;
    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
    std::unique_ptr<StatementCache> m_cache;
};

} // namespace db
