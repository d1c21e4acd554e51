#include "catalogue/rogue_routines.h"

#include <shlobj.h>

#include "base/error_text.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "crypto/signature.h"
#include "files/exact_deletion.h"
#include "files/files.h"
#include "files/folders.h"
#include "processes/processes.h"
#include "registry/registry.h"
#include "users/offline_installation.h"
#include "users/protected_folders.h"

namespace {

std::string Decoded(const SignatureRef& ref) { return DecodeSignature(ref.text); }

// Looked at by the rules of its deletion: a folder reached through a link on the way, or under a
// root set to a system folder, is not the product's.
// A folder there that the rules refuse is recorded as refused.
bool FolderIsPresent(const DetectCheck& check, const StepPlace& place, const Acting& refusals) {
    const RemovableTarget target = CheckRemovable(check.folder, check.operand.text, place);
    if (!target.refusal.empty()) {
        const std::wstring named = RootedPathW(check.folder, check.operand.text, place);
        if (MayLookAt(named, target) && RefusedButThere(named, target, true))
            refusals.Record({ObjectKind::Folder, Outcome::Refused, WithoutTrailingSeparators(named)}, Outcome::Refused,
                            FromAnsi(target.refusal));
    }
    // Where it could not be looked at, that is said: never "not there".
    const ActedObject object{ObjectKind::Folder, Outcome::NotFound,
                             WithoutTrailingSeparators(target.path.empty() ? RootedPathW(check.folder, check.operand.text, place)
                                                                           : target.path)};
    DWORD error = ERROR_SUCCESS;
    const DWORD attributes = TargetAttributes(target, error);
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!IsMissingError(error)) refusals.Record(object, Outcome::Failed, SystemErrorReason(error));
    return false;
}

}  // namespace

bool MayLookAt(const std::wstring& named, const RemovableTarget& target) {
    return target.refusal != kRefusedOutsideUsersProfile || (named.size() > 2 && named[1] == L':');
}

bool RefusedButThere(const std::wstring& named, const RemovableTarget& target, bool folder) {
    if (!target.usersRoot) return folder ? IsExistingFolder(named) : IsExistingFile(named);
    const LinkFreeLook look = LookWithoutLinks(named);
    return look.link || (look.There() && ((look.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder);
}

DWORD TargetAttributes(const RemovableTarget& target, DWORD& error) {
    error = target.error;
    if (target.path.empty()) return INVALID_FILE_ATTRIBUTES;
    if (target.usersRoot) return target.attributes;
    const DWORD attributes = GetFileAttributesW(target.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) error = GetLastError();
    return attributes;
}

namespace {

// Offline no process of that Windows runs: a kill or a process check is said to have no object.
void RecordNoProcessOffline(const RemovalStep& step, const Acting& acting) {
    acting.Record({ObjectKind::Process, Outcome::NotApplicable, {}, FromAnsi(Decoded(step.operand))},
                  Outcome::NotApplicable);
}

void Terminate(const RemovalStep& step, const Acting& acting) {
    if (OfflineInstallation::Current()) return RecordNoProcessOffline(step, acting);
    // The id lookup folds letters the name walk leaves alone; both come from one walk.
    KillProcessByNameOrId(Decoded(step.operand), acting);
}

// The uninstaller in whichever Program Files folder holds it (each view's, as for every Program
// Files step), by the same checks as a deletion there (its real path inside that folder, no link on
// the way, the file itself no link), started by its full path (processes/processes.h) when only the
// administrators may change it and the folders down to it from Program Files. Nothing there
// is "not found"; one there that a check refuses is refused, in the plan as in the removal.
StepOutcome StartUninstaller(const RemovalStep& step, const std::vector<StepPlace>& places, const Acting& acting) {
    const std::wstring relative = FromAnsi(Decoded(step.operand));
    const auto missing = IsMissingError;
    // What is said when none starts: the first refusal or failure met, else the first place looked at.
    RemovableTarget said;
    std::wstring saidPath;
    for (const StepPlace& place : places) {
        const std::wstring root = FolderRootPathW(FolderRoot::ProgramFiles, place);
        if (root.empty()) continue;
        const RemovableTarget target = CheckRemovableUnder(root, false, relative);
        if (!target.path.empty()) {
            if (GetFileAttributesW(target.path.c_str()) != INVALID_FILE_ATTRIBUTES || !missing(GetLastError())) {
                // A program of a Windows that is not running is never started: neither safe nor meaningful.
                if (OfflineInstallation::Current()) {
                    acting.For(place.owner).Record({ObjectKind::Program, Outcome::Refused, target.path},
                                                   Outcome::Refused, FromAnsi(kRefusedOfflineProgram));
                    return {kRefusedOfflineProgram};
                }
                return {StartProgramExactly(target.path, RealPath(root), acting)};
            }
        }
        const bool telling = target.path.empty() && (!target.refusal.empty() || !missing(target.error));
        if (saidPath.empty() || (telling && said.refusal.empty() && missing(said.error))) {
            said = telling ? target : RemovableTarget{};
            saidPath = JoinPath(root, relative);
        }
    }
    if (said.refusal.empty() && missing(said.error)) {
        // Not found anywhere: each place looked at is named, with its view.
        for (const StepPlace& place : places) {
            const std::wstring root = FolderRootPathW(FolderRoot::ProgramFiles, place);
            if (!root.empty())
                acting.For(place.owner).Record({ObjectKind::Program, Outcome::NotFound, JoinPath(root, relative)},
                                               Outcome::NotFound);
        }
        return {};
    }
    RecordUnremovable(said, {ObjectKind::Program, Outcome::NotFound, saidPath}, acting);
    return {said.refusal};
}

// Each deletion by path goes by the path fixed at the check; a refusal there or at the deletion is
// handed back. Where there is no such path, the object is recorded by the path as looked up.
template <class Delete>
StepOutcome AtRemovablePath(const RemovalStep& step, const StepPlace& place, ObjectKind kind, const Acting& acting,
                            Delete&& remove) {
    const RemovableTarget target = CheckRemovable(step.folder, step.operand.text, place);
    if (target.path.empty()) {
        RecordUnremovable(target, {kind, Outcome::NotFound, RootedPathW(step.folder, step.operand.text, place)},
                          acting);
        return {target.refusal};
    }
    return {remove(target.path).refusal};
}

StepOutcome EmptyFolder(const RemovalStep& step, const StepPlace& place, const Acting& acting) {
    return AtRemovablePath(step, place, ObjectKind::Folder, acting,
                           [&](const std::wstring& path) { return DeleteFilesInFolder(path, nullptr, acting); });
}

StepOutcome RemoveShortcuts(const RemovalStep& step, const StepPlace& place, const Acting& acting) {
    return AtRemovablePath(step, place, ObjectKind::Folder, acting,
                           [&](const std::wstring& path) { return DeleteShortcutFilesInFolder(path, acting); });
}

StepOutcome RemoveFile(const RemovalStep& step, const StepPlace& place, bool clearReadOnly, const Acting& acting) {
    return AtRemovablePath(step, place, ObjectKind::File, acting, [&](const std::wstring& path) {
        return DeleteFileExactly(path, clearReadOnly, acting);
    });
}

StepOutcome RemoveFolder(const RemovalStep& step, const StepPlace& place, const Acting& acting) {
    return AtRemovablePath(step, place, ObjectKind::Folder, acting,
                           [&](const std::wstring& path) { return RemoveFolderExactly(path, acting); });
}

// The registry functions open every key in the place's view and name its root as the place does.
// A machine key an offline Windows keeps in a hive that is not loaded is refused, and said so.
template <class Use>
auto AtRegistry(RegistryRoot root, const StepPlace& place, const SignatureRef& operand, ObjectKind kind,
                const Acting& acting, Use&& use) -> decltype(use(HKEY{}, std::string{})) {
    const PlacedRegistry base = RegistryRootAt(root, place);
    if (!base.key) return {};
    std::string path = Decoded(operand);
    if (!PlacedKeyPath(base, path)) {
        acting.Record({kind, Outcome::Refused, L"OFFLINE\\HKLM\\" + FromAnsi(path)}, Outcome::Refused,
                      FromAnsi(kRefusedOfflineHive));
        return {};
    }
    RegistryPlaceScope scope(base.view, base.key, base.name, base.hidden);
    return use(base.key, path);
}

StepOutcome RemoveKey(const RemovalStep& step, const StepPlace& place, const Acting& acting) {
    return AtRegistry(step.registry, place, step.operand, ObjectKind::Key, acting, [&](HKEY root, const std::string& path) {
        return StepOutcome{RemoveKeyTree(root, path, acting).refusal};
    });
}

StepOutcome RemoveValue(const RemovalStep& step, const StepPlace& place, const Acting& acting) {
    return AtRegistry(step.registry, place, step.operand, ObjectKind::Value, acting,
                      [&](HKEY root, const std::string& path) {
                          return StepOutcome{RemoveValuePath(root, path, acting).refusal};
                      });
}

// A Run value names the product when its data holds one of the product's programs, its folder or
// one of its files (RemoveRogue gathers them from the entry).
StepOutcome RemoveRunValue(const RemovalStep& step, const StepPlace& place, const std::vector<std::wstring>& names,
                           const Acting& acting) {
    return AtRegistry(step.registry, place, step.operand, ObjectKind::Value, acting,
                      [&](HKEY root, const std::string& path) {
                          return StepOutcome{RemoveValueNaming(root, path, names, acting).refusal};
                      });
}

bool IsRegistryStep(StepKind kind) {
    return kind == StepKind::RemoveKey || kind == StepKind::RemoveValue || kind == StepKind::RemoveRunValue;
}

// A step with a root, in one place.
StepOutcome RunStepAt(const RemovalStep& step, const StepPlace& place, const std::vector<std::wstring>& productNames,
                      const Acting& acting) {
    switch (step.kind) {
        case StepKind::EmptyFolder: return EmptyFolder(step, place, acting);
        case StepKind::RemoveShortcuts: return RemoveShortcuts(step, place, acting);
        case StepKind::RemoveRunValue: return RemoveRunValue(step, place, productNames, acting);
        case StepKind::RemoveFile: return RemoveFile(step, place, false, acting);
        case StepKind::RemoveReadOnlyFile: return RemoveFile(step, place, true, acting);
        case StepKind::RemoveFolder: return RemoveFolder(step, place, acting);
        case StepKind::RemoveKey: return RemoveKey(step, place, acting);
        case StepKind::RemoveValue: return RemoveValue(step, place, acting);
        default: return {};
    }
}

// A key that could not be looked at is no absence: it is recorded as failed, never taken for
// "not there".
bool KeyIsPresent(const DetectCheck& check, const StepPlace& place, const Acting& refusals) {
    return AtRegistry(check.registry, place, check.operand, ObjectKind::Key, refusals,
                      [&](HKEY root, const std::string& path) {
        const LONG status = LookForKey(root, path);
        if (status == ERROR_SUCCESS) return true;
        const ActedObject object{ObjectKind::Key, Outcome::NotFound, RegistryPathText(root, FromAnsi(path))};
        if (!IsMissingError(static_cast<DWORD>(status)))
            refusals.Record(object, Outcome::Failed, SystemErrorReason(static_cast<DWORD>(status)));
        return false;
    });
}

bool CheckIsTrueAt(const DetectCheck& check, const StepPlace& place, const Acting& refusals) {
    switch (check.kind) {
        case CheckKind::ProcessCheck: return false;
        case CheckKind::KeyCheck: return KeyIsPresent(check, place, refusals);
        case CheckKind::FolderCheck: return FolderIsPresent(check, place, refusals);
    }
    return false;
}

// The running user's and the machine's, in the program's own view: what a root names without a place.
const StepPlace& OwnPlace() {
    static const StepPlace place;
    return place;
}

}  // namespace

HKEY RegistryRootKey(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
        case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    }
    return nullptr;
}

std::wstring FolderRootPathW(FolderRoot root) {
    // Offline nothing is the running Windows' own, not even where a root names no place.
    if (OfflineInstallation::Current()) return FolderRootPathW(root, OwnPlace());
    switch (root) {
        case FolderRoot::ProgramFiles: return GetSpecialFolderW(CSIDL_PROGRAM_FILES);
        case FolderRoot::CommonAppData: return GetSpecialFolderW(CSIDL_COMMON_APPDATA);
        case FolderRoot::Programs: return GetSpecialFolderW(CSIDL_PROGRAMS);
        case FolderRoot::StartMenu: return GetSpecialFolderW(CSIDL_STARTMENU);
        case FolderRoot::CommonPrograms: return GetSpecialFolderW(CSIDL_COMMON_PROGRAMS);
        case FolderRoot::Desktop: return GetSpecialFolderW(CSIDL_DESKTOP);
        case FolderRoot::AppData: return GetSpecialFolderW(CSIDL_APPDATA);
        case FolderRoot::SystemDir: return GetSystemFolderW();
        case FolderRoot::WindowsDir: return GetWindowsFolderW();
        case FolderRoot::TempDir: return GetTempFolderW();
    }
    return {};
}

std::string JoinRootPath(const std::string& rootPath, const std::string& relative) {
    return ToAnsi(JoinPath(FromAnsi(rootPath), FromAnsi(relative)));
}

std::wstring RootedPathW(FolderRoot root, const char* relativeText) {
    return RootedPathW(root, relativeText, OwnPlace());
}

std::wstring RootedPathW(FolderRoot root, const char* relativeText, const StepPlace& place) {
    return JoinPath(FolderRootPathW(root, place), FromAnsi(DecodeSignature(relativeText)));
}

std::vector<StepPlace> PlacesOf(RootReach reach) {
    const std::vector<View> views = reach.bothViews ? MachineViews() : std::vector<View>{View::Only};
    std::vector<StepPlace> places;
    // Offline the machine's Classes are no user's: the machine is a place of its own, before them.
    if (!reach.everyUser || (reach.bothViews && OfflineInstallation::Current())) {
        for (View view : views) places.push_back({nullptr, view, {{}, {}, ViewName(view)}});
        if (!reach.everyUser) return places;
    }
    for (const ScanUser& user : EveryUserScope::Users()) {
        for (View view : views) places.push_back({&user, view, {user.sid, user.name, ViewName(view)}});
    }
    return places;
}

namespace {

// Offline: the installation's own hives. Nothing redirects in a loaded hive, so every key is
// opened as it is (the 64-bit flag keeps a 32-bit program's keys from being redirected) and the
// 32-bit view is its Wow6432Node, named so in the record.
PlacedRegistry OfflineRegistryAt(const OfflineInstallation& offline, RegistryRoot root, const StepPlace& place) {
    const bool wow32 = place.view == View::Wow32;
    const REGSAM view = KEY_WOW64_64KEY;
    UserHive* hive = place.user ? place.user->hive : nullptr;
    if (!hive) {
        // Reached by its path under HKEY_USERS, not by its root's handle: a key straight under the
        // hive is two parts down, as HKLM\SOFTWARE\X is, and the rule that spares a root's own
        // keys holds at the same depth.
        const std::wstring& hidden = offline.SoftwareName();
        if (root == RegistryRoot::CurrentUser || hidden.empty()) return {};
        std::string below = ToAnsi(hidden) + (wow32 ? "\\Wow6432Node\\" : "\\");
        if (root == RegistryRoot::ClassesRoot) return {HKEY_USERS, view, kOfflineMachineName, hidden, below + "Classes\\"};
        return {HKEY_USERS, view, kOfflineMachineName, hidden, below, true};
    }
    const std::wstring name = std::wstring(kOfflineUsersName) + L"\\" + place.user->sid;
    if (root == RegistryRoot::CurrentUser) return {hive->Root(), view, name};
    if (root == RegistryRoot::ClassesRoot) return {hive->Classes(), view, name + L"_Classes", {}, wow32 ? "Wow6432Node\\" : ""};
    return {};
}

}  // namespace

const char kRefusedOfflineProgram[] = "a program of a Windows that is not running is never started";
const char kRefusedOfflineHive[] = "not in the offline Windows' SOFTWARE hive, the one of its machine hives loaded";

bool PlacedKeyPath(const PlacedRegistry& placed, std::string& path) {
    if (placed.software) {
        const std::string software = "Software\\";
        if (path.size() <= software.size() ||
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(software.size()),
                           software.c_str(), static_cast<int>(software.size())) != CSTR_EQUAL)
            return false;
        path = placed.below + path.substr(software.size());
        return true;
    }
    path = placed.below + path;
    return true;
}

PlacedRegistry RegistryRootAt(RegistryRoot root, const StepPlace& place) {
    if (const OfflineInstallation* offline = OfflineInstallation::Current())
        return OfflineRegistryAt(*offline, root, place);
    const REGSAM view = ViewFlag(place.view);
    UserHive* hive = place.user ? place.user->hive : nullptr;
    if (!hive || !ReachOf(root).everyUser) {
        const HKEY key = RegistryRootKey(root);
        return {key, view, RegistryPathText(key, L"")};
    }
    if (root == RegistryRoot::CurrentUser) return {hive->Root(), view, L"HKU\\" + place.user->sid};
    return {hive->Classes(), view, L"HKU\\" + place.user->sid + L"_Classes"};
}

namespace {

// Another user's root in a place, as the scope read and judged it; null for the running user's
// and the machine's.
const JudgedFolder* UsersRoot(FolderRoot root, const StepPlace& place) {
    if (!place.user || !place.user->hive || !ReachOf(root).everyUser) return nullptr;
    const UserRoots& roots = place.user->roots;
    switch (root) {
        case FolderRoot::Programs: return &roots.programs;
        case FolderRoot::StartMenu: return &roots.startMenu;
        case FolderRoot::Desktop: return &roots.desktop;
        case FolderRoot::AppData: return &roots.appData;
        case FolderRoot::TempDir: return &roots.temp;
        default: return nullptr;
    }
}

}  // namespace

std::wstring FolderRootPathW(FolderRoot root, const StepPlace& place) {
    // Offline every root is that installation's; a user's own is his, read from his hive.
    if (const OfflineInstallation* offline = OfflineInstallation::Current()) {
        switch (root) {
            case FolderRoot::ProgramFiles: return offline->ProgramFiles(place.view);
            case FolderRoot::SystemDir: return offline->SystemFolder(place.view);
            case FolderRoot::WindowsDir: return offline->Windows();
            case FolderRoot::CommonAppData: return offline->CommonAppData();
            case FolderRoot::CommonPrograms: return offline->CommonPrograms();
            default: break;
        }
        const JudgedFolder* judged = UsersRoot(root, place);
        return judged ? judged->named : std::wstring();
    }
    if (root == FolderRoot::ProgramFiles) return ProgramFilesFolder(place.view);
    if (root == FolderRoot::SystemDir) return SystemFolderOf(place.view);
    if (const JudgedFolder* judged = UsersRoot(root, place)) return judged->named;
    const UserHive* hive = place.user ? place.user->hive : nullptr;
    if (!hive || !ReachOf(root).everyUser) return FolderRootPathW(root);
    return {};
}

const char kRefusedSettableRoot[] = "its root folder is set to a system folder or a drive root";
const char kRefusedOutsideUsersProfile[] = "the user's own setting puts its root folder outside his profile";

namespace {
// Roots that the environment or a user's shell-folder setting names, and so may point anywhere.
bool SettableRoot(FolderRoot root) {
    return root == FolderRoot::TempDir || root == FolderRoot::AppData || root == FolderRoot::Desktop ||
           root == FolderRoot::StartMenu || root == FolderRoot::Programs;
}
}  // namespace

RemovableTarget CheckRemovable(FolderRoot root, const char* relativeText) {
    return CheckRemovable(root, relativeText, OwnPlace());
}

namespace {

// Under another user's root as the scope judged it: looked at from his profile folder, a part at a
// time, never through a link; nothing outside his profile, a share or a device is opened.
RemovableTarget CheckUnderUsersRoot(const JudgedFolder& judged, const std::wstring& profile,
                                    const std::wstring& relativePath) {
    RemovableTarget target;
    target.usersRoot = true;
    const std::wstring relative = WithoutTrailingSeparators(relativePath);
    const std::size_t first = relative.find_first_not_of(L"\\/");
    if (judged.named.empty() || first == std::wstring::npos) return target;
    switch (judged.verdict) {
        case JudgedFolder::Verdict::Outside: target.refusal = kRefusedOutsideUsersProfile; return target;
        case JudgedFolder::Verdict::Link: target.refusal = kRefusedLinkInPath; return target;
        case JudgedFolder::Verdict::Unreached: target.error = judged.error; return target;
        case JudgedFolder::Verdict::Inside: break;
    }
    // Such a root set to a drive root or a system folder names nothing to delete.
    if (IsProtectedFolder(judged.real)) {
        target.refusal = kRefusedSettableRoot;
        return target;
    }
    const std::wstring below = judged.below.empty() ? relative.substr(first) : judged.below + L"\\" + relative.substr(first);
    const std::wstring folders = PathBeforeLastPart(below);
    const LinkFreeLook holder = LookWithoutLinks(profile, folders.empty() ? std::wstring() : folders);
    if (holder.link) {
        target.refusal = kRefusedLinkInPath;
        return target;
    }
    if (!holder.There()) {
        target.error = holder.error;
        return target;
    }
    // The last part is looked at itself: a link there is there, as the link.
    const LinkFreeLook last = LookWithoutLinks(profile, below);
    target.path = JoinPath(judged.real, relative.substr(first));
    target.attributes = last.There() || last.link ? last.attributes : INVALID_FILE_ATTRIBUTES;
    target.error = last.There() || last.link ? ERROR_SUCCESS : last.error;
    return target;
}

}  // namespace

RemovableTarget CheckRemovable(FolderRoot root, const char* relativeText, const StepPlace& place) {
    const std::wstring relative = FromAnsi(DecodeSignature(relativeText));
    // Another user's root is what his own settings name, which he may aim anywhere: read and
    // judged once, when the scope opened.
    if (SettableRoot(root)) {
        if (const JudgedFolder* judged = UsersRoot(root, place))
            return CheckUnderUsersRoot(*judged, place.user->profile, relative);
    }
    return CheckRemovableUnder(FolderRootPathW(root, place), SettableRoot(root), relative);
}

RemovableTarget CheckRemovableUnder(const std::wstring& rootPath, bool settable, const std::wstring& relativePath,
                                    const std::wstring& profile) {
    const std::wstring relative = WithoutTrailingSeparators(relativePath);
    if (rootPath.empty() || relative.find_first_not_of(L"\\/") == std::wstring::npos) return {};
    if (JoinPath(rootPath, relative).empty()) return {{}, kRefusedNotAbsolute};
    DWORD error = ERROR_SUCCESS;
    const std::wstring rootReal = RealPath(rootPath, error);
    if (rootReal.empty()) return {{}, {}, error};
    // Such a root set to a drive root or a system folder names nothing to delete.
    if (settable && IsProtectedFolder(rootReal)) return {{}, kRefusedSettableRoot};
    if (!profile.empty()) {
        const std::wstring profileReal = RealPath(profile);
        if (profileReal.empty() || !IsInsideFolder(rootReal, profileReal)) return {{}, kRefusedOutsideUsersProfile};
    }
    if (!ReachedWithoutLinks(rootPath, relative)) {
        // No folder there is nothing to delete, one that cannot be opened is a failure; one reached
        // another way has a link on its way.
        const std::wstring holder = JoinPath(rootPath, PathBeforeLastPart(relative));
        if (RealPath(holder, error).empty()) return {{}, {}, error};
        return {{}, kRefusedLinkInPath};
    }
    // The deletion checks the entry against this real path, fixed here: a link swapped in on the
    // way after this check is refused there.
    return {JoinPath(rootReal, relative), {}};
}

void RecordUnremovable(const RemovableTarget& target, const ActedObject& object, const Acting& acting) {
    RecordUnopened(acting, object, target.refusal, target.error);
}

std::wstring RemovablePath(FolderRoot root, const char* relativeText) {
    return CheckRemovable(root, relativeText).path;
}

std::string FolderRootPath(FolderRoot root) { return ToAnsi(FolderRootPathW(root)); }

std::string RootedPath(FolderRoot root, const char* relativeText) {
    return ToAnsi(RootedPathW(root, relativeText));
}

bool CheckIsTrue(const DetectCheck& check, const Acting& refusals) {
    if (check.kind == CheckKind::ProcessCheck) {
        if (OfflineInstallation::Current()) {
            refusals.Record({ObjectKind::Process, Outcome::NotApplicable, {}, FromAnsi(Decoded(check.operand))},
                            Outcome::NotApplicable);
            return false;
        }
        return ProcessIsRunning(Decoded(check.operand));
    }
    const RootReach reach = check.kind == CheckKind::KeyCheck ? ReachOf(check.registry) : ReachOf(check.folder);
    for (const StepPlace& place : PlacesOf(reach)) {
        if (CheckIsTrueAt(check, place, refusals.For(place.owner))) return true;
    }
    return false;
}

StepOutcome RunStep(const RemovalStep& step, const Acting& acting, const std::vector<std::wstring>& productNames) {
    // A step that waits, opens or removes leaves the phase's process list old. A kill sees to that
    // itself, and only when it found a process to stop; a plan changes nothing, so one list serves.
    struct RefreshAfter {
        bool skip;
        ~RefreshAfter() {
            if (!skip) ProcessListScope::Refresh();
        }
    } refresh{step.kind == StepKind::Terminate || acting.Planning()};
    switch (step.kind) {
        case StepKind::Terminate: Terminate(step, acting); return {};
        case StepKind::Wait:
            if (!acting.Planning()) Sleep(step.milliseconds);
            return {};
        case StepKind::StartUninstaller: return StartUninstaller(step, PlacesOf(ReachOf(step.folder)), acting);
        default: break;
    }
    // One step, each place its root reaches; the first refusal stands for the step (each is
    // recorded with its object).
    StepOutcome outcome;
    const RootReach reach = IsRegistryStep(step.kind) ? ReachOf(step.registry) : ReachOf(step.folder);
    for (const StepPlace& place : PlacesOf(reach)) {
        StepOutcome here = RunStepAt(step, place, productNames, acting.For(place.owner));
        if (outcome.refusal.empty()) outcome.refusal = std::move(here.refusal);
    }
    return outcome;
}

StepOutcome StartUninstallerIn(const RemovalStep& step, const StepPlace& place, const Acting& acting) {
    return StartUninstaller(step, {place}, acting);
}

bool DetectRogue(const RogueEntry& entry, const Acting& refusals) {
    // An entry's checks are one phase: its process checks share one list (or the caller's).
    ProcessListScope phase;
    for (const DetectCheck& check : entry.checks) {
        if (CheckIsTrue(check, refusals)) return true;
    }
    return false;
}

std::vector<std::wstring> ProductNames(const RogueEntry& entry) {
    std::vector<std::wstring> names;
    auto add = [&names](const SignatureRef& ref) {
        std::wstring name = WithoutTrailingSeparators(FromAnsi(Decoded(ref)));
        name = name.substr(name.find_first_not_of(L"\\/") == std::wstring::npos ? name.size()
                                                                                 : name.find_first_not_of(L"\\/"));
        if (!name.empty()) names.push_back(name);
    };
    for (const DetectCheck& check : entry.checks) {
        if (check.kind != CheckKind::KeyCheck) add(check.operand);
    }
    for (const RemovalStep& step : entry.steps) {
        if (step.kind == StepKind::Terminate) add(step.operand);
        if (step.kind == StepKind::RemoveFile || step.kind == StepKind::RemoveReadOnlyFile) {
            const std::wstring file = LastPathPart(WithoutTrailingSeparators(FromAnsi(Decoded(step.operand))));
            if (!file.empty()) names.push_back(file);
        }
    }
    return names;
}

std::vector<StepRefusal> RemoveRogue(const RogueEntry& entry, const Acting& acting) {
    std::vector<StepRefusal> refusals;
    const std::vector<std::wstring> names = ProductNames(entry);
    // Its first kill looks at the processes as they are now, not as the detection saw them.
    if (!acting.Planning()) ProcessListScope::Refresh();
    for (std::size_t index = 0; index < entry.steps.size(); ++index) {
        const RemovalStep& step = entry.steps[index];
        for (int i = 0; i < step.times; ++i) {
            StepOutcome outcome = RunStep(step, acting, names);
            if (!outcome.refusal.empty()) refusals.push_back({index, std::move(outcome.refusal)});
        }
    }
    return refusals;
}
