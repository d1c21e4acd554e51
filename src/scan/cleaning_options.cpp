#include "scan/cleaning_options.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "base/text_codes.h"
#include "crypto/signature.h"
#include "files/folders.h"
#include "registry/registry.h"
#include "scan/choice_counts.h"
#include "scan/cleaning_texts.h"
#include "users/cleaning_places.h"
#include "catalogue/rogue_routines.h"
#include "users/offline_installation.h"
#include "users/user_hives.h"

const char kShellLibraryFailure[] = "Failed to load Shell32.dll.";
const char kRecycleBinFailure[] = "The Recycle Bin could not be emptied: ";
const char kRefusedOfflineRecycleBin[] = "the Recycle Bin is not emptied offline";

namespace {

constexpr int kOrder[] = {kClearBhoOption, kEmptyRecycleBinOption, 2, 3, 4, 5, 6};

// The key is deleted as itself when it is there: a link under it, or the key itself when it is a
// link, goes as a link; a link on its way refuses the deletion (registry/registry.h).
std::string RemoveKey(HKEY root, const char* keyText, const Acting& acting) {
    return RemoveKeyTree(root, DecodeSignature(keyText), acting).refusal;
}

// The machine's key in each registry view there is (both on 64-bit Windows); the first refusal
// stands for the option, and each is recorded with its object.
std::string RemoveMachineKey(const char* keyText, const Acting& acting) {
    std::string refusal;
    for (View view : MachineViews()) {
        const ObjectOwner owner{{}, {}, ViewName(view)};
        // Placed as a product's machine key is: offline, in that Windows' own SOFTWARE hive.
        const PlacedRegistry placed = RegistryRootAt(RegistryRoot::LocalMachine, {nullptr, view, owner});
        std::string path = DecodeSignature(keyText);
        if (!placed.key || !PlacedKeyPath(placed, path)) continue;
        RegistryPlaceScope scope(placed.view, placed.key, placed.name, placed.hidden);
        std::string here = RemoveKeyTree(placed.key, path, acting.For(owner)).refusal;
        if (refusal.empty()) refusal = std::move(here);
    }
    return refusal;
}

// The folder that option `box` (2 to 4) empties for a user: the running user's as the system names
// it, another user's as his own hive names it.
std::wstring OptionFolder(int box, const ScanUser& user) {
    if (!user.hive) {
        switch (box) {
            case 2: return GetSpecialFolderW(CSIDL_COOKIES);
            case 3: return GetSpecialFolderW(CSIDL_INTERNET_CACHE);
            case 4: return GetTempFolderW();
        }
        return {};
    }
    // As the scope read them from his hive, once.
    switch (box) {
        case 2: return user.roots.cookies.named;
        case 3: return user.roots.cache.named;
        case 4: return user.roots.temp.named;
    }
    return {};
}

ProfileFolder OptionProfileFolder(int box) {
    return box == 2 ? ProfileFolder::Cookies : box == 3 ? ProfileFolder::Cache : ProfileFolder::Temp;
}

// A key of the user's own (MUICache): HKCU for the running user, another user's in his hive.
std::string RemoveUsersKey(const char* keyText, const ScanUser& user, const Acting& acting) {
    if (!user.hive) return RemoveKey(HKEY_CURRENT_USER, keyText, acting);
    // His hive as a product's key of his is placed: offline, named as that Windows' user.
    const PlacedRegistry placed = RegistryRootAt(RegistryRoot::CurrentUser, {&user, View::Only, {}});
    RegistryPlaceScope scope(placed.view, placed.key, placed.name, placed.hidden);
    return RemoveKey(placed.key, keyText, acting);
}

// Options 2, 3, 4 and 6 for each user they reach, each object recorded as that user's. The running
// user's refusal stands for the option; another user's is in his refused object.
void CleanForEachUser(int box, bool everyUser, const Acting& acting, CleaningOutcome& outcome) {
    const std::vector<ScanUser>& users = EveryUserScope::Users();
    // Offline no user runs the scan: every user of that Windows with /allusers, else none.
    const bool offline = OfflineInstallation::Current() != nullptr;
    const std::size_t reached = everyUser ? users.size() : offline ? 0 : std::min<std::size_t>(1, users.size());
    for (std::size_t i = 0; i < reached; ++i) {
        const ScanUser& user = users[i];
        const ObjectOwner owner{user.sid, user.name, {}};
        std::string refusal;
        if (box == 6) {
            refusal = RemoveUsersKey(MuiCacheKeyText(), user, acting.For(owner));
        } else {
            const FolderEmptying emptying =
                CleanProfileFolder(OptionFolder(box, user), OptionProfileFolder(box), user, acting.For(owner));
            refusal = emptying.refusal;
            outcome.stopped = emptying.stopped;
        }
        if (i == 0 && !offline) outcome.refusal = std::move(refusal);
        if (outcome.stopped) return;
    }
}

void EmptyTheRecycleBin(const Acting& acting, CleaningOutcome& outcome) {
    // The shell empties the running Windows' bins, never an offline one's.
    if (OfflineInstallation::Current()) {
        acting.Record({ObjectKind::RecycleBin, Outcome::Refused, L"all drives"}, Outcome::Refused,
                      FromAnsi(kRefusedOfflineRecycleBin));
        outcome.refusal = kRefusedOfflineRecycleBin;
        return;
    }
    const ActedObject bin{ObjectKind::RecycleBin, Outcome::Planned, L"all drives"};
    if (acting.Planning()) {
        acting.Record(bin, Outcome::Planned);
        return;
    }
    const RecycleBinEmptying emptying = EmptyRecycleBin();
    outcome.shellLibraryFailed = !emptying.loaded;
    if (emptying.Emptied()) {
        acting.Record(bin, Outcome::Done);
        return;
    }
    outcome.failure = outcome.shellLibraryFailed ? kShellLibraryFailure
                                                 : kRecycleBinFailure + ToAnsi(SystemErrorReason(emptying.result)) + ".";
    acting.Record(bin, Outcome::Failed,
                  outcome.shellLibraryFailed ? FromAnsi(kShellLibraryFailure) : SystemErrorReason(emptying.result));
}

}  // namespace

std::span<const int> CleaningOrder() { return kOrder; }

const char* CleanedFolderName(int box) {
    switch (box) {
        case 2: return "the Cookies folder";
        case 3: return "the Temporary Internet Files folder";
        case 4: return "the Temp folder";
        case 5: return "the Windows Temp folder";
    }
    return nullptr;
}

CleaningOutcome ApplyCleaningOption(int box, const Acting& acting, bool everyUser) {
    // A setting or the environment may name any folder here, and the user's own programs can set
    // both: each folder is cleaned only where such a folder belongs (users/cleaning_places.h),
    // judged on the folder held while it is emptied, and a refusal lets the scan go on.
    CleaningOutcome outcome{box};
    switch (box) {
        case kClearBhoOption: outcome.refusal = RemoveMachineKey(BhoKeyText(), acting); break;
        case kEmptyRecycleBinOption: EmptyTheRecycleBin(acting, outcome); break;
        case 5: {
            const FolderEmptying emptying =
                CleanWindowsFolderPart(FromAnsi(DecodeSignature(WindowsTempPartText())), acting);
            outcome.refusal = emptying.refusal;
            outcome.stopped = emptying.stopped;
            break;
        }
        // The user's own: the user who runs the scan, and every user only when asked.
        case 2:
        case 3:
        case 4:
        case 6: CleanForEachUser(box, everyUser, acting, outcome); break;
    }
    return outcome;
}

CleaningOutcome ClearBrowserHelperObjects() { return ApplyCleaningOption(kClearBhoOption, kRemoveUnrecorded); }

std::vector<CleaningOutcome> CleanDisk(const ScanChoices& choices) {
    std::vector<CleaningOutcome> outcomes;
    for (int box : CleaningOrder()) {
        if (box != kClearBhoOption && box != kEmptyRecycleBinOption && choices.options[box])
            outcomes.push_back(ApplyCleaningOption(box, kRemoveUnrecorded, choices.cleanEveryUser));
    }
    return outcomes;
}
