// The requests a user waits for, on the practice-sized database of PracticeDatabase.h.
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"

#include "PracticeDatabase.h"

#include <benchmark/benchmark.h>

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
std::size_t StudyCount(const DbRequest& r) {
    return r.context->GetStudyCount();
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

void BM_LoadPatient(benchmark::State& state) {
    CPatientContext context;
    DbRequest r{};
    r.type = DBREQ_LOAD_PATIENT;
    r.patient.PatientID = 4711;
    CopyToField(r.patient.LastName, "Last");
    r.context = &context;
    Run(state, r, StudyCount);
}

} // namespace

BENCHMARK(BM_TodayList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPatientsByLastName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesByDateRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPatient)->Unit(benchmark::kMillisecond);
