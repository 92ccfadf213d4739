// Settings reads with the shipped [Setting] section followed by 0, 10,000 or 100,000 access times in
// the settings file: the four reads of each X-ray frame, one text setting, and one interface text.
#include "acquire/XrayCorrectionSettings.h"
#include "bench/support/SettingsWithAccessTimes.h"
#include "settings/Settings.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void EnterScratchFolder() {
    static testsupport::ScratchDir folder{testsupport::ScratchDir::kEnter, "orvex-bench"};
    if (!folder.Ok())
        std::abort();
}

void WriteProgramFiles(int accessTimes) {
    EnterScratchFolder();
    testsupport::WriteFile("orvex.ini", SettingsWithAccessTimes(accessTimes));
    testsupport::WriteFile("WinText.ini",
                           testsupport::ReadFile(std::string(ORVEX_SOURCE_DIR) + "/res/WinText.ini"));
    // A setting written, as the running program writes them: the settings lock file exists.
    WriteIniInt("DefaDevice", 2);
}

void BM_XrayFrameSwitches(benchmark::State& state) {
    WriteProgramFiles(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadXrayCorrectionSwitches());
}

void BM_ReadIniString(benchmark::State& state) {
    WriteProgramFiles(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadIniString("Language"));
}

void BM_LoadUiText(benchmark::State& state) {
    WriteProgramFiles(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadUiText("English", "MENU_FILE"));
}

} // namespace

BENCHMARK(BM_XrayFrameSwitches)
    ->ArgName("access_times")
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadIniString)
    ->ArgName("access_times")
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadUiText)->Unit(benchmark::kMicrosecond);
