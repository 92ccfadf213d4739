/*
 * Tests how CPatientDb connects. Each bad file gives one fixed message through the callback,
 * leaves the object unconnected and records an error text, and connecting never creates a missing
 * file. Providers are tried in a set order until one works. Close is harmless when repeated, and
 * queries afterwards throw. A brief exclusive lock held by another connection is waited out, and a
 * password setting stays whole inside the built connection string.
 */
#include "RecordsScratch.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include "tests/support/SqliteSleepHook.h"

namespace {

class ConnectTest : public RecordsScratch {};

TEST_F(ConnectTest, FailsForMissingForeignTablelessAndReadOnlyFiles) {
    struct Case {
        const char* name;
        void (*make)();
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"not a database", [] { testsupport::WriteFile(kDbFileName, std::string(4096, 'z')); }},
        {"no tables", [] { db::CreateDatabaseFile(kDbFileName, "CREATE TABLE Other (a);"); }},
        {"one table missing",
         [] { db::CreateDatabaseFile(kDbFileName, "CREATE TABLE Patient (a); CREATE TABLE Study (b);"); }},
        {"read-only",
         [] {
             MakeDatabase();
             // Owner read permission alone makes the file read-only, so connecting fails.
             std::filesystem::permissions(kDbFileName, std::filesystem::perms::owner_read);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps each case from inheriting the previous case's file.
        std::filesystem::remove(kDbFileName);
        c.make();
        CPatientDb database;
        std::vector<std::string> shown;
        EXPECT_FALSE(database.Connect([&](const std::string& message) { shown.push_back(message); }));
        EXPECT_FALSE(database.IsConnected());
        // A failed connect must report exactly one message, whatever the cause.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Database cannot be connected, program will be terminated!");
        EXPECT_FALSE(database.LastConnectError().empty());
    }
    std::filesystem::remove(kDbFileName);
    CPatientDb database;
    database.Connect();
    // Connecting to a missing file must leave it missing.
    EXPECT_FALSE(std::filesystem::exists(kDbFileName)) << "connecting created the file";
}

// The first installed provider in the preference order is used. With both Ace12 and Jet351
// installed, Ace12 wins. With none installed, or only unknown ones, connecting fails with one
// message and an empty `ProviderInUse`.
TEST_F(ConnectTest, FallsBackThroughTheProvidersSilently) {
    MakeDatabase();
    struct Case {
        std::vector<std::string> installed;
        const char* used;
    };
    const Case cases[] = {
        {db::DefaultProviders(), db::kProviderJet40},
        {{db::kProviderAce12, db::kProviderJet351}, db::kProviderAce12},
        {{db::kProviderJet351}, db::kProviderJet351},
        {{}, ""},
        {{"Some.Other.Provider"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        CPatientDb database(c.installed);
        int failures = 0;
        const bool connected = database.Connect([&](const std::string&) { ++failures; });
        // An empty `used` marks a case expected to fail.
        EXPECT_EQ(connected, std::string(c.used) != "");
        EXPECT_EQ(failures, connected ? 0 : 1);
        EXPECT_EQ(database.ProviderInUse(), c.used);
    }
}

TEST_F(ConnectTest, BuiltObjectIsNotConnectedAndClosingTwiceDoesNothing) {
    MakeDatabase();
    CPatientDb database;
    EXPECT_FALSE(database.IsConnected());
    database.Close();
    ASSERT_TRUE(database.Connect());
    EXPECT_EQ(database.OpenQuery("SELECT PatientID FROM Patient"), 0u);
    database.Close();
    database.Close();
    EXPECT_FALSE(database.IsConnected());
    // After Close, a query throws `db::DbError` instead of reopening the connection.
    EXPECT_THROW(database.OpenQuery("SELECT 1"), db::DbError);
}

TEST_F(ConnectTest, DatabaseLockedForAMomentByAnotherProgramStillConnects) {
    MakeDatabase();
    db::Connection other;
    other.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(kDbFileName));
    // The other connection holds an exclusive transaction, so the first attempt to connect finds
    // the database busy.
    other.Execute("BEGIN EXCLUSIVE");
    // Each time SQLite sleeps while waiting, the hook rolls back the other transaction if it is
    // still open. This lets the waiting connect succeed on the first provider.
    testsupport::SqliteSleepHook hook([&] {
        if (other.InTransaction()) {
            other.Execute("ROLLBACK"); // the other program finishes its write
        }
    });
    CPatientDb database;
    std::vector<std::string> shown;
    EXPECT_TRUE(database.Connect([&](const std::string& message) { shown.push_back(message); }));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(database.ProviderInUse(), db::kProviderJet40) << "the first provider waits, it does not fail";
    EXPECT_GE(hook.Sleeps(), 1);
    database.Close();
}

TEST_F(ConnectTest, PasswordSettingIsAcceptedByTheLayer) {
    // Whatever the password holds, it stays the password: it cannot end its part early or name
    // another file.
    const std::string passwords[] = {
        "abc;def", "x;Data Source=elsewhere.mdb", "say \"hi\"", "it's", " padded ", ""};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        // Each password, including ones with ';', quotes, spaces or nothing at all, must parse
        // back unchanged. The data source, provider and mode must stay as built.
        const auto parts = db::ConnectionString::Parse(DbConnectionString(db::kProviderAce12, password));
        EXPECT_EQ(parts.password, password);
        EXPECT_EQ(parts.dataSource, kDbFileName);
        EXPECT_EQ(parts.provider, db::kProviderAce12);
        EXPECT_EQ(parts.mode, "ReadWrite|Share Deny None");
    }

    // The setting reaches the connection whole: a password that would name another file,
    // taken as text, still opens "./orvex.mdb".
    MakeDatabase();
    // This password imitates a second Data Source. Connecting must still open the local database
    // and never create elsewhere.mdb.
    testsupport::WriteFile("orvex.ini",
                           "[Setting]\r\nLanguage=English\r\nDbPassword=x;Data Source=elsewhere.mdb\r\n");
    CPatientDb database;
    EXPECT_TRUE(database.Connect()) << database.LastConnectError();
    EXPECT_EQ(database.ProviderInUse(), db::kProviderJet40);
    EXPECT_FALSE(std::filesystem::exists("elsewhere.mdb"));
}

} // namespace
