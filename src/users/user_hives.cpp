#include "users/user_hives.h"

#include <sddl.h>
#include <shlobj.h>

#include <algorithm>

#include "base/error_text.h"
#include "base/wide_paths.h"
#include "files/exact_deletion.h"
#include "files/folders.h"

namespace {

UniqueHandle OwnToken(DWORD access) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), access, &raw)) return {};
    return UniqueHandle(raw);
}

std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, kind, buffer.data(), size, &size)) return {};
    return buffer;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// What the SID conversions hand back, freed with LocalFree.
struct LocalFreeing {
    void operator()(void* memory) const { LocalFree(memory); }
};
using SidMemory = std::unique_ptr<void, LocalFreeing>;

SidMemory SidOfText(const std::wstring& text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text.c_str(), &sid)) return nullptr;
    return SidMemory(sid);
}

bool IsSidText(const std::wstring& text) { return SidOfText(text) != nullptr; }

// A string value, REG_SZ or REG_EXPAND_SZ, unexpanded; empty when there is none.
std::wstring RawString(HKEY key, const wchar_t* subkey, const wchar_t* name) {
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (RegGetValueW(key, subkey, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(key, subkey, name, flags, nullptr, text.data(), &size) != ERROR_SUCCESS) return {};
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

std::wstring ShellFolder(HKEY hive, const std::wstring& profile, const std::wstring& name, int depth);

// Fills in %USERPROFILE%, %APPDATA%, %LOCALAPPDATA% from the user's own profile and hive, and the
// Windows folder's variables; another variable names nothing. The user's environment is never
// asked: it is the running user's, and the other user sets his own. A folder named through
// another is looked up once deep, so a setting that names itself ends.
std::wstring ExpandedForUser(HKEY hive, const std::wstring& profile, const std::wstring& text, int depth) {
    return ExpandedBy(text, [&](const std::wstring& name) -> std::wstring {
        if (SamePathText(name, L"USERPROFILE")) return profile;
        if (depth == 0 && SamePathText(name, L"APPDATA")) return ShellFolder(hive, profile, L"AppData", depth + 1);
        if (depth == 0 && SamePathText(name, L"LOCALAPPDATA"))
            return ShellFolder(hive, profile, L"Local AppData", depth + 1);
        return ExpandedFromWindowsFolder(L"%" + name + L"%");
    });
}

// Where Windows puts each folder in a profile when the user's settings name none.
struct DefaultFolder {
    const wchar_t* name;
    const wchar_t* where;
};
const DefaultFolder kDefaultShellFolders[] = {
    {L"Desktop", L"%USERPROFILE%\\Desktop"},
    {L"AppData", L"%USERPROFILE%\\AppData\\Roaming"},
    {L"Local AppData", L"%USERPROFILE%\\AppData\\Local"},
    {L"Start Menu", L"%APPDATA%\\Microsoft\\Windows\\Start Menu"},
    {L"Programs", L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs"},
    {L"Personal", L"%USERPROFILE%\\Documents"},
    {L"My Pictures", L"%USERPROFILE%\\Pictures"},
    {L"My Music", L"%USERPROFILE%\\Music"},
    {L"My Video", L"%USERPROFILE%\\Videos"},
    {L"Favorites", L"%USERPROFILE%\\Favorites"},
    {L"Cookies", L"%LOCALAPPDATA%\\Microsoft\\Windows\\INetCookies"},
    {L"Cache", L"%LOCALAPPDATA%\\Microsoft\\Windows\\INetCache"},
};

std::wstring DefaultShellFolder(const std::wstring& name) {
    for (const DefaultFolder& folder : kDefaultShellFolders)
        if (name == folder.name) return folder.where;
    return {};
}

std::wstring ShellFolder(HKEY hive, const std::wstring& profile, const std::wstring& name, int depth) {
    const wchar_t kExplorer[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
    std::wstring text = RawString(hive, (std::wstring(kExplorer) + L"User Shell Folders").c_str(), name.c_str());
    if (text.empty()) text = RawString(hive, (std::wstring(kExplorer) + L"Shell Folders").c_str(), name.c_str());
    if (text.empty()) text = DefaultShellFolder(name);
    const std::wstring folder = ExpandedForUser(hive, profile, text, depth);
    return IsAbsoluteFolder(folder) ? WithoutTrailingSeparators(folder) : std::wstring();
}

bool Is64BitWindows() { return sizeof(void*) == 8 || RunsUnderWow64(); }

// The native Program Files as the machine's 64-bit settings name it: a 32-bit program's own
// look-up names "Program Files (x86)".
std::wstring NativeProgramFiles() {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS)
        return {};
    UniqueKey key(raw);
    return ExpandedFromWindowsFolder(RawString(key.get(), nullptr, L"ProgramFilesDir"));
}

}  // namespace

bool RunsElevated() {
    const UniqueHandle token = OwnToken(TOKEN_QUERY);
    if (!token) return false;
    const std::vector<BYTE> info = TokenInformation(token.get(), TokenElevation);
    return info.size() >= sizeof(TOKEN_ELEVATION) && reinterpret_cast<const TOKEN_ELEVATION*>(info.data())->TokenIsElevated;
}

std::wstring RunningUserSid() {
    const UniqueHandle token = OwnToken(TOKEN_QUERY);
    if (!token) return {};
    const std::vector<BYTE> info = TokenInformation(token.get(), TokenUser);
    if (info.empty()) return {};
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(info.data())->User.Sid, &text)) return {};
    const SidMemory owned(text);
    return text;
}

std::wstring AccountName(const std::wstring& sidText) {
    const SidMemory sid = SidOfText(sidText);
    if (!sid) return {};
    wchar_t name[256] = {}, domain[256] = {};
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid.get(), name, &nameSize, domain, &domainSize, &use)) return {};
    return domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

std::wstring ExpandedFromWindowsFolder(const std::wstring& text) {
    // Offline, as that installation names its own folders: the caller moves the result.
    if (const OfflineSystem* offline = OfflineSystem::Current()) return offline->Expanded(text);
    const std::wstring windows = WithoutTrailingSeparators(GetWindowsFolderW());
    return ExpandedBy(text, [&](const std::wstring& name) -> std::wstring {
        if (SamePathText(name, L"SystemDrive") && windows.size() >= 2) return windows.substr(0, 2);
        if (SamePathText(name, L"SystemRoot") || SamePathText(name, L"windir")) return windows;
        return {};
    });
}

const wchar_t kProfileListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

namespace {

UniqueKey OpenProfileList() {
    HKEY raw = nullptr;
    // The 64-bit view where there is one: the list is the machine's, never redirected.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileListKey, 0, KEY_READ | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS)
        return {};
    return UniqueKey(raw);
}

std::wstring AbsoluteFolder(const std::wstring& text) {
    const std::wstring folder = ExpandedFromWindowsFolder(text);
    return IsAbsoluteFolder(folder) ? WithoutTrailingSeparators(folder) : std::wstring();
}

}  // namespace

std::wstring ProfileFolderOf(const std::wstring& sid) {
    if (const OfflineSystem* offline = OfflineSystem::Current()) {
        for (const UserProfile& profile : offline->Profiles().profiles)
            if (profile.sid == sid) return profile.profile;
        return {};
    }
    const UniqueKey list = OpenProfileList();
    return list ? AbsoluteFolder(RawString(list.get(), sid.c_str(), L"ProfileImagePath")) : std::wstring();
}

ProfileList ReadProfileList() {
    if (const OfflineSystem* offline = OfflineSystem::Current()) return offline->Profiles();
    ProfileList result;
    const UniqueKey list = OpenProfileList();
    if (!list) return result;
    result.profilesDirectory = AbsoluteFolder(RawString(list.get(), nullptr, L"ProfilesDirectory"));
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(list.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring sid(name, size);
        const std::wstring profile = AbsoluteFolder(RawString(list.get(), sid.c_str(), L"ProfileImagePath"));
        if (!profile.empty()) result.profiles.push_back({sid, profile});
    }
    return result;
}

bool NamesPlaceInProfile(const std::wstring& path, const std::wstring& profile) {
    if (path.size() < 3 || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/') || profile.empty()) return false;
    std::wstring plain = path;
    for (wchar_t& c : plain)
        if (c == L'/') c = L'\\';
    // The system drops trailing dots and blanks from a name, so "..." or ". ." climbs out as ".." does.
    for (std::size_t start = 3; start <= plain.size();) {
        const std::size_t end = std::min(plain.find(L'\\', start), plain.size());
        const std::wstring part = plain.substr(start, end - start);
        if (!part.empty() && part.find_first_not_of(L". ") == std::wstring::npos) return false;
        start = end + 1;
    }
    return IsInsideFolder(plain, profile);
}

std::vector<UserProfile> ListUserProfiles() {
    std::vector<UserProfile> users;
    for (UserProfile& entry : ReadProfileList().profiles) {
        // Accounts of the machine or a domain, and of Entra ID; never SYSTEM, LOCAL SERVICE,
        // NETWORK SERVICE or a service's own SID.
        if (!StartsWith(entry.sid, L"S-1-5-21-") && !StartsWith(entry.sid, L"S-1-12-1-")) continue;
        // "S-1-5-21-....bak", which a temporary profile's log-on leaves behind, is no account.
        if (!IsSidText(entry.sid)) continue;
        users.push_back(std::move(entry));
    }
    return users;
}

namespace {

// RegLoadAppKeyW, looked up at run time: Windows before Vista has none.
using LoadAppKeyFn = LONG(WINAPI*)(LPCWSTR file, PHKEY key, REGSAM access, DWORD options, DWORD reserved);

LoadAppKeyFn AppKeyLoader() {
    static const LoadAppKeyFn load = [] {
        const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
        return advapi ? reinterpret_cast<LoadAppKeyFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "RegLoadAppKeyW")))
                      : nullptr;
    }();
    return load;
}

// The file as an application hive, private to this process (no other may load or open it) and
// unloaded with its last key, at the latest when the process ends.
LONG LoadAppKey(const std::wstring& file, bool readOnly, UniqueKey& key) {
    const LoadAppKeyFn load = AppKeyLoader();
    if (!load) return ERROR_CALL_NOT_IMPLEMENTED;
    HKEY raw = nullptr;
    const LONG status = load(file.c_str(), &raw, readOnly ? KEY_READ : KEY_READ | KEY_WRITE, REG_PROCESS_APPKEY, 0);
    if (status != ERROR_SUCCESS) return status;
    // Wine answers with success and a key that is none: only a key that answers is taken.
    DWORD subkeys = 0;
    const LONG answer =
        RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (answer != ERROR_SUCCESS) {
        if (answer != ERROR_INVALID_HANDLE) RegCloseKey(raw);
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    key.reset(raw);
    return ERROR_SUCCESS;
}

std::wstring OwnRunPrefix() { return L"Zarvex-" + std::to_wstring(GetCurrentProcessId()) + L"-"; }

// The Windows folder's Temp, named from the Windows folder, never from the environment.
std::wstring SystemTempFolder() { return JoinPath(WithoutTrailingSeparators(GetWindowsFolderW()), L"Temp"); }

// A new folder of ours that only SYSTEM and the administrators may open: never one that was
// there, which someone else may have made.
std::wstring NewPrivateFolder(LONG& error) {
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr)) {
        error = static_cast<LONG>(GetLastError());
        return {};
    }
    const SidMemory descriptor(attributes.lpSecurityDescriptor);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = JoinPath(SystemTempFolder(), OwnRunPrefix() + std::to_wstring(++counter));
        if (CreateDirectoryW(folder.c_str(), &attributes)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            error = static_cast<LONG>(GetLastError());
            return {};
        }
    }
    error = ERROR_ALREADY_EXISTS;
    return {};
}

// Copies the file, read shared, into a new file in the folder; ERROR_FILE_NOT_FOUND when there
// is none.
LONG CopyInto(const std::wstring& file, const std::wstring& folder) {
    UniqueHandle from(ValidOrNull(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)));
    if (!from) return static_cast<LONG>(GetLastError());
    UniqueHandle to(ValidOrNull(CreateFileW(JoinPath(folder, LastPathPart(file)).c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!to) return static_cast<LONG>(GetLastError());
    std::vector<BYTE> buffer(1 << 16);
    for (;;) {
        DWORD read = 0, written = 0;
        if (!ReadFile(from.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return static_cast<LONG>(GetLastError());
        if (read == 0) return ERROR_SUCCESS;
        if (!WriteFile(to.get(), buffer.data(), read, &written, nullptr) || written != read)
            return static_cast<LONG>(GetLastError());
    }
}

// Deletes the private folder and whatever is in it: all of it ours.
void DeletePrivateFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    UniqueFind list(ValidOrNull(FindFirstFileW(JoinPath(folder, L"*").c_str(), &found)));
    if (list) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(JoinPath(folder, found.cFileName).c_str());
        } while (FindNextFileW(list.get(), &found));
    }
    list.reset();
    RemoveDirectoryW(folder.c_str());
}

// The hive file and its logs copied into a private folder: the copy of the hive, or empty with
// the error.
std::wstring PrivateCopy(const std::wstring& file, std::wstring& folder, LONG& error) {
    folder = NewPrivateFolder(error);
    if (folder.empty()) return {};
    error = CopyInto(file, folder);
    // The logs too, so the copy reads as the hive would; a hive may have none.
    for (const wchar_t* log : {L".LOG", L".LOG1", L".LOG2"}) {
        if (error != ERROR_SUCCESS) break;
        const LONG copied = CopyInto(file + log, folder);
        if (!IsMissingError(static_cast<DWORD>(copied))) error = copied;
    }
    if (error == ERROR_SUCCESS) return JoinPath(folder, LastPathPart(file));
    DeletePrivateFolder(folder);
    folder.clear();
    return {};
}

// The hive already under HKEY_USERS by that name, or the file loaded by us: an application hive
// where the system has them, else under a name of our own.
// How a hive file is loaded: a user of this machine may have his already loaded; an offline one's
// never is; an offline machine hive is reached by its path under HKEY_USERS, never as an
// application hive.
enum class HiveLoad { MachineUser, OfflineUser, ByName };

LONG OpenOrLoad(const std::wstring& loadedName, const std::wstring& file, const std::wstring& ownName, bool readOnly,
                UserHive::Loaded& loaded, UniqueKey& key, HiveLoad how = HiveLoad::MachineUser) {
    HKEY raw = nullptr;
    LONG status = ERROR_FILE_NOT_FOUND;
    if (how == HiveLoad::MachineUser) {
        status = RegOpenKeyExW(HKEY_USERS, loadedName.c_str(), 0, KEY_READ, &raw);
        if (status == ERROR_SUCCESS) {
            key.reset(raw);
            return status;
        }
    }
    if (file.empty()) return ERROR_FILE_NOT_FOUND;
    // Only a file that is not there means no hive; any other error is the user's hive unread.
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return static_cast<LONG>(GetLastError());
    std::wstring source = file;
    if (readOnly) {
        source = PrivateCopy(file, loaded.copies, status);
        if (source.empty()) return status;
    }
    status = how == HiveLoad::ByName ? ERROR_CALL_NOT_IMPLEMENTED : LoadAppKey(source, readOnly, key);
    if (status == ERROR_SUCCESS) {
        loaded.appKey = true;
        return status;
    }
    {
        PrivilegesForHives privileges;
        status = RegLoadKeyW(HKEY_USERS, ownName.c_str(), source.c_str());
        // Wine leaves the key of a file it could not read behind under HKEY_USERS: never leave it.
        if (status != ERROR_SUCCESS) RegUnLoadKeyW(HKEY_USERS, ownName.c_str());
    }
    if (status != ERROR_SUCCESS) {
        if (!loaded.copies.empty()) DeletePrivateFolder(loaded.copies);
        loaded.copies.clear();
        return status;
    }
    loaded.name = ownName;
    // An offline hive's root is opened as itself: Wine redirects a 32-bit program's key that holds
    // a Wow6432Node (a SOFTWARE hive's root, a user's Classes) to that node.
    status = RegOpenKeyExW(HKEY_USERS, ownName.c_str(), 0,
                           KEY_READ | (how == HiveLoad::MachineUser ? 0 : KEY_WOW64_64KEY), &raw);
    if (status == ERROR_SUCCESS) key.reset(raw);
    return status;
}

// Closes the key, then unloads what we loaded under it; the failure, if any.
LONG Release(UserHive::Loaded& loaded, UniqueKey& key) {
    LONG status = ERROR_SUCCESS;
    if (HKEY raw = key.release()) {
        // What a removal changed is written to the file before it goes, and a failure is told.
        if (loaded.ByUs() && loaded.copies.empty()) status = RegFlushKey(raw);
        const LONG closed = RegCloseKey(raw);
        if (loaded.appKey && status == ERROR_SUCCESS) status = closed;
    }
    if (!loaded.name.empty()) {
        PrivilegesForHives privileges;
        const LONG unloaded = RegUnLoadKeyW(HKEY_USERS, loaded.name.c_str());
        if (unloaded != ERROR_SUCCESS || status == ERROR_SUCCESS) status = unloaded;
    }
    // A copy still loaded stays for a later run to delete with the rest of this run's leftovers.
    if (status == ERROR_SUCCESS && !loaded.copies.empty()) DeletePrivateFolder(loaded.copies);
    loaded = {};
    return status;
}

// Ours by the process id as well: a name another run left loaded is never taken for this one's.
std::wstring OwnHiveName(const std::wstring& sid, const wchar_t* suffix) { return OwnRunPrefix() + sid + suffix; }

}  // namespace

namespace {

// A mandatory profile keeps its hive as NTUSER.MAN, with no NTUSER.DAT beside it.
std::wstring HiveFileOf(const std::wstring& profile) {
    const std::wstring ordinary = JoinPath(profile, L"NTUSER.DAT");
    const std::wstring mandatory = JoinPath(profile, L"NTUSER.MAN");
    if (GetFileAttributesW(ordinary.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissingError(GetLastError()) &&
        GetFileAttributesW(mandatory.c_str()) != INVALID_FILE_ATTRIBUTES)
        return mandatory;
    return ordinary;
}

}  // namespace

std::unique_ptr<UserHive> UserHive::Open(const UserProfile& user, LONG& error, bool readOnly, bool offline) {
    std::unique_ptr<UserHive> hive(new UserHive);
    hive->user_ = user;
    hive->readOnly_ = readOnly;
    hive->offline_ = offline;
    error = OpenOrLoad(user.sid, HiveFileOf(user.profile), OwnHiveName((offline ? L"Offline-" : L"") + user.sid, L""),
                       readOnly, hive->loadedRoot_, hive->root_, offline ? HiveLoad::OfflineUser : HiveLoad::MachineUser);
    if (error != ERROR_SUCCESS) return nullptr;
    return hive;
}

UserHive::~UserHive() { Unload(); }

std::vector<std::wstring> UserHive::Unload() {
    std::vector<std::wstring> failures;
    // The Classes first: the user's root outlives nothing of his.
    if (const LONG status = Release(loadedClasses_, classes_); status != ERROR_SUCCESS)
        failures.push_back(L"UsrClass.dat: " + SystemErrorReason(static_cast<DWORD>(status)));
    if (const LONG status = Release(loadedRoot_, root_); status != ERROR_SUCCESS)
        failures.push_back(L"NTUSER.DAT: " + SystemErrorReason(static_cast<DWORD>(status)));
    return failures;
}

LONG UserHive::OpenClasses() {
    // Where Windows keeps the file in the profile, now and in older Windows; never where the
    // user's own Local AppData setting points, which he may aim at any file.
    std::wstring file = JoinPath(user_.profile, L"AppData\\Local\\Microsoft\\Windows\\UsrClass.dat");
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissingError(GetLastError()))
        file = JoinPath(user_.profile, L"Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat");
    const LONG error = OpenOrLoad(user_.sid + L"_Classes", file,
                                  OwnHiveName((offline_ ? L"Offline-" : L"") + user_.sid, L"_Classes"), readOnly_,
                                  loadedClasses_, classes_, offline_ ? HiveLoad::OfflineUser : HiveLoad::MachineUser);
    if (error != ERROR_SUCCESS) classes_.reset();
    return IsMissingError(static_cast<DWORD>(error)) ? ERROR_SUCCESS : error;
}

std::wstring RegistryText(HKEY key, const wchar_t* subkey, const wchar_t* name) { return RawString(key, subkey, name); }

LONG LoadHiveByName(const std::wstring& file, const std::wstring& suffix, bool readOnly, UserHive::Loaded& loaded,
                    UniqueKey& key) {
    return OpenOrLoad({}, file, OwnHiveName(suffix, L""), readOnly, loaded, key, HiveLoad::ByName);
}

LONG ReleaseHive(UserHive::Loaded& loaded, UniqueKey& key) { return Release(loaded, key); }

PrivilegesForHives::PrivilegesForHives() {
    const UniqueHandle token = OwnToken(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY);
    if (!token) return;
    struct {
        DWORD count;
        LUID_AND_ATTRIBUTES privileges[2];
    } wanted{2, {}};
    if (!LookupPrivilegeValue(nullptr, SE_BACKUP_NAME, &wanted.privileges[0].Luid) ||
        !LookupPrivilegeValue(nullptr, SE_RESTORE_NAME, &wanted.privileges[1].Luid))
        return;
    wanted.privileges[0].Attributes = wanted.privileges[1].Attributes = SE_PRIVILEGE_ENABLED;
    previous_.resize(sizeof(TOKEN_PRIVILEGES) + sizeof(LUID_AND_ATTRIBUTES) * 2);
    DWORD size = static_cast<DWORD>(previous_.size());
    if (!AdjustTokenPrivileges(token.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted), size,
                               reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()), &size))
        previous_.clear();
}

PrivilegesForHives::~PrivilegesForHives() {
    if (previous_.empty()) return;
    const UniqueHandle token = OwnToken(TOKEN_ADJUST_PRIVILEGES);
    if (token)
        AdjustTokenPrivileges(token.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()), 0, nullptr,
                              nullptr);
}

bool PrivilegeEnabled(LPCTSTR name) {
    const UniqueHandle token = OwnToken(TOKEN_QUERY);
    LUID luid{};
    if (!token || !LookupPrivilegeValue(nullptr, name, &luid)) return false;
    const std::vector<BYTE> info = TokenInformation(token.get(), TokenPrivileges);
    if (info.size() < sizeof(TOKEN_PRIVILEGES)) return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(info.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& held = privileges->Privileges[i];
        if (held.Luid.LowPart == luid.LowPart && held.Luid.HighPart == luid.HighPart)
            return (held.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

namespace {

using QueryImageFn = BOOL(WINAPI*)(HANDLE process, DWORD flags, LPWSTR name, PDWORD size);

// The process's image file name, "Zarvex.exe"; empty when it cannot be read.
std::wstring ImageNameOf(HANDLE process) {
    static const QueryImageFn query = [] {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<QueryImageFn>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "QueryFullProcessImageNameW")))
                      : nullptr;
    }();
    wchar_t name[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    if (!query || !query(process, 0, name, &size)) return {};
    return LastPathPart(std::wstring(name, size));
}

// Whether the run with that id is over: no process has the id, or the one that has it ended, or
// it now runs another program than ours. One that cannot be told apart is taken as running.
bool RunIsOver(DWORD processId) {
    if (processId == GetCurrentProcessId()) return false;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return true;
    wchar_t own[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring image = ImageNameOf(process.get());
    return length > 0 && !image.empty() && !SamePathText(image, LastPathPart(std::wstring(own, length)));
}

// The process id in "Zarvex-<pid>-...", or 0.
DWORD RunOfName(const std::wstring& name) {
    const std::wstring prefix = L"Zarvex-";
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::size_t end = name.find(L'-', prefix.size());
    if (end == std::wstring::npos || end == prefix.size() || end - prefix.size() > 10) return 0;
    unsigned long long id = 0;
    for (std::size_t i = prefix.size(); i < end; ++i) {
        if (name[i] < L'0' || name[i] > L'9') return 0;
        id = id * 10 + static_cast<unsigned>(name[i] - L'0');
    }
    return id <= 0xFFFFFFFFull ? static_cast<DWORD>(id) : 0;
}

}  // namespace

LeftoverHives UnloadLeftoverHives() {
    LeftoverHives result;
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(HKEY_USERS, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    for (const std::wstring& loaded : names) {
        const DWORD run = RunOfName(loaded);
        if (run == 0 || !RunIsOver(run)) continue;
        LONG status = ERROR_SUCCESS;
        {
            PrivilegesForHives privileges;
            status = RegUnLoadKeyW(HKEY_USERS, loaded.c_str());
        }
        if (status == ERROR_SUCCESS) result.unloaded.push_back(L"HKU\\" + loaded);
        else result.failures.push_back(L"HKU\\" + loaded + L": " + SystemErrorReason(static_cast<DWORD>(status)));
    }
    // The copies such a run loaded for a plan.
    WIN32_FIND_DATAW found{};
    UniqueFind list(ValidOrNull(FindFirstFileW(JoinPath(SystemTempFolder(), L"Zarvex-*").c_str(), &found)));
    if (!list) return result;
    std::vector<std::wstring> folders;
    do {
        const DWORD run = RunOfName(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            run != 0 && RunIsOver(run))
            folders.push_back(JoinPath(SystemTempFolder(), found.cFileName));
    } while (FindNextFileW(list.get(), &found));
    for (const std::wstring& folder : folders) DeletePrivateFolder(folder);
    return result;
}

std::wstring UserShellFolder(HKEY hive, const std::wstring& profile, const std::wstring& name) {
    return ShellFolder(hive, profile, name, 0);
}

std::wstring UserTempFolder(HKEY hive, const std::wstring& profile) {
    std::wstring text = RawString(hive, L"Environment", L"TEMP");
    // Windows' own default; put together so that the sweep's stored "\Temp" never reads in plain here.
    if (text.empty()) text = std::wstring(L"%LOCALAPPDATA%\\") + L"Temp";
    const std::wstring folder = ExpandedForUser(hive, profile, text, 0);
    return IsAbsoluteFolder(folder) ? WithoutTrailingSeparators(folder) : std::wstring();
}

JudgedFolder JudgeUsersFolder(const std::wstring& named, const std::wstring& profile) {
    JudgedFolder judged;
    judged.named = named;
    if (named.empty()) return judged;
    // A share, a device path or a place outside his profile is never opened, not even to look.
    if (!NamesPlaceInProfile(named, profile)) {
        judged.verdict = JudgedFolder::Verdict::Outside;
        return judged;
    }
    std::wstring below = WithoutTrailingSeparators(named).substr(WithoutTrailingSeparators(profile).size());
    below = below.substr(std::min(below.find_first_not_of(L"\\/"), below.size()));
    const LinkFreeLook look = LookWithoutLinks(profile, below);
    judged.below = below;
    judged.error = look.error;
    if (look.link) judged.verdict = JudgedFolder::Verdict::Link;
    else if (look.There() && (look.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        judged.verdict = JudgedFolder::Verdict::Inside;
        judged.real = look.real;
        judged.error = ERROR_SUCCESS;
    } else if (look.There()) {
        judged.error = ERROR_DIRECTORY;
    }
    return judged;
}

UserRoots ReadUserRoots(HKEY hive, const std::wstring& profile, const std::wstring& namedProfile) {
    UserRoots roots;
    // Offline his settings name his folders as his own Windows does: read so, then moved.
    const OfflineSystem* offline = namedProfile.empty() ? nullptr : OfflineSystem::Current();
    auto moved = [&](const std::wstring& named) { return offline && !named.empty() ? offline->Moved(named) : named; };
    const std::wstring& reading = offline ? namedProfile : profile;
    auto judged = [&](const wchar_t* name) {
        return JudgeUsersFolder(moved(UserShellFolder(hive, reading, name)), profile);
    };
    roots.desktop = judged(L"Desktop");
    roots.appData = judged(L"AppData");
    roots.startMenu = judged(L"Start Menu");
    roots.programs = judged(L"Programs");
    roots.cookies = judged(L"Cookies");
    roots.cache = judged(L"Cache");
    roots.temp = JudgeUsersFolder(moved(UserTempFolder(hive, reading)), profile);
    for (const wchar_t* name : {L"Desktop", L"Personal", L"My Pictures", L"My Music", L"My Video", L"Favorites"})
        roots.documents.push_back(moved(UserShellFolder(hive, reading, name)));
    return roots;
}

std::vector<View> MachineViews() {
    if (const OfflineSystem* offline = OfflineSystem::Current()) return offline->Views();
    if (!Is64BitWindows()) return {View::Only};
    return {View::Native, View::Wow32};
}

REGSAM ViewFlag(View view) {
    switch (view) {
        case View::Only: return 0;
        case View::Native: return KEY_WOW64_64KEY;
        case View::Wow32: return KEY_WOW64_32KEY;
    }
    return 0;
}

const wchar_t* ViewName(View view) {
    switch (view) {
        case View::Only: return L"";
        case View::Native: return L"64-bit";
        case View::Wow32: return L"32-bit";
    }
    return L"";
}

std::wstring ProgramFilesFolder(View view) {
    if (const OfflineSystem* offline = OfflineSystem::Current()) return offline->ProgramFiles(view);
    switch (view) {
        case View::Only: return GetSpecialFolderW(CSIDL_PROGRAM_FILES);
        case View::Native: return RunsUnderWow64() ? NativeProgramFiles() : GetSpecialFolderW(CSIDL_PROGRAM_FILES);
        case View::Wow32: return GetSpecialFolderW(CSIDL_PROGRAM_FILESX86);
    }
    return {};
}

std::wstring SystemFolderOf(View view) {
    if (const OfflineSystem* offline = OfflineSystem::Current()) return offline->SystemFolder(view);
    switch (view) {
        case View::Only: return GetSystemFolderW();
        case View::Native:
            return RunsUnderWow64() ? JoinPath(WithoutTrailingSeparators(GetWindowsFolderW()), L"Sysnative") : GetSystemFolderW();
        case View::Wow32: return GetSysWow64FolderW();
    }
    return {};
}

namespace {

thread_local EveryUserScope* t_users = nullptr;
thread_local OfflineSystem* t_offline = nullptr;

ScanUser RunningUser() {
    const std::wstring sid = RunningUserSid();
    const std::wstring name = AccountName(sid);
    return {sid, name.empty() ? sid : name, {}, nullptr};
}

}  // namespace

OfflineSystem::OfflineSystem() : outer_(t_offline) { t_offline = this; }

OfflineSystem::~OfflineSystem() { t_offline = outer_; }

const OfflineSystem* OfflineSystem::Current() { return t_offline; }

EveryUserScope::EveryUserScope(bool everyUser, bool readOnly) : readOnly_(readOnly), outer_(t_users) {
    offline_ = OfflineSystem::Current() != nullptr;
    // Offline the user who runs the program is no user of that Windows: its own users alone.
    if (offline_) {
        for (const UserProfile& profile : ListUserProfiles()) AddUser(profile);
        t_users = this;
        return;
    }
    users_.push_back(RunningUser());
    if (everyUser) {
        for (const UserProfile& profile : ListUserProfiles()) {
            if (profile.sid != users_.front().sid) AddUser(profile);
        }
    }
    // Last: a constructor that raised leaves no scope of its own behind on the thread.
    t_users = this;
}

void EveryUserScope::AddUser(const UserProfile& profile) {
    const std::wstring name = AccountName(profile.sid);
    ScanUser user{profile.sid, name.empty() ? profile.sid : name, profile.profile, nullptr};
    auto failed = [&](const wchar_t* what, LONG error) {
        failures_.push_back(user.name + L" (" + user.sid + L")" + what + L": " +
                            SystemErrorReason(static_cast<DWORD>(error)));
    };
    LONG error = ERROR_SUCCESS;
    std::unique_ptr<UserHive> hive = UserHive::Open(profile, error, readOnly_, offline_);
    // A profile list entry whose folder is gone leaves nothing of his to reach; a profile folder
    // without a hive is told, never skipped in silence.
    if (!hive && IsMissingError(static_cast<DWORD>(error)) &&
        GetFileAttributesW(profile.profile.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissingError(GetLastError()))
        return;
    if (!hive) return failed(L"", error);
    // Loaded now, so that Classes that cannot be read are told with the rest, never taken for none.
    if (const LONG classes = hive->OpenClasses(); classes != ERROR_SUCCESS) failed(L", his Classes", classes);
    user.hive = hive.get();
    // His settings are read here once; a change he makes while the scan runs reaches nothing.
    user.roots = ReadUserRoots(hive->Root(), user.profile, profile.named);
    hives_.push_back(std::move(hive));
    users_.push_back(std::move(user));
}

EveryUserScope::~EveryUserScope() {
    t_users = outer_;
    users_.clear();
    hives_.clear();
}

std::vector<std::wstring> EveryUserScope::Close() {
    std::vector<std::wstring> failures;
    for (const ScanUser& user : users_) {
        if (!user.hive) continue;
        for (const std::wstring& failure : user.hive->Unload())
            failures.push_back(user.name + L" (" + user.sid + L"), " + failure);
    }
    return failures;
}

const std::vector<ScanUser>& EveryUserScope::Users() {
    if (t_users) return t_users->users_;
    if (OfflineSystem::Current()) {
        static const std::vector<ScanUser> none;
        return none;
    }
    static const std::vector<ScanUser> runningUser{RunningUser()};
    return runningUser;
}
