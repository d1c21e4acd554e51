#pragma once
// What the rogues change in Windows itself so that their victims cannot fight back, set back by a
// removal, in every user's hive and both registry views (offline: that Windows' hives).
//
// Pointers (a file type's command, an Image File Execution Options Debugger, Winlogon Shell and
// Userinit, a browser's start command) are set back only on proof: the program they name is one
// this removal deletes (inside a found product's folder, or a file of its steps), or a full local
// path on the system drive whose file is looked for and is not there. A program named without a
// folder, on a share or another drive, or that could not be looked at, exists. Each pointer naming
// a product's program is set back before that product's files go.
//
// Settings that name no program (policy locks, a loopback proxy) may be a company's own: they are
// reported, and set back only when asked (/repair), never where Group Policy sets them or the
// machine is joined to a domain.
#include <string>
#include <vector>

#include "base/acting.h"
#include "catalogue/rogue_entry.h"

// The folders and files a product's removal deletes, in every place its roots reach, as reached.
struct DeletedPrograms {
    std::vector<std::wstring> folders;
    std::vector<std::wstring> files;
    bool Empty() const { return folders.empty() && files.empty(); }
};
DeletedPrograms ProgramsOf(const RogueEntry& entry);

// Which pointers a pass sets back: those naming a program of `deleted`, or (with `deleted` empty)
// those naming a program that is gone. Each change is recorded through acting (the old and the new
// data on the object); a pointer that cannot be set back is recorded as refused or failed and
// handed back, "PATH\NAME (user): why". A browser's command is never changed: it is reported
// (refused, and in `reported`), as Zarvex cannot know the browser's own program.
// A setting reported, as found: its value (path, name, user, view, and its data as oldData), what
// it is, and what became of it: Planned or Done when set back (with /repair), Failed, or Refused
// with the reason it was left alone (no /repair, a policy, a domain, a browser's command).
struct SettingNotice {
    std::wstring what;  // kPolicyLock, kLoopbackProxy or "browser start command"
    ActedObject object;
};
struct PointerPass {
    std::vector<std::wstring> failures;
    std::vector<SettingNotice> reported;
};
PointerPass RepairPointers(const DeletedPrograms& deleted, const Acting& acting);

extern const wchar_t kPolicyLock[];     // "policy lock"
extern const wchar_t kLoopbackProxy[];  // "loopback proxy"
extern const char kRefusedGroupPolicy[];  // "Group Policy sets it"
extern const char kRefusedDomain[];       // "the machine is joined to a domain"
// Every such setting of every user and the machine; with repair each is set back (recorded through
// acting) unless a policy sets it or the machine is joined to a domain.
std::vector<SettingNotice> LookAtSettings(bool repair, const Acting& acting);
// A "Notice: " line's text: what, where, whose and what it holds, and what became of it.
std::wstring SettingNoticeText(const SettingNotice& notice);

// Whether a Registry.pol file's bytes (local Group Policy's) set that value of that key.
bool PolicyFileSets(const std::string& bytes, const std::wstring& keyPath, const std::wstring& name);
