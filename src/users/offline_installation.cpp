/*
 * Checks the folder given to /offline and then stands in for that installation's machine for the
 * scan. OfflineRefusal turns the folder into OfflineFolders, refusing a non-elevated run, an
 * unreachable folder, the running Windows, a bare Windows folder or a root without one.
 * OfflineInstallation loads the SOFTWARE hive under a name of our own and reads its version and
 * 64-bit sign from it. ReadSettings then passes each folder the hive names through Expanded, Moved
 * and Reached. Reached keeps a folder only when no link lies between the root and it, and notes
 * the others in linked_. Close, or the destructor, releases the hive.
 */
#include "users/offline_installation.h"

#include <algorithm>

#include "base/error_text.h"
#include "base/wide_paths.h"
#include "files/exact_deletion.h"
#include "files/folders.h"

const wchar_t kOfflineNotElevated[] =
    L"/offline needs an administrator: start Zarvex with \"Run as administrator\" (a recovery "
    L"environment runs as one).";
const wchar_t kOfflineMachineName[] = L"OFFLINE\\HKLM\\SOFTWARE";
const wchar_t kOfflineUsersName[] = L"OFFLINE\\HKU";

namespace {

const wchar_t kHivePart[] = L"System32\\config\\SOFTWARE";
const wchar_t kCurrentVersion[] = L"Microsoft\\Windows\\CurrentVersion";
const wchar_t kNtCurrentVersion[] = L"Microsoft\\Windows NT\\CurrentVersion";
const wchar_t kProfileList[] = L"Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// "D:" or "D:\\" as "D:\\"; any other folder without separators at its end.
std::wstring RootFolder(const std::wstring& root) {
    std::wstring folder = WithoutTrailingSeparators(root);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    return folder;
}

// Whether a folder holds a hive file at <name>\System32\config\SOFTWARE (name empty: the folder
// itself is a Windows folder), each part looked at without passing a link.
bool HoldsWindows(const std::wstring& root, const std::wstring& name) {
    // Only a file counts: a folder named SOFTWARE at that place makes no Windows.
    const LinkFreeLook look = LookWithoutLinks(root, name.empty() ? kHivePart : name + L"\\" + kHivePart);
    return look.There() && !(look.attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The Windows folder in the root: "Windows" where it is one, else the one folder (not a link)
// that holds a hive as a Windows folder does.
std::wstring FindWindows(const std::wstring& root) {
    // "Windows" is tried before any other name. Otherwise the first folder in enumeration order
    // that holds a hive wins, so of two such folders only one is found.
    if (HoldsWindows(root, L"Windows")) return JoinPath(root, L"Windows");
    WIN32_FIND_DATAW found{};
    UniqueFind list(ValidOrNull(FindFirstFileW(JoinPath(root, L"*").c_str(), &found)));
    if (!list) return {};
    do {
        const std::wstring name = found.cFileName;
        // Reparse points are skipped, so a junction that points at another Windows, such as the
        // running one, is never taken for this disk's.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            name == L"." || name == L"..")
            continue;
        if (HoldsWindows(root, name)) return JoinPath(root, name);
    } while (FindNextFileW(list.get(), &found));
    return {};
}

// Whether two paths are one folder: the same volume and file index, however each is reached (a
// drive letter, a mount point, a share of this machine).
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    auto identity = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. The full
        // sharing keeps a folder in use by others from failing the test.
        UniqueHandle folder(ValidOrNull(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
        return folder && GetFileInformationByHandle(folder.get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    // When either folder cannot be opened, the two are compared by their real path texts instead.
    if (!identity(a, first) || !identity(b, second)) return SamePathText(RealPath(a), RealPath(b));
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

std::wstring OfflineRefusal(const std::wstring& given, OfflineFolders& found, bool elevated) {
    if (!elevated) return kOfflineNotElevated;
    const std::wstring root = RootFolder(given);
    if (!IsAbsoluteFolder(root))
        return L"/offline needs the full path of the folder that holds a Windows, such as D:\\.";
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return L"/offline: the folder " + Quoted(root) + L" cannot be reached: " + SystemErrorReason(GetLastError()) + L".";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return L"/offline: " + Quoted(root) + L" is no folder.";
    // The running Windows is refused first, by what it is, whatever its folder holds.
    const std::wstring running = WithoutTrailingSeparators(GetWindowsFolderW());
    // The second test catches a root whose Windows folder is the running one. Example: given "C:\"
    // while the running Windows is "C:\Windows", JoinPath gives "C:\Windows", which is the same
    // folder.
    if (SameFolder(root, running) || SameFolder(JoinPath(root, LastPathPart(running)), running))
        return L"/offline: " + Quoted(root) + L" holds the running Windows; scan it without /offline.";
    // Its Windows folder itself: the root is where that Windows' own drive letter pointed.
    if (HoldsWindows(root, L""))
        return L"/offline: " + Quoted(root) + L" is a Windows folder; give the folder that holds it, the root of "
               L"its disk (such as D:\\).";
    const std::wstring windows = FindWindows(root);
    if (windows.empty())
        return L"/offline: " + Quoted(root) + L" holds no Windows (no Windows\\System32\\config\\SOFTWARE in it).";
    // A folder found under some other name may still be the running Windows, reached through
    // another path to the same volume.
    if (SameFolder(windows, running))
        return L"/offline: " + Quoted(root) + L" holds the running Windows; scan it without /offline.";
    // found is written only on success; every refusal leaves it as the caller passed it.
    found = {root, windows};
    return {};
}

OfflineInstallation::OfflineInstallation(const OfflineFolders& folders, bool readOnly)
    : folders_(folders), readOnly_(readOnly) {
    // HiveLoad::ByName loads it under HKEY_USERS by a name built from this run's prefix and that
    // suffix, never as an application hive. With readOnly, a private copy is loaded instead.
    error_ = LoadHiveByName(JoinPath(folders_.windows, kHivePart), L"Offline-SOFTWARE", readOnly, loaded_, software_);
    if (error_ == ERROR_SUCCESS) {
        // As it names itself; a hive that says nothing has the usual place on C:.
        namedWindows_ = WithoutTrailingSeparators(MachineText(kNtCurrentVersion, L"SystemRoot"));
        // Only a "X:\..." form is kept. An empty, relative or unexpanded value falls back to drive
        // C:. Example: found "E:\Win" gives "C:\Win".
        if (namedWindows_.size() < 3 || namedWindows_[1] != L':' || namedWindows_[2] != L'\\')
            namedWindows_ = L"C:\\" + LastPathPart(folders_.windows);
        const std::wstring product = MachineText(kNtCurrentVersion, L"ProductName");
        const std::wstring release = MachineText(kNtCurrentVersion, L"DisplayVersion");
        std::wstring build = MachineText(kNtCurrentVersion, L"CurrentBuild");
        if (build.empty()) build = MachineText(kNtCurrentVersion, L"CurrentBuildNumber");
        // Example: "Windows 10 Pro", "22H2" and "19045" give "Windows 10 Pro 22H2, build 19045".
        // With no product and no release, the same hive gives "build 19045".
        version_ = product + (release.empty() ? L"" : L" " + release);
        if (!build.empty()) version_ += (version_.empty() ? L"build " : L", build ") + build;
        HKEY raw = nullptr;
        // KEY_WOW64_64KEY opens the node as itself rather than through redirection. The key is
        // opened only to learn that it exists, and held closes it again.
        const bool wow6432 = RegOpenKeyExW(software_.get(), L"Wow6432Node", 0, KEY_READ | KEY_WOW64_64KEY, &raw) ==
                             ERROR_SUCCESS;
        UniqueKey held(raw);
        const DWORD sysWow = GetFileAttributesW(JoinPath(folders_.windows, L"SysWOW64").c_str());
        wow64_ = wow6432 || (sysWow != INVALID_FILE_ATTRIBUTES && (sysWow & FILE_ATTRIBUTE_DIRECTORY));
        // Only after a successful load: Expanded and Moved, which ReadSettings uses, need
        // namedWindows_.
        ReadSettings();
    }
    // In place even when the hive could not be loaded (OfflineSystem): the scan then ends, and
    // reaches nothing of the running Windows meanwhile.
}

OfflineInstallation::~OfflineInstallation() { Close(); }

std::wstring OfflineInstallation::Close() {
    // ReleaseHive empties loaded_ and software_, so a second Close, and the destructor's after an
    // explicit one, returns here with no failure.
    if (!software_ && loaded_.name.empty()) return {};
    const LONG status = ReleaseHive(loaded_, software_);
    return status == ERROR_SUCCESS ? std::wstring() : L"SOFTWARE: " + SystemErrorReason(static_cast<DWORD>(status));
}

std::wstring OfflineInstallation::MachineText(const wchar_t* subkey, const wchar_t* name) const {
    if (!software_) return {};
    HKEY raw = nullptr;
    // In a loaded hive nothing redirects: its native keys are asked for as they are.
    if (RegOpenKeyExW(software_.get(), subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS) return {};
    const UniqueKey key(raw);
    return RegistryText(key.get(), nullptr, name);
}

std::wstring OfflineInstallation::Moved(const std::wstring& named) const {
    const std::wstring drive = namedWindows_.substr(0, 2);
    // The drive is taken from namedWindows_, so only paths on the drive the installation calls its
    // own are moved.
    if (named.size() < 2 || named[1] != L':' || !SamePathText(named.substr(0, 2), drive)) return {};
    // "C:x" names drive C's current folder and is refused. "C:" alone moves to the root.
    if (named.size() > 2 && named[2] != L'\\' && named[2] != L'/') return {};
    std::wstring rest = named.size() > 3 ? named.substr(3) : std::wstring();
    for (wchar_t& c : rest)
        if (c == L'/') c = L'\\';
    // A part of dots only would climb out of the installation.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find(L'\\', start), rest.size());
        const std::wstring part = rest.substr(start, end - start);
        if (!part.empty() && part.find_first_not_of(L". ") == std::wstring::npos) return {};
        start = end + 1;
    }
    rest = WithoutTrailingSeparators(rest);
    // Example: namedWindows_ "C:\Windows", root "E:\" and "C:/Program Files/" give "E:\Program
    // Files".
    return rest.empty() ? folders_.root : JoinPath(folders_.root, rest);
}

std::wstring OfflineInstallation::Expanded(const std::wstring& text) const {
    // The folders it names through others are filled in one step deep.
    auto basic = [this](const std::wstring& name) -> std::wstring {
        if (SamePathText(name, L"SystemDrive")) return namedWindows_.substr(0, 2);
        if (SamePathText(name, L"SystemRoot") || SamePathText(name, L"windir")) return namedWindows_;
        return {};
    };
    return ExpandedBy(text, [&](const std::wstring& name) -> std::wstring {
        std::wstring value = basic(name);
        if (!value.empty()) return value;
        // These come from the hive's own values, read first in ReadSettings. They are then
        // expanded once more with the basic names only, so "%SystemDrive%\ProgramData" becomes
        // "C:\ProgramData". A value that names one of these three again is not filled in a second
        // time.
        if (SamePathText(name, L"ProgramData") || SamePathText(name, L"ALLUSERSPROFILE")) value = programData_;
        else if (SamePathText(name, L"PUBLIC")) value = public_;
        else if (SamePathText(name, L"ProgramFiles")) value = programFilesDir_;
        return ExpandedBy(value, basic);
    });
}

std::wstring OfflineInstallation::Reached(const std::wstring& folder) {
    if (folder.empty()) return {};
    const std::wstring root = WithoutTrailingSeparators(folders_.root);
    if (!SamePathText(folder, root) && !IsInsideFolder(folder, root)) return {};
    std::wstring below = folder.substr(root.size());
    // Leading separators are stripped here, so the part below comes out the same whether or not
    // the root text kept its separator. Example: root "E:\" and "E:\Program Files" give "Program
    // Files".
    below = below.substr(std::min(below.find_first_not_of(L"\\/"), below.size()));
    // The root itself needs no look, and a folder reached without a link is returned unchanged.
    if (below.empty() || !LookWithoutLinks(folders_.root, below).link) return folder;
    linked_.push_back(folder);
    return {};
}

void OfflineInstallation::ReadSettings() {
    // These three are read before any Expanded call below, because Expanded fills its variables
    // from them.
    programData_ = MachineText(kProfileList, L"ProgramData");
    public_ = MachineText(kProfileList, L"Public");
    programFilesDir_ = MachineText(kCurrentVersion, L"ProgramFilesDir");
    auto programFiles = [this](const wchar_t* name) {
        const std::wstring named = Expanded(MachineText(kCurrentVersion, name));
        return named.empty() ? std::wstring() : Reached(Moved(named));
    };
    programFiles_ = programFiles(L"ProgramFilesDir");
    if (wow64_) programFilesX86_ = programFiles(L"ProgramFilesDir (x86)");
    // The system folders are taken from the found Windows folder, not from the hive's names, yet
    // are still checked for links.
    system32_ = Reached(JoinPath(folders_.windows, L"System32"));
    if (wow64_) sysWow64_ = Reached(JoinPath(folders_.windows, L"SysWOW64"));
    std::wstring named = Expanded(programData_);
    // With no ProgramData value, Windows' usual place on the installation's own drive is assumed,
    // e.g. "C:\ProgramData".
    if (named.empty()) named = namedWindows_.substr(0, 2) + L"\\ProgramData";
    commonAppData_ = Reached(Moved(named));
    named = Expanded(MachineText(L"Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"Common Programs"));
    if (!named.empty()) commonPrograms_ = Reached(Moved(named));
    else if (!commonAppData_.empty())
        commonPrograms_ = JoinPath(commonAppData_, L"Microsoft\\Windows\\Start Menu\\Programs");
    // Last, since ReadProfiles relies on Expanded and so on the settings above.
    profiles_ = ReadProfiles();
}

std::vector<View> OfflineInstallation::Views() const {
    if (wow64_) return {View::Native, View::Wow32};
    return {View::Only};
}

std::wstring OfflineInstallation::ProgramFiles(View view) const {
    // View::Only and View::Native both give the native folders. Wow32 gives folders that stay
    // empty when wow64_ is false.
    return view == View::Wow32 ? programFilesX86_ : programFiles_;
}

std::wstring OfflineInstallation::SystemFolder(View view) const {
    return view == View::Wow32 ? sysWow64_ : system32_;
}

std::wstring OfflineInstallation::CommonAppData() const { return commonAppData_; }

std::wstring OfflineInstallation::CommonPrograms() const { return commonPrograms_; }

ProfileList OfflineInstallation::Profiles() const { return profiles_; }

ProfileList OfflineInstallation::ReadProfiles() {
    ProfileList result;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(software_.get(), kProfileList, 0, KEY_READ | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS)
        return result;
    const UniqueKey list(raw);
    auto moved = [this](const std::wstring& text) {
        const std::wstring named = WithoutTrailingSeparators(Expanded(text));
        // The pair keeps the path as the installation names it beside the one moved here. A path
        // that cannot be moved or is behind a link gives an empty second half.
        return std::make_pair(named, named.empty() ? std::wstring() : Reached(Moved(named)));
    };
    result.profilesDirectory = moved(RegistryText(list.get(), nullptr, L"ProfilesDirectory")).second;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // The size is reset on each pass because RegEnumKeyExW overwrites it with the length of
        // the name it returns.
        DWORD size = 256;
        if (RegEnumKeyExW(list.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // Built with that length, so the name is taken without its terminating null.
        const std::wstring sid(name, size);
        const auto [named, profile] = moved(RegistryText(list.get(), sid.c_str(), L"ProfileImagePath"));
        // A profile on another drive of that machine is not on this installation's disk, and one
        // behind a link is not his folder there.
        if (!profile.empty()) result.profiles.push_back({sid, profile, named});
    }
    return result;
}
