#pragma once
// users: a Windows that is not running, scanned from outside (/offline): its machine hive loaded
// under a name of ours, its folders moved from the drive it names for itself onto the folder it
// is reached at here, and its users from its own profile list.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "users/user_hives.h"

// What /offline names, checked before a scan: the installation's root ("D:\") and the Windows
// folder found in it ("D:\Windows").
struct OfflineFolders {
    std::wstring root;
    std::wstring windows;
};
// Why /offline cannot go to that folder (empty when it can): the program is not elevated (told
// before the folder is looked at), the folder is not there, holds the running Windows or holds no
// Windows (no Windows\System32\config\SOFTWARE). found is set when it can.
std::wstring OfflineRefusal(const std::wstring& root, OfflineFolders& found, bool elevated = RunsElevated());
extern const wchar_t kOfflineNotElevated[];  // "/offline needs an administrator: ..."

// The name an offline installation's keys go by in the record: "OFFLINE\HKLM\SOFTWARE\...",
// "OFFLINE\HKU\<SID>\..." and "OFFLINE\HKU\<SID>_Classes\...".
extern const wchar_t kOfflineMachineName[];
extern const wchar_t kOfflineUsersName[];

// While one lives on this thread (opened by the scan, outermost), everything the scan reaches is
// that installation's: the machine registry is its SOFTWARE hive, Program Files and the system
// folders are its own, the users are those of its profile list (EveryUserScope), the protected
// folders are its folders. Nothing of the running Windows is a place of the scan.
class OfflineInstallation : public OfflineSystem {
public:
    // readOnly: for a plan, the hive loaded from a copy. Error() says when it could not be loaded.
    OfflineInstallation(const OfflineFolders& folders, bool readOnly);
    ~OfflineInstallation();
    OfflineInstallation(const OfflineInstallation&) = delete;
    OfflineInstallation& operator=(const OfflineInstallation&) = delete;

    // The one open on this thread; null when the scan is of the running Windows.
    static const OfflineInstallation* Current() { return static_cast<const OfflineInstallation*>(OfflineSystem::Current()); }

    LONG Error() const { return error_; }
    const std::wstring& Root() const { return folders_.root; }
    const std::wstring& Windows() const { return folders_.windows; }
    // "Windows 10 Pro, build 19045" as its own hive says; empty when it says nothing.
    const std::wstring& Version() const { return version_; }
    // Its SOFTWARE hive: HKEY_USERS\SoftwareName(), loaded by us.
    const std::wstring& SoftwareName() const { return loaded_.name; }
    // Whether it is a 64-bit Windows, with a 32-bit view (Wow6432Node, SysWOW64).
    bool HasWow64() const { return wow64_; }

    // A path as the installation names it for itself ("C:\Program Files") moved onto the folder it
    // is reached at ("D:\Program Files"); empty when it names another drive, a share or a part of
    // dots only.
    std::wstring Moved(const std::wstring& named) const override;
    // %SystemDrive%, %SystemRoot%, %windir%, %ProgramData%, %ALLUSERSPROFILE%, %ProgramFiles% and
    // %PUBLIC% filled in as the installation names them for itself; any other variable names nothing.
    std::wstring Expanded(const std::wstring& text) const override;
    // Its Windows folder as it names it for itself ("C:\Windows").
    const std::wstring& NamedWindows() const { return namedWindows_; }

    std::vector<View> Views() const override;
    std::wstring ProgramFiles(View view) const override;
    std::wstring SystemFolder(View view) const override;
    std::wstring CommonAppData() const;
    std::wstring CommonPrograms() const;
    // Its profile list, each folder as it names it (UserProfile::named) and moved (profile).
    ProfileList Profiles() const override;

    // Its folders left out because a link stands between its root and them (a junction on that
    // disk names a folder of the Windows that runs): each path, as it would have been.
    const std::vector<std::wstring>& LinkedFolders() const { return linked_; }

    // Flushes and unloads the hive ahead of the end; the failure ("SOFTWARE: why"), if any.
    std::wstring Close();

private:
    std::wstring MachineText(const wchar_t* subkey, const wchar_t* name) const;
    // Its settings, read once when it opens, and its folders judged then.
    void ReadSettings();
    ProfileList ReadProfiles();
    // The folder when it lies on that disk and is reached from its root without passing a link;
    // otherwise empty, and a link is noted.
    std::wstring Reached(const std::wstring& folder);

    OfflineFolders folders_;
    bool readOnly_ = false;
    LONG error_ = ERROR_SUCCESS;
    UserHive::Loaded loaded_;
    UniqueKey software_;
    std::wstring version_;
    std::wstring namedWindows_;
    bool wow64_ = false;
    std::wstring programData_, public_, programFilesDir_;  // as it names them
    std::wstring programFiles_, programFilesX86_, system32_, sysWow64_, commonAppData_, commonPrograms_;
    ProfileList profiles_;
    std::vector<std::wstring> linked_;
};
