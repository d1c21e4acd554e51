// What the rogues change in Windows to keep their victims from fighting back, set back by a removal
// only on proof (scan/repairs.h): planted in real keys for the running user, a second user, both
// registry views, and a Windows that is not running.
//
// Wine starts an .exe without asking its file type, Image File Execution Options or Winlogon, so
// these tests check the keys, never that a program starts (or fails to) because of them.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/text_codes.h"
#include "cli/command_line.h"
#include "cli/command_line_run.h"
#include "files/folders.h"
#include "scan/repairs.h"
#include "scan/scan.h"
#include "support/json_reader.h"
#include "support/offline_windows.h"
#include "support/planting.h"
#include "support/rogue_planting.h"
#include "support/scan_window.h"
#include "support/second_user.h"
#include "support/test_paths.h"
#include "support/test_registry.h"

namespace {

constexpr int kMicroAntivirus = 1;
const char kImageOptions[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
const char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char kNone[] = "<none>";
constexpr REGSAM k64 = KEY_WOW64_64KEY;
constexpr REGSAM k32 = KEY_WOW64_32KEY;

// A value's text, or kNone.
std::string Data(HKEY root, const std::string& key, const std::string& name, REGSAM view) {
    char data[2048] = {};
    DWORD size = sizeof(data) - 1;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS) return kNone;
    UniqueKey held(raw);
    DWORD type = 0;
    if (RegQueryValueExA(raw, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return kNone;
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
    return std::string(data);
}

// A value of the prefix as it was, put back at the end; a key the test made goes with it.
class Kept {
public:
    Kept(HKEY root, std::string key, std::string name, REGSAM view)
        : root_(root), key_(std::move(key)), name_(std::move(name)), view_(view) {
        keyExisted_ = KeyExists(root_, key_, view_);
        HKEY raw = nullptr;
        if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_QUERY_VALUE | view_, &raw) != ERROR_SUCCESS) return;
        UniqueKey held(raw);
        DWORD size = 0;
        if (RegQueryValueExA(raw, name_.c_str(), nullptr, &type_, nullptr, &size) != ERROR_SUCCESS) return;
        bytes_.resize(size);
        existed_ = RegQueryValueExA(raw, name_.c_str(), nullptr, &type_, bytes_.data(), &size) == ERROR_SUCCESS;
    }
    ~Kept() {
        if (!keyExisted_) {
            DeleteKeyTree(root_, key_, view_);
            return;
        }
        HKEY raw = nullptr;
        if (RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view_, nullptr, &raw, nullptr) !=
            ERROR_SUCCESS)
            return;
        UniqueKey held(raw);
        if (existed_) RegSetValueExA(raw, name_.c_str(), 0, type_, bytes_.data(), static_cast<DWORD>(bytes_.size()));
        else RegDeleteValueA(raw, name_.c_str());
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

private:
    HKEY root_;
    std::string key_, name_;
    REGSAM view_;
    bool keyExisted_ = false, existed_ = false;
    DWORD type_ = REG_SZ;
    std::vector<BYTE> bytes_;
};

// The key as the record names it.
std::string Recorded(HKEY root, const std::string& key) {
    return (root == HKEY_CURRENT_USER ? "HKCU\\" : root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKU\\") + key;
}

bool SetDword(HKEY root, const std::string& key, const char* name, DWORD value) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return false;
    UniqueKey held(raw);
    return RegSetValueExA(raw, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS;
}

bool EndsWithText(const std::wstring& text, const std::string& end) {
    const std::wstring tail = FromAnsi(end);
    return text.size() >= tail.size() &&
           CompareStringOrdinal(text.c_str() + text.size() - tail.size(), static_cast<int>(tail.size()), tail.c_str(),
                                static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

const ScanSection* RepairsOf(const ScanOutcome& outcome) {
    for (const ScanSection& section : outcome.sections)
        if (section.kind == ScanSection::Kind::Repairs) return &section;
    return nullptr;
}

// The repair of that value (or, with name null, of that key) in the record, by its path as the
// record names it; null when none.
const ActedObject* RepairOf(const ScanOutcome& outcome, const std::string& path, const char* name) {
    const ScanSection* repairs = RepairsOf(outcome);
    if (!repairs) return nullptr;
    for (const ActedObject& object : repairs->objects) {
        if (!EndsWithText(object.path, path) || object.path.size() != path.size()) continue;
        if (name ? object.kind != ObjectKind::Key && object.name == FromAnsi(name) : object.kind == ObjectKind::Key)
            return &object;
    }
    return nullptr;
}

std::string StatusOf(const ScanOutcome& outcome, int index) {
    for (const ScanSection& section : outcome.sections)
        if (section.kind == ScanSection::Kind::Product && section.number == index) return section.result;
    return {};
}

ScanChoices Product(bool detectOnly = false) {
    ScanChoices choices;
    choices.products[kMicroAntivirus] = true;
    choices.detectOnly = detectOnly;
    return choices;
}

// At the status that starts the product's removal, the pointers read as they then are.
class WatchingTheRemoval : public ScanProgress {
public:
    explicit WatchingTheRemoval(std::function<void()> atRemoval) : atRemoval_(std::move(atRemoval)) {}
    void Status(const std::string& text) override {
        if (text == "Removing Micro Antivirus 2009" && atRemoval_) atRemoval_();
    }
    void Row(const ScanRow&) override {}

private:
    std::function<void()> atRemoval_;
};

// One pointer planted: where, what it names, and what it must read after the removal (kNone: the
// value or, for a key's default, the key is gone).
struct Pointer {
    HKEY root;
    std::string key;
    std::string name;
    REGSAM view;
    std::string data;
    std::string after;
    bool keyGoes = false;  // the key itself goes (a user's own file type)
};

}  // namespace

// The table: each pointer names the product's program or a program that is gone, and is set back
// before the product's files go; the same values naming a program that exists and belongs to no
// product stay byte for byte, and so do Windows' own. A plan first changes nothing and lists them.
TEST(Repair, PointersOnProofAreSetBackBeforeTheProductsFilesGo) {
    const RogueEntry& entry = EntryAtIndex(kMicroAntivirus);
    Planting planting;
    PlantDetectedTraces(entry, planting);
    const std::string program = ProgramFolderOf(entry) + "\\MicroAV.exe";
    ASSERT_TRUE(FileExists(program));
    const std::string gone = "C:\\zarvex-gone\\rogue.exe";
    ASSERT_FALSE(FileExists(gone));
    const std::string tool = "C:\\zarvex-bystander\\tool.exe";
    planting.File(tool);
    SecondUser user;
    const std::string userWinlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    ASSERT_TRUE(user.Value(userWinlogon, "Shell", "\"" + gone + "\""));
    ASSERT_TRUE(user.Save());
    ASSERT_TRUE(user.LogOn());
    const HKEY users = HKEY_USERS;
    const std::string userKey = std::string(SecondUser::kSid) + "\\" + userWinlogon;
    const std::string own = "\"%1\" %*";

    const std::vector<Pointer> pointers = {
        // The running user's .exe names a type of the rogue's own: both keys go.
        {HKEY_CURRENT_USER, "Software\\Classes\\.exe", "", 0, "zarvexroguefile", kNone, true},
        {HKEY_CURRENT_USER, "Software\\Classes\\zarvexroguefile\\shell\\open\\command", "", 0,
         "\"" + program + "\" -a \"%1\" %*", kNone, true},
        // The machine's own type: its command back to Windows' own, in the 64-bit view.
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\exefile\\shell\\open\\command", "", k64, "\"" + gone + "\" \"%1\" %*",
         own},
        // Debugger values in both views go; their keys stay.
        {HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-taskmgr.exe", "Debugger", k64, program, kNone},
        {HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-regedit.exe", "Debugger", k32, gone + " -p", kNone},
        // Winlogon takes Windows' own, never an empty value.
        {HKEY_LOCAL_MACHINE, kWinlogon, "Shell", k64, "\"" + program + "\"", "explorer.exe"},
        {HKEY_LOCAL_MACHINE, kWinlogon, "Userinit", k32, GetWindowsFolder() + "\\system32\\userinit.exe," + program + ",",
         GetWindowsFolder() + "\\system32\\userinit.exe,"},
        // A second user, logged on: his own Shell.
        {users, userKey, "Shell", 0, "\"" + gone + "\"", "explorer.exe"},
        // Bystanders: an existing program of no product, one without a folder, on a share, on
        // another drive; a user's own file type of an existing program; Windows' own command.
        {HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-keep1.exe", "Debugger", k64, "\"" + tool + "\" -p",
         "\"" + tool + "\" -p"},
        {HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-keep2.exe", "Debugger", k64, "vsjitdebugger.exe",
         "vsjitdebugger.exe"},
        {HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-keep3.exe", "Debugger", k32,
         "\\\\zarvex-host\\share\\gone.exe", "\\\\zarvex-host\\share\\gone.exe"},
        {HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-keep4.exe", "Debugger", k32,
         "Y:\\zarvex-gone\\rogue.exe", "Y:\\zarvex-gone\\rogue.exe"},
        {HKEY_CURRENT_USER, "Software\\Classes\\.com", "", 0, "zarvexownfile", "zarvexownfile"},
        {HKEY_CURRENT_USER, "Software\\Classes\\zarvexownfile\\shell\\open\\command", "", 0, "\"" + tool + "\" \"%1\"",
         "\"" + tool + "\" \"%1\""},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\comfile\\shell\\open\\command", "", k64, own, own},
    };
    std::vector<std::unique_ptr<Kept>> kept;
    for (const Pointer& pointer : pointers) {
        if (pointer.root == users) continue;  // his hive goes with him
        kept.push_back(std::make_unique<Kept>(pointer.root, pointer.key, pointer.name, pointer.view));
    }
    // Keys the user's own types leave, whatever happens.
    Kept userExe(HKEY_CURRENT_USER, "Software\\Classes\\zarvexroguefile", "", 0);
    Kept userOwn(HKEY_CURRENT_USER, "Software\\Classes\\zarvexownfile", "", 0);
    Kept ifeoValue(HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-taskmgr.exe", "GlobalFlag", k64);
    for (const Pointer& pointer : pointers) {
        if (pointer.root == users) continue;
        ASSERT_TRUE(SetStringValue(pointer.root, pointer.key, pointer.name, pointer.data, pointer.view)) << pointer.key;
    }
    ASSERT_TRUE(SetStringValue(HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-taskmgr.exe", "GlobalFlag",
                               "0", k64));
    auto read = [&](const Pointer& pointer) { return Data(pointer.root, pointer.key, pointer.name, pointer.view); };
    for (const Pointer& pointer : pointers) ASSERT_EQ(read(pointer), pointer.data) << pointer.key;

    // The plan: nothing changes, and every repair is listed.
    WatchingTheRemoval quiet(nullptr);
    const ScanOutcome plan = RunScan(Product(true), quiet);
    EXPECT_EQ(StatusOf(plan, kMicroAntivirus), kFoundStatus);
    for (const Pointer& pointer : pointers) {
        EXPECT_EQ(read(pointer), pointer.data) << "the plan changed " << pointer.key;
        const ActedObject* repair =
            RepairOf(plan, Recorded(pointer.root, pointer.key), pointer.keyGoes ? nullptr : pointer.name.c_str());
        if (pointer.after == pointer.data) {
            EXPECT_EQ(repair, nullptr) << "a bystander is listed: " << pointer.key;
        } else if (pointer.keyGoes && pointer.name.empty() && pointer.key.find("shell") != std::string::npos) {
            // The type's command goes with its key, which is listed.
        } else {
            ASSERT_NE(repair, nullptr) << "not listed: " << pointer.key << "\\" << pointer.name;
            EXPECT_EQ(repair->outcome, Outcome::Planned) << pointer.key;
            EXPECT_EQ(ToAnsi(repair->oldData), pointer.data) << pointer.key;
        }
    }
    EXPECT_NE(RepairOf(plan, "HKCU\\Software\\Classes\\zarvexroguefile", nullptr), nullptr);

    // The removal: at its start every pointer is already set back, while the program is still there.
    bool watched = false;
    WatchingTheRemoval watching([&] {
        watched = true;
        EXPECT_TRUE(FileExists(program)) << "the program went before its pointers were set back";
        for (const Pointer& pointer : pointers) EXPECT_EQ(read(pointer), pointer.after) << "at the removal: " << pointer.key;
    });
    const ScanOutcome removal = RunScan(Product(), watching);
    EXPECT_TRUE(watched);
    EXPECT_EQ(StatusOf(removal, kMicroAntivirus), kRemovedStatus) << (removal.notices.empty() ? "" : removal.notices[0]);
    EXPECT_FALSE(FileExists(program));
    for (const Pointer& pointer : pointers) EXPECT_EQ(read(pointer), pointer.after) << pointer.key;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Classes\\.exe"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Classes\\zarvexroguefile"));
    // The Debugger's key and its other value stay.
    EXPECT_EQ(Data(HKEY_LOCAL_MACHINE, std::string(kImageOptions) + "\\zarvex-taskmgr.exe", "GlobalFlag", k64), "0");
    // Each repair is in the record, with the old and the new data, whose and which view.
    const ActedObject* shell = RepairOf(removal, Recorded(HKEY_LOCAL_MACHINE, kWinlogon), "Shell");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->outcome, Outcome::Done);
    EXPECT_EQ(ToAnsi(shell->newData), "explorer.exe");
    EXPECT_EQ(shell->view, L"64-bit");
    const ActedObject* his = RepairOf(removal, Recorded(users, userKey), "Shell");
    ASSERT_NE(his, nullptr);
    EXPECT_EQ(his->userSid, FromAnsi(SecondUser::kSid));
    EXPECT_EQ(ToAnsi(his->oldData), "\"" + gone + "\"");
    // One row for the repairs, under the product's.
    bool row = false;
    for (const ScanRow& r : removal.rows) row = row || r.label == kRepairsSectionName;
    EXPECT_TRUE(row);
    user.LogOff();
}

// A Windows that is not running: its SOFTWARE hive in both views and its user's hive. Wine never
// writes a loaded hive back to its file, so the repairs are checked in the record.
TEST(Repair, OfflinePointersAreSetBackInThatWindowsHives) {
    ASSERT_NE(GetFileAttributesA("O:\\"), INVALID_FILE_ATTRIBUTES) << "drive O: is laid by tests/traps/make_traps.sh";
    using namespace offline_windows;
    OfflineWindows offline;
    const std::string ifeo = "Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
    const std::string program = "C:\\Program Files\\Micro Antivirus 2009\\MicroAV.exe";
    ASSERT_TRUE(offline.File("Program Files\\Micro Antivirus 2009\\MicroAV.exe"));
    ASSERT_TRUE(offline.File("Windows\\System32\\taskmgr-alt.exe"));
    ASSERT_TRUE(offline.MachineValue(ifeo + "\\taskmgr.exe", "Debugger", "\"" + program + "\""));
    ASSERT_TRUE(offline.MachineValue("Wow6432Node\\" + ifeo + "\\regedit.exe", "Debugger", "C:\\zarvex-gone\\x.exe"));
    ASSERT_TRUE(offline.MachineValue(ifeo + "\\keep.exe", "Debugger", "C:\\Windows\\System32\\taskmgr-alt.exe"));
    ASSERT_TRUE(offline.MachineValue("Classes\\exefile\\shell\\open\\command", "", "\"" + program + "\" \"%1\" %*"));
    ASSERT_TRUE(offline.UserValue("Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell", program));
    ASSERT_TRUE(offline.Save());
    ScanChoices choices = Product();
    choices.offlineRoot = L"O:\\";
    WatchingTheRemoval quiet(nullptr);
    const ScanOutcome outcome = RunScan(choices, quiet);
    ASSERT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(StatusOf(outcome, kMicroAntivirus), kRemovedStatus);
    struct Expected {
        std::string path;
        const char* name;
        const char* now;
    };
    const std::string machine = "OFFLINE\\HKLM\\SOFTWARE\\";
    for (const Expected& expected : std::vector<Expected>{
             {machine + ifeo + "\\taskmgr.exe", "Debugger", ""},
             {machine + "Wow6432Node\\" + ifeo + "\\regedit.exe", "Debugger", ""},
             {machine + "Classes\\exefile\\shell\\open\\command", "", "\"%1\" %*"},
             {"OFFLINE\\HKU\\" + std::string(kSid) + "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
              "Shell", "explorer.exe"}}) {
        const ActedObject* repair = RepairOf(outcome, expected.path, expected.name);
        ASSERT_NE(repair, nullptr) << expected.path;
        EXPECT_EQ(ToAnsi(repair->path), expected.path);
        EXPECT_EQ(repair->outcome, Outcome::Done) << expected.path;
        EXPECT_EQ(ToAnsi(repair->newData), expected.now) << expected.path;
    }
    EXPECT_EQ(RepairOf(outcome, machine + ifeo + "\\keep.exe", "Debugger"), nullptr);
    EXPECT_FALSE(FileExists(OfflineAt("Program Files\\Micro Antivirus 2009\\MicroAV.exe")));
    EXPECT_TRUE(FileExists(OfflineAt("Windows\\System32\\taskmgr-alt.exe")));
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

// A pointer we may not write keeps the product's files, and says so: the row, the record, the exit.
TEST(Repair, ARepairThatFailsKeepsTheProductsProgram) {
    const RogueEntry& entry = EntryAtIndex(kMicroAntivirus);
    Planting planting;
    PlantDetectedTraces(entry, planting);
    const std::string program = ProgramFolderOf(entry) + "\\MicroAV.exe";
    const std::string key = std::string(kImageOptions) + "\\zarvex-locked.exe";
    ASSERT_TRUE(SetStringValue(HKEY_LOCAL_MACHINE, key, "Debugger", program, k64));
    // Everyone may do all but set a value.
    auto secure = [&](const wchar_t* sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
            return false;
        HKEY raw = nullptr;
        bool set = false;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, WRITE_DAC | k64, &raw) == ERROR_SUCCESS) {
            set = RegSetKeySecurity(raw, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
            RegCloseKey(raw);
        }
        LocalFree(descriptor);
        return set;
    };
    struct Unlock {
        std::function<void()> undo;
        ~Unlock() { undo(); }
    } unlock{[&] {
        secure(L"D:P(A;;KA;;;WD)");
        DeleteKeyTree(HKEY_LOCAL_MACHINE, key, k64);
    }};
    ASSERT_TRUE(secure(L"D:P(D;;0x2;;;WD)(A;;KA;;;WD)"));
    HKEY probe = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | k64, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        GTEST_SKIP() << "this Wine lets the key be written whatever its access list";
    }
    WatchingTheRemoval quiet(nullptr);
    const ScanOutcome outcome = RunScan(Product(), quiet);
    EXPECT_EQ(StatusOf(outcome, kMicroAntivirus), kErrorOnRemoveStatus);
    EXPECT_TRUE(FileExists(program)) << "its program went with the pointer still set";
    EXPECT_EQ(Data(HKEY_LOCAL_MACHINE, key, "Debugger", k64), program);
    const ActedObject* repair = RepairOf(outcome, Recorded(HKEY_LOCAL_MACHINE, key), "Debugger");
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->outcome, Outcome::Failed);
    bool said = false;
    for (const std::string& notice : outcome.notices)
        said = said || notice.find("its files were kept") != std::string::npos;
    EXPECT_TRUE(said);
    ScratchFolder scratch("repair-failed");
    const std::wstring path = FromAnsi(scratch.Path()) + L"\\report.txt";
    const CommandLine line = ParseCommandLine({L"/scan", L"/quiet", L"/report", path});
    EXPECT_EQ(ReportScanEnd(line, Product(), outcome), kExitSomethingRemains);
}

// Policy locks and a loopback proxy are reported, set back only with /repair, and left where a
// policy sets them.
TEST(Repair, SettingsAreNoticedAndSetBackOnlyWithRepair) {
    const std::string system = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    const std::string internet = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    Kept lock(HKEY_CURRENT_USER, system, "DisableTaskMgr", 0);
    Kept enable(HKEY_CURRENT_USER, internet, "ProxyEnable", 0);
    Kept server(HKEY_CURRENT_USER, internet, "ProxyServer", 0);
    auto plant = [&] {
        return SetDword(HKEY_CURRENT_USER, system, "DisableTaskMgr", 1) &&
               SetDword(HKEY_CURRENT_USER, internet, "ProxyEnable", 1) &&
               SetStringValue(HKEY_CURRENT_USER, internet, "ProxyServer", "http=127.0.0.1:5555");
    };
    ASSERT_TRUE(plant());
    ScanChoices choices;  // no product: the settings are looked at on every scan
    WatchingTheRemoval quiet(nullptr);
    auto noticeOf = [](const ScanOutcome& outcome, const char* name) -> const SettingNotice* {
        for (const SettingNotice& notice : outcome.settingNotices)
            if (notice.object.name == FromAnsi(name)) return &notice;
        return nullptr;
    };

    // Reported, left as they are.
    const ScanOutcome asked = RunScan(choices, quiet);
    for (const char* name : {"DisableTaskMgr", "ProxyEnable"}) {
        const SettingNotice* notice = noticeOf(asked, name);
        ASSERT_NE(notice, nullptr) << name;
        EXPECT_EQ(notice->object.outcome, Outcome::Refused);
    }
    EXPECT_EQ(Data(HKEY_CURRENT_USER, system, "DisableTaskMgr", 0), "1");
    EXPECT_EQ(Data(HKEY_CURRENT_USER, internet, "ProxyEnable", 0), "1");
    {
        ScratchFolder scratch("repair-notice");
        const std::wstring path = FromAnsi(scratch.Path()) + L"\\report.txt";
        ScanChoices none;
        ReportScanEnd(ParseCommandLine({L"/scan", L"/quiet", L"/report", path}), none, asked);
        const std::string text = WideFileBytes(path);
        EXPECT_NE(text.find("Notice: policy lock HKCU\\" + system + "\\DisableTaskMgr = 1"), std::string::npos) << text;
        EXPECT_NE(text.find("Notice: loopback proxy HKCU\\" + internet + "\\ProxyEnable = 1 (ProxyServer http=127.0.0.1:5555)"),
                  std::string::npos)
            << text;
        // The JSON report has an array of its own for them.
        const std::wstring json = FromAnsi(scratch.Path()) + L"\\report.json";
        ReportScanEnd(ParseCommandLine({L"/scan", L"/quiet", L"/report", json, L"/format", L"json"}), none, asked);
        std::string error;
        const std::unique_ptr<JsonValue> document = ParseJson(WideFileBytes(json), &error);
        ASSERT_TRUE(document) << error;
        std::vector<std::wstring> settings;
        for (const JsonValue& notice : (*document)["notices"].items)
            if (notice["user"].text != L"machine") settings.push_back(notice["setting"].text + L" " + notice["name"].text);
        EXPECT_EQ(settings, (std::vector<std::wstring>{L"policy lock DisableTaskMgr", L"loopback proxy ProxyEnable"}));
        EXPECT_EQ((*document)["repairs"].type, JsonValue::Type::Array);
        EXPECT_EQ((*document)["repairSettings"].type, JsonValue::Type::Bool);
    }

    // /repair sets them back.
    choices.repairSettings = true;
    const ScanOutcome repaired = RunScan(choices, quiet);
    EXPECT_EQ(Data(HKEY_CURRENT_USER, system, "DisableTaskMgr", 0), kNone);
    EXPECT_EQ(Data(HKEY_CURRENT_USER, internet, "ProxyEnable", 0), "0");
    ASSERT_NE(noticeOf(repaired, "DisableTaskMgr"), nullptr);
    EXPECT_EQ(noticeOf(repaired, "DisableTaskMgr")->object.outcome, Outcome::Done);

    // Where local Group Policy sets the lock, /repair leaves it and says why.
    ASSERT_TRUE(plant());
    const std::string folder = GetSystemFolder() + "\\GroupPolicy\\User";
    const std::string policy = folder + "\\Registry.pol";
    ASSERT_FALSE(FileExists(policy)) << "a policy file of the prefix's own";
    const std::wstring entry = std::wstring(L"[") + FromAnsi(system) + std::wstring(1, L'\0') + L";DisableTaskMgr" +
            std::wstring(1, L'\0') + L";";
    std::string bytes = "PReg";
    bytes.append("\x01\x00\x00\x00", 4);
    auto wide = [&bytes](const std::wstring& text) {
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    };
    auto dword = [&bytes](DWORD value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    wide(entry);
    dword(REG_DWORD);
    wide(L";");
    dword(4);
    wide(L";");
    dword(1);
    wide(L"]");
    ASSERT_TRUE(PolicyFileSets(bytes, FromAnsi(system), L"disabletaskmgr"));
    CreateDirectoryA((GetSystemFolder() + "\\GroupPolicy").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(policy, bytes));
    const ScanOutcome ruled = RunScan(choices, quiet);
    DeleteFileA(policy.c_str());
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA((GetSystemFolder() + "\\GroupPolicy").c_str());
    EXPECT_EQ(Data(HKEY_CURRENT_USER, system, "DisableTaskMgr", 0), "1");
    ASSERT_NE(noticeOf(ruled, "DisableTaskMgr"), nullptr);
    EXPECT_EQ(ToAnsi(noticeOf(ruled, "DisableTaskMgr")->object.reason), kRefusedGroupPolicy);
    EXPECT_EQ(Data(HKEY_CURRENT_USER, internet, "ProxyEnable", 0), "0");
}

// The window: one row for the repairs, with a caption of its own, under the products'.
TEST(Repair, TheWindowShowsOneRowForTheRepairsUnderTheProducts) {
    ScanWindow scan;
    ASSERT_TRUE(scan.Created());
    scan.TickAllProducts(false);
    scan.TickProduct(5, true);  // Ultra Antivirus 2009
    Planting planting;
    const std::vector<const WaiterProcess*> programs = PlantDetectedTraces(EntryAtIndex(5), planting);
    ASSERT_FALSE(programs.empty());
    const std::string key = std::string(kImageOptions) + "\\zarvex-window.exe";
    Kept kept(HKEY_LOCAL_MACHINE, key, "Debugger", k64);
    ASSERT_TRUE(SetStringValue(HKEY_LOCAL_MACHINE, key, "Debugger", "\"" + programs.front()->Path() + "\"", k64));
    scan.ClickScan();
    EXPECT_EQ(scan.Rows(), (ScanRows{{"Ultra AV 2009", "REMOVED"}, {kRepairsSectionName, "Set back: 1"}}));
    EXPECT_EQ(Data(HKEY_LOCAL_MACHINE, key, "Debugger", k64), kNone);
}
