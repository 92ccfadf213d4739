// The requests a user waits for, on the practice-sized database of PracticeDatabase.h.
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"

#include "platform/db/Connection.h"

#include "PracticeDatabase.h"
#include "bench/support/SettingsWithAccessTimes.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using benchdb::Database;

void Run(benchmark::State& state, DbRequest& request, std::size_t (*count)(const DbRequest&)) {
    Database();
    std::size_t rows = 0;
    for (auto _ : state) {
        DbRequest r = request;
        if (!DoDbRequest(r)) {
            state.SkipWithError("request failed");
            return;
        }
        rows = count(r);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

std::size_t ListCount(const DbRequest& r) {
    return r.results->GetCount();
}

void BM_TodayList(benchmark::State& state) {
    CSearchResultList list;
    DbRequest r{};
    r.type = DBREQ_TODAY;
    r.results = &list;
    Run(state, r, ListCount);
}

void BM_SearchPatientsByLastName(benchmark::State& state) {
    CSearchResultList list;
    DbRequest r{};
    r.type = DBREQ_SEARCH_PATIENT;
    r.criteria.LastName = "Last1234";
    r.results = &list;
    Run(state, r, ListCount);
}

// The today list's statement (the few-matches plan of the study search, for the day the practice
// database's clock stands on) straight through the SQLite C API on a connection of its own:
// prepared once, then bound, stepped and every column read. What the request adds to the engine's
// own work is its time over this one's. The connection is opened either as the database layer
// opens its own (no lock per call, its page cache and map of the file) or with the engine's
// defaults (`range(0)` 0).
constexpr const char* kTodayStatement =
    "SELECT p.PatientID AS PatientID, p.FirstName AS FirstName, p.LastName AS LastName,"
    " p.PatientNo AS PatientNo, p.PComments AS PComments, p.PCreatedOn AS PCreatedOn, s.StudyID AS StudyID,"
    " s.StudyDate AS StudyDate, s.StudyNo AS StudyNo, s.AccessionNo AS AccessionNo,"
    " s.SAlignment AS SAlignment, s.SDescription AS SDescription, s.SComments AS SComments,"
    " s.SPhysician AS SPhysician, CASE WHEN 1 AND s.StudyDate >= ? AND s.StudyDate <= ? THEN 1 ELSE 0 END"
    " AS resultFlag FROM (SELECT DISTINCT p2.PatientID AS MatchID, p2.FirstName, p2.LastName FROM Patient"
    " AS p2 INNER JOIN Study AS s2 ON p2.PatientID = s2.PatientID WHERE p2.PDeleted = 0 AND"
    " s2.SDeleted = 0 AND s2.StudyDate >= ? AND s2.StudyDate <= ? ORDER BY p2.FirstName, p2.LastName,"
    " p2.PatientID LIMIT ?) AS m CROSS JOIN Patient AS p ON p.PatientID = m.MatchID CROSS JOIN Study AS s"
    " ON s.PatientID = p.PatientID WHERE s.SDeleted = 0 ORDER BY p.FirstName, p.LastName, p.PatientID,"
    " s.StudyID DESC LIMIT ?";

class TodayStatement {
public:
    explicit TodayStatement(bool asConnection) {
        const std::string sizes = "PRAGMA cache_size = -" + std::to_string(db::kPageCacheKiB) +
                                  "; PRAGMA mmap_size = " + std::to_string(db::kFileMapBytes);
        m_ok = sqlite3_open_v2("orvex.mdb", &m_db,
                               SQLITE_OPEN_READWRITE | (asConnection ? SQLITE_OPEN_NOMUTEX : 0),
                               nullptr) == SQLITE_OK &&
               (!asConnection || sqlite3_exec(m_db, sizes.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) &&
               sqlite3_prepare_v3(m_db, kTodayStatement, -1, SQLITE_PREPARE_PERSISTENT, &m_statement,
                                  nullptr) == SQLITE_OK;
    }
    ~TodayStatement() {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    TodayStatement(const TodayStatement&) = delete;
    TodayStatement& operator=(const TodayStatement&) = delete;

    bool Ok() const { return m_ok; }
    const char* Error() const { return sqlite3_errmsg(m_db); }

    // One run; returns the number of rows.
    std::size_t Run() {
        static const char* const bounds[] = {"2020-06-15 00:00:00", "2020-06-15 23:59:59"};
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_text(m_statement, i + 1, bounds[i % 2], -1, SQLITE_STATIC);
        sqlite3_bind_int(m_statement, 5, 500);
        sqlite3_bind_int(m_statement, 6, 500);
        std::size_t rows = 0;
        std::size_t bytes = 0;
        const int columns = sqlite3_column_count(m_statement);
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(m_statement, c) == SQLITE_INTEGER) {
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(m_statement, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_text(m_statement, c));
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(m_statement, c));
                }
            }
            ++rows;
        }
        sqlite3_reset(m_statement);
        benchmark::DoNotOptimize(bytes);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_ok = false;
};

void BM_TodayListThroughCApi(benchmark::State& state) {
    Database();
    TodayStatement statement(state.range(0) != 0);
    if (!statement.Ok()) {
        state.SkipWithError(statement.Error());
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = statement.Run();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The today list and its statement through the C API (opened as the database layer opens its
// own) in turns, so that both meet the same load of a shared machine. The label gives the ratio of
// the request's time over the statement's (a label, as every run of the program has the same
// counters).
void BM_TodayListOverCApi(benchmark::State& state) {
    Database();
    TodayStatement statement(true);
    if (!statement.Ok()) {
        state.SkipWithError(statement.Error());
        return;
    }
    CSearchResultList list;
    DbRequest today{};
    today.type = DBREQ_TODAY;
    today.results = &list;
    using Clock = std::chrono::steady_clock;
    Clock::duration request{};
    Clock::duration direct{};
    std::size_t rows = 0;
    for (auto _ : state) {
        DbRequest r = today;
        const auto start = Clock::now();
        const bool done = DoDbRequest(r);
        const auto between = Clock::now();
        rows = statement.Run();
        direct += Clock::now() - between;
        request += between - start;
        if (!done || rows != list.GetCount()) {
            state.SkipWithError("the request failed or listed other rows");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "ratio=%.2f",
                  std::chrono::duration<double>(request) / std::chrono::duration<double>(direct));
    state.SetLabel(ratio);
}

// A study-level search of the studies from the first day to the last one: a month; a quarter, four
// months, half a year and a year, about where the two plans of the search meet; and every study of
// the ten years, the first 500 rows of all patients.
void BM_SearchStudies(benchmark::State& state, CivilDateTime from, CivilDateTime to) {
    CSearchResultList list;
    DbRequest r{};
    r.type = DBREQ_SEARCH_STUDY;
    r.criteria.useDateFrom = r.criteria.useDateTo = 1;
    r.criteria.dateFrom = *MakeDateTime(from);
    r.criteria.dateTo = *MakeDateTime(to);
    r.results = &list;
    Run(state, r, ListCount);
}

// The settings file of the program folder with `entries` access times.
void WriteSettingsFile(int entries) {
    std::ofstream("orvex.ini", std::ios::binary | std::ios::trunc) << SettingsWithAccessTimes(entries);
}

// Waits (untimed) until the settings file written by the last load is on the disk, as it is when a user
// loads the next patient: a file replaced while the disk still writes its last version waits for it.
void SettleSettingsFile() {
    const int fd = ::open("orvex.ini", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

// A patient load (request 9) with `range(0)` access-time entries in the settings file: the load reads
// the patient's access time and records the new one. With `range(1)` each load starts once the one
// before has reached the disk; without, loads follow one another at once.
void BM_LoadPatient(benchmark::State& state) {
    Database();
    WriteSettingsFile(static_cast<int>(state.range(0)));
    const bool settled = state.range(1) != 0;
    CPatientContext context;
    DbRequest r{};
    r.type = DBREQ_LOAD_PATIENT;
    r.patient.PatientID = 4711;
    CopyToField(r.patient.LastName, "Last");
    r.context = &context;
    for (auto _ : state) {
        if (settled) {
            state.PauseTiming();
            SettleSettingsFile();
            state.ResumeTiming();
        }
        DbRequest request = r;
        if (!DoDbRequest(request)) {
            state.SkipWithError("request failed");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(context.GetStudyCount());
}

} // namespace

BENCHMARK(BM_TodayList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TodayListThroughCApi)->ArgName("as_connection")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TodayListOverCApi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPatientsByLastName)->Unit(benchmark::kMillisecond);
// After the searches above, before the loads below: one run per date range.
const bool kStudySearchesRegistered = [] {
    struct Range {
        const char* name;
        CivilDateTime from;
        CivilDateTime to;
    };
    const Range ranges[] = {
        {"OfAMonth", {2019, 3, 1, 0, 0, 0}, {2019, 3, 31, 0, 0, 0}},
        {"OfAQuarter", {2019, 1, 1, 0, 0, 0}, {2019, 3, 31, 0, 0, 0}},
        {"OfFourMonths", {2019, 1, 1, 0, 0, 0}, {2019, 4, 30, 0, 0, 0}},
        {"OfHalfAYear", {2019, 1, 1, 0, 0, 0}, {2019, 6, 30, 0, 0, 0}},
        {"OfAYear", {2019, 1, 1, 0, 0, 0}, {2019, 12, 31, 0, 0, 0}},
        {"OfAllYears", {2015, 1, 1, 0, 0, 0}, {2025, 12, 31, 0, 0, 0}},
    };
    for (const Range& range : ranges) {
        benchmark::RegisterBenchmark((std::string("BM_SearchStudies/") + range.name).c_str(),
                                     BM_SearchStudies, range.from, range.to)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
BENCHMARK(BM_LoadPatient)
    ->ArgNames({"access_times", "settled"})
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
