#pragma once
// A Windows that is not running, laid out for the /offline tests in C:\zarvex-offline, which the
// prefix also reaches as drive O: (tests/traps/make_traps.sh): a 64-bit Windows 10 with its Windows
// folder, both system folders, its SOFTWARE hive, both Program Files and one user's profile with
// his NTUSER.DAT. The hives are built under HKCU and written with RegSaveKey. Gone with it.
#include <windows.h>

#include <string>

namespace offline_windows {
inline constexpr char kRoot[] = "C:\\zarvex-offline";  // O:\ as the tests also reach it
inline constexpr char kSid[] = "S-1-5-21-0-0-0-7301";
inline constexpr char kSoftwareBuild[] = "Software\\zarvex-offline-software";
inline constexpr char kUserBuild[] = "Software\\zarvex-offline-user";
inline constexpr char kClassesBuild[] = "Software\\zarvex-offline-classes";
}  // namespace offline_windows

// The path of a file or folder of that Windows, as this program reaches it.
std::string OfflineAt(const std::string& relative);
bool SetExpandValue(HKEY root, const std::string& path, const char* name, const std::string& data);

class OfflineWindows {
public:
    explicit OfflineWindows(const std::string& sid = offline_windows::kSid);
    ~OfflineWindows();
    OfflineWindows(const OfflineWindows&) = delete;
    OfflineWindows& operator=(const OfflineWindows&) = delete;

    // Keys of its SOFTWARE hive and of its user's hive, relative to each hive's root.
    bool MachineKey(const std::string& path);
    bool MachineValue(const std::string& key, const std::string& name, const std::string& data);
    bool UserKey(const std::string& path);
    bool UserValue(const std::string& key, const std::string& name, const std::string& data);
    // A key of its user's Classes (UsrClass.dat), which is written only once one is made.
    bool UserClassesKey(const std::string& path);
    // A file of that Windows, its folders made.
    bool File(const std::string& relative);
    // Writes both hives to their files.
    bool Save();

private:
    bool classes_ = false;
};

// Whether a hive is still loaded under HKEY_USERS by an offline name of the program's.
bool OfflineHiveLeftLoaded();
