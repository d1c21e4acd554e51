/*
 * Keeps the record of acted objects free of duplicates, and rewrites the paths it names for a
 * 32-bit process on 64-bit Windows. ObjectList::Record keys each object by an uppercased text of
 * its identifying fields. The same object reached twice therefore keeps its first slot. ShownPath
 * maps Sysnative and redirected System32 paths to the folders they really reach, using the Windows
 * and SysWOW64 folders read once and cached.
 */
#include "base/acting.h"

#include "base/wide_paths.h"
#include "base/wow64.h"

namespace {

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    // A result above MAX_PATH is the size the buffer would need, not a copied path, so only 1 to
    // MAX_PATH is taken; 0 means failure and gives an empty text.
    const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    return n > 0 && n <= MAX_PATH ? WithoutTrailingSeparators(std::wstring(buffer, n)) : std::wstring();
}

std::wstring SysWow64Folder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    // Same range rule; on 32-bit Windows this call fails and the folder stays empty, which
    // ShownPath checks before mapping System32.
    const UINT n = GetSystemWow64DirectoryW(buffer, MAX_PATH + 1);
    return n > 0 && n <= MAX_PATH ? WithoutTrailingSeparators(std::wstring(buffer, n)) : std::wstring();
}

// The part of path after folder\, when path is folder itself or lies inside it; else false.
bool Below(const std::wstring& path, const std::wstring& folder, std::wstring& rest) {
    if (folder.empty() || path.size() < folder.size() || !SamePathText(path.substr(0, folder.size()), folder))
        return false;
    // Stops a prefix match inside a name: "C:\Windows\System32x" is not below
    // "C:\Windows\System32".
    if (path.size() > folder.size() && path[folder.size()] != L'\\') return false;
    // rest keeps its leading separator, e.g. "\drivers\etc\hosts", or is empty for the folder
    // itself; RedirectionExempt compares against names that also begin with "\".
    rest = path.substr(folder.size());
    return true;
}

// Folders of System32 that Windows leaves unredirected for 32-bit programs.
bool RedirectionExempt(const std::wstring& rest) {
    for (const wchar_t* exempt : {L"\\catroot", L"\\catroot2", L"\\DriverStore", L"\\drivers\\etc", L"\\LogFiles",
                                  L"\\spool"}) {
        std::wstring ignored;
        // Reuses Below with rest as the path, so "\drivers\etc\hosts" is exempt but
        // "\drivers\etcx" is not.
        if (Below(rest, exempt, ignored)) return true;
    }
    return false;
}

// Names compare as the file system and the registry compare them: letters folded.
std::wstring PlaceKey(const ActedObject& object) {
    std::wstring key = std::to_wstring(static_cast<int>(object.kind)) + L'|' + std::to_wstring(object.processId) +
                       L'|' + object.path + L'|' + object.name + L'|' + object.userSid + L'|' + object.view;
    // Uppercasing the joined key folds every text field, SID and view included; the kind and
    // process id are digits and stay as they are.
    if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

bool Succeeded(Outcome outcome) { return outcome == Outcome::Done || outcome == Outcome::Planned; }

}  // namespace

void ObjectList::Record(const ActedObject& object) {
    // The map stores each key's index into objects_, so the vector keeps the order in which
    // objects were first reached.
    auto [place, added] = places_.try_emplace(PlaceKey(object), objects_.size());
    if (added) {
        objects_.push_back(object);
        return;
    }
    ActedObject& earlier = objects_[place->second];
    // A later record replaces the earlier one only when the earlier was neither Done nor Planned:
    // Failed then Done becomes Done, while Done then NotFound stays Done.
    if (!Succeeded(earlier.outcome)) earlier = object;
}

std::wstring ShownPath(ObjectKind kind, const std::wstring& path) {
    if (kind != ObjectKind::File && kind != ObjectKind::Folder && kind != ObjectKind::Program) return path;
    // These statics are computed once, on the first call, and reused for every later one.
    static const bool wow64 = RunsUnderWow64();
    if (!wow64) return path;
    static const std::wstring windows = WindowsFolder();
    static const std::wstring sysWow64 = SysWow64Folder();
    if (windows.empty()) return path;
    std::wstring rest;
    // With windows "C:\Windows", "C:\Windows\Sysnative\x.dll" is shown as
    // "C:\Windows\System32\x.dll".
    if (Below(path, windows + L"\\Sysnative", rest)) return windows + L"\\System32" + rest;
    // Under WOW64, System32 is really SysWOW64 except in exempt folders, so
    // "C:\Windows\System32\drivers\etc\hosts" is left as it is.
    if (!sysWow64.empty() && Below(path, windows + L"\\System32", rest) && !RedirectionExempt(rest))
        return sysWow64 + rest;
    return path;
}
