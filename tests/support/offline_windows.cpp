/*
 * Builds a Windows that is not running, for the offline tests. The constructor first sweeps
 * leftovers, then makes the folder skeleton under kRoot and the SOFTWARE and user hive contents
 * under scratch HKCU keys. Tests then add keys, values and files through the members, and Save
 * writes each scratch tree with RegSaveKey to the file where that Windows keeps the hive. Save has
 * to come after every key a test wants to be seen, because the files are copies taken at that
 * moment. The destructor runs the same Clear as the constructor, so a run that crashed is swept by
 * the next one; classes_ decides whether UsrClass.dat is written at all.
 */
#include "support/offline_windows.h"

#include "base/handles.h"
#include "support/test_paths.h"
#include "support/test_registry.h"
#include "users/user_hives.h"

using namespace offline_windows;

namespace {

// The hives are built as themselves: a 32-bit test program would otherwise be taken into a
// Wow6432Node that one of them holds.
constexpr REGSAM kAsItself = KEY_WOW64_64KEY;

// The old file is deleted first because RegSaveKey fails when the target file already exists. The
// key is opened in the same 64-bit view it was built in, so the saved tree is the one the builders
// wrote. PrivilegesForHives stays in scope until RegSaveKeyA has returned.
bool SaveHive(const char* build, const std::string& file) {
    DeleteFileA(file.c_str());
    PrivilegesForHives privileges;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, build, 0, KEY_READ | kAsItself, &raw) != ERROR_SUCCESS) return false;
    UniqueKey key(raw);
    return RegSaveKeyA(key.get(), file.c_str(), nullptr) == ERROR_SUCCESS;
}

// The path must begin with kRoot. The first prefix made is kRoot itself, then one prefix per later
// backslash, then the whole path. For kRoot + "\Windows\Temp" that makes kRoot, then
// kRoot\Windows, then the full path. CreateDirectoryA failing on a folder that already exists is
// ignored.
void CreateFolders(const std::string& path) {
    for (std::size_t at = std::string(kRoot).size(); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

// Removes every top-level folder the fixture can make, plus the three scratch keys. It runs both
// before building and on destruction, so it must tolerate any of them being absent.
void Clear() {
    for (const char* top : {"Windows", "Program Files", "Program Files (x86)", "Users", "NoWindows"})
        RemoveTree(OfflineAt(top));
    DeleteKeyTree(HKEY_CURRENT_USER, kSoftwareBuild, kAsItself);
    DeleteKeyTree(HKEY_CURRENT_USER, kUserBuild, kAsItself);
    DeleteKeyTree(HKEY_CURRENT_USER, kClassesBuild, kAsItself);
}

}  // namespace

std::string OfflineAt(const std::string& relative) { return std::string(kRoot) + "\\" + relative; }

// The data is stored unexpanded as REG_EXPAND_SZ, so %SystemDrive% stays literal for the code
// under test to resolve. The size counts the terminating NUL.
bool SetExpandValue(HKEY root, const std::string& path, const char* name, const std::string& data) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | kAsItself, nullptr, &raw, nullptr) !=
        ERROR_SUCCESS)
        return false;
    UniqueKey key(raw);
    return RegSetValueExA(key.get(), name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

OfflineWindows::OfflineWindows(const std::string& sid) {
    Clear();
    for (const char* folder : {"Windows\\System32\\config", "Windows\\SysWOW64", "Windows\\Temp", "Program Files",
                               "Program Files (x86)", "Users\\offline-user\\Desktop",
                               "Users\\offline-user\\AppData\\Roaming"})
        CreateFolders(OfflineAt(folder));
    // nt and current are the scratch-key forms of the two CurrentVersion keys that the saved
    // SOFTWARE hive will hold.
    const std::string nt = std::string(kSoftwareBuild) + "\\Microsoft\\Windows NT\\CurrentVersion";
    const std::string current = std::string(kSoftwareBuild) + "\\Microsoft\\Windows\\CurrentVersion";
    // It names its own folders on C:, as it did when it ran.
    SetStringValue(HKEY_CURRENT_USER, nt, "SystemRoot", "C:\\Windows", kAsItself);
    SetStringValue(HKEY_CURRENT_USER, nt, "ProductName", "Windows 10 Pro", kAsItself);
    SetStringValue(HKEY_CURRENT_USER, nt, "DisplayVersion", "22H2", kAsItself);
    SetStringValue(HKEY_CURRENT_USER, nt, "CurrentBuild", "19045", kAsItself);
    SetStringValue(HKEY_CURRENT_USER, current, "ProgramFilesDir", "C:\\Program Files", kAsItself);
    SetStringValue(HKEY_CURRENT_USER, current, "ProgramFilesDir (x86)", "C:\\Program Files (x86)", kAsItself);
    // The profile paths stay in their %SystemDrive% form, so a reader has to map C: onto the
    // offline tree rather than use the live drive.
    SetExpandValue(HKEY_CURRENT_USER, nt + "\\ProfileList", "ProfilesDirectory", "%SystemDrive%\\Users");
    SetExpandValue(HKEY_CURRENT_USER, nt + "\\ProfileList\\" + sid, "ProfileImagePath",
                   "%SystemDrive%\\Users\\offline-user");
    // Creates the user hive's Environment key empty, so NTUSER.DAT has that key even when a test
    // adds no values to it.
    CreateKey(HKEY_CURRENT_USER, std::string(kUserBuild) + "\\Environment", kAsItself);
}

OfflineWindows::~OfflineWindows() { Clear(); }

bool OfflineWindows::MachineKey(const std::string& path) {
    return CreateKey(HKEY_CURRENT_USER, std::string(kSoftwareBuild) + "\\" + path, kAsItself);
}

bool OfflineWindows::MachineValue(const std::string& key, const std::string& name, const std::string& data) {
    return SetStringValue(HKEY_CURRENT_USER, std::string(kSoftwareBuild) + "\\" + key, name, data, kAsItself);
}

bool OfflineWindows::UserKey(const std::string& path) {
    return CreateKey(HKEY_CURRENT_USER, std::string(kUserBuild) + "\\" + path, kAsItself);
}

bool OfflineWindows::UserValue(const std::string& key, const std::string& name, const std::string& data) {
    return SetStringValue(HKEY_CURRENT_USER, std::string(kUserBuild) + "\\" + key, name, data, kAsItself);
}

// The flag is set even when CreateKey fails, so Save still tries to write UsrClass.dat.
bool OfflineWindows::UserClassesKey(const std::string& path) {
    classes_ = true;
    return CreateKey(HKEY_CURRENT_USER, std::string(kClassesBuild) + "\\" + path, kAsItself);
}

// Every file gets the same fixed text. Its parent folders are made first from the part before the
// last backslash.
bool OfflineWindows::File(const std::string& relative) {
    CreateFolders(OfflineAt(relative.substr(0, relative.rfind('\\'))));
    return WriteFileBytes(OfflineAt(relative), "offline product");
}

// The Classes folder is not part of the constructor's skeleton, so it is made only when a Classes
// key exists. The saves run in order and && stops at the first failure, so later hives are not
// written.
bool OfflineWindows::Save() {
    const std::string classes = "Users\\offline-user\\AppData\\Local\\Microsoft\\Windows";
    if (classes_) CreateFolders(OfflineAt(classes));
    return SaveHive(kSoftwareBuild, OfflineAt("Windows\\System32\\config\\SOFTWARE")) &&
           SaveHive(kUserBuild, OfflineAt("Users\\offline-user\\NTUSER.DAT")) &&
           (!classes_ || SaveHive(kClassesBuild, OfflineAt(classes + "\\UsrClass.dat")));
}

// Walks HKEY_USERS by index until enumeration stops, which gives false. The size is reset on each
// pass because RegEnumKeyExW overwrites it with the name's length. A name too long for the
// 256-character buffer also stops the walk.
bool OfflineHiveLeftLoaded() {
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(HKEY_USERS, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
        if (std::wstring(name, size).find(L"-Offline-") != std::wstring::npos) return true;
    }
}
