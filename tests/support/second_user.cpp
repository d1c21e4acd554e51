/*
 * Sets up a second user's profile for tests. The constructor makes a fresh profile folder, an
 * empty scratch key under HKCU, and an HKLM ProfileList entry for SecondUser::kSid that points at
 * the folder. Tests fill the scratch key with Key and Value, Save writes it as the profile's
 * NTUSER.DAT, and LogOn loads that file under HKEY_USERS by the SID, so Save must come before
 * LogOn. The destructor unloads first, then removes the ProfileList entry, the scratch key and the
 * folder.
 */
#include "support/second_user.h"

#include "base/handles.h"
#include "base/text_codes.h"
#include "support/test_paths.h"
#include "support/test_registry.h"
#include "users/user_hives.h"

namespace {

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// Where the hive is built before RegSaveKey writes it out.
const char kBuild[] = "Software\\zarvex-second-user-hive";

std::string ProfileEntry() { return std::string(kProfileList) + "\\" + SecondUser::kSid; }

}  // namespace

// Leftovers from an earlier run are removed before anything is made. ProfileImagePath is a plain
// REG_SZ holding the literal folder. It is written in the 64-bit view so a 32-bit test program
// reaches the same ProfileList the system reads. A failure to create or set it is not reported.
SecondUser::SecondUser() : profile_("C:\\users\\zarvex-second") {
    RemoveTree(profile_);
    CreateDirectoryA(profile_.c_str(), nullptr);
    DeleteKeyTree(HKEY_CURRENT_USER, kBuild);
    CreateKey(HKEY_CURRENT_USER, kBuild);
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ProfileEntry().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                        nullptr, &raw, nullptr) == ERROR_SUCCESS) {
        UniqueKey key(raw);
        RegSetValueExA(key.get(), "ProfileImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(profile_.c_str()),
                       static_cast<DWORD>(profile_.size() + 1));
    }
}

// The hive is unloaded before the folder is removed, since a loaded NTUSER.DAT is still in use and
// its folder could not be deleted.
SecondUser::~SecondUser() {
    LogOff();
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, ProfileEntry().c_str(), KEY_WOW64_64KEY, 0);
    DeleteKeyTree(HKEY_CURRENT_USER, kBuild);
    RemoveTree(profile_);
}

bool SecondUser::Key(const std::string& path) { return CreateKey(HKEY_CURRENT_USER, std::string(kBuild) + "\\" + path); }

bool SecondUser::Value(const std::string& keyPath, const std::string& name, const std::string& data) {
    return SetStringValue(HKEY_CURRENT_USER, std::string(kBuild) + "\\" + keyPath, name, data);
}

bool SecondUser::Save() {
    const std::string file = profile_ + "\\NTUSER.DAT";
    DeleteFileA(file.c_str());
    PrivilegesForHives privileges;
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBuild, 0, KEY_READ, &raw) != ERROR_SUCCESS) return false;
    UniqueKey key(raw);
    return RegSaveKeyA(key.get(), file.c_str(), nullptr) == ERROR_SUCCESS;
}

// loggedOn_ records only a successful load, so LogOff unloads only what this object loaded.
bool SecondUser::LogOn() {
    PrivilegesForHives privileges;
    loggedOn_ = RegLoadKeyA(HKEY_USERS, kSid, (profile_ + "\\NTUSER.DAT").c_str()) == ERROR_SUCCESS;
    return loggedOn_;
}

void SecondUser::LogOff() {
    if (!loggedOn_) return;
    PrivilegesForHives privileges;
    RegUnLoadKeyA(HKEY_USERS, kSid);
    loggedOn_ = false;
}

// Returns the first HKEY_USERS name that starts with the program's prefix and ends with the given
// SID, or an empty string when the enumeration runs out without a match.
std::wstring LoadedHiveOfOurs(const std::wstring& sid) {
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(HKEY_USERS, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
        const std::wstring loaded(name, size);
        if (loaded.rfind(L"Zarvex-", 0) == 0 && loaded.size() >= sid.size() &&
            loaded.compare(loaded.size() - sid.size(), sid.size(), sid) == 0)
            return loaded;
    }
}
