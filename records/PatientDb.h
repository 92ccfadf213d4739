#pragma once
// CPatientDb: the workstation's only access to its database "./orvex.mdb" (tables Patient, Study
// and [Image]). It owns one connection and the row set of its latest query and carries the
// inserts, updates, soft deletes, the patient load, the searches and the request dispatcher.
//
// Connecting: building the object connects nothing (the communication object keeps one that is
// never connected). The start-up calls Connect() once:
//
//     if (!g_patientDb.Connect(onFailure)) ...
//
// Connect tries the three providers in order; when none opens the file it calls `onFailure` with
// kDbConnectFailedMessage and returns false. The caller shows that message (message box with an
// OK button) and ends the process with kDbConnectFailedExitCode; `onFailure` may do both itself.
// A missing file, a file that is not a database, a database without the tables Patient, Study and
// [Image], and a file that would open read-only all fail the connection. Opening never creates
// the file. The password is the setting DbPassword of [Setting] of the settings file (empty when
// absent); it is passed to the database layer, whose SQLite files carry no password.
//
// After Connect, every failing statement raises db::DbError; DoDbRequest is where it is caught.

#include "records/DbDateTime.h"
#include "records/DbFileList.h"
#include "records/ImageRecord.h"
#include "records/PatientRecord.h"
#include "records/SearchCriteria.h"
#include "records/StudyRecord.h"

#include "platform/db/DbValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {
class Connection;
class Recordset;
} // namespace db

class DbMessage;
class DbReply;

inline constexpr const char* kDbConnectFailedMessage =
    "Database cannot be connected, program will be terminated!";
inline constexpr int kDbConnectFailedExitCode = 1;
inline constexpr const char* kDbFileName = "./orvex.mdb";

class CPatientDb {
public:
    using ConnectFailureHandler = std::function<void(const std::string& message)>;
    using Clock = std::function<DbDateTime()>;

    // Builds the object without connecting; every provider counts as installed.
    CPatientDb();
    // The same, with only `availableProviders` installed (a test simulates missing providers).
    explicit CPatientDb(std::vector<std::string> availableProviders);
    virtual ~CPatientDb();
    CPatientDb(const CPatientDb&) = delete;
    CPatientDb& operator=(const CPatientDb&) = delete;

    // Opens "./orvex.mdb" with the first provider that succeeds. True when connected; on total
    // failure `onFailure` (when given) receives kDbConnectFailedMessage, and false is returned.
    bool Connect(const ConnectFailureHandler& onFailure = {});
    // Closes the connection; does nothing without one (a second Close included).
    void Close();
    bool IsConnected() const;
    // The provider name that opened the file; empty when not connected.
    std::string ProviderInUse() const;
    // Why the last Connect failed (the engine's message of the last attempt).
    const std::string& LastConnectError() const { return m_lastConnectError; }

    // How long a statement waits for another program's lock before it fails (default 2000 ms).
    void SetBusyTimeout(int milliseconds);
    // The source of "now" for the stamps of the requests (default: the local clock).
    void SetClock(Clock clock);
    DbDateTime Now() const;

    // Runs a statement that returns no rows, with its values bound.
    void ExecuteSql(std::string sql, const db::Params& params = {});
    // Runs a query; its rows become the current row set, left on its first row. Returns the count.
    std::uint32_t OpenQuery(std::string sql, const db::Params& params = {});

    // Record changes. Each insert returns the new row's id, taken from the insert itself.
    std::int32_t InsertPatient(const PatientRecord& patient);
    std::int32_t InsertStudy(const StudyRecord& study);
    std::int32_t InsertImage(const ImageRecord& image);
    void UpdatePatient(const PatientRecord& patient);
    void UpdateImage(const ImageRecord& image);
    void TouchImage(std::int32_t imageId, const DbDateTime& modified);
    void DeletePatient(std::int32_t patientId);
    void DeleteImage(std::int32_t imageId);

    // The load reply (type 9) for a patient: its 50 newest live studies and their live images.
    // `imagesOffset` receives the offset of the first image record in the block, `imageCount` m.
    // A live study `alsoStudyId` of the patient older than those comes along with its images, as
    // the first of 51 studies.
    DbReply LoadPatientStudies(std::int32_t patientId, std::size_t* imagesOffset = nullptr,
                               std::uint32_t* imageCount = nullptr, std::int32_t alsoStudyId = 0);
    // The search replies: type 11, and types 10 and 12 (at most 500 rows each).
    DbReply SearchPatients(const SearchCriteria& criteria);
    DbReply SearchPatientsAllStudies(const SearchCriteria& criteria);

    // Runs one request block in one transaction and hands back its reply block. A type outside
    // 1 to 12, or a block too short for its type, runs nothing and leaves `reply` as it was.
    void HandleRequest(DbMessage& message, std::unique_ptr<DbReply>& reply, DbFileList* fileList = nullptr);

    static constexpr std::uint32_t kMaxLoadedStudies = 50;
    static constexpr std::uint32_t kMaxSearchRows = 500;

private:
    db::Connection& Db();
    // Whether the criteria match so many studies that the study search walks the patients in
    // list order instead of collecting the matching ones.
    bool ManyStudiesMatch(const SearchCriteria& criteria);
    void RunRequest(DbMessage& message, std::unique_ptr<DbReply>& reply, DbFileList* fileList);

    std::unique_ptr<db::Connection> m_pConnection;
    std::shared_ptr<db::Recordset> m_pRecordset;
    std::vector<std::string> m_providers;
    std::string m_lastConnectError;
    int m_busyTimeoutMs = 2000;
    Clock m_clock;
};

// The connection string Connect opens "./orvex.mdb" with through `provider`: read-write and shared,
// with the password quoted, so that no character of it can change the other parts.
std::string DbConnectionString(const std::string& provider, const std::string& password);

// The process's working instance; the start-up connects it, the exit closes it.
extern CPatientDb g_patientDb;
