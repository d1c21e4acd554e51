// Benchmark, not a test: whole scans through the main window, timed from the click on the scan
// picture to the last row, on a clean prefix and with every product planted. Prints each against
// its floor, the sum of the scan's fixed waits.
//   zarvex-bench-scan.exe [clean runs, default 5] [runs with all products, default 1; 0 skips]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "catalogue/rogue_catalogue.h"
#include "catalogue/rogue_routines.h"
#include "catalogue/sweep.h"
#include "files/folder_lists.h"
#include "processes/processes.h"
#include "scan/cleaning_options.h"
#include "support/planting.h"
#include "support/rogue_planting.h"
#include "support/scan_window.h"
#include "ui/main_form.h"

namespace {

// The sweep's 500 ms; each product found adds the 1000 ms inside its removal and the 1000 ms after.
constexpr double kCleanFloorMs = 500;
constexpr double kPerProductMs = 2000;
constexpr double kCleanTarget = 1.1;
constexpr double kFullTarget = 1.05;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double TimedScan(ScanWindow& scan) {
    double start = Now();
    scan.ClickScan();
    return Now() - start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* name, const std::vector<double>& times, double floor, double target) {
    double median = Median(times);
    double ratio = median / floor;
    std::printf("%-6s: median %.0f ms of %zu run(s) (min %.0f, max %.0f), floor %.0f ms, ratio %.3f (target <= %.2f) %s\n",
                name, median, times.size(), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), floor, ratio, target,
                ratio <= target ? "OK" : "MISSED");
}

// Where a clean scan's time beyond its waits goes: its parts called one by one, detection in one
// process-list phase as the scan walks it, and the machine's folders looked up once as in a scan.
void ReportCleanParts(ScanWindow& scan) {
    FolderListScope folders;
    double start = Now();
    CleanDisk(scan.Form().Choices());
    double cleaning = Now() - start;
    start = Now();
    AlwaysRunSweep();
    double sweep = Now() - start;
    start = Now();
    {
        ProcessListScope phase;
        for (const RogueEntry& entry : RogueCatalogue()) DetectRogue(entry);
    }
    double detection = Now() - start;
    start = Now();
    for (int i = 0; i < 100; ++i) ProcessIsRunning("zarvex-nobody.exe");
    double snapshot = (Now() - start) / 100;
    std::printf("clean scan parts: cleaning %.0f ms, sweep %.0f ms (of which 500 waiting), detection of 33 %.0f ms; "
                "one process snapshot walk %.2f ms\n",
                cleaning, sweep, detection, snapshot);
}

}  // namespace

int main(int argc, char** argv) {
    int cleanRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int fullRuns = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1;
    ScanWindow scan;
    if (!scan.Created()) {
        std::printf("the main window was not created\n");
        return 1;
    }

    std::vector<double> clean;
    for (int i = 0; i < cleanRuns; ++i) {
        clean.push_back(TimedScan(scan));
        if (scan.Rows().size() != 1) {
            std::printf("a clean scan gave %zu rows; is the prefix clean?\n", scan.Rows().size());
            return 1;
        }
    }

    std::vector<double> full;
    for (int i = 0; i < fullRuns; ++i) {
        Planting planting;
        for (int index = 0; index < kProductCount; ++index) PlantDetectedTraces(EntryAtIndex(index), planting);
        full.push_back(TimedScan(scan));
        ScanRows rows = scan.Rows();
        long removed = std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.second == "REMOVED"; });
        if (rows.size() != kProductCount || removed != kProductCount) {
            std::printf("all products planted gave %zu rows, %ld removed\n", rows.size(), removed);
            return 1;
        }
    }

    ReportCleanParts(scan);
    Report("clean", clean, kCleanFloorMs, kCleanTarget);
    if (!full.empty()) Report("all 33", full, kCleanFloorMs + kProductCount * kPerProductMs, kFullTarget);
    return 0;
}
