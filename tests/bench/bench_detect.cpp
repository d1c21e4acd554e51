// Benchmark, not a test: with all 33 products planted, a detect-only run of Zarvex.exe
// (/scan /quiet /detect) against a removal run of the same machine, each timed from the start
// of the process to its end. Detect-only waits for nothing; the removal waits two seconds a
// product by design. Targets: detect-only under 1000 ms, and at most 0.02 of the removal.
//   zarvex-bench-detect.exe [detect runs, default 5] [removal runs, default 1]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/handles.h"
#include "catalogue/rogue_catalogue.h"
#include "catalogue/rogue_routines.h"
#include "catalogue/sweep.h"
#include "files/folder_lists.h"
#include "files/folders.h"
#include "processes/processes.h"
#include "scan/choice_counts.h"
#include "scan/scan.h"
#include "support/planting.h"
#include "support/rogue_planting.h"

namespace {

constexpr double kDetectTargetMs = 1000;
constexpr double kRatioTarget = 0.02;

double Now() {
    LARGE_INTEGER frequency{}, counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds from start to end of a quiet scan with these switches, and its exit code;
// negative when it did not end within five minutes.
double TimedRun(const std::string& switches, DWORD& exitCode) {
    std::string command = "\"" + GetAppFolder() + "Zarvex.exe\" /scan /quiet /noupdate /options none /products all " +
                          switches;
    STARTUPINFOA startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    const double start = Now();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return -1;
    UniqueHandle process(info.hProcess), thread(info.hThread);
    if (WaitForSingleObject(process.get(), 300000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return -1;
    }
    const double elapsed = Now() - start;
    GetExitCodeProcess(process.get(), &exitCode);
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Silent : public ScanProgress {
public:
    void Status(const std::string&) override {}
    void Row(const ScanRow&) override {}
};

// Where a detect-only run's time goes, in this process: the whole scan as a plan, then the
// catalogue's detection alone and its plans alone; and the program's start and end with /?.
void ReportParts() {
    ScanChoices choices;
    for (bool& ticked : choices.products) ticked = true;
    choices.detectOnly = true;
    Silent silent;
    double start = Now();
    RunScan(choices, silent);
    const double scan = Now() - start;
    start = Now();
    {
        ProcessListScope phase;
        for (const RogueEntry& entry : RogueCatalogue()) DetectRogue(entry);
    }
    const double detection = Now() - start;
    start = Now();
    {
        // As in a scan: one process list, and the machine's folders looked up once.
        FolderListScope folders;
        ProcessListScope phase;
        ObjectList plan;
        for (const RogueEntry& entry : RogueCatalogue()) RemoveRogue(entry, {Carry::Plan, &plan});
    }
    const double plans = Now() - start;
    start = Now();
    {
        ObjectList plan;
        AlwaysRunSweep({Carry::Plan, &plan});
    }
    const double sweep = Now() - start;
    DWORD code = 0;
    const double bare = TimedRun("/detect /products bogus", code);
    std::printf("parts: the scan as a plan %.0f ms in-process (the sweep's plan %.0f ms, detection of 33 %.0f ms, "
                "their plans %.0f ms); Zarvex.exe started and refusing its command line %.0f ms\n",
                scan, sweep, detection, plans, bare);
}

void Plant(Planting& planting) {
    for (int index = 0; index < kProductCount; ++index) PlantDetectedTraces(EntryAtIndex(index), planting);
}

}  // namespace

int main(int argc, char** argv) {
    const int detectRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int removalRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    std::vector<double> detect, removal;
    for (int i = 0; i < removalRuns; ++i) {
        Planting planting;
        Plant(planting);
        if (i == 0) ReportParts();
        // Nothing changes under /detect, so its runs share one planting.
        for (int j = 0; j < detectRuns && i == 0; ++j) {
            DWORD code = 0;
            const double ms = TimedRun("/detect", code);
            if (ms < 0 || code != 2) {
                std::printf("a detect-only run of all products ended with %lu (expected 2)\n", code);
                return 1;
            }
            detect.push_back(ms);
        }
        DWORD code = 0;
        const double ms = TimedRun("", code);
        if (ms < 0 || code != 1) {
            std::printf("a removal run of all products ended with %lu (expected 1)\n", code);
            return 1;
        }
        removal.push_back(ms);
    }
    const double detectMs = Median(detect), removalMs = Median(removal), ratio = detectMs / removalMs;
    std::printf("detect-only: median %.0f ms of %zu run(s) (min %.0f, max %.0f), target < %.0f ms %s\n", detectMs,
                detect.size(), *std::min_element(detect.begin(), detect.end()),
                *std::max_element(detect.begin(), detect.end()), kDetectTargetMs,
                detectMs < kDetectTargetMs ? "OK" : "MISSED");
    std::printf("removal: median %.0f ms of %zu run(s)\n", removalMs, removal.size());
    std::printf("ratio detect-only / removal: %.4f (target <= %.2f) %s\n", ratio, kRatioTarget,
                ratio <= kRatioTarget ? "OK" : "MISSED");
    return 0;
}
