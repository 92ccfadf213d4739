// The Search dialog from the click on Search to the filled result list, on the practice database
// of 100,000 patients: the search request, the listed rows and the list widget filled. Aim: 30 ms
// for a full list of 500 rows. Runs on the offscreen platform.
#include "browser/ui/CSearchDlg.h"
#include "platform/ui/ControlId.h"

#include "bench/records/PracticeDatabase.h"
#include "tests/browser/FakeFrame.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

void ClickSearch(benchmark::State& state, CSearchDlg& dialog) {
    auto* search = ui::FindControl<QPushButton>(&dialog, searchdlg::kSearch);
    int listed = 0;
    for (auto _ : state) {
        search->click();
        listed = dialog.ResultList()->topLevelItemCount();
    }
    state.counters["rows"] = listed;
}

// Every study of the ten years matches: the reply's 500 rows are all listed.
void BM_SearchStudiesFullList(benchmark::State& state) {
    benchdb::Database();
    FakeFrame frame;
    CSearchDlg dialog(frame);
    ui::FindControl<QCheckBox>(&dialog, searchdlg::kStudyLevel)->click();
    ui::FindControl<QDateEdit>(&dialog, searchdlg::kDateFrom)->setDate(QDate(2015, 1, 1));
    ui::FindControl<QDateEdit>(&dialog, searchdlg::kDateTo)->setDate(QDate(2025, 12, 31));
    ClickSearch(state, dialog);
    if (dialog.ResultList()->topLevelItemCount() != 500)
        state.SkipWithError("the list does not hold 500 rows");
}

// A month of studies: 500 rows of the patients who came that month, those of the month listed.
void BM_SearchStudiesOfAMonth(benchmark::State& state) {
    benchdb::Database();
    FakeFrame frame;
    CSearchDlg dialog(frame);
    ui::FindControl<QCheckBox>(&dialog, searchdlg::kStudyLevel)->click();
    ui::FindControl<QDateEdit>(&dialog, searchdlg::kDateFrom)->setDate(QDate(2019, 3, 1));
    ui::FindControl<QDateEdit>(&dialog, searchdlg::kDateTo)->setDate(QDate(2019, 3, 31));
    ClickSearch(state, dialog);
}

// Study-level searches from a first day to a last one, and with a field set over the ten years.
void SearchStudies(benchmark::State& state, QDate from, QDate to, int field = 0, const QString& text = {}) {
    benchdb::Database();
    FakeFrame frame;
    CSearchDlg dialog(frame);
    ui::FindControl<QCheckBox>(&dialog, searchdlg::kStudyLevel)->click();
    ui::FindControl<QDateEdit>(&dialog, searchdlg::kDateFrom)->setDate(from);
    ui::FindControl<QDateEdit>(&dialog, searchdlg::kDateTo)->setDate(to);
    if (field != 0)
        ui::FindControl<QLineEdit>(&dialog, field)->setText(text);
    ClickSearch(state, dialog);
}

// A quarter, four months, half a year and a year: about where the plans of the search meet.
void BM_SearchStudiesOfAQuarter(benchmark::State& state) {
    SearchStudies(state, QDate(2019, 1, 1), QDate(2019, 3, 31));
}
void BM_SearchStudiesOfFourMonths(benchmark::State& state) {
    SearchStudies(state, QDate(2019, 1, 1), QDate(2019, 4, 30));
}
void BM_SearchStudiesOfHalfAYear(benchmark::State& state) {
    SearchStudies(state, QDate(2019, 1, 1), QDate(2019, 6, 30));
}
void BM_SearchStudiesOfAYear(benchmark::State& state) {
    SearchStudies(state, QDate(2019, 1, 1), QDate(2019, 12, 31));
}
// One study number, and one last name, over the ten years.
void BM_SearchStudiesByNumber(benchmark::State& state) {
    SearchStudies(state, QDate(2015, 1, 1), QDate(2025, 12, 31), searchdlg::kStudyNo, "S123456");
}
void BM_SearchStudiesByLastName(benchmark::State& state) {
    SearchStudies(state, QDate(2015, 1, 1), QDate(2025, 12, 31), searchdlg::kLastName, "Last1234");
}
void BM_SearchStudiesByComment(benchmark::State& state) {
    SearchStudies(state, QDate(2015, 1, 1), QDate(2025, 12, 31), searchdlg::kComments, "Recall");
}

// The patient level with every field empty: one item per patient of the first 500 rows.
void BM_SearchAllPatients(benchmark::State& state) {
    benchdb::Database();
    FakeFrame frame;
    CSearchDlg dialog(frame);
    ClickSearch(state, dialog);
}

// A last name at the patient level: the few patients of that name.
void BM_SearchPatientsByLastName(benchmark::State& state) {
    benchdb::Database();
    FakeFrame frame;
    CSearchDlg dialog(frame);
    ui::FindControl<QLineEdit>(&dialog, searchdlg::kLastName)->setText("Last1234");
    ClickSearch(state, dialog);
}

} // namespace

BENCHMARK(BM_SearchStudiesFullList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesOfAMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesOfAQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesOfFourMonths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesOfHalfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesOfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesByNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesByLastName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStudiesByComment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAllPatients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPatientsByLastName)->Unit(benchmark::kMillisecond);
