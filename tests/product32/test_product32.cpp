// The shipped 32-bit Zarvex.exe itself, in a 64-bit prefix with its 32-bit side: its window stays
// up with the update check asking a loopback server; a detect-only run finds a product planted in
// "Program Files (x86)"; the removal takes it away; the reports are written; /offline cleans a
// Windows that is not running. Every start of it is slow where 32-bit programs are emulated, so
// each case starts it once.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/text_codes.h"
#include "catalogue/rogue_entry.h"
#include "crypto/signature.h"
#include "files/folders.h"
#include "product32/shipped_program.h"
#include "support/json_reader.h"
#include "support/loopback_server.h"
#include "support/offline_windows.h"
#include "support/planting.h"
#include "support/rogue_planting.h"
#include "support/test_paths.h"
#include "users/user_hives.h"

namespace {

// WinInet's proxy for this user pointed at the loopback server, so that the program's update
// check, whatever address it was built with, asks that server; put back as it was afterwards.
class LoopbackProxy {
public:
    explicit LoopbackProxy(unsigned short port) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                            &key_, nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = sizeof(enable_);
        hadEnable_ = RegQueryValueExW(key_, L"ProxyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&enable_),
                                      &size) == ERROR_SUCCESS;
        wchar_t server[512] = {};
        size = sizeof(server) - sizeof(wchar_t);
        hadServer_ = RegQueryValueExW(key_, L"ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(server),
                                      &size) == ERROR_SUCCESS;
        server_ = server;
        const DWORD on = 1;
        const std::wstring address = L"127.0.0.1:" + std::to_wstring(port);
        ready_ = RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on)) ==
                     ERROR_SUCCESS &&
                 RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(address.c_str()),
                                static_cast<DWORD>((address.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~LoopbackProxy() {
        if (!key_) return;
        if (hadEnable_) {
            RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable_), sizeof(enable_));
        } else {
            RegDeleteValueW(key_, L"ProxyEnable");
        }
        if (hadServer_) {
            RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server_.c_str()),
                           static_cast<DWORD>((server_.size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key_, L"ProxyServer");
        }
        RegCloseKey(key_);
    }
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;
    bool Ready() const { return ready_; }

private:
    static constexpr const wchar_t* kSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    HKEY key_ = nullptr;
    bool ready_ = false;
    bool hadEnable_ = false;
    bool hadServer_ = false;
    DWORD enable_ = 0;
    std::wstring server_;
};

// Ultra Antivirus 2009 as the 32-bit program sees it: its program folder under
// "Program Files (x86)", its DLL in the 32-bit system folder (SysWOW64) and its key for the user.
struct PlantedProduct {
    std::string folder;
    std::string dll;
    std::wstring key = L"Software\\Ultra Antivirus 2009";
};

PlantedProduct PlantUltra(Planting& planting) {
    PlantedProduct product;
    product.folder = GetSpecialFolder(CSIDL_PROGRAM_FILESX86) + "\\Ultra Antivirus 2009";
    char wow64[MAX_PATH] = {};
    const UINT length = GetSystemWow64DirectoryA(wow64, MAX_PATH);
    // A 32-bit test program on a 32-bit prefix sees the 32-bit system folder as its own.
    product.dll = (length && length < MAX_PATH ? std::string(wow64) : GetSystemFolder()) + "\\ultraav32.dll";
    planting.Folder(product.folder);
    planting.File(product.dll);
    planting.Key(HKEY_CURRENT_USER, ToAnsi(product.key));
    return product;
}

bool KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A key or value of one registry view (KEY_WOW64_64KEY or KEY_WOW64_32KEY), whichever the test
// program is, planted here and taken away whatever the test came to.
class ViewPlanting {
public:
    explicit ViewPlanting(REGSAM view) : view_(view) {}
    ~ViewPlanting() {
        for (const auto& [key, name] : values_) {
            HKEY raw = nullptr;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | view_, &raw) != ERROR_SUCCESS)
                continue;
            RegDeleteValueA(raw, name.c_str());
            RegCloseKey(raw);
        }
        for (const std::string& key : keys_) {
            HKEY raw = nullptr;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view_, &raw) == ERROR_SUCCESS) {
                RegDeleteTreeA(raw, nullptr);
                RegCloseKey(raw);
            }
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), view_, 0);
        }
    }
    // The key with a subkey of its own, so that deleting it deletes a tree.
    bool Key(const std::string& path) {
        keys_.push_back(path);
        HKEY raw = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (path + "\\Settings").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | view_, nullptr, &raw, nullptr) != ERROR_SUCCESS)
            return false;
        RegCloseKey(raw);
        return true;
    }
    bool Value(const std::string& key, const std::string& name, const std::string& data) {
        values_.emplace_back(key, name);
        HKEY raw = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr,
                            &raw, nullptr) != ERROR_SUCCESS)
            return false;
        const bool set = RegSetValueExA(raw, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                        static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(raw);
        return set;
    }

private:
    REGSAM view_;
    std::vector<std::string> keys_;
    std::vector<std::pair<std::string, std::string>> values_;
};

bool ExistsInView(const std::string& key, const char* valueName, REGSAM view) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS) return false;
    const bool there = !valueName || RegQueryValueExA(raw, valueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(raw);
    return there;
}

std::wstring InScratch(const ScratchFolder& scratch, const char* name) {
    return FromAnsi(scratch.Path() + "\\" + name);
}

TEST(Product32, TheWindowStaysUpAMinuteWhileTheUpdateCheckAsksALoopbackServer) {
    LoopbackServer server({ScriptedResponse{HttpResponse("[Zarvex]\r\nversion=9.9.9\r\n")}});
    ASSERT_TRUE(server.Ready());
    LoopbackProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Ready());
    ASSERT_FALSE(CrashBoxShown()) << "a crash box was up before the program started";

    StartedProgram run = StartShipped(L"");
    ASSERT_TRUE(run.Started());
    HWND main = run.WaitForWindow("TForm1", "Zarvex", kShippedLimitMs);
    ASSERT_NE(main, nullptr) << "no main window; exit code " << run.WaitExit(0);
    // The update check loads the Internet library on first use and asks; a newer version is offered.
    HWND question = run.WaitForWindow("#32770", "New version available", kShippedLimitMs);
    EXPECT_NE(question, nullptr) << "no update question";
    EXPECT_GE(server.ConnectionCount(), 1u);
    if (server.ConnectionCount() > 0) {
        EXPECT_NE(server.Request(0).find("/Version.ini"), std::string::npos);
    }
    if (question) PostMessageW(question, WM_COMMAND, IDNO, 0);

    Sleep(60 * 1000);
    EXPECT_TRUE(RunsAndAnswers(run, main)) << "the window did not stay; exit code " << run.WaitExit(0);
    EXPECT_FALSE(CrashBoxShown());

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_NE(run.WaitExit(kShippedLimitMs), static_cast<DWORD>(STILL_ACTIVE)) << "still running after its window was closed";
    EXPECT_FALSE(CrashBoxShown());
}

TEST(Product32, ADetectOnlyRunFindsAProductInProgramFilesX86AndChangesNothing) {
    ScratchFolder scratch("zarvex-product32-detect");
    Planting planting;
    const PlantedProduct product = PlantUltra(planting);
    const std::wstring report = InScratch(scratch, "detect.txt");

    StartedProgram run = StartShipped(L"/scan /quiet /detect /noupdate /options none /report \"" + report + L"\"");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitExit(kShippedLimitMs), 2u);
    EXPECT_FALSE(CrashBoxShown());

    const std::string text = WideFileBytes(report);
    EXPECT_NE(text.find("\r\nUltra AV 2009\tFound\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(product.folder), std::string::npos) << "the plan names the 32-bit program folder\n" << text;
    EXPECT_NE(text.find("Exit code: 2"), std::string::npos) << text;
    EXPECT_TRUE(FolderExists(product.folder));
    EXPECT_TRUE(FileExists(product.dll));
    EXPECT_TRUE(KeyExists(product.key));
}

// One removal for both views, since every start is slow emulated. The product as a 32-bit installer
// puts it (PlantUltra) and as a 64-bit one does: its folder in the native Program Files with its
// program running from there, its DLL in the native system folder and its Run value in the 64-bit
// registry (and one in the 32-bit registry, the program's own view); browser helper objects with
// subkeys in both views, cleared by option 7. The 32-bit program reaches the native ones only
// through the machine's 64-bit settings, Sysnative and the 64-bit registry view, and records each
// object with its view, by a real path that a 64-bit program can open too. Windows redirects a
// subkey opened relative to a 64-bit key unless the open names the view again; Wine keeps the
// parent's view, so the BHO subkeys pass here either way.
TEST(Product32, TheRemovalTakesTheProductAwayInBothViewsAndWritesItsJsonReport) {
    constexpr int kUltraAntivirus = 5;
    const RogueEntry& entry = EntryAtIndex(kUltraAntivirus);
    std::string runValue;
    for (const RemovalStep& step : entry.steps)
        if (step.kind == StepKind::RemoveRunValue && step.registry == RegistryRoot::LocalMachine)
            runValue = DecodeSignature(step.operand.text);
    ASSERT_FALSE(runValue.empty());
    ScratchFolder scratch("zarvex-product32-removal");
    Planting planting;
    const PlantedProduct product = PlantUltra(planting);
    ViewPlanting native(KEY_WOW64_64KEY);
    ViewPlanting wow32(KEY_WOW64_32KEY);
    // The native folders as this test program reaches them, whichever it is.
    const std::string folder = ToAnsi(ProgramFilesFolder(View::Native)) + "\\Ultra Antivirus 2009";
    const std::string dll = ToAnsi(SystemFolderOf(View::Native)) + "\\ultraav32.dll";
    const std::string bho = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
    planting.Folder(folder);
    planting.File(dll);
    const std::wstring dllReal = FinalPathOf(FromAnsi(dll));
    ASSERT_FALSE(dllReal.empty());
    const WaiterProcess& program = planting.Process(folder, "UltraAV.exe");
    const auto [runKey, runName] = SplitValuePath(runValue);
    ASSERT_TRUE(native.Value(runKey, runName, "\"" + folder + "\\UltraAV.exe\" /tray"));
    ASSERT_TRUE(wow32.Value(runKey, runName, "\"" + product.folder + "\\UltraAV.exe\" /tray"));
    ASSERT_TRUE(native.Key(bho + "\\{zarvex-native}"));
    ASSERT_TRUE(wow32.Key(bho + "\\{zarvex-wow32}"));
    ASSERT_FALSE(ExistsInView(bho + "\\{zarvex-wow32}", nullptr, KEY_WOW64_64KEY)) << "the views are one";
    const std::wstring report = InScratch(scratch, "removal.json");

    StartedProgram run = StartShipped(L"/scan /quiet /noupdate /options 7 /products \"Ultra Antivirus 2009\" /format json /report \"" +
                   report + L"\"");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitExit(kShippedLimitMs), 1u);
    EXPECT_FALSE(CrashBoxShown());

    EXPECT_FALSE(FolderExists(product.folder));
    EXPECT_FALSE(FileExists(product.dll));
    EXPECT_FALSE(KeyExists(product.key));
    EXPECT_TRUE(program.WaitEnded(5000)) << "the program in the native Program Files still runs";
    EXPECT_FALSE(FolderExists(folder));
    EXPECT_FALSE(FileExists(dll));
    EXPECT_FALSE(ExistsInView(runKey, runName.c_str(), KEY_WOW64_64KEY)) << "the Run value in the 64-bit registry stays";
    EXPECT_FALSE(ExistsInView(runKey, runName.c_str(), KEY_WOW64_32KEY)) << "the Run value in the 32-bit registry stays";
    EXPECT_FALSE(ExistsInView(bho + "\\{zarvex-native}", nullptr, KEY_WOW64_64KEY));
    EXPECT_FALSE(ExistsInView(bho + "\\{zarvex-wow32}", nullptr, KEY_WOW64_32KEY));

    const std::string bytes = WideFileBytes(report);
    std::string error;
    std::unique_ptr<JsonValue> document = ParseJson(bytes, &error);
    ASSERT_TRUE(document) << error << "\n" << bytes.substr(0, 2000);
    EXPECT_EQ((*document)["exitCode"].number, 1);
    bool removed = false;
    for (const JsonValue& result : (*document)["productResults"].items)
        removed = removed || (result["name"].text == L"Ultra Antivirus 2009" && result["result"].text == L"REMOVED");
    EXPECT_TRUE(removed) << bytes.substr(0, 2000);
    // What each view's object was recorded as: kind|view|outcome, for the objects named here.
    std::set<std::wstring> seen;
    auto note = [&](const JsonValue& objects) {
        for (const JsonValue& object : objects.items) {
            const std::wstring& path = object["path"].text;
            const bool ours = path.find(L"ultraav32.dll") != std::wstring::npos ||
                              (object["kind"].text == L"value" && object["outcome"].text == L"deleted") ||
                              (object["kind"].text == L"key" && path.find(L"Browser Helper Objects") != std::wstring::npos);
            if (ours) seen.insert(object["kind"].text + L"|" + object["view"].text + L"|" + object["outcome"].text);
            // The native DLL by its real path, which a 64-bit program can open too: never Sysnative.
            if (object["kind"].text == L"file" && object["view"].text == L"64-bit" &&
                path.find(L"ultraav32.dll") != std::wstring::npos)
                EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, dllReal.c_str(), -1, TRUE), CSTR_EQUAL) << ToAnsi(path);
            EXPECT_EQ(path.find(L"Sysnative"), std::wstring::npos) << ToAnsi(path);
        }
    };
    for (const JsonValue& result : (*document)["productResults"].items) note(result["objects"]);
    for (const JsonValue& option : (*document)["cleaning"].items) note(option["objects"]);
    for (const wchar_t* expected : {L"file|64-bit|deleted", L"file|32-bit|deleted", L"value|64-bit|deleted",
                                    L"value|32-bit|deleted", L"key|64-bit|deleted", L"key|32-bit|deleted"})
        EXPECT_EQ(seen.count(expected), 1u) << ToAnsi(expected) << "\n" << bytes.substr(0, 4000);
}

// The shipped program cleans a Windows that is not running on drive O: (support/offline_windows.h)
// from its own hive and folders: Wine redirects a 32-bit program's key that holds a Wow6432Node,
// a SOFTWARE hive's root among them, unless it is opened as itself. Its keys are seen deleted
// through the record, as Wine never writes a loaded hive back to its file.
TEST(Product32, OfflineTheRemovalReachesThatWindowsInBothViews) {
    ASSERT_NE(GetFileAttributesA("O:\\"), INVALID_FILE_ATTRIBUTES) << "drive O: is laid by tests/traps/make_traps.sh";
    OfflineWindows offline;
    ASSERT_TRUE(offline.MachineKey("SpyProtector"));
    ASSERT_TRUE(offline.MachineKey("Wow6432Node\\SpyProtector"));
    ASSERT_TRUE(offline.File("Program Files\\SpyProtector\\SpyProtector.exe"));
    ASSERT_TRUE(offline.File("Program Files (x86)\\SpyProtector\\SpyProtector.exe"));
    ASSERT_TRUE(offline.File("Windows\\System32\\spprotect32.dll"));
    ASSERT_TRUE(offline.Save());
    ScratchFolder scratch("zarvex-product32-offline");
    const std::wstring report = InScratch(scratch, "offline.txt");

    StartedProgram run = StartShipped(L"/scan /quiet /noupdate /options none /products SpyProtector /offline O:\\ "
                                      L"/report \"" + report + L"\"");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitExit(kShippedLimitMs), 1u);
    EXPECT_FALSE(CrashBoxShown());
    const std::string text = WideFileBytes(report);
    for (const char* line : {"Offline: O:\\Windows (Windows 10 Pro 22H2, build 19045)",
                             "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\SpyProtector\tdeleted\t64-bit view",
                             "\tkey\tOFFLINE\\HKLM\\SOFTWARE\\Wow6432Node\\SpyProtector\tdeleted\t32-bit view",
                             "\tfile\tO:\\Windows\\System32\\spprotect32.dll\tdeleted\t64-bit view"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_FALSE(FolderExists(OfflineAt("Program Files\\SpyProtector")));
    EXPECT_FALSE(FolderExists(OfflineAt("Program Files (x86)\\SpyProtector")));
    EXPECT_FALSE(FileExists(OfflineAt("Windows\\System32\\spprotect32.dll")));
    EXPECT_FALSE(OfflineHiveLeftLoaded());
}

}  // namespace
