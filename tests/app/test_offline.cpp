// Zarvex.exe /offline: a Windows that is not running, laid out in the prefix and reached as drive
// O: (support/offline_windows.h). The same product is planted in the running prefix as a
// bystander: its files, keys and a running process of its name.
//
// Wine never writes a loaded hive back to its file, so what the scan deleted in the offline hives
// is checked through the record, which names each key by its offline name; the files are checked
// on the disk. Wine always runs elevated: the refusal without an administrator cannot be shown
// through the exe here, only that the decision is taken before the folder is looked at.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "base/handles.h"
#include "base/text_codes.h"
#include "catalogue/catalogue_entries.h"
#include "files/folders.h"
#include "scan/scan.h"
#include "support/offline_windows.h"
#include "support/planting.h"
#include "support/rogue_planting.h"
#include "support/test_paths.h"
#include "support/test_registry.h"
#include "ui/main_form.h"
#include "users/offline_installation.h"
#include "users/user_hives.h"

namespace {

using namespace offline_windows;

std::string At(const std::string& relative) { return OfflineAt(relative); }

bool HasLineWith(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class Offline : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesA("O:\\"), INVALID_FILE_ATTRIBUTES)
            << "drive O: is laid by tests/traps/make_traps.sh (the traps entry of ctest)";
    }
};

// SpyProtector on the offline disk in every place its steps reach there, and beside it, running,
// on the machine that cleans.
TEST_F(Offline, RemovesTheOfflineProductAndLeavesTheRunningOnesAlone) {
    OfflineWindows offline;
    const std::string run = "Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string clsid = "CLSID\\{8E4F1C72-3A5D-4B69-9C21-5D7E0A13F6B4}";
    for (const std::string& key : std::vector<std::string>{"SpyProtector", "Wow6432Node\\SpyProtector",
                                   "Microsoft\\Windows\\CurrentVersion\\Uninstall\\SpyProtector", "Classes\\" + clsid,
                                   "Wow6432Node\\Classes\\" + clsid})
        ASSERT_TRUE(offline.MachineKey(key)) << key;
    ASSERT_TRUE(offline.MachineValue(run, "SpyProtector", "\"C:\\Program Files\\SpyProtector\\SpyProtector.exe\""));
    ASSERT_TRUE(offline.UserKey("Software\\SpyProtector"));
    ASSERT_TRUE(offline.UserClassesKey(clsid));
    ASSERT_TRUE(offline.UserClassesKey("Wow6432Node\\" + clsid));
    for (const char* file : {"Program Files\\SpyProtector\\SpyProtector.exe", "Program Files\\SpyProtector\\uninstall.exe",
                             "Program Files (x86)\\SpyProtector\\SpyProtector.exe", "Windows\\System32\\spprotect32.dll",
                             "Windows\\SysWOW64\\spprotect32.dll", "Users\\offline-user\\Desktop\\SpyProtector.lnk",
                             "Users\\offline-user\\AppData\\Roaming\\spprotect.dat"})
        ASSERT_TRUE(offline.File(file)) << file;
    ASSERT_TRUE(offline.Save());

    // The bystander: the same product on the running Windows, its program running.
    Planting planting;
    const RogueEntry entry = SpyProtector();
    const std::vector<const WaiterProcess*> running = PlantDetectedTraces(entry, planting);
    ASSERT_FALSE(running.empty());
    planting.Key(HKEY_LOCAL_MACHINE, "SOFTWARE\\SpyProtector");
    planting.File(GetSpecialFolder(CSIDL_SYSTEM) + "\\spprotect32.dll");

    ScratchFolder scratch("zarvex-offline-run");
    const QuietRun result = RunQuiet(scratch, L"/options none /products SpyProtector /offline O:\\", "offline.txt");
    const std::vector<std::string> lines = Lines(result.report);
    ASSERT_FALSE(lines.empty()) << "no report";
    EXPECT_EQ(result.exitCode, 1u) << result.report;
    EXPECT_TRUE(HasLineWith(lines, "Offline: O:\\Windows (Windows 10 Pro 22H2, build 19045)")) << result.report;
    EXPECT_TRUE(HasLineWith(lines, "SpyProtector\tREMOVED")) << result.report;

    // The offline files went.
    for (const char* file : {"Program Files\\SpyProtector", "Program Files (x86)\\SpyProtector",
                             "Windows\\System32\\spprotect32.dll", "Windows\\SysWOW64\\spprotect32.dll",
                             "Users\\offline-user\\Desktop\\SpyProtector.lnk",
                             "Users\\offline-user\\AppData\\Roaming\\spprotect.dat"})
        EXPECT_EQ(GetFileAttributesA(At(file).c_str()), INVALID_FILE_ATTRIBUTES) << file;
    // The record names each offline key it deleted by its offline name, never as the running
    // machine's.
    for (const std::string& deleted : std::vector<std::string>{
         "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\SpyProtector\tdeleted\t64-bit view",
          "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\Wow6432Node\\SpyProtector\tdeleted\t32-bit view",
          "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SpyProtector\tdeleted",
          "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\Classes\\" + clsid + "\tdeleted",
          "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\Wow6432Node\\Classes\\" + clsid + "\tdeleted",
          "\tvalue\tOFFLINE\\HKLM\\SOFTWARE\\" + run + "\\SpyProtector\tdeleted",
          "\tkey\tOFFLINE\\HKU\\" + std::string(kSid) + "\\Software\\SpyProtector\tdeleted",
          "\tkey\tOFFLINE\\HKU\\" + std::string(kSid) + "_Classes\\" + clsid + "\tdeleted",
          "\tkey\tOFFLINE\\HKU\\" + std::string(kSid) + "_Classes\\Wow6432Node\\" + clsid + "\tdeleted"})
        EXPECT_TRUE(HasLineWith(lines, deleted)) << deleted << "\n" << result.report;
    EXPECT_FALSE(HasLineWith(lines, "\tHKLM\\")) << result.report;
    EXPECT_FALSE(HasLineWith(lines, "\tHKCU\\")) << result.report;
    // What cannot be done offline is said: no process of that Windows runs, its uninstaller is
    // never started.
    for (const char* process : {"SpyProtector.exe", "winlogon.exe", "services.exe"})
        EXPECT_TRUE(HasLineWith(lines, std::string("\tprocess\t") + process + "\tnot applicable offline")) << process;
    EXPECT_FALSE(HasLineWith(lines, "\tprocess\tSpyProtector.exe\tended")) << result.report;
    EXPECT_TRUE(HasLineWith(lines, "\tprogram\tO:\\Program Files\\SpyProtector\\uninstall.exe\trefused: ")) << result.report;

    // The running Windows' product stays: its program, folder, keys and system file.
    for (const WaiterProcess* program : running) EXPECT_TRUE(program->Running());
    EXPECT_TRUE(FolderExists(ProgramFolderOf(entry)));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\SpyProtector"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\SpyProtector"));
    EXPECT_TRUE(FileExists(GetSpecialFolder(CSIDL_SYSTEM) + "\\spprotect32.dll"));
    // Every hive it loaded is unloaded again.
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

// A user of that Windows whose SID is the running user's (a disk of this very machine) is still
// that Windows' user: his own NTUSER.DAT is loaded and acted on, never the running user's hive.
TEST_F(Offline, AUserWithTheRunningUsersSidIsStillThatWindowsUser) {
    const std::string sid = ToAnsi(RunningUserSid());
    ASSERT_FALSE(sid.empty());
    OfflineWindows offline(sid);
    ASSERT_TRUE(offline.UserKey("Software\\SpyProtector"));
    ASSERT_TRUE(offline.Save());
    Planting planting;
    planting.Key(HKEY_CURRENT_USER, "Software\\SpyProtector");
    ScratchFolder scratch("zarvex-offline-same-sid");
    const QuietRun result = RunQuiet(scratch, L"/options none /products SpyProtector /offline O:\\", "same-sid.txt");
    const std::vector<std::string> lines = Lines(result.report);
    EXPECT_EQ(result.exitCode, 1u) << result.report;
    EXPECT_TRUE(HasLineWith(lines, "\tkey\tOFFLINE\\HKU\\" + sid + "\\Software\\SpyProtector\tdeleted\tuser "))
        << result.report;
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\SpyProtector"));
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

// A folder /offline cannot go to is refused with the refusal code, and nothing is looked at.
TEST_F(Offline, RefusesAFolderWithoutAnotherWindows) {
    OfflineWindows offline;
    ASSERT_TRUE(offline.Save());
    CreateDirectoryA(At("NoWindows").c_str(), nullptr);
    struct Case {
        const wchar_t* root;
        const char* said;
    };
    const Case cases[] = {
        {L"O:\\NoWindows", "holds no Windows"},
        {L"O:\\Missing", "cannot be reached"},
        {L"C:\\", "holds the running Windows"},
        {L"Offline", "needs the full path"},
        {L"O:\\Windows", "is a Windows folder; give the folder that holds it"},
        {L"C:\\windows", "holds the running Windows"},
    };
    ScratchFolder scratch("zarvex-offline-refused");
    for (const Case& refused : cases) {
        const QuietRun result = RunQuiet(scratch, std::wstring(L"/options none /offline ") + refused.root, "refused.txt");
        const std::vector<std::string> lines = Lines(result.report);
        EXPECT_EQ(result.exitCode, 3u) << ToAnsi(refused.root) << "\n" << result.report;
        EXPECT_TRUE(HasLineWith(lines, refused.said)) << ToAnsi(refused.root) << "\n" << result.report;
        EXPECT_TRUE(HasLineWith(lines, "No scan ran.")) << result.report;
    }
    // Without a folder, or given twice, it is a wrong command line.
    for (const wchar_t* line : {L"/options none /offline", L"/options none /offline O:\\ /offline O:\\"}) {
        const QuietRun result = RunQuiet(scratch, line, "refused.txt");
        EXPECT_EQ(result.exitCode, 3u) << result.report;
        EXPECT_TRUE(HasLineWith(Lines(result.report), "Error: /offline")) << result.report;
    }
    // Under Wine the program is always elevated, so the exe cannot show the refusal without an
    // administrator; the decision can: it comes first, before the folder is looked at.
    OfflineFolders found;
    EXPECT_EQ(OfflineRefusal(L"O:\\", found, false), kOfflineNotElevated);
    EXPECT_EQ(OfflineRefusal(L"O:\\Missing", found, false), kOfflineNotElevated);
    EXPECT_TRUE(found.windows.empty());
    EXPECT_EQ(OfflineRefusal(L"O:\\", found), L"");
    EXPECT_EQ(found.windows, L"O:\\Windows");
}

// The cleaning options act on the offline Windows: its Windows Temp and browser helper objects,
// and its users' Temp and MUICache only with /allusers; its Recycle Bin is refused. The running
// Windows' Temp folders stay as they are.
TEST_F(Offline, CleaningOptionsReachThatWindowsAndItsUsersOnlyWithAllUsers) {
    const std::string bho = "Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
    const std::string muiCache = "Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache";
    const std::string userTemp = "Users\\offline-user\\AppData\\Local\\Temp\\junk.tmp";
    const std::string runningWindowsTemp = GetWindowsFolder() + "\\Temp\\zarvex-offline-bystander.tmp";
    const std::string runningUserTemp = GetTempFolder() + "\\zarvex-offline-bystander.tmp";
    struct Case {
        const wchar_t* switches;
        bool usersCleaned;
    };
    for (const Case& run : {Case{L"", false}, Case{L" /allusers", true}}) {
        OfflineWindows offline;
        ASSERT_TRUE(offline.MachineKey(bho + "\\{11111111-2222-3333-4444-555555555555}"));
        ASSERT_TRUE(offline.UserKey(muiCache));
        ASSERT_TRUE(offline.File("Windows\\Temp\\junk.tmp"));
        ASSERT_TRUE(offline.File(userTemp));
        ASSERT_TRUE(offline.Save());
        ASSERT_TRUE(WriteFileBytes(runningWindowsTemp, "kept"));
        ASSERT_TRUE(WriteFileBytes(runningUserTemp, "kept"));

        ScratchFolder scratch("zarvex-offline-cleaning");
        const QuietRun result = RunQuiet(
            scratch, std::wstring(L"/options 3,4,5,6,7 /products SpyProtector /offline O:\\") + run.switches, "cleaning.txt");
        const std::vector<std::string> lines = Lines(result.report);
        EXPECT_EQ(result.exitCode, 0u) << result.report;
        EXPECT_EQ(FileExists(At(userTemp)), !run.usersCleaned) << result.report;
        EXPECT_FALSE(FileExists(At("Windows\\Temp\\junk.tmp"))) << result.report;
        EXPECT_TRUE(HasLineWith(lines, "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\" + bho + "\tdeleted\t64-bit view"))
            << result.report;
        EXPECT_EQ(HasLineWith(lines, "\tkey\tOFFLINE\\HKU\\" + std::string(kSid) + "\\" + muiCache + "\tdeleted"),
                  run.usersCleaned)
            << result.report;
        EXPECT_TRUE(HasLineWith(lines, run.usersCleaned ? "Cleaning: every user profile of the offline Windows (/allusers)"
                                                        : "Cleaning: no user's folders (offline, without /allusers)"))
            << result.report;
        EXPECT_TRUE(HasLineWith(lines, "\trecycle bin\tall drives\trefused: the Recycle Bin is not emptied offline"))
            << result.report;
        EXPECT_TRUE(HasLineWith(lines, "Empty RecycleBin\tSkipped: the Recycle Bin is not emptied offline"))
            << result.report;
        EXPECT_TRUE(FileExists(runningWindowsTemp));
        EXPECT_TRUE(FileExists(runningUserTemp));
        DeleteFileA(runningWindowsTemp.c_str());
        DeleteFileA(runningUserTemp.c_str());
        EXPECT_FALSE(OfflineHiveLeftLoaded());
    }
}

// What the installation names for itself on its own drive is moved onto the folder it is reached
// at; another drive, a share or a part of dots only names nothing on its disk. Checked in this
// process, with the hive loaded as a scan loads it.
TEST_F(Offline, TakesItsFoldersAndUsersFromItsOwnHive) {
    OfflineWindows offline;
    // A second profile on another drive of that machine, and the system's own profile.
    const std::string list = std::string(kSoftwareBuild) + "\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
    ASSERT_TRUE(SetStringValue(HKEY_CURRENT_USER, list + "S-1-5-21-0-0-0-7302", "ProfileImagePath", "E:\\Users\\away",
                               KEY_WOW64_64KEY));
    ASSERT_TRUE(SetExpandValue(HKEY_CURRENT_USER, list + "S-1-5-18", "ProfileImagePath",
                               "%systemroot%\\system32\\config\\systemprofile"));
    ASSERT_TRUE(offline.Save());
    OfflineFolders folders;
    ASSERT_EQ(OfflineRefusal(L"O:", folders), L"");
    EXPECT_EQ(folders.root, L"O:\\");
    OfflineInstallation installation(folders, true);
    ASSERT_EQ(installation.Error(), ERROR_SUCCESS);
    EXPECT_EQ(OfflineInstallation::Current(), &installation);
    EXPECT_EQ(installation.Version(), L"Windows 10 Pro 22H2, build 19045");

    struct Case {
        const wchar_t* named;
        const wchar_t* moved;
    };
    for (const Case& path : {Case{L"C:\\Program Files", L"O:\\Program Files"}, Case{L"c:/Users/a/", L"O:\\Users\\a"},
                             Case{L"C:\\", L"O:\\"}, Case{L"C:", L"O:\\"}, Case{L"E:\\Data", L""},
                             Case{L"\\\\host\\share", L""}, Case{L"C:\\Users\\..\\..\\x", L""},
                             Case{L"C:\\Users\\. .\\x", L""}, Case{L"Users", L""}})
        EXPECT_EQ(installation.Moved(path.named), path.moved) << path.named;
    EXPECT_EQ(installation.Expanded(L"%SystemRoot%\\Temp"), L"C:\\Windows\\Temp");
    EXPECT_EQ(installation.Expanded(L"%USERPROFILE%\\x"), L"");

    EXPECT_EQ(MachineViews(), (std::vector<View>{View::Native, View::Wow32}));
    EXPECT_EQ(ProgramFilesFolder(View::Native), L"O:\\Program Files");
    EXPECT_EQ(ProgramFilesFolder(View::Wow32), L"O:\\Program Files (x86)");
    EXPECT_EQ(SystemFolderOf(View::Native), L"O:\\Windows\\System32");
    EXPECT_EQ(SystemFolderOf(View::Wow32), L"O:\\Windows\\SysWOW64");
    const ProfileList profiles = ReadProfileList();
    EXPECT_EQ(profiles.profilesDirectory, L"O:\\Users");
    std::vector<std::wstring> seen;
    for (const UserProfile& profile : profiles.profiles) seen.push_back(profile.sid + L"=" + profile.profile);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"S-1-5-18=O:\\Windows\\system32\\config\\systemprofile",
                                               L"S-1-5-21-0-0-0-7301=O:\\Users\\offline-user"}));
    // Its users alone: the one who runs the test is none of them.
    {
        EveryUserScope users(true, true);
        ASSERT_EQ(EveryUserScope::Users().size(), 1u);
        EXPECT_EQ(EveryUserScope::Users()[0].sid, FromAnsi(kSid));
        EXPECT_EQ(EveryUserScope::Users()[0].roots.desktop.named, L"O:\\Users\\offline-user\\Desktop");
        EXPECT_TRUE(users.Close().empty());
    }
    EXPECT_EQ(installation.Close(), L"");
}

// A link on that disk (a junction) names a folder of the Windows that runs: here its Program Files
// and its users' folder, which tests/traps/make_traps.sh links from O:. Such a folder of the
// offline Windows is left out and said, never reached through the link.
TEST_F(Offline, AFolderBehindALinkOnItsDiskIsLeftOutAndSaid) {
    OfflineWindows offline;
    ASSERT_TRUE(offline.MachineValue("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                                     "C:\\Linked Program Files"));
    const std::string list = std::string(kSoftwareBuild) + "\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
    ASSERT_TRUE(SetStringValue(HKEY_CURRENT_USER, list + "S-1-5-21-0-0-0-7303", "ProfileImagePath",
                               "C:\\Linked Users\\Public", KEY_WOW64_64KEY));
    ASSERT_TRUE(offline.Save());
    OfflineFolders folders;
    ASSERT_EQ(OfflineRefusal(L"O:\\", folders), L"");
    OfflineInstallation installation(folders, true);
    ASSERT_EQ(installation.Error(), ERROR_SUCCESS);
    EXPECT_EQ(ProgramFilesFolder(View::Native), L"");
    EXPECT_EQ(ProgramFilesFolder(View::Wow32), L"O:\\Program Files (x86)");
    for (const UserProfile& profile : ReadProfileList().profiles)
        EXPECT_NE(profile.sid, L"S-1-5-21-0-0-0-7303") << ToAnsi(profile.profile);
    EXPECT_EQ(installation.LinkedFolders(),
              (std::vector<std::wstring>{L"O:\\Linked Program Files", L"O:\\Linked Users\\Public"}));
    EXPECT_EQ(installation.Close(), L"");
}

// A SOFTWARE file that is no hive: nothing is looked at, the scan ends with an error (4), never as
// clean, and nothing is left loaded.
TEST_F(Offline, AHiveThatCannotBeLoadedEndsTheScanWithAnError) {
    OfflineWindows offline;
    ASSERT_TRUE(offline.File("Windows\\System32\\config\\SOFTWARE"));
    ScratchFolder scratch("zarvex-offline-no-hive");
    const QuietRun result = RunQuiet(scratch, L"/options none /offline O:\\", "no-hive.txt");
    const std::vector<std::string> lines = Lines(result.report);
    EXPECT_EQ(result.exitCode, 4u) << result.report;
    EXPECT_TRUE(HasLineWith(lines, "Error: The registry of the offline Windows (O:\\Windows\\System32\\config\\SOFTWARE) "
                                   "could not be loaded: "))
        << result.report;
    EXPECT_FALSE(HasLineWith(lines, "No malicious software was found.")) << result.report;
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

// In the window /offline works as without one: the scan of that Windows runs and its report is
// written; a refusal is shown in a box and ends with the refusal code.
TEST_F(Offline, WorksInTheWindowAndARefusalIsShown) {
    OfflineWindows offline;
    ASSERT_TRUE(offline.MachineKey("SpyProtector"));
    ASSERT_TRUE(offline.File("Program Files\\SpyProtector\\SpyProtector.exe"));
    ASSERT_TRUE(offline.Save());
    CreateDirectoryA(At("NoWindows").c_str(), nullptr);
    ScratchFolder scratch("zarvex-offline-window");
    const std::wstring report = FromAnsi(scratch.Path()) + L"\\window.txt";
    struct Case {
        const wchar_t* root;
        DWORD exitCode;
        const char* said;  // in the report; for a refusal in the box too
        bool box;
    };
    for (const Case& run : {Case{L"O:\\", 1, "Offline: O:\\Windows (Windows 10 Pro 22H2, build 19045)", false},
                            Case{L"O:\\NoWindows", 3, "holds no Windows", true}}) {
        DeleteFileW(report.c_str());
        StartedProgram program("Zarvex.exe", L"/scan /noupdate /options none /products SpyProtector /offline " +
                                                 std::wstring(run.root) + L" /report \"" + report + L"\"");
        ASSERT_TRUE(program.Started());
        std::vector<std::string> boxes;
        for (int round = 0; round < 1200 && WaitForSingleObject(program.Process(), 50) != WAIT_OBJECT_0; ++round) {
            // A box is noted and answered, so that a wrong one cannot hang the test.
            if (HWND box = FindProcessWindow(program.Id(), "#32770", true)) {
                for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    if (ClassOf(child) == "Static" && !WindowText(child).empty()) boxes.push_back(WindowText(child));
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        }
        ASSERT_TRUE(program.WaitEnded());
        const std::string text = WideFileBytes(report);
        EXPECT_EQ(program.ExitCode(), run.exitCode) << text;
        EXPECT_TRUE(HasLineWith(Lines(text), run.said)) << text;
        bool boxSaid = false;
        for (const std::string& box : boxes) boxSaid = boxSaid || box.find(run.said) != std::string::npos;
        EXPECT_EQ(boxSaid, run.box);
    }
    EXPECT_FALSE(FileExists(At("Program Files\\SpyProtector\\SpyProtector.exe")));
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

BOOL CALLBACK FindScanNotice(HWND child, LPARAM found) {
    if (GetDlgCtrlID(child) != kDetectOnlyLabelId) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// Started with /offline, the window's Scan page says before any click which Windows a scan
// reaches, as it says that /detect only looks.
TEST_F(Offline, TheScanPageSaysWhichWindowsAScanReaches) {
    OfflineWindows offline;
    ASSERT_TRUE(offline.Save());
    FileBesideProgram noReadMe("ReadMe.txt");
    struct Case {
        const wchar_t* switches;
        const char* notice;
    };
    for (const Case& run : {Case{L"/offline O:\\ /noupdate", "Offline: a scan cleans the Windows on O:\\, not this one."},
                            Case{L"/offline O:\\ /detect /noupdate",
                                 "Detect only, offline: a scan looks at the Windows on O:\\ and changes nothing."}}) {
        StartedProgram program("Zarvex.exe", run.switches);
        ASSERT_TRUE(program.Started());
        HWND main = program.WaitForWindow("TForm1");
        ASSERT_NE(main, nullptr);
        HWND notice = nullptr;
        EnumChildWindows(main, FindScanNotice, reinterpret_cast<LPARAM>(&notice));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(IsWindowVisible(notice));
        EXPECT_EQ(WindowText(notice), run.notice);
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.WaitEnded());
    }
}

// Every status line of an offline scan names the Windows scanned, as the window's Scan page
// shows them.
TEST_F(Offline, EveryStatusNamesTheOfflineWindows) {
    OfflineWindows offline;
    ASSERT_TRUE(offline.Save());
    struct Statuses : ScanProgress {
        std::vector<std::string> seen;
        void Status(const std::string& text) override { seen.push_back(text); }
        void Row(const ScanRow&) override {}
    } progress;
    ScanChoices choices;
    choices.detectOnly = true;
    choices.products[SpyProtector().checkListIndex] = true;
    choices.offlineRoot = L"O:\\";
    const ScanOutcome outcome = RunScan(choices, progress);
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(outcome.offlineWindows, L"O:\\Windows");
    ASSERT_FALSE(progress.seen.empty());
    for (const std::string& status : progress.seen) EXPECT_EQ(status.rfind("Offline Windows in O:\\: ", 0), 0u) << status;
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

// /detect with /offline plans the removal from copies of the hives and changes nothing.
TEST_F(Offline, DetectPlansAndChangesNothing) {
    OfflineWindows offline;
    ASSERT_TRUE(offline.MachineKey("SpyProtector"));
    ASSERT_TRUE(offline.UserKey("Software\\SpyProtector"));
    ASSERT_TRUE(offline.File("Program Files\\SpyProtector\\SpyProtector.exe"));
    ASSERT_TRUE(offline.Save());
    ScratchFolder scratch("zarvex-offline-detect");
    const QuietRun result =
        RunQuiet(scratch, L"/detect /options none /products SpyProtector /offline O:\\ /format json", "detect.json");
    EXPECT_EQ(result.exitCode, 2u) << result.report;
    EXPECT_NE(result.report.find("\"offline\": {\"root\": \"O:\\\\\", \"windows\": \"O:\\\\Windows\""), std::string::npos)
        << result.report;
    EXPECT_NE(result.report.find("OFFLINE\\\\HKLM\\\\SOFTWARE\\\\SpyProtector"), std::string::npos) << result.report;
    EXPECT_TRUE(FileExists(At("Program Files\\SpyProtector\\SpyProtector.exe")));
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

}  // namespace
