#pragma once
// users: whom and which views a scan reaches, and where each user's things may be: this header;
// the folders nothing may empty (protected_folders.h) and where each cleaned folder may be
// (cleaning_places.h).
//
// Every user of the machine and both views of a 64-bit Windows: the profiles the machine lists,
// each user's registry hive held for a scan and that user's own folders read from it, and the two
// registry views, Program Files and system folders.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"

// True when the program runs with an administrator's full (elevated) token.
bool RunsElevated();
// The SID of the user who runs the program, "S-1-5-21-..."; empty when it cannot be read.
std::wstring RunningUserSid();
// "DOMAIN\name" for a SID text; empty when the account cannot be looked up.
std::wstring AccountName(const std::wstring& sid);
// %SystemDrive%, %SystemRoot% and %windir% taken from the Windows folder, never from the
// environment, which a user sets for his own programs; any other variable names nothing (empty).
std::wstring ExpandedFromWindowsFolder(const std::wstring& text);

// The machine's list of profiles under HKEY_LOCAL_MACHINE (only administrators write there): one
// key per SID, each naming its folder.
extern const wchar_t kProfileListKey[];

// The profile folder the machine's profile list names for the SID; empty when it names none.
std::wstring ProfileFolderOf(const std::wstring& sid);

struct UserProfile {
    std::wstring sid;
    std::wstring profile;  // the profile folder, as the profile list names it
    // Offline: the folder as that installation names it for itself ("C:\Users\bob"), while profile
    // is where it is reached ("D:\Users\bob"). Empty for the running Windows.
    std::wstring named;
};
struct ProfileList {
    std::wstring profilesDirectory;     // the profiles' folder; empty when the list names none
    std::vector<UserProfile> profiles;  // every entry with an absolute folder, services' too
};
// The whole list, each folder's variables filled in from the Windows folder.
ProfileList ReadProfileList();
// Whether a folder that a user's own settings name lies in his profile folder, judged on the text
// alone, before anything is opened: a drive path ("C:\\..."), no part of dots only ("..", which
// would climb out), inside the profile folder. A share ("\\\\host\\...") never is.
bool NamesPlaceInProfile(const std::wstring& path, const std::wstring& profile);

// The user profiles in the machine's profile list: accounts of the machine, a domain or Entra ID
// (S-1-5-21-..., S-1-12-1-...). The system's service profiles (SYSTEM, LOCAL SERVICE, NETWORK
// SERVICE) and anything without an absolute profile folder are left out.
std::vector<UserProfile> ListUserProfiles();

// The views a machine-wide step acts in: one on 32-bit Windows, the 64-bit and the 32-bit view on
// 64-bit Windows, whichever the program is.
enum class View { Only, Native, Wow32 };

// A Windows that is not running (/offline, users/offline_installation.h), in place of the running
// one for the functions here while one is open on the thread: its variables, its profile list,
// its views, its Program Files and system folders.
class OfflineSystem {
public:
    // The one open on this thread; null when the scan is of the running Windows.
    static const OfflineSystem* Current();
    virtual std::wstring Moved(const std::wstring& named) const = 0;
    virtual std::wstring Expanded(const std::wstring& text) const = 0;
    virtual ProfileList Profiles() const = 0;
    virtual std::vector<View> Views() const = 0;
    virtual std::wstring ProgramFiles(View view) const = 0;
    virtual std::wstring SystemFolder(View view) const = 0;

protected:
    OfflineSystem();
    ~OfflineSystem();
    OfflineSystem(const OfflineSystem&) = delete;
    OfflineSystem& operator=(const OfflineSystem&) = delete;

private:
    OfflineSystem* outer_;
};

// A user's registry hive held for a while: the one already loaded under HKEY_USERS\<SID> (the user
// is logged on), else the profile's NTUSER.DAT loaded by us and unloaded, every key of ours closed
// first, when this goes. The user's Classes (UsrClass.dat) the same way, at their first use.
// Loaded as an application hive where the system has one: private to this process, and gone with
// it however it ends. Elsewhere under HKEY_USERS by a name of ours, with the backup and restore
// privileges on for the load and unload alone. For a plan (readOnly) the files loaded are copies in
// a folder only administrators may open, so the user's own files are only ever read.
class UserHive {
public:
    // Null, with the system's error, when the hive is neither loaded nor loadable. offline: a user
    // of a Windows that is not running: his files are always loaded, never taken for the hive of
    // a user of this machine with the same SID.
    static std::unique_ptr<UserHive> Open(const UserProfile& user, LONG& error, bool readOnly = false,
                                          bool offline = false);
    ~UserHive();
    UserHive(const UserHive&) = delete;
    UserHive& operator=(const UserHive&) = delete;

    HKEY Root() const { return root_.get(); }
    // The user's Classes (UsrClass.dat at its place in the profile), opened or loaded; ERROR_SUCCESS
    // also when the profile has none. Until then, and after a failure, Classes() is null.
    LONG OpenClasses();
    HKEY Classes() const { return classes_.get(); }
    // Whether Root() was loaded by us (false: the user's own, already loaded).
    bool LoadedByUs() const { return loadedRoot_.ByUs(); }
    // Whether what we loaded is private to this process.
    bool Private() const { return loadedRoot_.appKey; }
    // Closes our keys and unloads what we loaded: the unloads that failed, "NTUSER.DAT: why".
    std::vector<std::wstring> Unload();

    // What one load of ours left to undo.
    struct Loaded {
        std::wstring name;    // under HKEY_USERS, by RegLoadKey; empty otherwise
        std::wstring copies;  // the private folder of the copies loaded; empty when none
        bool appKey = false;  // an application hive: goes with its last key
        bool ByUs() const { return appKey || !name.empty(); }
    };

private:
    UserHive() = default;
    UserProfile user_;
    bool readOnly_ = false;
    bool offline_ = false;
    Loaded loadedRoot_;
    Loaded loadedClasses_;
    UniqueKey root_;
    UniqueKey classes_;
};

// A string value, REG_SZ or REG_EXPAND_SZ, unexpanded; empty when there is none.
std::wstring RegistryText(HKEY key, const wchar_t* subkey, const wchar_t* name);

// A hive file loaded under HKEY_USERS by a name of ours, "Zarvex-<pid>-" and suffix, never as an
// application hive: its keys are reached by their path under HKEY_USERS. readOnly: a copy of it.
// Release undoes it: the key closed, the hive flushed (what we changed) and unloaded.
LONG LoadHiveByName(const std::wstring& file, const std::wstring& suffix, bool readOnly, UserHive::Loaded& loaded,
                    UniqueKey& key);
LONG ReleaseHive(UserHive::Loaded& loaded, UniqueKey& key);

// Turns on the backup and restore privileges of the process while it lives, as they were after:
// only around a hive's load or unload, never while anything is deleted or started.
class PrivilegesForHives {
public:
    PrivilegesForHives();
    ~PrivilegesForHives();
    PrivilegesForHives(const PrivilegesForHives&) = delete;
    PrivilegesForHives& operator=(const PrivilegesForHives&) = delete;

private:
    std::vector<BYTE> previous_;
};

// Whether the process now has that privilege (SE_BACKUP_NAME...) enabled.
bool PrivilegeEnabled(LPCTSTR name);

// Hives a run that is gone left loaded under HKEY_USERS ("Zarvex-<pid>-..." whose process has
// ended, or whose id now belongs to another program), unloaded now, and copies it left in its
// private folder, deleted: one line each, "HKU\Zarvex-...: unloaded" or the failure.
struct LeftoverHives {
    std::vector<std::wstring> unloaded;
    std::vector<std::wstring> failures;
};
LeftoverHives UnloadLeftoverHives();

// A folder of another user that his own settings name (a user's roots below), read once when the
// scope opens and judged once: on its text, inside his profile folder; then reached from that folder
// a part at a time without passing a link (files/exact_deletion.h). Every check, plan and step
// goes by this, never by a second reading of his settings.
struct JudgedFolder {
    enum class Verdict {
        Inside,     // in his profile, no link on the way: real is its real path
        Outside,    // his settings name it outside his profile, or as a share or device: never opened
        Link,       // a link stands between his profile folder and it
        Unreached,  // not there (error says so), or it could not be looked at
    };
    std::wstring named;  // as his settings name it, variables filled in; empty: they name nothing
    Verdict verdict = Verdict::Unreached;
    std::wstring real;
    std::wstring below;  // named's parts after the profile folder, as they were reached
    DWORD error = ERROR_FILE_NOT_FOUND;
};
JudgedFolder JudgeUsersFolder(const std::wstring& named, const std::wstring& profile);

// The roots of another user, each read and judged once.
struct UserRoots {
    JudgedFolder desktop, appData, startMenu, programs, temp, cookies, cache;
    std::vector<std::wstring> documents;  // his document folders as his settings name them
};
// namedProfile: offline, the profile as his installation names it; each folder is then read as
// named there and moved onto the folder the installation is reached at.
UserRoots ReadUserRoots(HKEY hive, const std::wstring& profile, const std::wstring& namedProfile = {});

// A user whose per-user traces a scan reaches.
struct ScanUser {
    std::wstring sid;
    std::wstring name;     // "DOMAIN\name"; the SID where the account cannot be looked up
    std::wstring profile;  // the profile folder; empty for the running user
    UserHive* hive = nullptr;  // null: the running user, reached as HKCU and the system's own look-ups
    UserRoots roots;           // with a hive: his roots as the scope read them
};

// While one lives on this thread, per-user checks and steps reach the running user and, with
// everyUser, every other user profile of the machine, each through its own hive (loaded here and
// unloaded when the scope goes, on every path). Without one, the running user alone.
class EveryUserScope {
public:
    // readOnly: for a plan, each hive loaded from a copy (UserHive).
    explicit EveryUserScope(bool everyUser, bool readOnly = false);
    ~EveryUserScope();
    EveryUserScope(const EveryUserScope&) = delete;
    EveryUserScope& operator=(const EveryUserScope&) = delete;

    // The users of the scope on this thread, the running user first. Offline (offline_installation.h)
    // the users of that installation alone, and there may be none.
    static const std::vector<ScanUser>& Users();
    // The profiles whose hive could not be opened: "name (SID): the system's error", or
    // "name (SID), his Classes: ..." where only his Classes could not be.
    const std::vector<std::wstring>& Failures() const { return failures_; }
    // Unloads every hive the scope loaded, ahead of its end: "name (SID), NTUSER.DAT: why" for each
    // unload that failed, which leaves that user's hive loaded.
    std::vector<std::wstring> Close();

private:
    void AddUser(const UserProfile& profile);

    bool readOnly_ = false;
    bool offline_ = false;
    std::vector<std::unique_ptr<UserHive>> hives_;
    std::vector<ScanUser> users_;
    std::vector<std::wstring> failures_;
    EveryUserScope* outer_;
};

// A user's folder as that user's own hive names it (User Shell Folders, else Shell Folders, else
// where Windows puts it in a profile), its variables filled in from that user's profile and the
// Windows folder: "Desktop", "AppData", "Local AppData", "Start Menu", "Programs", the document
// folders "Personal", "My Pictures", "My Music", "My Video", "Favorites", and "Cookies", "Cache".
// Empty when it names anything else.
std::wstring UserShellFolder(HKEY hive, const std::wstring& profile, const std::wstring& name);
// The user's Temp folder, from the hive's Environment, else Local AppData\Temp.
std::wstring UserTempFolder(HKEY hive, const std::wstring& profile);

std::vector<View> MachineViews();
// KEY_WOW64_64KEY, KEY_WOW64_32KEY, or 0 where there is one view.
REGSAM ViewFlag(View view);
// "64-bit", "32-bit", or empty where there is one view.
const wchar_t* ViewName(View view);
// Program Files of the view; empty when the machine has none.
std::wstring ProgramFilesFolder(View view);
// The system folder of the view, reached without turning off redirection: a 32-bit program reaches
// the native one as Sysnative.
std::wstring SystemFolderOf(View view);
