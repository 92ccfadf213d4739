// A rebuild of the patient tree from 500 and 5,000 rows (two studies a patient): the nodes alone,
// and the pane's whole rebuild with its tree widget. Aim: a rebuild within 10 ms on one core.
#include "browser/PatientTree.h"
#include "browser/ui/CShowInfo.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"

#include "tests/browser/FakeFrame.h"
#include "tests/browser/RequestCounter.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

void FillRows(CSearchResultList& list, int rows) {
    std::vector<SearchRow> all(static_cast<std::size_t>(rows));
    char name[32];
    for (int i = 0; i < rows; ++i) {
        SearchRow& row = all[static_cast<std::size_t>(i)];
        row.PatientID = i / 2 + 1;
        row.StudyID = i + 1;
        std::snprintf(name, sizeof name, "First%05d", i / 2);
        CopyToField(row.FirstName, name);
        std::snprintf(name, sizeof name, "Last%05d", i / 2);
        CopyToField(row.LastName, name);
        row.StudyDate = *MakeDateTime(CivilDateTime{2024, 3, 1 + i % 28, 9, 30, 0});
    }
    list.SetRows(static_cast<std::uint32_t>(rows), all.data());
}

void BM_TreeNodes(benchmark::State& state) {
    CSearchResultList list;
    CPatientContext patient;
    FillRows(list, static_cast<int>(state.range(0)));
    FakeFrame frame;
    PatientTree tree(frame, list, patient);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.Build(static_cast<std::int32_t>(state.range(0))));
    }
}
BENCHMARK(BM_TreeNodes)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PaneRebuild(benchmark::State& state) {
    CSearchResultList list;
    CPatientContext patient;
    FillRows(list, static_cast<int>(state.range(0)));
    FakeFrame frame;
    CShowInfo pane(frame, list, patient);
    pane.resize(245, 800);
    pane.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // The study of the last row selected and its patient opened, as after a search.
        pane.BuildPatientTree(static_cast<std::int32_t>(state.range(0)));
        QApplication::processEvents(); // the tree's delayed layout is part of what the user waits for
    }
    state.counters["patients"] = pane.Tree()->model()->rowCount();
}
BENCHMARK(BM_PaneRebuild)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
