// CPatientDb: connection, statements and queries. The record changes, the load, the searches and
// the dispatcher live in PatientDbWrite.cpp, PatientDbLoad.cpp, PatientDbSearch.cpp and
// PatientDbDispatch.cpp.
#include "records/PatientDb.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProgramFiles.h"

namespace {

using profile::kSettingsFile;

// The columns the statements name; a file whose tables lack one of them is not ours.
constexpr const char* kSchemaProbes[] = {
    "SELECT PatientID, FirstName, LastName, PatientNo, PComments, PCreatedOn, PDeleted FROM Patient LIMIT 0",
    "SELECT StudyID, PatientID, StudyDate, StudyNo, AccessionNo, SAlignment, SDescription, SComments, "
    "SPhysician,"
    " SDeleted FROM Study LIMIT 0",
    "SELECT ImageID, StudyID, PatientID, ImageType, AcquireMode, ILocation, IComments, ImageDate, "
    "IModifyDate,"
    " IDeleted FROM [Image] LIMIT 0",
};

// Counts the three table names in sqlite_master and then runs each LIMIT 0 probe; a probe naming a
// missing column throws from Query, which fails the connection like any open error.
void VerifySchema(db::Connection& connection) {
    const db::Recordset tables = connection.Query("SELECT count(*) AS n FROM sqlite_master WHERE type = "
                                                  "'table' AND name IN ('Patient', 'Study', 'Image')");
    // Any count but 3 fails, e.g. a database holding only Patient and Study counts 2.
    if (db::AsInteger(tables.Field("n")) != 3) {
        throw db::DbError(db::DbError::kOwnError, "The database lacks the tables Patient, Study and Image");
    }
    for (const char* probe : kSchemaProbes) {
        connection.Query(probe);
    }
}

} // namespace

std::string DbConnectionString(const std::string& provider, const std::string& password) {
    return "Provider=" + provider + ";Data Source=" + kDbFileName +
           ";Mode=ReadWrite|Share Deny None;Jet OLEDB:Database Password=" +
           db::ConnectionString::Quote(password) + ";Persist Security Info=False";
}

CPatientDb::CPatientDb() : CPatientDb(db::DefaultProviders()) {}

CPatientDb::CPatientDb(std::vector<std::string> availableProviders)
    : m_providers(std::move(availableProviders)) {}

CPatientDb::~CPatientDb() {
    Close();
    m_pRecordset.reset();
}

bool CPatientDb::Connect(const ConnectFailureHandler& onFailure) {
    // Closing first means a reconnect never keeps the old connection alive, even when every
    // attempt fails.
    Close();
    // The password is a setting; the SQLite layer accepts it and has no use for it.
    const std::string password = profile::ReadString(kSettingsFile, "Setting", "DbPassword", "");
    // Providers are tried in this fixed order and the first whose open and schema check both
    // succeed wins; each failure overwrites m_lastConnectError, so it ends up holding the last
    // attempt's message.
    for (const char* provider : {db::kProviderJet40, db::kProviderAce12, db::kProviderJet351}) {
        auto connection = std::make_unique<db::Connection>(m_providers);
        connection->SetBusyTimeout(m_busyTimeoutMs); // before the open, whose first read may wait
        try {
            connection->Open(DbConnectionString(provider, password));
            VerifySchema(*connection);
            // The connection is kept only after verification, so a file failing the schema check
            // leaves the object unconnected.
            m_pConnection = std::move(connection);
            // A fresh, empty row set replaces any left from an earlier connection.
            m_pRecordset = std::make_shared<db::Recordset>();
            m_lastConnectError.clear();
            return true;
        } catch (const db::DbError& error) {
            m_lastConnectError = error.what();
        }
    }
    if (onFailure) {
        onFailure(kDbConnectFailedMessage);
    }
    return false;
}

void CPatientDb::Close() {
    if (m_pConnection) {
        m_pConnection->Close();
        m_pConnection.reset();
    }
}

bool CPatientDb::IsConnected() const {
    // Both the pointer and the open state must hold, so a connection that is no longer open counts
    // as not connected.
    return m_pConnection && m_pConnection->IsOpen();
}

std::string CPatientDb::ProviderInUse() const {
    return IsConnected() ? m_pConnection->Provider() : std::string();
}

void CPatientDb::SetBusyTimeout(int milliseconds) {
    // Stored so that the next Connect applies it too; a live connection gets it at once.
    m_busyTimeoutMs = milliseconds;
    if (m_pConnection) {
        m_pConnection->SetBusyTimeout(milliseconds);
    }
}

void CPatientDb::SetClock(Clock clock) {
    m_clock = std::move(clock);
}

DbDateTime CPatientDb::Now() const {
    // Without a clock set, the local time is read anew on each call.
    return m_clock ? m_clock() : CurrentLocalDateTime();
}

db::Connection& CPatientDb::Db() {
    // Every statement goes through here, so a call before Connect or after Close throws DbError
    // rather than dereferencing null.
    if (!IsConnected()) {
        throw db::DbError(db::DbError::kOwnError, "The database is not connected");
    }
    return *m_pConnection;
}

void CPatientDb::ExecuteSql(std::string sql, const db::Params& params) {
    Db().Execute(sql, params);
}

std::uint32_t CPatientDb::OpenQuery(std::string sql, const db::Params& params) {
    // The previous row set is replaced only after the query succeeds; a failing query throws and
    // leaves it in place.
    m_pRecordset = std::make_shared<db::Recordset>(Db().Query(sql, params));
    return static_cast<std::uint32_t>(m_pRecordset->RowCount());
}
