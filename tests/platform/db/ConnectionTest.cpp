/*
 * Exercises the database layer on SQLite files. ConnectionString::Parse splits the provider, data
 * source, mode and password out of a key=value text. Connection::Open checks the provider against
 * its accepted list and opens an existing file without creating it. Execute and Query bind values
 * and return a count or a Recordset, and errors surface as DbError carrying the engine's result
 * code. Transaction, busy timeouts, the fold_case SQL function, the file-map and page-cache
 * settings and CreateDatabaseFile are covered too. Each test runs in a fresh scratch folder from
 * DbScratch, whose ConnectionStringFor builds the text that Open takes.
 */
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/TextFold.h"
#include "platform/db/Transaction.h"

#include "DbScratch.h"

#include "tests/support/SqliteSleepHook.h"

#include <sqlite3.h>

#include <filesystem>

namespace {

using db::Connection;
using db::DbError;

class ConnectionTest : public DbScratch {
protected:
    // Makes a file with one table t whose id is AUTOINCREMENT, so the first row gets id 1 and
    // later rows count up.
    void MakeDb(const std::string& path = "t.mdb") {
        db::CreateDatabaseFile(
            path, "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT '');");
    }
    std::int64_t Count(Connection& c, const std::string& table) {
        // Reads count(*) by name through the n alias.
        return db::AsInteger(c.Query("SELECT count(*) AS n FROM " + table).Field("n"));
    }
};

TEST(ConnectionStringTest, TakesProviderSourceAndPasswordWhateverTheCase) {
    const auto parts = db::ConnectionString::Parse(
        "Provider=Microsoft.ACE.OLEDB.12.0;data source=./orvex.mdb;Mode=ReadWrite|Share Deny None;"
        "Jet OLEDB:Database Password=p w=x;Persist Security Info=False");
    // Keys match in any case and any order. A value runs from the first = to the next ;, so the
    // password keeps its blank and its second =.
    EXPECT_EQ(parts.provider, "Microsoft.ACE.OLEDB.12.0");
    EXPECT_EQ(parts.dataSource, "./orvex.mdb");
    EXPECT_EQ(parts.mode, "ReadWrite|Share Deny None");
    EXPECT_EQ(parts.password, "p w=x");
}

TEST(ConnectionStringTest, QuotedPasswordsKeepSemicolonsQuotesAndBlanks) {
    // Each password goes through Quote and must come back exactly. The quoted value must not
    // swallow Data Source or the part after it.
    for (const std::string password : {"plain", "a;b", "say \"hi\"", "it's", " padded ", ""}) {
        SCOPED_TRACE(password);
        const auto parts = db::ConnectionString::Parse(
            "Provider=P;Data Source=x.mdb;Jet OLEDB:Database Password=" +
            db::ConnectionString::Quote(password) + ";Persist Security Info=False");
        EXPECT_EQ(parts.password, password);
        EXPECT_EQ(parts.dataSource, "x.mdb");
    }
}

TEST(ConnectionStringTest, RefusesTextsWithoutSourceOrWithBareParts) {
    // Three refusals: no Data Source, a part with no =, and a quote that is never closed.
    EXPECT_THROW(db::ConnectionString::Parse("Provider=x;"), DbError);
    EXPECT_THROW(db::ConnectionString::Parse("Provider=x;Data Source=a;junk"), DbError);
    EXPECT_THROW(db::ConnectionString::Parse("Provider=x;Data Source=\"a;b"), DbError);
}

TEST_F(ConnectionTest, OpenFailsWithoutCreatingForMissingForeignAndReadOnlyFiles) {
    // Four files Open must refuse: one that does not exist, text that is not a database, a file
    // the owner cannot write (opened in ReadWrite mode), and a folder.
    Put("text.mdb", "This is not a database file, just some words that fill the first page.");
    MakeDb("ro.mdb");
    std::filesystem::permissions("ro.mdb",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    std::filesystem::create_directory("folder.mdb");
    for (const char* path : {"missing.mdb", "text.mdb", "ro.mdb", "folder.mdb"}) {
        SCOPED_TRACE(path);
        Connection c;
        EXPECT_THROW(c.Open(ConnectionStringFor(path)), DbError);
        EXPECT_FALSE(c.IsOpen());
    }
    // Open must not create the missing file.
    EXPECT_FALSE(std::filesystem::exists("missing.mdb"));
}

TEST_F(ConnectionTest, OnlyAvailableProvidersOpenAndAnyOfThemReachesTheFile) {
    MakeDb();
    // This connection accepts one provider only; any other provider is refused and leaves the
    // connection closed.
    Connection onlyAce({db::kProviderAce12});
    EXPECT_THROW(onlyAce.Open(ConnectionStringFor("t.mdb", db::kProviderJet40)), DbError);
    EXPECT_FALSE(onlyAce.IsOpen());
    // Provider names compare without regard to case, and Provider() returns the text as it was
    // written in the connection string.
    onlyAce.Open(ConnectionStringFor("t.mdb", "microsoft.ace.oledb.12.0"));
    EXPECT_TRUE(onlyAce.IsOpen());
    EXPECT_EQ(onlyAce.Provider(), "microsoft.ace.oledb.12.0");

    for (const auto& provider : db::DefaultProviders()) {
        Connection c;
        c.Open(ConnectionStringFor("t.mdb", provider));
        EXPECT_EQ(Count(c, "t"), 0);
    }
}

TEST_F(ConnectionTest, BoundValuesAreStoredAsTheyStand) {
    MakeDb();
    Connection c;
    c.Open(ConnectionStringFor("t.mdb"));
    // Texts that would change a statement if pasted into SQL, plus non-ASCII and empty text. Bound
    // as values, each must be stored and read back byte for byte.
    const std::string hostile[] = {
        "O'Brien", "x'); DROP TABLE t;--", "' OR '1'='1", "#2024-01-01 00:00:00#", "now()", "Zoë Müller 山田",
        ""};
    for (const auto& text : hostile) {
        EXPECT_EQ(c.Execute("INSERT INTO t (name) VALUES (?)", {text}), 1);
        const db::Recordset back = c.Query("SELECT name FROM t WHERE id = ?", {c.LastInsertRowId()});
        ASSERT_FALSE(back.IsEOF());
        // Field names match without regard to case, so NAME finds the name column.
        EXPECT_EQ(db::AsText(back.Field("NAME")), text);
    }
    EXPECT_EQ(Count(c, "t"), 7);
    // The quote-laden text is compared as a literal value, so it matches exactly one row instead
    // of every row.
    EXPECT_EQ(c.Query("SELECT id FROM t WHERE name = ?", {std::string("' OR '1'='1")}).RowCount(), 1u);
}

TEST_F(ConnectionTest, FoldCaseLowersEveryLetterAndKeepsOtherBytes) {
    MakeDb();
    Connection c;
    c.Open(ConnectionStringFor("t.mdb"));
    // Each case is checked in C++ through FoldCase and in SQL through fold_case, and the two must
    // agree.
    const std::pair<std::string, std::string> cases[] = {
        {"ÅNGSTRÖM Zoë", "ångström zoë"},
        {"ÆRØ Øyvind", "ærø øyvind"},
        {"ΑΘΗΝΑ", "αθηνα"},
        {"ЖУКОВ", "жуков"},
        {"Berg-O\"Brien 12", "berg-o\"brien 12"},
        {"", ""},
        // Bytes that are no UTF-8 character pass unchanged: a cut sequence, a stray byte, an
        // overlong form, an encoded surrogate.
        {"A\xC3", "a\xC3"},
        {"\xFF\xFE", "\xFF\xFE"},
        {"\xC0\xAF", "\xC0\xAF"},
        {"\xED\xA0\x80", "\xED\xA0\x80"},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(db::FoldCase(text), folded) << text;
        const db::Recordset back = c.Query("SELECT fold_case(?) AS f", {text});
        EXPECT_EQ(db::AsText(back.Field("f")), folded) << text;
    }
    // NULL stays NULL instead of turning into empty text.
    EXPECT_TRUE(db::IsNull(c.Query("SELECT fold_case(NULL) AS f").Field("f")));
    // A column's NOCASE collation ignores the case of ASCII letters only; folded texts match.
    c.Execute("INSERT INTO t (name) VALUES (?)", {std::string("Ångström")});
    // SQLite's built-in NOCASE keeps Å and å apart, while folding both sides makes them match.
    EXPECT_EQ(c.Query("SELECT id FROM t WHERE name = ? COLLATE NOCASE", {std::string("ångström")}).RowCount(),
              0u);
    EXPECT_EQ(c.Query("SELECT id FROM t WHERE fold_case(name) = fold_case(?)", {std::string("ÅNGSTRÖM")})
                  .RowCount(),
              1u);
}

TEST_F(ConnectionTest, RefusesStackedStatementsAndRunsNoneOfThem) {
    MakeDb();
    Connection c;
    c.Open(ConnectionStringFor("t.mdb"));
    EXPECT_THROW(c.Execute("INSERT INTO t (name) VALUES ('a'); DROP TABLE t"), DbError);
    EXPECT_THROW(c.Query("SELECT 1; SELECT 2"), DbError);
    EXPECT_THROW(c.Execute("INSERT INTO t (name) VALUES ('a');; garbage"), DbError);
    // The table survives the DROP attempt and Count reports 0, so nothing in a multi-statement
    // text ran, not even the INSERT before the semicolon.
    EXPECT_EQ(Count(c, "t"), 0);
    // A closing semicolon, blanks and a trailing comment are one statement.
    EXPECT_NO_THROW(c.Execute("INSERT INTO t (name) VALUES ('a');  -- note\n"));
    EXPECT_EQ(Count(c, "t"), 1);
}

TEST_F(ConnectionTest, ReportsEngineFailuresAndWrongValueCounts) {
    MakeDb();
    Connection c;
    c.Open(ConnectionStringFor("t.mdb"));
    try {
        c.Query("SELECT something FROM nowhere");
        FAIL() << "no error";
    } catch (const DbError& e) {
        // Code() holds the extended result code, and its low byte is the primary code.
        EXPECT_EQ(e.Code() & 0xff, SQLITE_ERROR);
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos);
    }
    // A placeholder with no value and a placeholder with two values are both refused.
    EXPECT_THROW(c.Execute("INSERT INTO t (name) VALUES (?)"), DbError);
    EXPECT_THROW(c.Execute("INSERT INTO t (name) VALUES (?)", {std::string("a"), std::string("b")}), DbError);
    Connection closed;
    // A connection that was never opened throws rather than running anything.
    EXPECT_THROW(closed.Execute("SELECT 1"), DbError);
}

TEST_F(ConnectionTest, RecordsetsCountMoveBackAndStayOpenTogether) {
    MakeDb();
    Connection c;
    c.Open(ConnectionStringFor("t.mdb"));
    for (const char* name : {"a", "b", "c"}) {
        c.Execute("INSERT INTO t (name) VALUES (?)", {std::string(name)});
    }
    db::Recordset first = c.Query("SELECT id, name FROM t ORDER BY id");
    // Both recordsets stay open on the same connection, and RowCount is known before any row is
    // read.
    db::Recordset second = c.Query("SELECT name FROM t WHERE id > ? ORDER BY id DESC", {std::int64_t{1}});
    EXPECT_EQ(first.RowCount(), 3u);
    EXPECT_EQ(second.RowCount(), 2u);
    while (!first.IsEOF()) {
        first.MoveNext();
    }
    // Moving past the end does not throw, but reading a field there does.
    first.MoveNext();
    EXPECT_THROW(first.Field("name"), DbError);
    first.MoveFirst();
    EXPECT_EQ(db::AsText(first.Field("name")), "a");
    EXPECT_EQ(db::AsText(second.Field("name")), "c");
    // Only selected columns can be read, and id was not selected in the second query.
    EXPECT_THROW(second.Field("id"), DbError);

    const db::Recordset none = c.Query("SELECT id FROM t WHERE id > 100");
    EXPECT_TRUE(none.IsEOF());
    EXPECT_EQ(none.RowCount(), 0u);
    // An empty result still knows its columns.
    EXPECT_EQ(none.ColumnIndex("id"), 0);
}

TEST_F(ConnectionTest, TransactionRollsBackUnlessCommitted) {
    MakeDb();
    Connection c;
    c.Open(ConnectionStringFor("t.mdb"));
    {
        // Leaving the scope without Commit rolls the insert back.
        db::Transaction t(c);
        c.Execute("INSERT INTO t (name) VALUES ('gone')");
    }
    EXPECT_FALSE(c.InTransaction());
    {
        db::Transaction t(c);
        c.Execute("INSERT INTO t (name) VALUES ('kept')");
        t.Commit();
    }
    EXPECT_EQ(Count(c, "t"), 1);
    EXPECT_EQ(db::AsText(c.Query("SELECT name FROM t").Field("name")), "kept");
}

TEST_F(ConnectionTest, WriteTransactionFailsAtOnceWhileAnotherConnectionHoldsTheLock) {
    MakeDb();
    Connection holder;
    holder.Open(ConnectionStringFor("t.mdb"));
    Connection c;
    c.Open(ConnectionStringFor("t.mdb"));
    // A zero busy timeout makes a locked database fail at once instead of retrying.
    c.SetBusyTimeout(0);
    holder.Execute("BEGIN EXCLUSIVE");
    try {
        // The Transaction constructor itself throws SQLITE_BUSY while the holder's exclusive lock
        // stands.
        db::Transaction t(c);
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Code() & 0xff, SQLITE_BUSY);
    }
    holder.Execute("ROLLBACK");
    // Once the lock is gone, a transaction begins and commits.
    EXPECT_NO_THROW(db::Transaction(c).Commit());
}

TEST_F(ConnectionTest, OpenWaitsForALockHeldForAMomentElsewhere) {
    MakeDb();
    Connection holder;
    holder.Open(ConnectionStringFor("t.mdb"));
    holder.Execute("BEGIN EXCLUSIVE"); // not even a read gets through
    // The holder lets go while the opening connection waits.
    testsupport::SqliteSleepHook hook([&] {
        if (holder.InTransaction()) {
            holder.Execute("ROLLBACK");
        }
    });
    {
        Connection c; // the default wait
        EXPECT_NO_THROW(c.Open(ConnectionStringFor("t.mdb")));
        EXPECT_TRUE(c.IsOpen());
        EXPECT_EQ(Count(c, "t"), 0);
    }
    // At least one sleep shows that Open itself met the lock and waited through its busy timeout.
    EXPECT_GE(hook.Sleeps(), 1) << "the open never met the lock";

    // Without a wait the same lock fails the open at once.
    holder.Execute("BEGIN EXCLUSIVE");
    Connection impatient;
    // The timeout is set before Open and applies to the open itself.
    impatient.SetBusyTimeout(0);
    try {
        impatient.Open(ConnectionStringFor("t.mdb"));
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Code() & 0xff, SQLITE_BUSY);
    }
    // A failed open leaves the connection closed.
    EXPECT_FALSE(impatient.IsOpen());
    holder.Execute("ROLLBACK");
}

// Pages are read through a map of the file and a page cache of the layer's sizes; what another
// connection writes meanwhile, a changed row and the file grown past what was read, shows at the
// next read.
TEST_F(ConnectionTest, ReadsThroughTheFileMapAndSeesWhatAnotherConnectionWrites) {
    MakeDb();
    Connection reader;
    reader.Open(ConnectionStringFor("t.mdb"));
    // A negative cache_size is how SQLite gives the size in KiB rather than in pages.
    EXPECT_EQ(db::AsInteger(reader.Query("PRAGMA mmap_size").Field(0)), db::kFileMapBytes);
    EXPECT_EQ(db::AsInteger(reader.Query("PRAGMA cache_size").Field(0)), -db::kPageCacheKiB);
    Connection writer;
    writer.Open(ConnectionStringFor("t.mdb"));
    writer.Execute("INSERT INTO t (name) VALUES ('first')");
    EXPECT_EQ(Count(reader, "t"), 1);
    const auto before = std::filesystem::file_size("t.mdb");
    {
        db::Transaction t(writer);
        writer.Execute("UPDATE t SET name = 'changed' WHERE id = 1");
        // 500 rows of 400 bytes each, about 200000 bytes, grow the file by more than 100000 bytes,
        // past the part the reader had read.
        for (int i = 0; i < 500; ++i) {
            writer.Execute("INSERT INTO t (name) VALUES (?)", {std::string(400, 'x')});
        }
        t.Commit();
    }
    EXPECT_GT(std::filesystem::file_size("t.mdb"), before + 100000);
    EXPECT_EQ(Count(reader, "t"), 501);
    EXPECT_EQ(db::AsText(reader.Query("SELECT name FROM t WHERE id = 1").Field("name")), "changed");
    // Ids start at 1, so id 501 is the last of the 500 inserts that follow the first row.
    EXPECT_EQ(db::AsText(reader.Query("SELECT name FROM t WHERE id = 501").Field("name")),
              std::string(400, 'x'));
}

TEST_F(ConnectionTest, CreatingNeverOverwritesAndLeavesNothingOnFailure) {
    Put("old.mdb", "keep me");
    // An existing file is refused and left as it was.
    EXPECT_THROW(db::CreateDatabaseFile("old.mdb", "CREATE TABLE x (a);"), DbError);
    EXPECT_EQ(Get("old.mdb"), "keep me");
    // The schema fails at its second statement, and afterwards neither bad.mdb nor bad.mdb.new may
    // remain.
    EXPECT_THROW(db::CreateDatabaseFile("bad.mdb", "CREATE TABLE x (a); THIS IS NOT SQL;"), DbError);
    EXPECT_FALSE(std::filesystem::exists("bad.mdb"));
    EXPECT_FALSE(std::filesystem::exists("bad.mdb.new"));
}

} // namespace
