// The requests a user waits for, on the practice-sized database of PracticeDatabase.h.
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"

#include "PracticeDatabase.h"
#include "bench/support/SettingsWithAccessTimes.h"

#include <benchmark/benchmark.h>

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

void BM_SearchStudiesByDateRange(benchmark::State& state) {
    CSearchResultList list;
    DbRequest r{};
    r.type = DBREQ_SEARCH_STUDY;
    r.criteria.useDateFrom = r.criteria.useDateTo = 1;
    r.criteria.dateFrom = *MakeDateTime(CivilDateTime{2019, 3, 1, 0, 0, 0});
    r.criteria.dateTo = *MakeDateTime(CivilDateTime{2019, 3, 31, 0, 0, 0});
    r.results = &list;
    Run(state, r, ListCount);
}

// Every study of the ten years matches: the first 500 rows of all patients.
void BM_SearchStudiesOfAllYears(benchmark::State& state) {
    CSearchResultList list;
    DbRequest r{};
    r.type = DBREQ_SEARCH_STUDY;
    r.criteria.useDateFrom = r.criteria.useDateTo = 1;
    r.criteria.dateFrom = *MakeDateTime(CivilDateTime{2015, 1, 1, 0, 0, 0});
    r.criteria.dateTo = *MakeDateTime(CivilDateTime{2025, 12, 31, 0, 0, 0});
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
BENCHMARK(BM_SearchPatientsByLastName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesByDateRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesOfAllYears)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPatient)
    ->ArgNames({"access_times", "settled"})
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
