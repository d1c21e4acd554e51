// What an elevated scan leaves of the users' hives, in its record: an unload that failed is an
// "Error:" line and exit 4, a hive an ended run left loaded is unloaded and said.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "cli/command_line.h"
#include "cli/command_line_run.h"
#include "files/folders.h"
#include "scan/scan.h"
#include "support/second_user.h"
#include "support/test_paths.h"
#include "support/test_process.h"
#include "users/user_hives.h"

namespace {

const std::wstring kSid = FromAnsi(SecondUser::kSid);

// One product that is not there, no option: a short scan that still holds every user's hive.
ScanChoices ShortScan() {
    ScanChoices choices;
    choices.products[0] = true;
    return choices;
}

// Holds the root of the second user's hive open from the scan's first status on, as another program
// may: Windows and Wine both refuse the hive's unload then.
class HoldingAKey : public ScanProgress {
public:
    void Status(const std::string&) override {
        if (tried_) return;
        tried_ = true;
        loaded = LoadedHiveOfOurs(kSid);
        HKEY raw = nullptr;
        if (!loaded.empty() && RegOpenKeyExW(HKEY_USERS, loaded.c_str(), 0, KEY_READ, &raw) == ERROR_SUCCESS)
            held.reset(raw);
    }
    void Row(const ScanRow&) override {}
    std::wstring loaded;
    UniqueKey held;

private:
    bool tried_ = false;
};

class Quiet : public ScanProgress {
public:
    void Status(const std::string&) override {}
    void Row(const ScanRow&) override {}
};

// The text report of the outcome, and the exit code.
std::string ReportOf(const ScanOutcome& outcome, ExitCode& code) {
    ScratchFolder scratch("hive-record");
    const std::wstring path = FromAnsi(scratch.Path()) + L"\\report.txt";
    const CommandLine line = ParseCommandLine({L"/scan", L"/quiet", L"/report", path});
    code = ReportScanEnd(line, ShortScan(), outcome);
    return WideFileBytes(path);
}

}  // namespace

TEST(HiveRecord, AnUnloadThatFailedIsAnErrorOfTheScan) {
    SecondUser user;
    ASSERT_TRUE(user.Value("Software\\zarvex-own", "kept"));
    ASSERT_TRUE(user.Save());
    HoldingAKey progress;
    const ScanOutcome outcome = RunScan(ShortScan(), progress);
    if (!progress.held) GTEST_SKIP() << "loaded privately to the process: nothing else can open it";
    progress.held.reset();
    {
        PrivilegesForHives privileges;
        EXPECT_EQ(RegUnLoadKeyW(HKEY_USERS, progress.loaded.c_str()), ERROR_SUCCESS) << "it stayed loaded";
    }
    ExitCode code = kExitNothingFound;
    const std::string report = ReportOf(outcome, code);
    EXPECT_EQ(code, kExitScanFailed);
    EXPECT_NE(report.find("Error: A user's registry could not be unloaded"), std::string::npos) << report;
    EXPECT_NE(report.find(SecondUser::kSid + std::string("), NTUSER.DAT: ")), std::string::npos) << report;
}

TEST(HiveRecord, AHiveAnEndedRunLeftLoadedIsUnloadedAndSaid) {
    SecondUser user;
    ASSERT_TRUE(user.Value("Software\\zarvex-own", "kept"));
    ASSERT_TRUE(user.Save());
    DWORD endedRun = 0;
    {
        ScratchFolder scratch("ended-scan");
        WaiterProcess run(scratch.Path(), "zarvex-ended-scan.exe");
        ASSERT_TRUE(run.Started());
        endedRun = run.Id();
    }
    const std::wstring leftover = L"Zarvex-" + std::to_wstring(endedRun) + L"-" + kSid;
    {
        PrivilegesForHives privileges;
        ASSERT_EQ(RegLoadKeyW(HKEY_USERS, leftover.c_str(), (FromAnsi(user.Profile()) + L"\\NTUSER.DAT").c_str()),
                  ERROR_SUCCESS);
    }
    Quiet progress;
    const ScanOutcome outcome = RunScan(ShortScan(), progress);
    EXPECT_EQ(LoadedHiveOfOurs(kSid), L"") << "left loaded";
    ExitCode code = kExitScanFailed;
    const std::string report = ReportOf(outcome, code);
    EXPECT_EQ(code, kExitNothingFound) << report;
    EXPECT_NE(report.find("Unloaded: HKU\\" + ToAnsi(leftover) + ", left loaded by an earlier run that had ended"),
              std::string::npos)
        << report;
}

// /detect changes nothing: the scan reads the other user's hive from a copy of ours, and his
// NTUSER.DAT stays byte for byte as it was (under Wine it would stay so whatever the load: Wine
// never writes a hive back to its file).
TEST(HiveRecord, ADetectOnlyScanReadsACopyOfAnotherUsersHive) {
    SecondUser user;
    ASSERT_TRUE(user.Value("Software\\zarvex-own", "kept"));
    ASSERT_TRUE(user.Save());
    const std::wstring file = FromAnsi(user.Profile()) + L"\\NTUSER.DAT";
    const std::string before = WideFileBytes(file);
    ASSERT_FALSE(before.empty());
    // At its first status, the copies of this run in the Windows folder's Temp.
    class CountingCopies : public ScanProgress {
    public:
        void Status(const std::string&) override {
            if (counted >= 0) return;
            const std::wstring prefix = L"Zarvex-" + std::to_wstring(GetCurrentProcessId()) + L"-";
            counted = 0;
            for (const std::wstring& name : FilesIn(JoinPath(WithoutTrailingSeparators(GetWindowsFolderW()), L"Temp")))
                if (name.rfind(prefix, 0) == 0) ++counted;
        }
        void Row(const ScanRow&) override {}
        int counted = -1;
    } progress;
    ScanChoices choices = ShortScan();
    choices.detectOnly = true;
    const ScanOutcome outcome = RunScan(choices, progress);
    EXPECT_TRUE(outcome.notices.empty());
    EXPECT_EQ(progress.counted, 1) << "his hive is read from a copy of ours";
    EXPECT_EQ(WideFileBytes(file), before);
    EXPECT_EQ(LoadedHiveOfOurs(kSid), L"");
}
